/*
 * Filters the application's events for one main frame and decides, event by event, whether the
 * widget still gets them. eventFilter sorts by event type and hands over to a handler; a true
 * result stops delivery, a false one lets it go on. Both the press and the double-click handler
 * find the status pane through paneAt. The unit menu and the side buttons give their commands to
 * the frame directly, while double clicks that run a command go through the event queue.
 */
#include "app/main_frame_input.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWheelEvent>

#include "app/fs_view_widget.h"
#include "app/main_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "environment/option_values.h"

namespace {

// Status panes, counted from 0 as the pane table has them.
constexpr int kSelectModePane = 1;
constexpr int kConvertModePane = 2;
constexpr int kUnitPane = 3;
constexpr int kScalePane = 4;

// The index is the offset from kUnitCommandFirst, so the order must follow the command numbers:
// "inch" at index 3 gives 33033.
constexpr const char16_t* kUnitTexts[] = {u"mm", u"cm", u"m", u"inch", u"pixel"};

bool within(const QWidget& outer, const QObject* watched)
{
    // isAncestorOf is false for the widget itself, hence the separate comparison. The type check
    // must precede the cast, because an application filter also sees objects that are not widgets.
    return watched == &outer ||
           (watched->isWidgetType() && outer.isAncestorOf(static_cast<const QWidget*>(watched)));
}

} // namespace

std::optional<uint16_t> SideButtonCommand(const std::vector<AccelRecord>& table, uint16_t key,
                                          bool shift, bool control, bool alt)
{
    // Flags are compared for equality. With Shift held, a record that asks for Shift and Control
    // does not match, nor does one without Shift.
    uint8_t flags = kAccelVirtualKey | kAccelNoInvert;
    if (shift)
        flags |= kAccelShift;
    if (control)
        flags |= kAccelControl;
    if (alt)
        flags |= kAccelAlt;
    // The first match ends the search even if its command is 0; a later record for the same key
    // and flags is not tried.
    for (const AccelRecord& record : table)
        if (record.key == key && record.flags == flags)
            return record.command != 0 ? std::optional<uint16_t>(record.command) : std::nullopt;
    return std::nullopt;
}

// The frame becomes the QObject parent, so Qt deletes the filter together with the frame at the
// latest.
MainFrameInput::MainFrameInput(CMainFrame& frame) : QObject(&frame), frame_(frame)
{
    QApplication::instance()->installEventFilter(this);
}

MainFrameInput::~MainFrameInput()
{
    // The application object may already be gone when the filter is destroyed.
    if (QCoreApplication* app = QApplication::instance())
        app->removeEventFilter(this);
}

bool MainFrameInput::inFrame(QObject* watched) const
{
    // Dialogs and popup menus are windows of their own, so their events do not count as the
    // frame's even when the frame is their parent.
    return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &frame_;
}

bool MainFrameInput::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat is skipped, so holding Shift reports one press and one release. The key is
        // still delivered as usual.
        if (key->key() == Qt::Key_Shift && !key->isAutoRepeat() && inFrame(watched))
            shiftKey(watched, event->type() == QEvent::KeyPress);
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto& mouse = *static_cast<QMouseEvent*>(event);
        if (!inFrame(watched))
            return false;
        // The panes leave their presses to the bar: the bar sees each once.
        if (mouse.button() == Qt::LeftButton && watched == &frame_.StatusBar())
            return statusPress(mouse);
        if (mouse.button() == Qt::BackButton || mouse.button() == Qt::ForwardButton)
            return sideButton(mouse);
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        const auto& mouse = *static_cast<QMouseEvent*>(event);
        // Comparing with the status bar itself makes a separate inFrame test unnecessary.
        if (mouse.button() == Qt::LeftButton && watched == &frame_.StatusBar())
            statusDoubleClick(mouse);
        return false;
    }
    case QEvent::Wheel:
        return inFrame(watched) && wheel(watched, *static_cast<QWheelEvent*>(event));
    default: return false;
    }
}

// Only the key's first receiver counts, and the active view takes it
// itself when that is the view.
void MainFrameInput::shiftKey(QObject* watched, bool down)
{
    // Qt sends keys to the window when no widget has the focus, so the frame then stands in as
    // first receiver. Without this test a key passed up through the parents would be reported once
    // for each of them.
    QWidget* first = QApplication::focusWidget();
    if (watched != (first ? static_cast<QObject*>(first) : &frame_))
        return;
    DocumentWindow* window = frame_.ActiveDocumentWindow();
    if (!window || within(window->ViewWidget(), watched))
        return;
    (void)window->ViewWidget().View().OnShiftKey(
        MouseKeysOf(QApplication::mouseButtons(), QApplication::keyboardModifiers()), down ? 1 : 0);
}

