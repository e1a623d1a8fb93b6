/*
 * Builds one dialog body for two models, a radius and an interval, which differ in caption, field
 * name, unit text and the second button's wording. Both entry points pass those to RunLengthFace,
 * which lays out the row, attaches the rules and the field exchange, and runs the model modally.
 */
#include "dialogs/dlg_input_length.h"

#include <string>

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_input_length.h"
#include "dialogs/qt_field_exchange.h"

namespace {

// Label, edit and unit on one row; OK and the second button below.
bool RunLengthFace(QWidget* parent, CjxDialog& model, const QString& caption, const QString& label,
                   const char* field, std::u16string_view unit, const QString& second)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(caption);
    auto* grid = new QGridLayout(&dialog);
    auto* shownLabel = new QLabel(label, &dialog);
    auto* edit = new JxLineEdit(QString::fromLatin1(field), &dialog);
    shownLabel->setBuddy(edit);
    grid->addWidget(shownLabel, 0, 0);
    grid->addWidget(edit, 0, 1);
    auto* unitLabel = new QLabel(QString::fromStdU16String(std::u16string(unit)), &dialog);
    // The unit label is named after its field, so "radius" gives "radiusUnit" and "interval" gives
    // "intervalUnit".
    unitLabel->setObjectName(QString::fromLatin1(field) + QStringLiteral("Unit"));
    grid->addWidget(unitLabel, 0, 2);
    auto* buttons = OkCancelButtons(dialog, QStringLiteral("了解(&O)"), second);
    grid->addWidget(buttons, 1, 0, 1, 3);
    // The rules object has to last through the modal run; declared after the dialog, it is
    // destroyed before it.
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    return RunFaceModal(dialog, *buttons, model);
}

} // namespace

bool RunInputRadFace(QWidget* parent, CDlgInputRad& model)
{
    return RunLengthFace(parent, model, QStringLiteral("円－半径"), QStringLiteral("半径(&R):"),
                         "radius", model.UnitText(), QStringLiteral("キャンセル(&C)"));
}

bool RunInputIntervalFace(QWidget* parent, CDlgInputInterval& model)
{
    // The second button is worded as an end, yet it takes the same place in OkCancelButtons as the
    // radius dialog's キャンセル.
    return RunLengthFace(parent, model, QStringLiteral("間隔入力"), QStringLiteral("間隔(&I)"),
                         "interval", model.UnitText(), QStringLiteral("終了(&X)"));
}
