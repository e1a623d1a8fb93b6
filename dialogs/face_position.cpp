#include "dialogs/face_position.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include "dialogs/qt_field_exchange.h"
#include "environment/dialog_helpers.h"
#include "environment/startup_settings.h"
#include "platform/profile.h"

namespace {

CkProfileTmOption positionStore()
{
    return CkProfileTmOption(settingsFolder() / kOptionIniName);
}

} // namespace

void RestoreFacePosition(QDialog& dialog, QWidget* parent)
{
    QScreen* screen =
        parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    dialog.adjustSize();
    const ScreenPoint at = RestoreDialogPosition(
        positionStore(), {area.left(), area.top(), area.right() + 1, area.bottom() + 1},
        dialog.width(), dialog.height());
    dialog.move(at.x, at.y);
}

void SaveFacePosition(const QDialog& dialog)
{
    // Unsaved, the next one opens where this one did.
    (void)SaveDialogPosition(positionStore(), {dialog.x(), dialog.y()});
}

bool RunPlacedFaceModal(QDialog& dialog, QWidget* parent, QDialogButtonBox& buttons,
                        CjxDialog& model)
{
    RestoreFacePosition(dialog, parent);
    const bool ok = RunFaceModal(dialog, buttons, model);
    SaveFacePosition(dialog);
    return ok;
}
