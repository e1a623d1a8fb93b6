#include "dialogs/face_position.h"

#include <algorithm>
#include <climits>

#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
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

// The frame the window manager puts around a window, as the main window
// has it; before a dialog is first shown its own is not known yet.
QMargins frameOf(const QWidget* parent)
{
    const QWidget* window = parent ? parent->window() : nullptr;
    if (!window || !window->isVisible())
        return {};
    const QRect outer = window->frameGeometry(), inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// Moves the dialog's frame to `topLeft`, or as near as keeps it whole on
// the work area of the screen it then lies on most (the parent's screen
// when it lies on none).
void placeWhole(QDialog& dialog, QPoint topLeft, const QWidget* parent)
{
    const QMargins frame = frameOf(parent);
    const QSize outer = dialog.size().grownBy(frame);
    const QRect wanted(topLeft, outer);
    QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        dialog.move(topLeft);
        return;
    }
    const QRect area = screen->availableGeometry();
    // Larger than the area: its top left stays on it, the title bar first.
    const int x = std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - outer.width()));
    const int y = std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - outer.height()));
    dialog.move(x, y);
}

// A face sized by its own code keeps its size, grown to what its layout
// needs at least (parts added after the size was set would grow it once
// shown, past where it was placed); the others take their layout's.
void fitSize(QDialog& dialog)
{
    if (!dialog.testAttribute(Qt::WA_Resized)) {
        dialog.adjustSize();
        return;
    }
    if (QLayout* layout = dialog.layout())
        layout->activate();
    dialog.resize(dialog.size().expandedTo(dialog.minimumSizeHint()));
}

} // namespace

void CentreFace(QDialog& dialog, QWidget* parent)
{
    fitSize(dialog);
    const QWidget* window = parent ? parent->window() : nullptr;
    QRect over;
    if (window && window->isVisible())
        over = window->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    const QSize outer = dialog.size().grownBy(frameOf(parent));
    placeWhole(dialog, over.center() - QPoint(outer.width() / 2, outer.height() / 2), parent);
}

void RestoreFacePosition(QDialog& dialog, QWidget* parent)
{
    const CkProfileTmOption store = positionStore();
    const int x = store.GetInt(u"States", u"DialogPos0X", INT_MIN);
    const int y = store.GetInt(u"States", u"DialogPos0Y", INT_MIN);
    if (x == INT_MIN || y == INT_MIN) {
        CentreFace(dialog, parent); // none closed yet
        return;
    }
    fitSize(dialog);
    // The settings file is the user's to edit: a corner out by more than
    // any desktop spans would overflow the frame's rectangle.
    constexpr int kFarthest = 1 << 24;
    placeWhole(dialog, {std::clamp(x, -kFarthest, kFarthest), std::clamp(y, -kFarthest, kFarthest)},
               parent);
}

void SaveFacePosition(const QDialog& dialog)
{
    // Unsaved, the next one opens where this one did.
    (void)SaveDialogPosition(positionStore(), {dialog.x(), dialog.y()});
}

int RunPlacedFaceModalCode(QDialog& dialog, QWidget* parent, QDialogButtonBox& buttons,
                           CjxDialog& model)
{
    RestoreFacePosition(dialog, parent);
    const int code = RunFaceModalCode(dialog, buttons, model);
    SaveFacePosition(dialog);
    return code;
}

bool RunPlacedFaceModal(QDialog& dialog, QWidget* parent, QDialogButtonBox& buttons,
                        CjxDialog& model)
{
    return RunPlacedFaceModalCode(dialog, parent, buttons, model) == kIdOk;
}
