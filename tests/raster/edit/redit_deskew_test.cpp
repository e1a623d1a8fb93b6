// Turning the selection so that a line of a given direction lies along the
// nearest axis. The turned pixels are compared with a hand model: a bar
// drawn from the centre in direction a must come out as the bar drawn from
// the centre in the axis direction nearest a. Bars start at the centre, so
// a turn to the wrong axis or the wrong side of it cannot pass.
#include "tests/raster/edit/redit_edit_support.h"

#include <cmath>

namespace {

constexpr uint32_t W = 200, H = 200;
constexpr double Cx = 100, Cy = 100, Length = 70, HalfWidth = 2.5;

double degrees(double d)
{
    return d * M_PI / 180;
}

// Distance of (x, y) to the segment from the centre along `angle`
// (counter-clockwise on the screen, y down).
double distanceToBar(double x, double y, double angle)
{
    const double ux = std::cos(angle), uy = -std::sin(angle);
    const double t = std::clamp((x - Cx) * ux + (y - Cy) * uy, 0.0, Length);
    return std::hypot(x - (Cx + t * ux), y - (Cy + t * uy));
}

BitModel bar(double angle)
{
    BitModel m(H, W);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            m.at(x, y) = distanceToBar(x, y, angle) <= HalfWidth;
    return m;
}

// A small block the picks leave alone.
BitModel block()
{
    BitModel m(H, W);
    fillRect(m, 10, 180, 19, 189);
    return m;
}

class ReditDeskewTest : public ReditEditTest {
protected:
    // The bar and the block drawn, the bar picked with a window.
    static void drawAndPick(double angle)
    {
        start(W, H);
        paint(orModels(bar(angle), block()));
        openPicking();
        reditWindow window{{25, 25, 175, 175}};
        ASSERT_EQ(run(REDIT_WINDOW, &window), REDIT_OK);
        ASSERT_EQ(selection(), bar(angle));
    }
};

TEST_F(ReditDeskewTest, TurnsTheSelectionToTheNearestAxis)
{
    const struct {
        double line, axis; // degrees
    } cases[] = {{80, 90}, {170, 180}, {10, 0}, {190, 180}, {100, 90}, {-20, 0}, {44, 0}, {46, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        reditResetState();
        drawAndPick(degrees(c.line));
        reditDeskew deskew{degrees(c.line), {Cx, Cy}};
        ASSERT_EQ(run(REDIT_DESKEW, &deskew), REDIT_OK);
        EXPECT_EQ(reditState().picking, 0);
        EXPECT_EQ(current(), block()) << "the rest stays where it was";
        const BitModel got = selection();
        const BitModel expected = bar(degrees(c.axis));
        // Resampling moves edges by up to a pixel: every turned pixel lies
        // near the bar, and the bar's core is wholly there.
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                const double d = distanceToBar(x, y, degrees(c.axis));
                if (got.at(x, y))
                    ASSERT_LE(d, HalfWidth + 1.5) << x << ", " << y;
                if (d <= HalfWidth - 1.5)
                    ASSERT_TRUE(got.at(x, y)) << x << ", " << y;
            }
        EXPECT_NEAR(double(blackCount(got)), double(blackCount(expected)),
                    0.15 * double(blackCount(expected)));
        // The work images are there again, empty, of the image's size.
        EXPECT_EQ(modelFromPicture(reditState().pickImage), BitModel(H, W));
        EXPECT_EQ(modelFromPicture(reditState().addedImage), BitModel(H, W));
        EXPECT_FALSE(reditState().released);
    }
}

// Picked in REMOVE mode the selection is turned the same, and an erase
// that follows takes the turned pixels, not the rest of the image.
TEST_F(ReditDeskewTest, TurnsASelectionLeftInRemoveMode)
{
    drawAndPick(degrees(80));
    ASSERT_EQ(run(REDIT_REMOVE), REDIT_OK);
    reditDeskew deskew{degrees(80), {Cx, Cy}};
    ASSERT_EQ(run(REDIT_DESKEW, &deskew), REDIT_OK);
    EXPECT_EQ(current(), block());
    const BitModel turned = selection();
    EXPECT_TRUE(turned.at(uint32_t(Cx), uint32_t(Cy - Length + 5)));
    EXPECT_FALSE(turned.at(uint32_t(Cx + Length - 5), uint32_t(Cy)));
    ASSERT_EQ(run(REDIT_ERASE), REDIT_OK);
    EXPECT_EQ(current(), block());
}

// With nothing picked the command changes nothing, but picking is over.
TEST_F(ReditDeskewTest, NothingPickedChangesNothing)
{
    start(W, H);
    const BitModel scene = orModels(bar(degrees(30)), block());
    paint(scene);
    reditDeskew deskew{degrees(30), {Cx, Cy}};
    EXPECT_EQ(run(REDIT_DESKEW, &deskew), REDIT_OK);
    openPicking();
    EXPECT_EQ(run(REDIT_DESKEW, &deskew), REDIT_OK);
    EXPECT_EQ(reditState().picking, 0);
    EXPECT_EQ(current(), scene);
    EXPECT_EQ(selection(), BitModel(H, W));
}

// A turn that cannot be made for a reason other than memory keeps the
// selection as it was and the interpreter running.
TEST_F(ReditDeskewTest, AnAngleThatIsNoNumberKeepsTheSelection)
{
    drawAndPick(degrees(30));
    reditDeskew deskew{std::nan(""), {Cx, Cy}};
    EXPECT_EQ(run(REDIT_DESKEW, &deskew), REDIT_E_MEMORY);
    EXPECT_EQ(selection(), bar(degrees(30)));
    EXPECT_EQ(current(), block());
    EXPECT_FALSE(reditState().released);
}

// Every allocation fails in turn: the command either succeeds, or, when the
// turn runs out of memory, answers REDIT_E_SHIFT_MEMORY with the
// interpreter released and the image whole, the picked pixels back in it.
// When even the command's frame cannot start (its heap) nothing has
// happened: REDIT_E_MEMORY with the selection still open.
TEST_F(ReditDeskewTest, EveryAllocationFailureKeepsTheImageWhole)
{
    const BitModel scene = orModels(bar(degrees(10)), block());
    bool done = false;
    int released = 0;
    for (long n = 1; n < 2000 && !done; ++n) {
        SCOPED_TRACE(n);
        reditResetState();
        drawAndPick(degrees(10));
        reditDeskew deskew{degrees(10), {Cx, Cy}};
        heapFailNthAllocation(n);
        const int status = run(REDIT_DESKEW, &deskew);
        heapFailNthAllocation(0);
        if (status == REDIT_OK) {
            done = true;
            EXPECT_EQ(current(), block());
        } else if (status == REDIT_E_MEMORY) {
            EXPECT_FALSE(reditState().released);
            EXPECT_EQ(reditState().picking, 1);
            EXPECT_EQ(current(), block());
            EXPECT_EQ(selection(), bar(degrees(10)));
        } else {
            ++released;
            ASSERT_EQ(status, REDIT_E_SHIFT_MEMORY);
            EXPECT_TRUE(reditState().released);
            ASSERT_NE(reditState().curImage, nullptr);
            EXPECT_EQ(current(), scene);
        }
    }
    EXPECT_TRUE(done);
    EXPECT_GT(released, 2);
}

} // namespace
