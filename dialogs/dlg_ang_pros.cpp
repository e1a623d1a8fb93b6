/*
 * Lays out a modal dialog with two exclusive radio buttons, a length edit with its unit, and an
 * OK/Cancel row, then runs it against the model. Widgets carry object names or button ids, and the
 * dialog parents them, so they go when the function returns.
 */
#include "dialogs/dlg_ang_pros.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_ang_pros.h"
#include "dialogs/qt_field_exchange.h"

bool RunAngProsFace(QWidget* parent, CDlgAngPros& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("角処理"));
    auto* grid = new QGridLayout(&dialog);
    auto* modes = new QButtonGroup(&dialog);
    modes->setObjectName(QStringLiteral("mode"));
    auto* method = new QGroupBox(QStringLiteral("処理方法"), &dialog);
    auto* methods = new QHBoxLayout(method);
    auto* rounding = new QRadioButton(QStringLiteral("角丸め"), method);
    auto* chamfer = new QRadioButton(QStringLiteral("面取り"), method);
    // The ids are the mode's numbers: 0 for rounding, 1 for chamfer; swapping them would swap the
    // two choices.
    modes->addButton(rounding, 0);
    modes->addButton(chamfer, 1);
    methods->addWidget(rounding);
    methods->addWidget(chamfer);
    grid->addWidget(method, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("半径(深さ):"), &dialog), 1, 0);
    grid->addWidget(new JxLineEdit(QStringLiteral("length"), &dialog), 1, 1);
    auto* unit = new QLabel(
        QString::fromStdU16String(std::u16string(UnitLabel(model.conversion.unit))), &dialog);
    unit->setObjectName(QStringLiteral("lengthUnit"));
    grid->addWidget(unit, 1, 2);
    auto* buttons =
        OkCancelButtons(dialog, QStringLiteral("了解(&O)"), QStringLiteral("キャンセル(&C)"));
    grid->addWidget(buttons, 2, 0, 1, 3);
    // Declared after the dialog, so it is destroyed first, and it stays alive throughout the modal
    // run.
    JxDialogRules rules(dialog, model);
    return RunFaceModal(dialog, *buttons, model);
}
