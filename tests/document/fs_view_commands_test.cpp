// The view's edge scrolling, scroll-bar requests, cursor, activation and
// its commands (viewer area, text edit, guide display, Alt+Space, Shift)
// against positions and calls worked out by hand.
//
// The sheet is 200 × 100 mm (1575 × 787 pixels at 200 dpi) in a client
// area of 400 × 300. At zoom 2 the scale is 4 device units per mm: the
// scroll area is 800 × 400, the scroll range 0 … 400 across and 0 … 100
// down, pages 80 × 40 and lines 8 × 4 units, and the centred start
// position is (200, 50).
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/text_settings.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/draw/font_table.h"
#include "entities/line.h"
#include "entities/text.h"
#include "platform/recording_dc.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/document/fs_view_support.h"

class FsViewCommands : public ViewTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it makes the view, window and document used here.
        // The asserts below pin the geometry that the hand-worked numbers of every test start
        // from: at 4 units per mm, 800 − 400 leaves a range of 400 across and 400 − 300 leaves 100
        // down.
        ViewTest::SetUp();
        ResetTextSettings();
        view->zoom = 2;
        ASSERT_EQ(view->UpdateScrollSizes(), 1);
        ASSERT_EQ(window.scroll, (DcPoint{200, 50}));
        ASSERT_EQ(window.ScrollLimit(), (DcPoint{400, 100}));
        ASSERT_EQ(window.page, (DcSize{80, 40}));
        ASSERT_EQ(window.line, (DcSize{8, 4}));
        // Drops the updates recorded during set-up, so that the tests count only those their own
        // requests cause.
        frame.viewUpdates.clear();
    }
    void TearDown() override
    {
        // The text settings outlive an edit, as the fixed-height test shows, so they are reset on
        // both sides of a test to keep one edit's height out of the next.
        ResetTextSettings();
        ViewTest::TearDown();
    }
    CFsDoc& doc() { return *owned; }

    // A face of the font table that no dialog answer uses.
    static int32_t originalFace()
    {
        LogFont font;
        font.setFaceName(u"Tessmarline Original Face");
        return FindOrAddFont(font);
    }

    // Appends a text at a fixed insertion point and returns a plain pointer to it; the root group
    // owns the entity. The pointer is taken before the move, which empties t. Each call adds one
    // entity at the end, so tests can count on the append order for indices. Failures are reported
    // with EXPECT, as ASSERT works only in functions returning void.
    CKRVText* addText(std::u16string text, double height, bool selected)
    {
        auto t = std::make_unique<CKRVText>();
        t->fontIndex = originalFace();
        t->text = std::move(text);
        t->height = height;
        t->insert = {20, 30};
        CKRVText* raw = t.get();
        EXPECT_NE(doc().Root().AppendEntity(std::move(t), 1), 0);
        if (selected) {
            // Selection goes by index, and the text just appended is the last one.
            EXPECT_EQ(doc().SelectEntity(doc().Root().Count() - 1), 1);
        }
        return raw;
    }
};

