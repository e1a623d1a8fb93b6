/*
 * Edits the values of one hatch pattern at a time over a CDlgOpHatch. All value rows are created
 * once, and the model then decides which of them show and under which label. Changing the pattern
 * takes the old pattern's values, switches the model, and loads the new pattern's values into the
 * same edits.
 */
#include "dialogs/dlg_op_hatch.h"

#include <string>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_op_hatch.h"
#include "dialogs/qt_field_exchange.h"

namespace {

QString toQString(std::u16string_view text)
{
    // The length is passed along because a string view need not end in a zero.
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

} // namespace

int RunOpHatchFace(QWidget* parent, CDlgOpHatch& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("ハッチング間隔"));
    auto* grid = new QGridLayout(&dialog);

    auto* patterns = new QComboBox(&dialog);
    patterns->setObjectName(QStringLiteral("pattern"));
    for (const std::u16string& name : model.PatternNames())
        patterns->addItem(toQString(name));
    patterns->setCurrentIndex(model.pattern);
    auto* patternLabel = new QLabel(QStringLiteral("パターン(&P)"), &dialog);
    patternLabel->setBuddy(patterns);
    grid->addWidget(patternLabel, 0, 0);
    grid->addWidget(patterns, 0, 1);

    QLabel* labels[CDlgOpHatch::kSlots];
    JxLineEdit* edits[CDlgOpHatch::kSlots];
    for (int i = 0; i < CDlgOpHatch::kSlots; ++i) {
        // Slots count from 0 but names from 1, so slot 0 is "value1" with "label1". It sits in
        // grid row 1, below the pattern list.
        const QString n = QString::number(i + 1);
        edits[i] = new JxLineEdit(QStringLiteral("value") + n, &dialog);
        labels[i] = new QLabel(&dialog);
        labels[i]->setObjectName(QStringLiteral("label") + n);
        labels[i]->setBuddy(edits[i]);
        grid->addWidget(labels[i], i + 1, 0);
        grid->addWidget(edits[i], i + 1, 1);
    }
    const auto showLabels = [&] {
        for (int i = 0; i < CDlgOpHatch::kSlots; ++i) {
            const bool shown = model.SlotShown(i);
            labels[i]->setText(toQString(model.LabelText(i)));
            labels[i]->setVisible(shown);
            edits[i]->setVisible(shown);
        }
    };

    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("了解(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    auto* save = NamedButton(&dialog, QStringLiteral("save"), QStringLiteral("保存(&S)"));
    ConnectFaceButton(dialog, *save, model, "save");
    buttons->addButton(save, QDialogButtonBox::ActionRole);
    save->setVisible(model.Mode() != 0); // after the box, which shows what it takes
    grid->addWidget(buttons, CDlgOpHatch::kSlots + 1, 0, 1, 2);
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));

    // A new pattern takes the values on display first; values that do not
    // pass keep the old pattern on display.
    QObject::connect(patterns, &QComboBox::currentIndexChanged, &dialog, [&](int index) {
        // The edits still hold the old pattern's values, so they must be stored before
        // ChoosePattern moves the model on. Without the Load that follows, they would stay on
        // display and be taken as the new pattern's values next time.
        QtFieldExchange take(ExchangeMode::Save, dialog);
        if (!model.UpdateData(take)) {
            // Going from pattern 0 to 2 with a value that does not pass leaves model.pattern at 0,
            // and the list returns to row 0. Unblocked, that step back would run this handler
            // again and take the fields a second time.
            const QSignalBlocker quiet(patterns);
            patterns->setCurrentIndex(model.pattern);
            return;
        }
        model.ChoosePattern(index);
        QtFieldExchange show(ExchangeMode::Load, dialog);
        (void)model.UpdateData(show);
        showLabels();
        rules.ApplyEnableRules();
    });
    showLabels();
    // The list gets the first focus although the value edits are created after it.
    patterns->setFocus();
    return RunFaceModalCode(dialog, *buttons, model);
}
