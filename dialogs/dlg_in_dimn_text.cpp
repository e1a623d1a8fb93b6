/*
 * Builds the dimension text dialog, ties its check box and two buttons to the model, and runs it
 * modally. The check box decides, through the model, whether the height field can be edited; that
 * rule is applied once before the run and again after each click. The dialog is a local that owns
 * its widgets, so the pointers used here stay valid until the function returns.
 */
#include "dialogs/dlg_in_dimn_text.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <string>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/display_units.h"
#include "dialogs/model/dlg_in_dimn_text.h"
#include "dialogs/qt_field_exchange.h"
#include "environment/option_values.h"

bool RunInDimnTextFace(QWidget* parent, CDlgInDimnText& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QString::fromStdU16String(model.title));
    auto* grid = new QGridLayout(&dialog);
    auto* text = new JxLineEdit(QStringLiteral("text"), &dialog);
    auto* textLabel = new QLabel(QStringLiteral("入力文字(&T):"), &dialog);
    textLabel->setBuddy(text);
    grid->addWidget(textLabel, 0, 0);
    grid->addWidget(text, 0, 1, 1, 3);
    auto* unit = new QLabel(
        model.showUnit ? QString::fromStdU16String(std::u16string(UnitLabel(Options().DisplayUnit)))
                       : QString(),
        &dialog);
    unit->setObjectName(QStringLiteral("unit"));
    grid->addWidget(unit, 0, 4);
    const FixedSizeRow sized = AddFixedSizeRow(dialog, *grid, 1, "height");
    QCheckBox* fixed = sized.fixed;
    JxLineEdit* height = sized.size;
    auto* font = NamedButton(&dialog, QStringLiteral("font"), QStringLiteral("フォント(&F)..."));
    grid->addWidget(font, 2, 0);
    auto* editValue =
        NamedButton(&dialog, QStringLiteral("editValue"), QStringLiteral("寸法値編集(&E)..."));
    grid->addWidget(editValue, 2, 1);
    auto* buttons =
        OkCancelButtons(dialog, QStringLiteral("了解(&O)"), QStringLiteral("キャンセル(&C)"));
    grid->addWidget(buttons, 3, 0, 1, 5);

    const auto applyRules = [&model, height] { height->setEnabled(model.FieldEnabled("height")); };
    ConnectFaceButton(dialog, *fixed, model, "fixedSize");
    ConnectFaceButton(dialog, *font, model, "font");
    ConnectFaceButton(dialog, *editValue, model, "editValue");
    // Qt calls slots in the order they were connected, so applyRules, connected after
    // ConnectFaceButton, reads the model after any handler set there for the same click.
    QObject::connect(fixed, &QCheckBox::clicked, &dialog, applyRules);
    // No click is emitted for the starting state, so the rule is applied once by hand.
    applyRules();
    text->setFocus();
    return RunFaceModal(dialog, *buttons, model);
}