int MainFrameInput::paneAt(const QPoint& global) const
{
    const CkExStatusBar& bar = frame_.StatusBar();
    for (int i = 0; i < bar.PaneCount(); ++i)
        if (const QLabel* pane = bar.Pane(i);
            pane && pane->isVisible() && pane->rect().contains(pane->mapFromGlobal(global)))
            return i;
    return -1;
}

bool MainFrameInput::statusPress(const QMouseEvent& e)
{
    if (paneAt(e.globalPosition().toPoint()) != kUnitPane)
        return false;
    CkExStatusBar& bar = frame_.StatusBar();
    auto* menu = new QMenu(&bar);
    // The menu frees itself on closing, after which unitMenu_ reads null and UnitMenu() returns
    // null.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (uint32_t i = 0; i < std::size(kUnitTexts); ++i) {
        QAction* action = menu->addAction(QString::fromUtf16(kUnitTexts[i]));
        const uint32_t command = kUnitCommandFirst + i;
        QObject::connect(action, &QAction::triggered, &frame_,
                         [this, command] { (void)frame_.OnCommand(command); });
    }
    unitMenu_ = menu;
    // popup returns at once, so the chosen command runs later, after this press has been handled.
    menu->popup(bar.Pane(kUnitPane)->mapToGlobal(QPoint(0, 0)));
    return true;
}

void MainFrameInput::statusDoubleClick(const QMouseEvent& e)
{
    switch (paneAt(e.globalPosition().toPoint())) {
    case kSelectModePane: {
        DocumentWindow* window = frame_.ActiveDocumentWindow();
        const bool vector = window && window->Document().vectorMode != 0;
        postCommand(vector ? kSelectSwitchInVector : kSelectSwitchInRaster);
        break;
    }
    case kConvertModePane: {
        // The pane shows MAP for 1 and CAD for anything else.
        int32_t& mode = Options().Convert.mode;
        // Any value other than 1 becomes 1, so repeated double clicks alternate between 1 and 0.
        // The option is changed in place and no command is posted.
        mode = mode == 1 ? 0 : 1;
        break;
    }
    case kScalePane: postCommand(kScaleSettings); break;
    default: break;
    }
}

bool MainFrameInput::sideButton(const QMouseEvent& e)
{
    const uint16_t key = e.button() == Qt::BackButton ? kSideButton1 : kSideButton2;
    const Qt::KeyboardModifiers held = e.modifiers();
    const std::optional<uint16_t> command =
        SideButtonCommand(frame_.accelerators, key, held & Qt::ShiftModifier,
                          held & Qt::ControlModifier, held & Qt::AltModifier);
    if (!command)
        return false;
    // As a key's command: one its update rule disables does not run.
    (void)frame_.OnKeyCommand(*command);
    // The press is consumed even if the update rule kept the command from running.
    return true;
}

// The view takes the turns over itself; a turn that reaches the frame
// from anywhere else (a bar, the empty window area) goes to the view as
// if it were over it.
bool MainFrameInput::wheel(QObject* watched, QWheelEvent& e)
{
    DocumentWindow* window = frame_.ActiveDocumentWindow();
    if (!window)
        return false;
    FsViewWidget& widget = window->ViewWidget();
    CFsView& view = widget.View();
    const bool overView = within(widget, watched);
    if (!overView && watched != &frame_)
        return false;
    // Tested before the overView return, so that a block also swallows turns over the view and not
    // just those forwarded from the frame.
    if (view.wheelBlocked == 1)
        return true;
    if (overView)
        return false;
    const QPoint global = e.globalPosition().toPoint();
    // Passed up from the view, which has had its turn.
    if (widget.isVisible() && widget.rect().contains(widget.mapFromGlobal(global)))
        return false;
    const int delta = e.angleDelta().y();
    // A purely horizontal turn has no vertical part and is left to the normal handling.
    if (delta == 0)
        return false;
    (void)view.OnMouseWheel(
        {delta, MouseKeysOf(e.buttons(), e.modifiers()), {global.x(), global.y()}});
    return true;
}

void MainFrameInput::postCommand(uint32_t command)
{
    // The queued call runs once control is back in the event loop, after the double click has been
    // delivered. The guarded pointer covers a frame destroyed in the meantime.
    QPointer<CMainFrame> frame(&frame_);
    QMetaObject::invokeMethod(
        &frame_,
        [frame, command] {
            if (frame)
                (void)frame->OnCommand(command);
        },
        Qt::QueuedConnection);
}
