/*
 * Builds two input dialogs, one for a rectangle's width, height and angle and one for a pitch and
 * a maximum length, each with a check box below the edits. Rows are numbered from the top and the
 * button row comes last, so a new field shifts the numbers after it. The rules and the field
 * exchange are attached once the widgets exist and before the modal run, which blocks until the
 * dialog closes.
 */
#include "dialogs/dlg_input_rect.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/face_position.h"
#include "dialogs/model/display_units.h"
#include "dialogs/model/dlg_input_rect.h"
#include "dialogs/qt_field_exchange.h"
#include "environment/option_values.h"

namespace {

// Reads the display unit at the time of the call, so the text beside a length field is fixed when
// the dialog is built and does not follow a later change of the option.
QString unitName()
{
    return QString::fromStdU16String(std::u16string(UnitLabel(Options().DisplayUnit)));
}

QCheckBox* addCheck(QDialog& dialog, QGridLayout& grid, int row, const QString& label,
                    const char* field)
{
    auto* check = new QCheckBox(label, &dialog);
    check->setObjectName(QString::fromLatin1(field));
    // The check box carries its own caption, so it spans the same three columns as the button row.
    grid.addWidget(check, row, 0, 1, 3);
    return check;
}

} // namespace

bool RunInputRectWHFace(QWidget* parent, CDlgInputRectWH& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("矩形"));
    auto* grid = new QGridLayout(&dialog);
    AddEditRow(dialog, *grid, 0, QStringLiteral("幅(&W):"), "width", unitName());
    AddEditRow(dialog, *grid, 1, QStringLiteral("高さ(&H):"), "height", unitName());
    // The angle is in degrees whatever the display unit, so this row takes a fixed text instead of
    // unitName().
    AddEditRow(dialog, *grid, 2, QStringLiteral("回転角(&A):"), "angle", QStringLiteral("Deg"));
    (void)addCheck(dialog, *grid, 3, QStringLiteral("左下基準"), "lowerLeft");
    auto* buttons = OkCancelButtons(dialog, QString::fromUtf16(u"了解(&O)"),
                                    QString::fromUtf16(u"キャンセル(&C)"));
    grid->addWidget(buttons, 4, 0, 1, 3);
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    // Opens where the last input dialog was closed, and leaves its own
    // place there.
    return RunPlacedFaceModal(dialog, parent, *buttons, model);
}

bool RunInputPitchFace(QWidget* parent, CDlgInputPitch& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("雲マーク－パラメータ"));
    auto* grid = new QGridLayout(&dialog);
    AddEditRow(dialog, *grid, 0, QStringLiteral("ピッチ(&P):"), "pitch", unitName());
    AddEditRow(dialog, *grid, 1, QStringLiteral("最大長(&M):"), "maxLength", unitName());
    (void)addCheck(dialog, *grid, 2, QStringLiteral("反転モード"), "reverse");
    auto* buttons =
        OkCancelButtons(dialog, QStringLiteral("OK"), QString::fromUtf16(u"キャンセル"));
    grid->addWidget(buttons, 3, 0, 1, 3);
    // Kept as a named local, because an unnamed temporary would be destroyed before the modal run
    // starts.
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    return RunFaceModal(dialog, *buttons, model);
}
