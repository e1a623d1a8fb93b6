// Picking: each pick command moves the pixels a hand-computed model says
// from the image to the selection; modes, unpick, cancel and the failure
// paths keep every pixel in exactly one of the two pictures.
#include "tests/raster/edit/redit_edit_support.h"

#include <cmath>
#include <functional>

namespace {

constexpr uint32_t W = 96, H = 64;

// Separate objects: A inside the window (5, 5)-(40, 30), B across its
// right border, C outside it, D a two-pixel speckle.
BitModel scene()
{
    BitModel m(H, W);
    fillRect(m, 10, 10, 19, 17); // A
    fillRect(m, 35, 20, 50, 25); // B
    fillRect(m, 60, 40, 70, 50); // C
    fillRect(m, 80, 10, 81, 11); // D
    return m;
}
BitModel objA()
{
    return objectAt(scene(), 10, 10);
}
BitModel objB()
{
    return objectAt(scene(), 35, 20);
}
BitModel objC()
{
    return objectAt(scene(), 60, 40);
}

class ReditPick : public ReditEditTest {
protected:
    void SetUp() override
    {
        ReditEditTest::SetUp();
        start(W, H);
        paint(scene());
    }
};

reditWindow window{{5, 5, 40, 30}};
reditCrossing crossing{{40, 30, 5, 5}}; // corners in any order
reditInside inside{{5, 5, 40, 30}};
gPoint objectPoint{12, 12};
gPoint aroundA[] = {{4, 4}, {30, 4}, {30, 25}, {4, 25}, {4, 4}};
reditPolygon polygonA{{{4, 4, 30, 25}, 5, 1, aroundA}};
gPoint overAB[] = {{5, 5}, {40, 5}, {40, 30}, {5, 30}, {5, 5}};
reditPCrossing pcrossing{{{5, 5, 40, 30}, 5, 1, overAB}};
reditPInside pinside{{{5, 5, 40, 30}, 5, 1, overAB}};
gPoint acrossC[] = {{55, 45}, {75, 45}};
reditPLine plineC{{{55, 45, 75, 45}, 2, 0, acrossC}, 1};

struct PickCase {
    const char* name;
    int code;
    void* handle;
    std::function<BitModel()> selected;
};

const std::vector<PickCase>& pickCases()
{
    static const std::vector<PickCase> cases = {
        {"window", REDIT_WINDOW, &window, [] { return windowOf(scene(), 5, 5, 40, 30); }},
        {"outside window", REDIT_OUTSIDE_WINDOW, &window,
         [] { return andNotModels(scene(), windowOf(scene(), 5, 5, 40, 30)); }},
        {"view", REDIT_VIEW, nullptr, [] { return scene(); }},
        {"crossing", REDIT_CROSSING, &crossing, [] { return orModels(objA(), objB()); }},
        {"inside", REDIT_INSIDE, &inside, [] { return objA(); }},
        {"object", REDIT_OBJECT, &objectPoint, [] { return objA(); }},
        {"polygon", REDIT_POLYGON, &polygonA, [] { return objA(); }},
        {"polygon crossing", REDIT_PCROSSING, &pcrossing, [] { return orModels(objA(), objB()); }},
        {"polygon inside", REDIT_PINSIDE, &pinside, [] { return objA(); }},
        {"polyline", REDIT_PLINE, &plineC, [] { return objC(); }},
    };
    return cases;
}

TEST_F(ReditPick, EachPickMovesWhatTheModelSelects)
{
    for (const PickCase& c : pickCases()) {
        SCOPED_TRACE(c.name);
        reditResetState();
        start(W, H);
        paint(scene());
        openPicking();
        ASSERT_EQ(run(c.code, c.handle), REDIT_OK);
        const BitModel sel = c.selected();
        EXPECT_EQ(selection(), sel);
        EXPECT_EQ(current(), andNotModels(scene(), sel));
        EXPECT_EQ(reditState().pickCount, 1);
        EXPECT_EQ(reditState().lastPick, c.code);
        EXPECT_EQ(reditState().selModeAtPick, REDIT_SELMODE_ADD);
    }
}

// Undo of a pick gives every pixel back, redo takes them again; cancel
// merges the selection back into the image.
TEST_F(ReditPick, UnpickAndCancelRestoreTheImage)
{
    for (const PickCase& c : pickCases()) {
        SCOPED_TRACE(c.name);
        reditResetState();
        start(W, H);
        paint(scene());
        openPicking();
        ASSERT_EQ(run(c.code, c.handle), REDIT_OK);
        ASSERT_EQ(run(REDIT_UNPICK), REDIT_OK);
        EXPECT_EQ(current(), scene());
        EXPECT_EQ(blackCount(selection()), 0u);
        ASSERT_EQ(run(REDIT_UNPICK), REDIT_OK);
        EXPECT_EQ(selection(), c.selected());
        ASSERT_EQ(run(REDIT_CANCEL), REDIT_OK);
        EXPECT_EQ(current(), scene());
        EXPECT_EQ(reditState().picking, 0);
        EXPECT_EQ(reditState().selMode, REDIT_SELMODE_NONE);
    }
}

// In REMOVE mode the same picks give pixels back from the selection.
TEST_F(ReditPick, RemoveModeGivesPixelsBack)
{
    openPicking();
    ASSERT_EQ(run(REDIT_WINDOW, &window), REDIT_OK);
    ASSERT_EQ(run(REDIT_REMOVE), REDIT_OK);
    reditWindow overA{{8, 8, 22, 20}};
    ASSERT_EQ(run(REDIT_WINDOW, &overA), REDIT_OK);
    ASSERT_EQ(run(REDIT_ADD), REDIT_OK); // the slots are back in place
    const BitModel bPart = windowOf(scene(), 5, 5, 40, 30);
    EXPECT_EQ(selection(), andNotModels(bPart, objA()));
    EXPECT_EQ(current(), orModels(andNotModels(scene(), bPart), objA()));
    EXPECT_EQ(reditState().pickCount, 2);
}

// Object picks into an empty selection and into one holding pixels, the
// last one undone and redone, and one in REMOVE mode giving an object back.
TEST_F(ReditPick, ObjectPicksAddToTheSelectionAndGiveBack)
{
    openPicking();
    gPoint atC{62, 45};
    ASSERT_EQ(run(REDIT_OBJECT, &atC), REDIT_OK);
    ASSERT_EQ(run(REDIT_OBJECT, &objectPoint), REDIT_OK);
    const BitModel both = orModels(objA(), objC());
    EXPECT_EQ(selection(), both);
    EXPECT_EQ(current(), andNotModels(scene(), both));
    ASSERT_EQ(run(REDIT_UNPICK), REDIT_OK);
    EXPECT_EQ(selection(), objC());
    EXPECT_EQ(current(), andNotModels(scene(), objC()));
    ASSERT_EQ(run(REDIT_UNPICK), REDIT_OK);
    EXPECT_EQ(selection(), both);
    ASSERT_EQ(run(REDIT_REMOVE), REDIT_OK);
    ASSERT_EQ(run(REDIT_OBJECT, &atC), REDIT_OK);
    ASSERT_EQ(run(REDIT_ADD), REDIT_OK);
    EXPECT_EQ(selection(), objA());
    EXPECT_EQ(current(), andNotModels(scene(), objA()));
}

TEST_F(ReditPick, ModeAndKindCommandsFollowTheirRules)
{
    // Nothing picked yet: REMOVE is refused and the mode stays ADD.
    openPicking();
    EXPECT_EQ(run(REDIT_REMOVE), REDIT_E_NOTHING_PICKED);
    EXPECT_EQ(reditState().selMode, REDIT_SELMODE_ADD);
    // A pick-kind command starts a fresh selection state.
    ASSERT_EQ(run(REDIT_WINDOW, &window), REDIT_OK);
    ASSERT_EQ(run(REDIT_PICK_SHOW_ENT), REDIT_OK);
    const RasterEditState& st = reditState();
    EXPECT_EQ(st.pickCount, 0);
    EXPECT_EQ(st.selMode, REDIT_SELMODE_NONE);
    EXPECT_EQ(st.lastPick, 1);
    EXPECT_EQ(st.pickKind, 1);
    EXPECT_EQ(st.entityPick, 1);
    EXPECT_EQ(st.showEntity, 1);
    // PREVIOUS with a pick made is refused.
    openPicking(REDIT_PICK_SELECT);
    ASSERT_EQ(run(REDIT_WINDOW, &window), REDIT_OK);
    EXPECT_EQ(run(REDIT_PREVIOUS), REDIT_E_SELECTION_OPEN);
    // UNPICK of something that is no pick answers so.
    reditState().lastPick = REDIT_ERASE;
    EXPECT_EQ(run(REDIT_UNPICK), REDIT_E_NOT_A_PICK);
}

TEST_F(ReditPick, PreviousWithAnEmptySelectionImageAnswersEmpty)
{
    EXPECT_EQ(run(REDIT_PREVIOUS), REDIT_E_PREVIOUS_EMPTY);
    EXPECT_EQ(current(), scene());
}

// A pick command outside picking picks nothing; LINE draws instead.
TEST_F(ReditPick, PickCommandsOutsidePickingDoNotPick)
{
    ASSERT_EQ(run(REDIT_WINDOW, &window), REDIT_OK);
    EXPECT_EQ(current(), scene());
    EXPECT_EQ(blackCount(selection()), 0u);
    reditLine line{{2, 60, 20, 60}, {}, 0};
    ASSERT_EQ(run(REDIT_LINE, &line), REDIT_OK);
    BitModel drawn(H, W);
    fillRect(drawn, 2, 60, 20, 60);
    EXPECT_EQ(selection(), drawn);
    EXPECT_EQ(current(), scene());
    EXPECT_EQ(reditState().pickCount, 0);
}

// Selecting everything moves no pixel until a later command needs it;
// unpicking it selects nothing, a second unpick everything again.
TEST_F(ReditPick, SelectAllIsCarriedOutOnlyWhenNeeded)
{
    openPicking();
    ASSERT_EQ(run(REDIT_ALL), REDIT_OK);
    EXPECT_EQ(current(), scene());
    ASSERT_EQ(run(REDIT_UNPICK), REDIT_OK);
    ASSERT_EQ(run(REDIT_ERASE), REDIT_OK);
    EXPECT_EQ(current(), scene()) << "nothing was selected";

    reditResetState();
    start(W, H);
    paint(scene());
    openPicking();
    ASSERT_EQ(run(REDIT_ALL), REDIT_OK);
    ASSERT_EQ(run(REDIT_UNPICK), REDIT_OK);
    ASSERT_EQ(run(REDIT_UNPICK), REDIT_OK);
    ASSERT_EQ(run(REDIT_ERASE), REDIT_OK);
    EXPECT_EQ(blackCount(current()), 0u);
    EXPECT_EQ(current().rows, H);
    EXPECT_EQ(current().columns, W);
    ASSERT_EQ(run(REDIT_UNDO), REDIT_OK);
    EXPECT_EQ(current(), scene());
}

// A line pick finds the stroke near the given line and writes it and its
// width back, also in an entity pick, which keeps the stroke apart.
TEST_F(ReditPick, LinePickWritesTheFoundLineBack)
{
    reditResetState();
    start(W, H);
    BitModel stroke(H, W);
    fillRect(stroke, 10, 30, 80, 33); // 4 pixels thick
    paint(stroke);
    openPicking(REDIT_PICK_ENT);
    reditLine h{{12, 32, 78, 32}, {}, 0};
    ASSERT_EQ(run(REDIT_LINE, &h), REDIT_OK);
    EXPECT_GE(h.width, 3);
    EXPECT_LE(h.width, 5);
    EXPECT_NEAR(h.found.y1, 31.5, 2.0);
    EXPECT_NEAR(h.found.y2, 31.5, 2.0);
    EXPECT_LE(std::min(h.found.x1, h.found.x2), 14);
    EXPECT_GE(std::max(h.found.x1, h.found.x2), 76);
    // The stroke left the image for pickImage, not for the selection.
    EXPECT_EQ(blackCount(selection()), 0u);
    EXPECT_EQ(orModels(current(), modelFromPicture(reditState().pickImage)), stroke);
    EXPECT_LT(blackCount(current()), blackCount(stroke) / 10);
    // Nothing near: status 7 and no pick.
    reditLine far{{10, 5, 80, 5}, {}, 0};
    EXPECT_EQ(run(REDIT_LINE, &far), REDIT_E_NOTHING);
    EXPECT_EQ(reditState().pickCount, 1);
}

// Circle and arc picks find the ring drawn by hand near the given shape and
// write it and its stroke width back.
TEST_F(ReditPick, CircleAndArcPicksWriteTheFoundShapeBack)
{
    // A ring of radius 20 about (48, 32), 3 pixels thick.
    BitModel ring(H, W);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const double d = std::hypot(x - 48.0, y - 32.0);
            ring.at(x, y) = d >= 18.5 && d <= 21.5;
        }
    for (int shape = 0; shape < 2; ++shape) {
        SCOPED_TRACE(shape);
        reditResetState();
        start(W, H);
        paint(ring);
        openPicking(REDIT_PICK_ENT);
        gCirc found{};
        int32_t width = 0;
        if (shape == 0) {
            reditCircle h{{49, 31, 19}, {}, 0};
            ASSERT_EQ(run(REDIT_CIRCLE, &h), REDIT_OK);
            found = h.found;
            width = h.width;
        } else {
            // Upper half, angles counter-clockwise on the screen.
            reditArc h{{48, 32, 20, 0.2, M_PI - 0.2}, {}, 0};
            ASSERT_EQ(run(REDIT_ARC, &h), REDIT_OK);
            found = {h.found.xcenter, h.found.ycenter, h.found.radius};
            width = h.width;
        }
        EXPECT_NEAR(found.xcenter, 48, 1.5);
        EXPECT_NEAR(found.ycenter, 32, 1.5);
        EXPECT_NEAR(found.radius, 20, 1.5);
        EXPECT_GE(width, 2);
        EXPECT_LE(width, 4);
        EXPECT_EQ(orModels(current(), modelFromPicture(reditState().pickImage)), ring);
        EXPECT_GT(blackCount(modelFromPicture(reditState().pickImage)), 0u);
    }
}

