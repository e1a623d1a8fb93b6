#include "dialogs/dlg_input_dpi.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

#include "dialogs/model/dlg_input_dpi.h"
#include "dialogs/qt_field_exchange.h"

bool RunResolutionFace(QWidget* parent, const QString& title, double minDpi, double maxDpi,
                       CjxDialog& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* form = new QFormLayout(&dialog);
    auto* dpi = new QDoubleSpinBox(&dialog);
    dpi->setObjectName(QStringLiteral("dpi"));
    dpi->setRange(minDpi, maxDpi);
    dpi->setDecimals(0);
    form->addRow(QStringLiteral("解像度 (dpi)"), dpi);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    return RunFaceModal(dialog, *buttons, model);
}

bool RunInputDpiFace(QWidget* parent, CDlgInputDpi& model)
{
    return RunResolutionFace(parent, QStringLiteral("解像度"), CDlgInputDpi::kMinDpi,
                             CDlgInputDpi::kMaxDpi, model);
}
