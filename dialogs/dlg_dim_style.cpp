/*
 * Builds the dimension style dialog from a CDlgDimStyle and runs it modally. The model loads its
 * choices first, then two blocks of rows are laid in the grid, one from column 0 and one from
 * column 2. Combos take their first selection from the model's choice values. A change of font
 * sends all fields into the model and back while the dialog is open; the final result comes from
 * RunFaceModal.
 */
#include "dialogs/dlg_dim_style.h"

#include <QDialogButtonBox>
#include <QSignalBlocker>

#include "dialogs/dim_face_rows.h"
#include "dialogs/model/dlg_dim_style.h"
#include "dialogs/qt_field_exchange.h"

bool RunDimStyleFace(QWidget* parent, CDlgDimStyle& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("寸法スタイル"));
    auto* grid = new QGridLayout(&dialog);
    auto& c = model.choice;
    // c is a reference to model.choice, so whatever this call changes there is seen by the combo
    // rows below.
    model.LoadChoices();

    AddEditRow(dialog, *grid, 0, 0, u"間隔(&C)：", "spacing");
    AddEditRow(dialog, *grid, 1, 0, u"寸法距離(&N)：", "dimDist");
    AddEditRow(dialog, *grid, 2, 0, u"はみ出し長(&!)：", "overshoot");
    JxLineEdit* scale = AddEditRow(dialog, *grid, 3, 0, u"寸法尺度(&T)：", "scaleText");
    scale->setVisible(false);
    // AddEditRow hands back just the edit, so its label is found as the one whose buddy is that
    // edit and is hidden with it.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->buddy() == scale)
            label->setVisible(false);
    QComboBox* fonts = AddComboRow(dialog, *grid, 4, 0, u"フォント(&F)：", "font",
                                   FaceTexts(model.FontNames()), c[CDlgDimStyle::kFont]);
    AddEditRow(dialog, *grid, 5, 0, u"高さ(&G)：", "height");
    AddEditRow(dialog, *grid, 6, 0, u"行間(&V)：", "pitch");
    AddComboRow(dialog, *grid, 7, 0, u"斜体(&I)：", "italic", {u"オフ", u"オン"},
                c[CDlgDimStyle::kItalic]);
    AddComboRow(dialog, *grid, 8, 0, u"太字(&B)：", "bold", {u"オフ", u"オン"},
                c[CDlgDimStyle::kBold]);

    AddComboRow(dialog, *grid, 0, 2, u"端末記号向き(&E)：", "termDir", {u"内寸", u"外寸"},
                c[CDlgDimStyle::kTermDir]);
    const std::initializer_list<std::u16string_view> terms = {u"なし", u"矢", u"スラッシュ", u"丸",
                                                              u"塗りつぶし"};
    // These four rows start with an empty label. Their order here is the row number handed to
    // LabelText below.
    QComboBox* rows[4] = {
        AddComboRow(dialog, *grid, 1, 2, u"", "term1", terms, c[CDlgDimStyle::kTerm1]),
        AddComboRow(dialog, *grid, 2, 2, u"", "term2", terms, c[CDlgDimStyle::kTerm2]),
        AddComboRow(dialog, *grid, 3, 2, u"", "extLine1", {u"なし", u"あり"},
                    c[CDlgDimStyle::kExt1]),
        AddComboRow(dialog, *grid, 4, 2, u"", "extLine2", {u"なし", u"あり"},
                    c[CDlgDimStyle::kExt2]),
    };
    for (int row = 0; row < 4; ++row)
        if (auto* label =
                dialog.findChild<QLabel*>(rows[row]->objectName() + QStringLiteral("Label"))) {
            // The label is renamed by position: "term1Label" (row 0) becomes "label1" and shows
            // LabelText(0).
            label->setObjectName(QStringLiteral("label%1").arg(row + 1));
            label->setText(FaceText(model.LabelText(row)));
        }
    AddEditRow(dialog, *grid, 5, 2, u"端末記号長(&5)：", "termLen");
    AddEditRow(dialog, *grid, 6, 2, u"小数部桁数(&J)：", "decimals");
    AddComboRow(dialog, *grid, 7, 2, u"小数部ｾﾞﾛ表示(&0)：", "zeros", {u"非表示", u"表示"},
                c[CDlgDimStyle::kZeros]);
    AddComboRow(dialog, *grid, 8, 2, u"桁表示記号(&>)：", "grouping",
                {u"非表示", u"カンマ", u"スペース"}, c[CDlgDimStyle::kGroup]);

    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    grid->addWidget(buttons, 9, 0, 1, 4);
    JxDialogRules rules(dialog, model);
    rules.ApplyEnableRules();

    // Another font takes every field and shows them again.
    QObject::connect(fonts, &QComboBox::currentIndexChanged, &dialog, [&](int) {
        QtFieldExchange take(ExchangeMode::Save, dialog);
        // When the model refuses the fields, the handler stops before Load, so what the user typed
        // stays on screen.
        if (!model.UpdateData(take))
            return;
        QtFieldExchange show(ExchangeMode::Load, dialog);
        (void)model.UpdateData(show);
    });
    return RunFaceModal(dialog, *buttons, model);
}