// Speckle selection takes only objects up to the speckle size.
TEST_F(ReditPick, SpeckleSelectionTakesOnlySmallObjects)
{
    reditSpeckle sp{3, 3, 1};
    ASSERT_EQ(run(REDIT_SPECKLE, &sp), REDIT_OK);
    EXPECT_EQ(reditState().picking, 1);
    EXPECT_EQ(reditState().pickKind, 1);
    reditWindow all{{0, 0, W - 1, H - 1}};
    ASSERT_EQ(run(REDIT_WINDOW, &all), REDIT_OK);
    const BitModel dot = objectAt(scene(), 80, 10);
    EXPECT_EQ(selection(), dot);
    EXPECT_EQ(current(), andNotModels(scene(), dot));
    // The end of speckle selection removes them, undoably.
    ASSERT_EQ(run(REDIT_SPECK_END), REDIT_OK);
    EXPECT_EQ(current(), andNotModels(scene(), dot));
    ASSERT_EQ(run(REDIT_UNDO), REDIT_OK);
    EXPECT_EQ(current(), scene());
}

// With speckle mode 0 in REMOVE mode a window pick takes pixels out of the
// selection without giving them to the image.
TEST_F(ReditPick, SpeckleModeZeroRemoveLeavesPixelsInNeitherPicture)
{
    reditSpeckle sp{3, 3, 0};
    ASSERT_EQ(run(REDIT_SPECKLE, &sp), REDIT_OK);
    // Simulate speckles already in the selection: two dots.
    BitModel dots(H, W);
    fillRect(dots, 5, 50, 6, 51);
    fillRect(dots, 30, 50, 31, 51);
    PictureHandle p(pictureFromModel(dots));
    ASSERT_TRUE(rastOrImage(reditState().selImage, p.get(), 0));
    reditState().pickCount = 1;
    ASSERT_EQ(run(REDIT_REMOVE), REDIT_OK);
    reditWindow left{{0, 45, 20, 55}};
    ASSERT_EQ(run(REDIT_WINDOW, &left), REDIT_OK);
    ASSERT_EQ(run(REDIT_ADD), REDIT_OK);
    EXPECT_EQ(selection(), windowOf(dots, 21, 45, 40, 55));
    EXPECT_EQ(current(), scene());
}

