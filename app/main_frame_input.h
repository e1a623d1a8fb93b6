// Input the main frame takes before (or instead of) the widget it reaches.
//
//   MainFrameInput       an application event filter for one frame:
//                        Shift to the active view, the unit menu on the
//                        unit pane, the side buttons through the keyboard
//                        map, double clicks on the indicator panes, and
//                        the wheel that no widget took
//   SideButtonCommand    the command a side button runs with the keys held
//
// Shift reaches the active view even while the focus is elsewhere (the
// view's own key handling covers it when the view has the focus). A press
// on the unit pane pops up the five unit commands at the pane's top-left
// and goes no further; a side button whose keyboard-map record names a
// command runs it and goes no further; the panes' double clicks switch the
// selection mode, the conversion mode or open the scale settings and then
// go on as usual. A wheel turn over the frame outside the active view
// zooms or scrolls that view by its own rule; while the view blocks the
// wheel nothing happens wherever the turn lands.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "environment/keyboard_map.h"

class CMainFrame;
class QMenu;
class QMouseEvent;
class QWheelEvent;
class QWidget;

inline constexpr uint32_t kUnitCommandFirst = 33030; // "mm" … "pixel": 33030 … 33034
// The selection-mode switch as posted while the active drawing is in
// raster (or no drawing is open) and in vector selection mode.
inline constexpr uint32_t kSelectSwitchInRaster = 33486;
inline constexpr uint32_t kSelectSwitchInVector = 33487;
inline constexpr uint32_t kScaleSettings = 33813;

// Virtual-key codes of the first and second side buttons.
inline constexpr uint16_t kSideButton1 = 5;
inline constexpr uint16_t kSideButton2 = 6;

// The first record for `key` whose flags are exactly virtual key and no
// invert plus the modifiers held; none when no record names a command.
std::optional<uint16_t> SideButtonCommand(const std::vector<AccelRecord>& table, uint16_t key,
                                          bool shift, bool control, bool alt);

class MainFrameInput : public QObject {
public:
    explicit MainFrameInput(CMainFrame& frame);
    ~MainFrameInput() override;

    // The unit menu popped up last, while it stands.
    QMenu* UnitMenu() const { return unitMenu_.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inFrame(QObject* watched) const;
    void shiftKey(QObject* watched, bool down);
    bool statusPress(const QMouseEvent& e);
    void statusDoubleClick(const QMouseEvent& e);
    bool sideButton(const QMouseEvent& e);
    bool wheel(QObject* watched, QWheelEvent& e);
    // The status pane under a screen point, or -1.
    int paneAt(const QPoint& global) const;
    void postCommand(uint32_t command);

    CMainFrame& frame_;
    QPointer<QMenu> unitMenu_;
};
