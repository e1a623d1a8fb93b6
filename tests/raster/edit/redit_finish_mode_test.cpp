// Two finishing commands in a row after a selection made in REMOVE mode.
// The first puts the image and selection slots back in ADD order; the second
// must read them so, and not exchange them again. Every pair runs once with
// the selection picked in ADD mode and once with the same selection left in
// REMOVE mode, and both pictures are compared with a naive model: the image
// I and the selection S as the first command leaves them (the commands that
// put the selection back OR it into the image and keep it selected), then
// erase (I), move (I | S moved) or copy (I | S | S moved).
#include "tests/raster/edit/redit_edit_support.h"

#include <cstring>
#include <functional>

namespace {

constexpr uint32_t W = 120, H = 100;

BitModel rect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    BitModel m(H, W);
    fillRect(m, x0, y0, x1, y1);
    return m;
}

// A is selected; B is picked with it and, in REMOVE mode, put back; C lies
// outside every pick.
const BitModel A = rect(10, 10, 19, 19);
const BitModel B = rect(30, 10, 39, 19);
const BitModel C = rect(80, 60, 89, 69);

// The objects of m as their boxes, to read a failure by.
std::string boxes(BitModel m)
{
    std::string r;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            if (!m.at(x, y))
                continue;
            const BitModel o = objectAt(m, x, y);
            uint32_t x0 = W, y0 = H, x1 = 0, y1 = 0;
            for (uint32_t v = 0; v < H; ++v)
                for (uint32_t u = 0; u < W; ++u)
                    if (o.at(u, v)) {
                        x0 = std::min(x0, u), y0 = std::min(y0, v);
                        x1 = std::max(x1, u), y1 = std::max(y1, v);
                    }
            r += "(" + std::to_string(x0) + "," + std::to_string(y0) + ")-(" + std::to_string(x1) +
                 "," + std::to_string(y1) + ") ";
            m = andNotModels(m, o);
        }
    return r.empty() ? "nothing" : r;
}

// The image and the selection between two commands.
struct Scene {
    BitModel image, sel;
};

struct FirstCommand {
    const char* name;
    std::function<int()> run;
    std::function<Scene(const Scene&)> model;
};

struct SecondCommand {
    const char* name;
    std::function<int()> run;
    std::function<BitModel(const Scene&)> model; // the image afterwards
};

constexpr int32_t Dx1 = 40, Dy1 = 30, Dx2 = 5, Dy2 = 20, ArrayStep = 30;

int moveBy(int32_t dx, int32_t dy)
{
    reditMove move{{20, 20}, {20.0 + dx, 20.0 + dy}, 0};
    return run(REDIT_MOVE, &move);
}

int copyBy(int32_t dx, int32_t dy)
{
    reditCopy copy{{20, 20}, {20.0 + dx, 20.0 + dy}};
    return run(REDIT_COPY, &copy);
}

const FirstCommand firstCommands[] = {
    {"erase", [] { return run(REDIT_ERASE); },
     [](const Scene& s) {
         return Scene{s.image, BitModel(H, W)};
     }},
    {"move", [] { return moveBy(Dx1, Dy1); },
     [](const Scene& s) {
         const BitModel moved = shifted(s.sel, Dx1, Dy1);
         return Scene{orModels(s.image, moved), moved};
     }},
    {"copy", [] { return copyBy(Dx1, Dy1); },
     [](const Scene& s) {
         const BitModel moved = shifted(s.sel, Dx1, Dy1);
         return Scene{orModels(orModels(s.image, s.sel), moved), moved};
     }},
    {"array",
     [] {
         reditRectArray array{1, 2, 0, double(ArrayStep)};
         return run(REDIT_RECT_ARRAY, &array);
     },
     [](const Scene& s) {
         const BitModel items = orModels(s.sel, shifted(s.sel, 0, ArrayStep));
         return Scene{orModels(s.image, items), items};
     }},
    {"cut to the paste buffer",
     [] {
         reditCut cut{};
         std::strcpy(cut.fn, REDIT_PASTE_BUFFER_NAME);
         cut.window = {0, 0, W - 1, H - 1};
         return run(REDIT_CUT, &cut);
     },
     [](const Scene& s) {
         return Scene{orModels(s.image, s.sel), s.sel};
     }},
    {"zoom selection",
     [] {
         reditZoomSelection zoom{0, 0, nullptr};
         return run(REDIT_ZOOM_SELECTION, &zoom);
     },
     [](const Scene& s) {
         return Scene{orModels(s.image, s.sel), s.sel};
     }},
    {"deskew along an axis",
     [] {
         reditDeskew deskew{0, {15, 15}};
         return run(REDIT_DESKEW, &deskew);
     },
     [](const Scene& s) { return s; }},
    {"merge", [] { return run(REDIT_MERGE); }, [](const Scene& s) { return s; }},
};