// A pick that runs out of memory at any allocation answers a failure,
// does not count, and leaves every pixel where it was.
TEST_F(ReditPick, FailedPicksLeaveTheLayersAsTheyWere)
{
    for (const PickCase& c : pickCases()) {
        SCOPED_TRACE(c.name);
        bool succeeded = false, failed = false;
        for (long n = 1; n < 400 && !succeeded; ++n) {
            reditResetState();
            start(W, H);
            paint(scene());
            openPicking();
            heapFailNthAllocation(n);
            const int status = run(c.code, c.handle);
            heapFailNthAllocation(0);
            if (status == REDIT_OK) {
                succeeded = true;
                EXPECT_EQ(selection(), c.selected()) << n;
                continue;
            }
            failed = true;
            EXPECT_TRUE(status == REDIT_E_MEMORY || status == REDIT_E_NOTHING) << status;
            EXPECT_EQ(reditState().pickCount, 0) << n;
            EXPECT_EQ(orModels(current(), selection()), scene()) << n;
            EXPECT_EQ(blackCount(current()) + blackCount(selection()), blackCount(scene())) << n;
        }
        EXPECT_TRUE(succeeded);
        EXPECT_TRUE(failed);
    }
}

// Finishing a selection that runs out of memory keeps every pixel in the
// image or the selection.
TEST_F(ReditPick, FailedCancelAndApplyKeepEveryPixel)
{
    for (int code : {REDIT_CANCEL, REDIT_APPLY, REDIT_MERGE, REDIT_SPECK_END}) {
        SCOPED_TRACE(code);
        bool succeeded = false;
        for (long n = 1; n < 400 && !succeeded; ++n) {
            reditResetState();
            start(W, H);
            paint(scene());
            openPicking();
            ASSERT_EQ(run(REDIT_WINDOW, &window), REDIT_OK);
            heapFailNthAllocation(n);
            const int status = run(code);
            heapFailNthAllocation(0);
            succeeded = status == REDIT_OK;
            if (!succeeded) {
                EXPECT_EQ(status, REDIT_E_MEMORY) << n;
            }
            EXPECT_EQ(orModels(current(), selection()), scene()) << n;
            if (succeeded && code == REDIT_CANCEL) {
                EXPECT_EQ(current(), scene());
            }
        }
        EXPECT_TRUE(succeeded);
    }
}

} // namespace