// The margin is 8 units: x = 8 scrolls and 9 does not, and on the far sides 392 of 400 and 292 of
// 300 scroll. One step is 32 units. Scroll and cursor move by opposite amounts, so their sum, the
// drawing point, stays the same: 200 + 8 before and 168 + 40 after at the left edge.
TEST_F(FsViewCommands, AutoScrollAtTheEdgeMovesOneWayAndKeepsTheDrawingPointUnderTheCursor)
{
    struct Case {
        const char* what;
        DcPoint scroll, point;
        int result;
        DcPoint scrollAfter, pointAfter;
    };
    // Near the ends of the range the step shrinks to what is left, and the cursor moves by that
    // amount only: from 390 the view goes 10 to 400 and the cursor from 395 to 385. In a corner
    // the horizontal direction wins and y is untouched. At an end already reached the result is
    // still 1 and the cursor is still placed, at its old position.
    const Case cases[] = {
        {"well inside", {200, 50}, {200, 150}, 0, {200, 50}, {200, 150}},
        {"just inside the margin", {200, 50}, {9, 291}, 0, {200, 50}, {9, 291}},
        {"left edge", {200, 50}, {8, 150}, 1, {168, 50}, {40, 150}},
        {"right edge", {200, 50}, {392, 150}, 1, {232, 50}, {360, 150}},
        {"top edge", {200, 50}, {200, 8}, 1, {200, 18}, {200, 40}},
        {"bottom edge", {200, 50}, {200, 292}, 1, {200, 82}, {200, 260}},
        {"left of the window", {200, 50}, {-20, 100}, 1, {168, 50}, {12, 100}},
        {"top-left corner: across only", {200, 50}, {3, 2}, 1, {168, 50}, {35, 2}},
        {"bottom-right corner: across only", {200, 50}, {399, 299}, 1, {232, 50}, {367, 299}},
        {"right end of the range", {390, 90}, {395, 150}, 1, {400, 90}, {385, 150}},
        {"bottom end of the range", {390, 90}, {200, 295}, 1, {390, 100}, {200, 285}},
        {"left end of the range", {10, 90}, {5, 150}, 1, {0, 90}, {15, 150}},
        {"already at the top", {10, 0}, {200, 1}, 1, {10, 0}, {200, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.scroll = c.scroll;
        window.warps.clear();
        // The point is passed by reference and changed in place, so each row works on a copy.
        DcPoint p = c.point;
        EXPECT_EQ(view->AutoScrollAtEdge(p), c.result);
        EXPECT_EQ(window.scroll, c.scrollAfter);
        EXPECT_EQ(p, c.pointAfter);
        if (c.result)
            EXPECT_EQ(window.warps, std::vector<DcPoint>{c.pointAfter});
        else
            EXPECT_TRUE(window.warps.empty());
    }
}

// Each step: the request, the position it leaves, how often the window
// was painted at once and the views updated so far, and whether a thumb
// drag is being tracked.
TEST_F(FsViewCommands, ScrollBarRequestsAndTheThumbTrackingRefresh)
{
    // The rows form one sequence: each starts from the position and tracking state the row before
    // it left, and paints and viewUpdates are totals since the start. Inserting or reordering a
    // row changes the expected values of those after it.
    struct Step {
        const char* what;
        bool horizontal;
        int32_t code, thumb;
        int32_t position;
        int paints, viewUpdates;
        bool tracking;
    };
    // Two distances matter. The window is painted at once when a request is for a larger move: 10
    // units do not paint, 15 and more do. The views are updated when the thumb is far enough from
    // the tracked start, which then moves along: down, the start goes from 50 to 70 with the first
    // update, so 75 is only 5 away and 90 is 20 away. The end of a drag differs by direction:
    // across it only stops the tracking, down it adds one more view update.
    const Step steps[] = {
        {"line right", true, SB_LINEDOWN, 0, 208, 0, 0, false},
        {"page right", true, SB_PAGEDOWN, 0, 288, 1, 0, false},
        {"line left", true, SB_LINEUP, 0, 280, 1, 0, false},
        {"page left", true, SB_PAGEUP, 0, 200, 2, 0, false},
        {"left end", true, SB_TOP, 0, 0, 3, 0, false},
        {"right end", true, SB_BOTTOM, 0, 400, 4, 0, false},
        {"right end again", true, SB_BOTTOM, 0, 400, 4, 0, false},
        // A drag that moves the view ends its tracking at once.
        {"drag 10 left", true, SB_THUMBTRACK, 390, 390, 4, 0, false},
        {"drag 20 left", true, SB_THUMBTRACK, 370, 370, 5, 0, false},
        // The thumb's final place, away from the view's: the views follow.
        {"thumb released away", true, SB_THUMBPOSITION, 350, 370, 5, 1, true},
        {"thumb released near", true, SB_THUMBPOSITION, 355, 370, 5, 1, true},
        {"end across", true, SB_ENDSCROLL, 0, 370, 5, 1, false},
        // Down the view is brought up to date while the drag goes on.
        {"drag 5 down", false, SB_THUMBTRACK, 55, 55, 5, 1, true},
        {"drag 20 down", false, SB_THUMBTRACK, 70, 70, 6, 2, true},
        {"drag 5 more", false, SB_THUMBTRACK, 75, 75, 6, 2, true},
        {"drag to the end", false, SB_THUMBTRACK, 90, 90, 7, 3, true},
        {"released there", false, SB_THUMBPOSITION, 90, 90, 7, 3, true},
        {"end down", false, SB_ENDSCROLL, 0, 90, 7, 4, false},
        {"line down", false, SB_LINEDOWN, 0, 94, 7, 4, false},
        {"end without a drag", false, SB_ENDSCROLL, 0, 94, 7, 4, false},
        // Painted for the 40 units asked, though 6 were left.
        {"page down to the end", false, SB_PAGEDOWN, 0, 100, 8, 4, false},
        {"top", false, SB_TOP, 0, 0, 9, 4, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        view->OnScroll(s.horizontal, s.code, s.thumb);
        EXPECT_EQ(s.horizontal ? window.scroll.x : window.scroll.y, s.position);
        EXPECT_EQ(window.updates, s.paints);
        EXPECT_EQ(frame.viewUpdates.size(), size_t(s.viewUpdates));
        // Each direction has its own tracking record, held by the application object; the row
        // checks the one its request belongs to.
        const ScrollTracking& t = s.horizontal ? viewApp().trackX : viewApp().trackY;
        EXPECT_EQ(t.active, s.tracking);
    }
    for (const auto& u : frame.viewUpdates)
        EXPECT_EQ(u.hint, 0);
    EXPECT_EQ(window.scroll.x, 370) << "the vertical requests leave the other direction";
}

// The drag's start belongs to the application, not to the view.
TEST_F(FsViewCommands, OneThumbTrackingStartForEveryView)
{
    // The window is declared before the view using it, so it is destroyed after it.
    RecordingViewWindow otherWindow;
    CFsView other(doc(), otherWindow);
    other.OnInitialUpdate();
    other.zoom = 2;
    ASSERT_EQ(other.UpdateScrollSizes(), 1);
    // Placed 10 units below the first view, so that a start taken from this view and the shared
    // start give different answers for the same thumb position.
    otherWindow.scroll = {200, 60};
    frame.viewUpdates.clear();

    view->OnScroll(false, SB_THUMBTRACK, 58); // starts at 50, 8 away
    EXPECT_TRUE(frame.viewUpdates.empty());
    // 2 from the other view's place, 12 from the shared start.
    other.OnScroll(false, SB_THUMBTRACK, 62);
    EXPECT_EQ(otherWindow.scroll.y, 62);
    EXPECT_EQ(frame.viewUpdates.size(), 1u);
    // The update moves the shared start to the thumb, so the next distance is measured from 62 and
    // not from 50.
    EXPECT_EQ(viewApp().trackY.start, 62);
}

// The choice is made in order. Outside the client area nothing is handled. Panning comes before
// the operation, even one that sets its own cursor. An operation with its own cursor counts as
// handled while the view leaves the cursor alone; any other running operation gets the arrow.
// Without an operation the request is left unhandled, whatever operationSetsCursor says.
TEST_F(FsViewCommands, CursorOverTheView)
{
    struct Case {
        const char* what;
        bool panning;
        uint32_t operation;
        bool operationSets;
        bool inClient;
        ViewCursor before;
        bool handled;
        ViewCursor after;
        int changes;
    };
    const Case cases[] = {
        {"panning", true, 33451, true, true, ViewCursor::Default, true, ViewCursor::Pan, 1},
        {"panning, pan cursor shown", true, 0, false, true, ViewCursor::Pan, true, ViewCursor::Pan,
         0},
        {"panning, outside", true, 0, false, false, ViewCursor::Pan, false, ViewCursor::Pan, 0},
        {"the operation's own", false, 33451, true, true, ViewCursor::Default, true,
         ViewCursor::Default, 0},
        {"an operation runs", false, 33451, false, true, ViewCursor::Default, true,
         ViewCursor::Arrow, 1},
        {"arrow shown", false, 33451, false, true, ViewCursor::Arrow, true, ViewCursor::Arrow, 0},
        {"an operation, outside", false, 33451, false, false, ViewCursor::Default, false,
         ViewCursor::Default, 0},
        {"no operation", false, 0, true, true, ViewCursor::Default, false, ViewCursor::Default, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->panning = c.panning ? 1 : 0;
        operations(doc()).operation = c.operation;
        operations(doc()).operationSetsCursor = c.operationSets;
        window.cursor = c.before;
        window.cursorChanges = 0;
        EXPECT_EQ(view->OnSetCursor(c.inClient), c.handled);
        EXPECT_EQ(window.cursor, c.after);
        // A cursor already shown is not set again, which the cursor itself cannot reveal; only the
        // change count does.
        EXPECT_EQ(window.cursorChanges, c.changes);
    }
}

// Activation refreshes the layer combo, then either prompts for the running operation or shows the
// idle state. The operation is told 5 when the view becomes active and 0 when it stops being so.
// Move and resize also repaints both views in either direction.
TEST_F(FsViewCommands, ActivationTellsTheFrameAndTheOperation)
{
    RecordingViewWindow otherWindow;
    CFsView other(doc(), otherWindow);
    struct Case {
        const char* what;
        uint32_t operation;
        bool activate;
        int comboRefreshes, prompts, noOperationRefreshes;
        std::vector<int> operationStates;
        int repaintsEach; // of both views
    };
    const Case cases[] = {
        {"activated, no operation", 0, true, 1, 0, 1, {}, 0},
        {"deactivated, no operation", 0, false, 0, 0, 0, {}, 0},
        {"activated, selection", 33451, true, 1, 1, 0, {5}, 0},
        {"deactivated, selection", 33451, false, 0, 0, 0, {0}, 0},
        {"activated, move and resize", ID_EDIT_TRACKER, true, 1, 1, 0, {5}, 1},
        {"deactivated, move and resize", ID_EDIT_TRACKER, false, 0, 0, 0, {0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame.layerComboRefreshes = 0;
        operations(doc()).promptUpdates.clear();
        operations(doc()).noOperationRefreshes = 0;
        operations(doc()).viewActivations.clear();
        operations(doc()).operation = c.operation;
        // Empties the status text, so that the ready text found afterwards must come from this
        // activation.
        headlessUi().reset();
        window.invalidations.clear();
        window.updates = 0;
        otherWindow.invalidations.clear();
        otherWindow.updates = 0;
        view->OnActivateView(c.activate, view.get(), &other);
        EXPECT_EQ(frame.layerComboRefreshes, c.comboRefreshes);
        // Compares the number of prompts and their argument together: one prompt must be recorded
        // as a single 0.
        EXPECT_EQ(operations(doc()).promptUpdates, std::vector<int>(size_t(c.prompts), 0));
        EXPECT_EQ(operations(doc()).noOperationRefreshes, c.noOperationRefreshes);
        EXPECT_EQ(headlessUi().statusText(), c.noOperationRefreshes ? u"レディ" : u"");
        std::vector<int> states;
        for (const auto& a : operations(doc()).viewActivations) {
            EXPECT_EQ(a.view, view.get());
            states.push_back(a.state);
        }
        EXPECT_EQ(states, c.operationStates);
        for (RecordingViewWindow* w : {&window, &otherWindow}) {
            EXPECT_EQ(w->updates, c.repaintsEach);
            ASSERT_EQ(w->invalidations.size(), size_t(c.repaintsEach));
            if (c.repaintsEach) {
                // An invalidation without a rectangle covers the whole window. The size was
                // asserted above, so element 0 exists.
                EXPECT_FALSE(w->invalidations[0].rect.has_value());
            }
        }
    }
}

// With an operation running, key flags and the up or down state are passed on; with none, the call
// still returns 1 but nothing reaches the operation.
TEST_F(FsViewCommands, ShiftAndAltSpaceReachTheOperation)
{
    operations(doc()).operation = 33451;
    EXPECT_EQ(view->OnShiftKey(MK_SHIFT | MK_LEFT, 1), 1);
    EXPECT_EQ(view->OnShiftKey(MK_LEFT, 0), 1);
    // Bit 40 is lost when the state is cut to 32 bits, which would turn this key press into a
    // release.
    EXPECT_EQ(view->OnShiftKey(MK_SHIFT, int64_t{1} << 40), 1); // any non-zero state is down
    ASSERT_EQ(operations(doc()).shiftKeys.size(), 3u);
    EXPECT_EQ(operations(doc()).shiftKeys[0].keys, uint32_t(MK_SHIFT | MK_LEFT));
    EXPECT_EQ(operations(doc()).shiftKeys[0].down, 1);
    EXPECT_EQ(operations(doc()).shiftKeys[1].down, 0);
    EXPECT_EQ(operations(doc()).shiftKeys[2].down, 1);

    // The operation draws on a context prepared for the scroll position.
    EXPECT_TRUE(view->OnCommand(CMD_ALT_SPACE));
    // The recorded pair is the scroll position (200, 50) negated, the shift that brings the
    // visible part to the window's corner.
    EXPECT_EQ(operations(doc()).altSpaces, (std::vector<std::pair<int32_t, int32_t>>{{-200, -50}}));
    operations(doc()).operation = ID_EDIT_TRACKER;
    EXPECT_TRUE(view->OnCommand(CMD_ALT_SPACE));
    // During move and resize the command is handled but not forwarded: the count stays at the one
    // call made before.
    EXPECT_EQ(operations(doc()).altSpaces.size(), 1u);

    operations(doc()).operation = 0;
    operations(doc()).shiftKeys.clear();
    EXPECT_EQ(view->OnShiftKey(MK_SHIFT, 1), 1);
    EXPECT_TRUE(operations(doc()).shiftKeys.empty());
}

// The window's corners at zoom 2 and scroll (200, 50) are the logical
// points (200, 50) and (600, 350) on a sheet at (0, 0): image pixels
// (200, 50) and (600, 350) × 200 / 25.4 / 4. The image is black all over,
// so what is selected is the window itself.
TEST_F(FsViewCommands, SelectViewerAreaSelectsTheWindowsPixels)
{
    // Image pixels per device unit: 200 dpi is 7.874 pixels per mm, divided by 4 units per mm
    // gives about 1.97. The window then spans columns 393.7 to 1181.1 and rows 98.4 to 689.0.
    const double f = 200 / 25.4 / 4;
    BitModel black(787, 1575);
    fillRect(black, 0, 0, 1574, 786);
    loadModel(doc().Layer(0), black, "black.tif");
    doc().activeLayer = 0;
    ASSERT_EQ(doc().Layer(0).blank, 0);
    struct Case {
        const char* what;
        int32_t removeMode;
        bool selected;
    };
    // Both rows use the same layer, and the loop does not clear its selection in between, so their
    // order matters.
    const Case cases[] = {{"adding", 0, true}, {"removing from nothing", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame.viewUpdates.clear();
        doc().rasterRemoveMode = c.removeMode;
        EXPECT_EQ(doc().OnUpdateSelectCommand(CMD_SELECT_VIEWER_AREA).enabled, true);
        EXPECT_EQ(view->OnUpdateCommand(CMD_SELECT_VIEWER_AREA)->enabled, true);
        EXPECT_TRUE(view->OnCommand(CMD_SELECT_VIEWER_AREA));
        EXPECT_EQ(doc().Layer(0).hasSelection != 0, c.selected);
        // The wait cursor must be given back on both paths, with or without a resulting selection.
        EXPECT_EQ(headlessUi().waitCursorDepth(), 0);
        ASSERT_EQ(frame.viewUpdates.size(), 1u);
        EXPECT_EQ(frame.viewUpdates[0].hint, 0);
        if (!c.selected)
            continue;
        // Pixels two or more away from the window's edges are in or out.
        doc().Layer(0).Preamble();
        const BitModel selected = selection();
        ASSERT_EQ(selected.columns, 1575u);
        ASSERT_EQ(selected.rows, 787u);
        // A positive margin widens the range and a negative one narrows it, so one test serves for
        // both sides. At the left edge, 393.7, pixel 391 (centre 391.5) must be out and pixel 396
        // (centre 396.5) must be in; 392 to 395 may be either, which leaves room for rounding.
        const auto beyond = [](double v, double lo, double hi, double by) {
            return v < lo - by || v > hi + by;
        };
        // Wrong pixels are counted and checked once, since a check on each of the 1.2 million
        // pixels could flood the output.
        size_t wrong = 0;
        for (uint32_t y = 0; y < selected.rows; ++y)
            for (uint32_t x = 0; x < selected.columns; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                const bool out = beyond(cx, 200 * f, 600 * f, 2) || beyond(cy, 50 * f, 350 * f, 2);
                const bool in =
                    !beyond(cx, 200 * f, 600 * f, -2) && !beyond(cy, 50 * f, 350 * f, -2);
                if ((in && !selected.at(x, y)) || (out && selected.at(x, y)))
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0u);
    }
}

// At zoom 2 texts measure 4 device units per mm; the model font is half
// its height wide per character.
TEST_F(FsViewCommands, EditVectorTextChangesTheSelectedTextsUnderOneUndoRecord)
{
    CKRVText* a = addText(u"ABCD", 5, true);
    auto line = std::make_unique<CKRVLine>();
    line->end = {10, 10};
    ASSERT_NE(doc().Root().AppendEntity(std::move(line), 1), 0);
    CKRVText* b = addText(u"XY", 3, true);
    CKRVText* unselected = addText(u"Z", 2, false);
    const int32_t records = doc().UndoManager().RecordCount();

    EXPECT_EQ(view->OnUpdateCommand(CMD_EDIT_VECTOR_TEXT), (ViewCommandState{true, false}));
    operations(doc()).operation = CMD_EDIT_VECTOR_TEXT;
    // The second value follows the running operation: it is set only while this command is the
    // operation.
    EXPECT_EQ(view->OnUpdateCommand(CMD_EDIT_VECTOR_TEXT), (ViewCommandState{true, true}));
    operations(doc()).operation = 0;

    // Cancel changes nothing.
    EXPECT_TRUE(view->OnCommand(CMD_EDIT_VECTOR_TEXT));
    ASSERT_EQ(dialogs.textDialogs.size(), 1u);
    EXPECT_EQ(dialogs.textDialogs[0].text, u"") << "two texts: no string to show";
    // The height shown is that of the first selected text; the second, 3 mm high, would give 12.
    EXPECT_EQ(std::abs(dialogs.textDialogs[0].font.height), 20) << "5 mm at 4 units per mm";
    EXPECT_EQ(doc().UndoManager().RecordCount(), records);
    EXPECT_EQ(doc().IsModified(), 0);
    EXPECT_TRUE(frame.viewUpdates.empty());

    // With two texts OK waits for a change: the font, 6 mm high.
    TextEditValues answer;
    answer.text = u"ignored with two";
    LogFont chosen = dialogs.textDialogs[0].font;
    chosen.height = -24; // 6 mm
    chosen.setFaceName(u"Tessmarline Test Face");
    answer.font = chosen;
    dialogs.textAnswer = answer;
    EXPECT_TRUE(view->OnCommand(CMD_EDIT_VECTOR_TEXT));
    EXPECT_FALSE(dialogs.textDialogs[1].textEnabled);
    // These fields are given the values expected in the stored face, so that the lookup below
    // finds the entry the edit made and its index can be compared.
    chosen.outPrecision = chosen.clipPrecision = 0;
    chosen.quality = chosen.pitchAndFamily = 1;
    const int32_t face = FindOrAddFont(chosen);
    for (CKRVText* t : {a, b}) {
        EXPECT_EQ(t->fontIndex, face);
        EXPECT_DOUBLE_EQ(t->height, 6.0);
    }
    EXPECT_EQ(a->text, u"ABCD");
    EXPECT_EQ(b->text, u"XY");
    // A font 24 units high is 12 wide per character, so four characters take 48 units, or 12 mm,
    // and the two of the other text 6 mm.
    EXPECT_DOUBLE_EQ(a->textWidth, 4 * 12 / 4.0);
    EXPECT_DOUBLE_EQ(b->textWidth, 2 * 12 / 4.0);
    EXPECT_EQ(unselected->height, 2.0);
    EXPECT_EQ(doc().IsModified(), 1);
    EXPECT_EQ(doc().UndoManager().RecordCount(), records + 1);
    ASSERT_EQ(frame.viewUpdates.size(), 1u);
    EXPECT_EQ(frame.viewUpdates[0].hint, 0);

    // Undo trades the texts back, redo the edited ones again.
    ASSERT_EQ(doc().UndoManager().Undo(), 1);
    // Looks the texts up by index again, because undo and redo exchange entities and the pointers
    // a and b need not be the ones in the document any more.
    const auto textAt = [&](int32_t i) { return static_cast<CKRVText*>(doc().Root().At(i)); };
    EXPECT_EQ(textAt(0)->height, 5.0);
    EXPECT_EQ(textAt(2)->height, 3.0);
    EXPECT_NE(textAt(0)->fontIndex, face);
    ASSERT_EQ(doc().UndoManager().Redo(), 1);
    EXPECT_EQ(textAt(0)->height, 6.0);
    EXPECT_EQ(textAt(2)->fontIndex, face);
}

// With one text selected the string can be edited as well, and the fixed height in mm takes the
// place of the font's.
TEST_F(FsViewCommands, EditOneTextWithTheFixedHeight)
{
    CKRVText* a = addText(u"AB", 5, true);
    operations(doc()).operation = ID_EDIT_TRACKER;
    TextEditValues answer;
    answer.text = u"NEW TEXT";
    answer.fixedSize = true;
    answer.sizeMm = 2.6; // 10.4 units: a 10-unit font
    dialogs.textAnswer = answer;
    EXPECT_TRUE(view->OnCommand(CMD_EDIT_VECTOR_TEXT));
    ASSERT_EQ(dialogs.textDialogs.size(), 1u);
    EXPECT_EQ(dialogs.textDialogs[0].text, u"AB");
    EXPECT_EQ(a->text, u"NEW TEXT");
    EXPECT_DOUBLE_EQ(a->height, 2.6);
    // The height stays exactly 2.6 mm while the width is measured with the whole-unit font: eight
    // characters of 5 units are 40 units, or 10 mm.
    EXPECT_DOUBLE_EQ(a->textWidth, 8 * 5 / 4.0);
    EXPECT_TRUE(textSettings().fixedSize) << "the setting stays for the next edit";
    EXPECT_DOUBLE_EQ(textSettings().fixedSizeMm, 2.6);
    EXPECT_EQ(operations(doc()).trackerRefreshes, 1)
        << "the move-and-resize frame follows the text";
}

// A damaged file may name a font the table does not hold: the dialog
// still shows the text's own height.
TEST_F(FsViewCommands, ATextWithALostFontShowsItsHeight)
{
    CKRVText* a = addText(u"AB", 5, true);
    // An index beyond the end of the table, so no font can be found for it.
    a->fontIndex = GlobalFontTable.Count() + 100;
    const LogFont current = CurrentTextFont;
    // With a height of 0 in the current font, the 20 units expected can only come from the text's
    // own 5 mm. The global is put back before the first ASSERT, which would otherwise leave the
    // test with it changed.
    CurrentTextFont.height = 0;
    EXPECT_TRUE(view->OnCommand(CMD_EDIT_VECTOR_TEXT));
    CurrentTextFont = current;
    ASSERT_EQ(dialogs.textDialogs.size(), 1u);
    EXPECT_EQ(dialogs.textDialogs[0].font.height, -20);
}

// The command is disabled with nothing selected and with a text and a line selected together.
TEST_F(FsViewCommands, EditVectorTextNeedsTextsOnly)
{
    EXPECT_EQ(view->OnUpdateCommand(CMD_EDIT_VECTOR_TEXT), (ViewCommandState{false, false}));
    addText(u"A", 5, true);
    auto line = std::make_unique<CKRVLine>();
    line->end = {10, 10};
    ASSERT_NE(doc().Root().AppendEntity(std::move(line), 1), 0);
    ASSERT_EQ(doc().SelectEntity(1), 1);
    EXPECT_EQ(view->OnUpdateCommand(CMD_EDIT_VECTOR_TEXT), (ViewCommandState{false, false}));
    // An OK answer stands ready, so a dialog opened by mistake would show up in the list and could
    // also change the text.
    dialogs.textAnswer = TextEditValues{};
    EXPECT_TRUE(view->OnCommand(CMD_EDIT_VECTOR_TEXT));
    EXPECT_TRUE(dialogs.textDialogs.empty());
}

TEST_F(FsViewCommands, GuideDisplay)
{
    CKRsVtGrp& root = doc().Root();
    // The document has no construction lines yet: the command is disabled, though the display
    // itself is on.
    EXPECT_EQ(view->OnUpdateCommand(ID_VIEW_GUIDE), (ViewCommandState{false, true}));
    root.constructionCount = 2;
    struct Case {
        const char* what;
        uint32_t operation;
        int32_t shownBefore;
        ViewCommandState rule;
        int32_t shownAfter;
        int viewUpdates;
    };
    // The toggle is blocked while a guide-line operation runs, tested at 33661 and at the last
    // number, 33699; 33700 toggles again. A blocked command changes nothing and updates no view,
    // but is still recorded as the last command. During guide input the rule reports the guides as
    // shown even when the flag is 0.
    const Case cases[] = {
        {"shown", 0, 1, {true, true}, 0, 1},
        {"hidden", 0, 0, {true, false}, 1, 1},
        {"hidden, guide input", CMD_GUIDE_INPUT, 0, {true, true}, 1, 1},
        {"guide-line operation", 33661, 1, {true, true}, 1, 0},
        {"last guide-line operation", 33699, 0, {true, false}, 0, 0},
        {"past the guide-line operations", 33700, 0, {true, false}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        operations(doc()).operation = c.operation;
        frame.lastCommand = 0;
        frame.viewUpdates.clear();
        root.constructionShown = c.shownBefore;
        EXPECT_EQ(view->OnUpdateCommand(ID_VIEW_GUIDE), c.rule);
        EXPECT_TRUE(view->OnCommand(ID_VIEW_GUIDE));
        EXPECT_EQ(root.constructionShown, c.shownAfter);
        EXPECT_EQ(frame.lastCommand, uint32_t(ID_VIEW_GUIDE));
        EXPECT_EQ(frame.viewUpdates.size(), size_t(c.viewUpdates));
    }
    // No value means that the view has no rule for the command, which differs from a rule that
    // disables it.
    EXPECT_FALSE(view->OnUpdateCommand(ID_ZOOM_IN).has_value());
}
