/*
 * Holds two small dialogs for lengths in millimetres, one for fixed text sizes and one for the
 * filter size. Both stack rows from addLengthRow, take their end buttons from okCancel and leave
 * the moving of values to the field exchange set on their rules. The first returns a plain yes or
 * no, the second a code because saving is a third way to end it.
 */
#include "dialogs/dlg_op_fixed_text.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_op_fixed_text.h"
#include "dialogs/qt_field_exchange.h"

namespace {

// A labelled edit with its unit after it, on `row` of `grid`.
void addLengthRow(QGridLayout& grid, QWidget* parent, int row, const char* label, const char* name)
{
    auto* edit = new JxLineEdit(QString::fromLatin1(name), parent);
    auto* caption = new QLabel(QString::fromUtf8(label), parent);
    // Without a buddy the & in the caption would be drawn as a character and give no shortcut.
    caption->setBuddy(edit);
    grid.addWidget(caption, row, 0);
    grid.addWidget(edit, row, 1);
    grid.addWidget(new QLabel(QStringLiteral("mm"), parent), row, 2);
}

QDialogButtonBox* okCancel(QDialog& dialog)
{
    // The box belongs to the dialog, but the caller still has to place it in a layout and may add
    // further buttons.
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("了解(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    return buttons;
}

} // namespace

bool RunOpFixedTextFace(QWidget* parent, CDlgOpFixedText& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("文字サイズ固定設定"));
    auto* grid = new QGridLayout(&dialog);
    const std::pair<const char*, const char*> rows[] = {
        {"文字(&T):", "text"},         {"寸法形状線(&S):", "dimShape"},
        {"引き出し線(&H):", "leader"}, {"バルーン記号(&B):", "balloon"},
        {"マーカー(&M):", "marker"},
    };
    // Counts the rows as they are added: the five fields take 0 to 4, which leaves 5 for the
    // buttons below them.
    int row = 0;
    for (const auto& [label, name] : rows)
        addLengthRow(*grid, &dialog, row++, label, name);
    QDialogButtonBox* buttons = okCancel(dialog);
    grid->addWidget(buttons, row, 0, 1, 3);
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    return RunFaceModal(dialog, *buttons, model);
}

int RunFltSetFace(QWidget* parent, CDlgFltSet& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("フィルタサイズの設定"));
    auto* outer = new QGridLayout(&dialog);
    auto* group = new QGroupBox(QStringLiteral("設定"), &dialog);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("フィルタサイズ(mm)："), group), 0, 0, 1, 3);
    addLengthRow(*grid, group, 1, "横＝", "width");
    addLengthRow(*grid, group, 2, "縦＝", "height");
    outer->addWidget(group, 0, 0);
    QDialogButtonBox* buttons = okCancel(dialog);
    auto* save = NamedButton(&dialog, QStringLiteral("save"), QStringLiteral("保存(&S)"));
    // ActionRole neither accepts nor rejects the dialog by itself, so what the button does comes
    // from the "save" that ConnectFaceButton ties to the model.
    buttons->addButton(save, QDialogButtonBox::ActionRole);
    ConnectFaceButton(dialog, *save, model, "save");
    outer->addWidget(buttons, 1, 0);
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    return RunFaceModalCode(dialog, *buttons, model);
}
