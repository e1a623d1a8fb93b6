/*
 * Builds a dialog with two percent fields, where the model decides whether the second can be used.
 * The text of the x label comes from the model too. Both are read once while the dialog is built,
 * and nothing here updates them during the run.
 */
#include "dialogs/dlg_input_scale.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_input_scale.h"
#include "dialogs/qt_field_exchange.h"

namespace {

QDoubleSpinBox* ratioBox(QDialog& dialog, const char* name)
{
    auto* box = new QDoubleSpinBox(&dialog);
    box->setObjectName(QString::fromLatin1(name));
    // Both ratios share the model's limits, and a value within them is rounded to four decimals,
    // so 33.33333 would be held as 33.3333.
    box->setRange(CDlgInputScale::kMinRatio, CDlgInputScale::kMaxRatio);
    box->setDecimals(4);
    return box;
}

} // namespace

bool RunInputScaleFace(QWidget* parent, CDlgInputScale& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QString::fromUtf16(u"倍率入力"));
    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(new QLabel(QString::fromUtf16(u"倍率"), &dialog), 0, 0, 1, 3);
    auto* xLabel = new QLabel(QString::fromStdU16String(model.XLabel()), &dialog);
    xLabel->setObjectName(QStringLiteral("xLabel"));
    QDoubleSpinBox* x = ratioBox(dialog, "xRatio");
    xLabel->setBuddy(x);
    grid->addWidget(xLabel, 1, 0);
    grid->addWidget(x, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), &dialog), 1, 2);
    auto* yLabel = new QLabel(QString::fromUtf16(u"Y方向"), &dialog);
    QDoubleSpinBox* y = ratioBox(dialog, "yRatio");
    auto* yUnit = new QLabel(QStringLiteral("%"), &dialog);
    grid->addWidget(yLabel, 2, 0);
    grid->addWidget(y, 2, 1);
    grid->addWidget(yUnit, 2, 2);
    const bool separate = model.FieldEnabled("yRatio");
    // Label, field and unit are enabled or greyed together. The casts give the braced list a
    // single element type, without which the loop could not deduce it.
    for (QWidget* w :
         {static_cast<QWidget*>(yLabel), static_cast<QWidget*>(y), static_cast<QWidget*>(yUnit)})
        w->setEnabled(separate);
    auto* buttons = OkCancelButtons(dialog, QString::fromUtf16(u"了解(&O)"),
                                    QString::fromUtf16(u"キャンセル(&C)"));
    grid->addWidget(buttons, 3, 0, 1, 3);
    return RunFaceModal(dialog, *buttons, model);
}