const SecondCommand secondCommands[] = {
    {"erase", [] { return run(REDIT_ERASE); }, [](const Scene& s) { return s.image; }},
    {"move", [] { return moveBy(Dx2, Dy2); },
     [](const Scene& s) { return orModels(s.image, shifted(s.sel, Dx2, Dy2)); }},
    {"copy", [] { return copyBy(Dx2, Dy2); },
     [](const Scene& s) { return orModels(orModels(s.image, s.sel), shifted(s.sel, Dx2, Dy2)); }},
};

class ReditFinishModeTest : public ReditEditTest {
protected:
    // A, B and C drawn; A selected, in REMOVE mode by taking B back out of
    // a pick of A and B.
    static void pickA(bool removeMode)
    {
        start(W, H);
        paint(orModels(orModels(A, B), C));
        openPicking();
        if (!removeMode) {
            reditWindow window{{5, 5, 25, 25}};
            ASSERT_EQ(run(REDIT_WINDOW, &window), REDIT_OK);
            return;
        }
        reditWindow both{{5, 5, 45, 25}};
        ASSERT_EQ(run(REDIT_WINDOW, &both), REDIT_OK);
        ASSERT_EQ(run(REDIT_REMOVE), REDIT_OK);
        reditWindow second{{28, 8, 42, 22}};
        ASSERT_EQ(run(REDIT_WINDOW, &second), REDIT_OK);
    }
};

TEST_F(ReditFinishModeTest, ASecondFinishingCommandWorksOnTheSelection)
{
    for (const bool removeMode : {false, true})
        for (const FirstCommand& first : firstCommands)
            for (const SecondCommand& second : secondCommands) {
                SCOPED_TRACE(std::string(removeMode ? "REMOVE mode, " : "ADD mode, ") + first.name +
                             ", then " + second.name);
                reditResetState();
                pickA(removeMode);
                ASSERT_EQ(first.run(), REDIT_OK);
                const Scene afterFirst = first.model({orModels(B, C), A});
                ASSERT_EQ(current(), afterFirst.image) << boxes(current());
                ASSERT_EQ(selection(), afterFirst.sel) << boxes(selection());
                ASSERT_EQ(second.run(), REDIT_OK);
                const BitModel expected = second.model(afterFirst);
                EXPECT_EQ(current(), expected)
                    << boxes(current()) << " instead of " << boxes(expected);
            }
}

// After a merge the selection waits apart for a later command, but the image
// slot holds the image: a crop, which drops the selection, keeps the rest of
// the image inside its window in either mode.
TEST_F(ReditFinishModeTest, ACropAfterAMergeKeepsTheImage)
{
    for (const bool removeMode : {false, true}) {
        SCOPED_TRACE(removeMode ? "REMOVE mode" : "ADD mode");
        reditResetState();
        pickA(removeMode);
        ASSERT_EQ(run(REDIT_MERGE), REDIT_OK);
        EXPECT_EQ(current(), orModels(B, C));
        reditCrop crop{{0, 0, W - 1, 50}};
        ASSERT_EQ(run(REDIT_CROP, &crop), REDIT_OK);
        EXPECT_EQ(current(), B);
        EXPECT_EQ(selection(), BitModel(H, W));
    }
}

} // namespace