namespace {

// Saving or changing layers while pixels are picked out of the image puts
// them back first: neither the file nor the layer loses them.
TEST_F(ReditPick, SavingKeepsPickedPixels)
{
    openPicking();
    ASSERT_EQ(run(REDIT_WINDOW, &window), REDIT_OK);
    ASSERT_NE(current(), scene());
    ASSERT_EQ(save(path("picked.tif")), REDIT_OK);
    EXPECT_EQ(current(), scene());
    EXPECT_EQ(reditState().picking, 0);
    ASSERT_EQ(load(path("picked.tif")), REDIT_OK);
    EXPECT_EQ(current(), scene());
}

TEST_F(ReditPick, ChangingLayersKeepsPickedPixels)
{
    for (int kind : {REDIT_PICK_SELECT, REDIT_PICK_CUT}) {
        SCOPED_TRACE(kind);
        reditResetState();
        start(W, H);
        paint(scene());
        openPicking(kind);
        ASSERT_EQ(run(REDIT_WINDOW, &window), REDIT_OK);
        ASSERT_EQ(run(REDIT_REMOVE), REDIT_OK); // the slots exchanged as well
        ASSERT_EQ(setLayer(1), REDIT_OK);
        ASSERT_EQ(setLayer(0), REDIT_OK);
        EXPECT_EQ(current(), scene());
    }
}

} // namespace
