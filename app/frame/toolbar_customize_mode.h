// The customization mode of a frame's toolbars: while it is on, a button
// of a default toolbar, a user toolbar or an open fly-out group no longer
// runs its command; it is picked up by a press and dropped where the mouse
// is let go: onto another place of a toolbar (moved, or copied with Ctrl
// held at the release), off every toolbar (removed); Escape before the
// release puts it back. An entry of the
// customise dialog's command list is dropped the same way. A right click
// on a button opens the customization menu: reset, delete, copy the image,
// begin a group, change the image, and the three looks; the items a button
// cannot use are greyed (a group button's image and look items).
//
// The rules of what may go where are ToolbarButtonLayout's; the mode only
// finds the places under the mouse. One filter on the application sees the
// presses of every toolbar, the fly-out frame's included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include "dialogs/model/toolbar_buttons.h"

class CkExToolBarManager;
class QMenu;
class QWidget;

class ToolbarCustomizeMode : public QObject {
public:
    explicit ToolbarCustomizeMode(CkExToolBarManager& manager);
    ~ToolbarCustomizeMode() override;

    // Turning it on or off lets the toolbars follow the fixed position again.
    void SetOn(bool on);
    bool On() const { return on_; }
    // Some frame's toolbars are being customized.
    static bool AnyOn();

    // A press on an entry of the command list: `button` follows the mouse
    // until it is let go.
    void BeginListDrag(const ToolbarButton& button, QWidget* source, QPoint globalPress);

    struct Place {
        uint32_t toolbar = 0; // 0: no toolbar; kNoPlace: one that takes none
        size_t index = 0;
    };
    static constexpr uint32_t kNoPlace = 0xFFFFFFFF;
    // The button under `global`, or none.
    std::optional<Place> ButtonAt(QPoint global) const;
    // Where a drop at `global` inserts: before the button it lands on (or
    // its later half's neighbour), else at the end of the toolbar; toolbar
    // 0 off every toolbar (a moved button goes), kNoPlace over a toolbar
    // that takes no buttons (nothing happens).
    Place DropPlaceAt(QPoint global) const;
    // While a drag is on, a short bar marks where the button would go.
    bool MarkerShown() const;
    QRect MarkerGeometry() const;
    // The marker's place, in screen coordinates, for a drop at `place`.
    QRect MarkerRect(Place place) const;

    // The customization menu of button `index` of toolbar `id`; null when
    // there is no such button. Shown by the right click; tests run its
    // actions directly.
    QMenu* CustomizeMenu(uint32_t id, size_t index, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool onPress(QWidget* w, QPoint global);
    void dropListed(const ToolbarButton& button, Place to);
    void finishDrag(QPoint global, bool copy);
    void setDragCursor(bool on);
    void showMarker(QPoint global);
    void hideMarker();

    CkExToolBarManager& manager_;
    bool on_ = false;
    // A press on a button, or a list entry, waiting for the release.
    std::optional<Place> from_;
    std::optional<ToolbarButton> listButton_;
    QPoint pressAt_;
    bool dragging_ = false;
    bool cursorSet_ = false;
    QPointer<QWidget> marker_;
};
