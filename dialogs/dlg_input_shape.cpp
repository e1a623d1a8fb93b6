/*
 * Builds the polygon and parallel-lines dialogs from numbered rows of edits, attaches the rules
 * and the field exchange, and runs each model modally. Length rows show the label of the model's
 * own units object, while the corner count has no unit and the rotation is in degrees. The polygon
 * dialog also has two radio buttons whose group turns the choice into a number.
 */
#include "dialogs/dlg_input_shape.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/face_position.h"
#include "dialogs/model/dlg_input_shape.h"
#include "dialogs/qt_field_exchange.h"

namespace {

QString unitText(const ShapeLengthUnits& units)
{
    // The label is copied into a std::u16string because fromStdU16String takes that type.
    return QString::fromStdU16String(std::u16string(units.Label()));
}

} // namespace

bool RunInputPolygonFace(QWidget* parent, CDlgInputPolygon& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("多角形"));
    auto* grid = new QGridLayout(&dialog);
    AddEditRow(dialog, *grid, 0, QStringLiteral("半径(&R):"), "radius", unitText(model.units));
    AddEditRow(dialog, *grid, 1, QStringLiteral("角数(&C):"), "count", QString());
    AddEditRow(dialog, *grid, 2, QStringLiteral("回転角(&A):"), "rotation", QStringLiteral("Deg"));
    auto* modes = new QButtonGroup(&dialog);
    modes->setObjectName(QStringLiteral("mode"));
    auto* corners = new QRadioButton(QStringLiteral("内接円(&I)"), &dialog);
    auto* edges = new QRadioButton(QStringLiteral("外接円(&O)"), &dialog);
    // The group takes no part in the layout; it makes the radios exclusive and maps the choice to
    // an id, 0 for 内接円 and 1 for 外接円. Whatever reads the group by id depends on these two numbers.
    modes->addButton(corners, 0);
    modes->addButton(edges, 1);
    grid->addWidget(corners, 3, 0);
    grid->addWidget(edges, 3, 1);
    auto* buttons =
        OkCancelButtons(dialog, QStringLiteral("了解(&O)"), QStringLiteral("キャンセル(&C)"));
    grid->addWidget(buttons, 4, 0, 1, 3);
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    // Opens where the last input dialog was closed, and leaves its own
    // place there.
    return RunPlacedFaceModal(dialog, parent, *buttons, model);
}

bool RunInputPaLineFace(QWidget* parent, CDlgInputPaLine& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("平行線"));
    auto* grid = new QGridLayout(&dialog);
    AddEditRow(dialog, *grid, 0, QStringLiteral("全幅"), "totalWidth", unitText(model.units));
    AddEditRow(dialog, *grid, 1, QStringLiteral("線幅"), "lineWidth", unitText(model.units));
    auto* buttons =
        OkCancelButtons(dialog, QStringLiteral("了解(&O)"), QStringLiteral("キャンセル(&C)"));
    grid->addWidget(buttons, 2, 0, 1, 3);
    JxDialogRules rules(dialog, model);
    // The exchange has to be set before the run, since the call below does not return until the
    // dialog has closed.
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    // Opens where the last input dialog was closed, and leaves its own
    // place there.
    return RunPlacedFaceModal(dialog, parent, *buttons, model);
}
