/*
 * Shows measured values in modal dialogs that share one layout: value rows from row 0 down, then a
 * button row. Each public function builds its rows with addRow and hands the dialog to runResult,
 * which adds the buttons and returns the modal result. Fields start without text here; their
 * object names tell them apart.
 */
#include "dialogs/dlg_calc.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/model/dlg_calc.h"
#include "dialogs/qt_field_exchange.h"

namespace {

QString qs(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// One row: the label, the value's field and its unit.
void addRow(QDialog& dialog, QGridLayout& grid, int row, const QString& label, const char* field,
            const QString& unit)
{
    auto* caption = new QLabel(label, &dialog);
    grid.addWidget(caption, row, 0);
    auto* value = new QLineEdit(&dialog);
    caption->setBuddy(value);
    // The unit's name derives from the field's: "area" gives "areaUnit", so field names must
    // differ within one dialog.
    value->setObjectName(QString::fromLatin1(field));
    value->setReadOnly(true);
    value->setAlignment(Qt::AlignRight);
    grid.addWidget(value, row, 1);
    auto* unitLabel = new QLabel(unit, &dialog);
    unitLabel->setObjectName(QString::fromLatin1(field) + QStringLiteral("Unit"));
    grid.addWidget(unitLabel, row, 2);
}

// `rows` is both the number of value rows and the index of the button row: the area dialog fills
// rows 0 to 2 and passes 3. A smaller number would put the buttons over a value.
bool runResult(QDialog& dialog, QGridLayout& grid, int rows, CjxDialog& model)
{
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    // The reject role makes this button end the dialog as a cancel does, hence the false result.
    buttons->addButton(QStringLiteral("クリップボード"), QDialogButtonBox::RejectRole);
    grid.addWidget(buttons, rows, 0, 1, 3);
    return RunFaceModal(dialog, *buttons, model);
}

} // namespace

bool RunCalcLengthFace(QWidget* parent, CDlgCalcLength& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(qs(model.Caption()));
    auto* grid = new QGridLayout(&dialog);
    // The "=" is added here, so the model's label must come without one.
    addRow(dialog, *grid, 0, qs(model.label) + QStringLiteral("="), "value", qs(model.unitText));
    return runResult(dialog, *grid, 1, model);
}

bool RunCalcAngleFace(QWidget* parent, CDlgCalcAngle& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("3点角度計測結果"));
    auto* grid = new QGridLayout(&dialog);
    addRow(dialog, *grid, 0, QStringLiteral("3点角度 ="), "value", QStringLiteral("DEG"));
    return runResult(dialog, *grid, 1, model);
}

bool RunCalcAreaFace(QWidget* parent, CDlgCalcArea& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("面積・周長計測結果"));
    auto* grid = new QGridLayout(&dialog);
    addRow(dialog, *grid, 0, QStringLiteral("面積 ="), "area", qs(model.areaUnitText));
    addRow(dialog, *grid, 1, QStringLiteral("周長 ="), "perimeter", qs(model.unitText));
    addRow(dialog, *grid, 2, QStringLiteral("距離 ="), "distance", qs(model.unitText));
    // Must stay one past the last row added above; a further value row raises it to 4.
    return runResult(dialog, *grid, 3, model);
}
