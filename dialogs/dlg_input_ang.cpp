/*
 * Shows one angle in a spin box, with the window caption taken from the model, and hands the
 * dialog, its buttons and the model to the modal run. The limits also come from the model's class,
 * so the box and the model share one range.
 */
#include "dialogs/dlg_input_ang.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "dialogs/model/dlg_input_ang.h"
#include "dialogs/qt_field_exchange.h"

bool RunInputAngFace(QWidget* parent, CDlgInputAng& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QString::fromStdU16String(model.caption));
    auto* form = new QFormLayout(&dialog);
    auto* angle = new QDoubleSpinBox(&dialog);
    angle->setObjectName(QStringLiteral("angle"));
    angle->setRange(CDlgInputAng::kMinAngle, CDlgInputAng::kMaxAngle);
    // A value within the range is rounded to six decimals when it enters the box, so 0.1234567
    // becomes 0.123457.
    angle->setDecimals(6);
    auto* row = new QHBoxLayout;
    row->addWidget(angle);
    row->addWidget(new QLabel(QStringLiteral("Deg"), &dialog));
    auto* label = new QLabel(QStringLiteral("角度(&A):"), &dialog);
    label->setBuddy(angle);
    form->addRow(label, row);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("了解(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    return RunFaceModal(dialog, *buttons, model);
}
