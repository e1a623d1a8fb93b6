/*
 * Lays out the dimension settings as captioned rows in two halves of one grid, runs the dialog and
 * returns the code it ended with. Combo boxes get their texts here together with the model's
 * current value, while the edits are given just a name. Saving goes through the model's own
 * button.
 */
#include "dialogs/dlg_op_ann_dim.h"

#include <QDialogButtonBox>
#include <QPushButton>

#include "dialogs/dim_face_rows.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_op_ann_dim.h"
#include "dialogs/qt_field_exchange.h"

int RunOpAnnDimFace(QWidget* parent, CDlgOpAnnDim& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("寸法線設定"));
    auto* grid = new QGridLayout(&dialog);

    // The two numbers are the grid row and the first column. A caption and its field take two
    // columns, so the left half starts at 0 and the right half at 2.
    AddEditRow(dialog, *grid, 0, 0, u"間隔(&P)：", "span");
    AddEditRow(dialog, *grid, 1, 0, u"寸法距離(&N)：", "dist");
    AddEditRow(dialog, *grid, 2, 0, u"はみ出し長(&!)：", "offs");
    // The model's value goes with the order of these texts, so a new text belongs at the end. The
    // order differs between rows: "なし" comes first here, "オン" in the zero, italic and bold rows.
    AddComboRow(dialog, *grid, 3, 0, u"半径・直径寸法の補助線表示(&H)：", "radiusExt",
                {u"なし", u"あり"}, model.radiusExt);
    AddEditRow(dialog, *grid, 4, 0, u"小数部桁数(&J)：", "decimals");
    AddComboRow(dialog, *grid, 5, 0, u"小数部ｾﾞﾛ表示(&0)：", "zeros", {u"オン", u"オフ"},
                model.zeros);
    AddComboRow(dialog, *grid, 6, 0, u"桁表示記号(&>)：", "grouping",
                {u"非表示", u"カンマ", u"スペース"}, model.grouping);
    AddComboRow(dialog, *grid, 7, 0, u"端末記号向き(&D)：", "termDir",
                {u"自動判定", u"内寸", u"外寸"}, model.termDir);
    AddComboRow(dialog, *grid, 8, 0, u"端末記号(&E)：", "termType",
                {u"なし", u"矢", u"スラッシュ", u"丸", u"塗りつぶし"}, model.termType);
    AddEditRow(dialog, *grid, 9, 0, u"端末記号長(&5)：", "termLen");

    AddComboRow(dialog, *grid, 0, 2, u"フォント(&F)：", "font", FaceTexts(model.FontNames()),
                model.font);
    AddEditRow(dialog, *grid, 1, 2, u"高さ(&G)：", "height");
    AddEditRow(dialog, *grid, 2, 2, u"行間(&V)：", "pitch");
    AddComboRow(dialog, *grid, 3, 2, u"斜体(&I)：", "italic", {u"オン", u"オフ"}, model.italic);
    AddComboRow(dialog, *grid, 4, 2, u"太字(&B)：", "bold", {u"オン", u"オフ"}, model.bold);
    JxLineEdit* scale = AddEditRow(dialog, *grid, 5, 2, u"寸法尺度(&T)：", "scale");
    // Hidden but still created, so the field can be found under its name. The row helper returns
    // just the edit, so its caption is looked up through the buddy link and hidden too.
    scale->setVisible(false);
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->buddy() == scale)
            label->setVisible(false);

    auto* buttons = new QDialogButtonBox(&dialog);
    auto* save = NamedButton(&dialog, QStringLiteral("save"), QStringLiteral("保存(&S)"));
    // An ActionRole button raises neither accepted nor rejected, so the dialog doesn't close by
    // the role alone; the press is handled through the model.
    buttons->addButton(save, QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("了解(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    ConnectFaceButton(dialog, *save, model, "save");
    grid->addWidget(buttons, 10, 0, 1, 4);
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    return RunFaceModalCode(dialog, *buttons, model);
}
