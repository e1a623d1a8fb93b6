/*
 * Lays out three number fields, a radius and the x and y of a centre, and runs them as a modal
 * dialog. No value is read or written here: RunFaceModal gets the dialog, its buttons and the
 * model.
 */
#include "dialogs/dlg_chx_r.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

#include "dialogs/model/dlg_chx_r.h"
#include "dialogs/qt_field_exchange.h"

bool RunChxRFace(QWidget* parent, DlgChxR& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("半径と中心"));
    auto* form = new QFormLayout(&dialog);
    const QString unit = QString::fromStdU16String(model.UnitLabel());
    const auto field = [&](const char* name, const QString& label) {
        auto* box = new QDoubleSpinBox(&dialog);
        // The pointer to the box is not kept, so this name is what identifies the field
        // afterwards.
        box->setObjectName(QString::fromLatin1(name));
        // The model checks the ranges; the box only holds the number.
        box->setRange(-1e12, 1e12);
        // QDoubleSpinBox rounds its value to this precision: 12.34567 is held as 12.346.
        box->setDecimals(3);
        box->setSuffix(QStringLiteral(" ") + unit);
        form->addRow(label, box);
    };
    field("radius", QStringLiteral("半径(R) ="));
    field("x", QStringLiteral("横(X) ="));
    field("y", QStringLiteral("縦(Y) ="));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    return RunFaceModal(dialog, *buttons, model);
}
