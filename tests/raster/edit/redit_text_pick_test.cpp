// Text-sized selection: the window and line picks take the characters of a
// page of drawn text and leave lines, circles, speckles and cut characters
// in the image. The expected selection comes from a plain connected-
// component pass over a bit array of the page.
#include "tests/raster/edit/img_layer_support.h"

#include "raster/draw/rast_draw.h"

#include <array>
#include <string>

namespace {

constexpr uint32_t PageW = 400, PageH = 300;

// A 5 x 7 bitmap font of a few capitals, every glyph one 8-connected piece.
const std::array<const char*, 7>& glyph(char c)
{
    static const std::array<const char*, 7> T = {"#####", "..#..", "..#..", "..#..",
                                                 "..#..", "..#..", "..#.."};
    static const std::array<const char*, 7> E = {"#####", "#....", "#....", "####.",
                                                 "#....", "#....", "#####"};
    static const std::array<const char*, 7> X = {"#...#", "#...#", ".#.#.", "..#..",
                                                 ".#.#.", "#...#", "#...#"};
    static const std::array<const char*, 7> L = {"#....", "#....", "#....", "#....",
                                                 "#....", "#....", "#####"};
    static const std::array<const char*, 7> H = {"#...#", "#...#", "#...#", "#####",
                                                 "#...#", "#...#", "#...#"};
    static const std::array<const char*, 7> O = {".###.", "#...#", "#...#", "#...#",
                                                 "#...#", "#...#", ".###."};
    switch (c) {
    case 'T': return T;
    case 'E': return E;
    case 'X': return X;
    case 'L': return L;
    case 'H': return H;
    default: return O;
    }
}

// Writes `text` with its top left corner at (x, y), each font pixel a
// scale x scale block, one font column between characters.
void write(BitModel& m, uint32_t x, uint32_t y, const std::string& text, uint32_t scale)
{
    for (char c : text) {
        const auto& g = glyph(c);
        for (uint32_t r = 0; r < 7; ++r)
            for (uint32_t k = 0; k < 5; ++k)
                if (g[r][k] == '#')
                    fillRect(m, x + k * scale, y + r * scale, x + k * scale + scale - 1,
                             y + r * scale + scale - 1);
        x += 6 * scale;
    }
}

struct Box {
    int32_t x0, y0, x1, y1; // both ends included
};

// The expected selection by a plain component pass: the 8-connected pieces
// of the page inside the region box that do not touch its border, whose
// extents (x max - x min, y max - y min) reach `min` one way and stay within
// `max` both ways; up to 5 x max for pieces holding no pixel of the drawn
// graphics.
BitModel expectedText(const BitModel& page, const Box& region, uint32_t min, uint32_t max,
                      const BitModel& graphics)
{
    BitModel inside(page.rows, page.columns), expected(page.rows, page.columns);
    for (int32_t y = std::max(region.y0, 0); y <= std::min<int32_t>(region.y1, page.rows - 1); ++y)
        for (int32_t x = std::max(region.x0, 0);
             x <= std::min<int32_t>(region.x1, page.columns - 1); ++x)
            inside.at(x, y) = page.at(x, y);
    BitModel seen(page.rows, page.columns);
    for (uint32_t y = 0; y < page.rows; ++y)
        for (uint32_t x = 0; x < page.columns; ++x) {
            if (!inside.at(x, y) || seen.at(x, y))
                continue;
            const BitModel piece = objectAt(inside, x, y);
            int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
            bool graphic = false;
            for (uint32_t py = 0; py < page.rows; ++py)
                for (uint32_t px = 0; px < page.columns; ++px)
                    if (piece.at(px, py)) {
                        seen.at(px, py) = 1;
                        x0 = std::min<int32_t>(x0, px);
                        y0 = std::min<int32_t>(y0, py);
                        x1 = std::max<int32_t>(x1, px);
                        y1 = std::max<int32_t>(y1, py);
                        graphic = graphic || graphics.at(px, py);
                    }
            const bool cut =
                x0 <= region.x0 || y0 <= region.y0 || x1 >= region.x1 || y1 >= region.y1;
            const uint32_t w = uint32_t(x1 - x0), h = uint32_t(y1 - y0);
            const uint32_t high = graphic ? max : 5 * max;
            if (!cut && (w >= min || h >= min) && w <= high && h <= high)
                expected = orModels(expected, piece);
        }
    return expected;
}

// The page: rows of characters of three sizes, speckles, a medium and a
// long line, a circle, characters at the right edge.
struct Page {
    BitModel all, graphics;
};

Page drawnPage()
{
    BitModel text(PageH, PageW);
    write(text, 20, 20, "TEXT", 3); // 15 x 21
    write(text, 20, 70, "HELLO", 3);
    write(text, 150, 20, "EXLT", 2);     // 10 x 14
    write(text, 150, 60, "TEXTHOLE", 1); // 5 x 7: too small
    fillRect(text, 200, 30, 201, 31);    // speckles
    fillRect(text, 260, 45, 261, 46);
    write(text, 30, 160, "HOLE", 3);
    write(text, 355, 260, "E", 3);
    write(text, 385, 230, "T", 3); // against the last column

    PictureHandle picture(pictureFromModel(BitModel(PageH, PageW)));
    rastGC gc{1, 3};
    const gLine medium{200, 60, 260, 90}, longLine{10, 120, 390, 120};
    const gCirc circle{320, 200, 40};
    EXPECT_TRUE(rastLine(picture.get(), &medium, &gc));
    EXPECT_TRUE(rastLine(picture.get(), &longLine, &gc));
    EXPECT_TRUE(rastDrawCircle(picture.get(), &circle, &gc));
    Page p;
    p.graphics = modelFromPicture(picture.get());
    p.all = orModels(text, p.graphics);
    return p;
}

class ReditTextPick : public ReditEditTest {};
using ImgLayerText = ImgLayerTest;

TEST_F(ReditTextPick, PicksTakeWhatTheComponentModelSelects)
{
    const Page page = drawnPage();
    struct Case {
        const char* name;
        int code;
        gExtents area; // the window, or the line from corner to corner
        uint32_t min, max;
        Box region;
    } cases[] = {
        {"window over the text", REDIT_TEXTWINDOW, {5, 5, 240, 110}, 8, 30, {5, 5, 240, 110}},
        {"window cutting characters",
         REDIT_TEXTWINDOW,
         {30, 25, 90, 100},
         8,
         30,
         {30, 25, 90, 100}},
        {"corners in any order", REDIT_TEXTWINDOW, {90, 100, 30, 25}, 8, 30, {30, 25, 90, 100}},
        {"small characters only", REDIT_TEXTWINDOW, {140, 50, 250, 80}, 4, 9, {140, 50, 250, 80}},
        {"circle and lines", REDIT_TEXTWINDOW, {5, 110, 399, 299}, 8, 30, {5, 110, 399, 299}},
        {"window at the page edge",
         REDIT_TEXTWINDOW,
         {340, 130, 450, 350},
         8,
         30,
         {340, 130, 399, 299}},
        {"empty window", REDIT_TEXTWINDOW, {300, 10, 390, 40}, 8, 30, {300, 10, 390, 40}},
        {"window of no width", REDIT_TEXTWINDOW, {50, 10, 50, 100}, 8, 30, {50, 10, 50, 100}},
        {"a medium line only", REDIT_TEXTWINDOW, {195, 50, 275, 100}, 8, 30, {195, 50, 275, 100}},
        {"line along a row", REDIT_TEXTLINE, {15, 80, 140, 80}, 8, 30, {15, 65, 140, 95}},
        {"line from its far end", REDIT_TEXTLINE, {140, 80, 15, 80}, 8, 30, {15, 65, 140, 95}},
        {"line cutting its first character",
         REDIT_TEXTLINE,
         {28, 80, 140, 80},
         8,
         30,
         {28, 65, 140, 95}},
        {"line through small text", REDIT_TEXTLINE, {145, 30, 240, 30}, 8, 30, {145, 15, 240, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reditResetState();
        start(PageW, PageH);
        paint(page.all);
        openPicking();
        int status = 0;
        if (c.code == REDIT_TEXTWINDOW) {
            reditTextWindow h{c.area, c.min, c.max};
            status = run(c.code, &h);
        } else {
            reditTextLine h{{c.area.xmin, c.area.ymin, c.area.xmax, c.area.ymax}, c.min, c.max};
            status = run(c.code, &h);
        }
        ASSERT_EQ(status, REDIT_OK);
        const BitModel expected = expectedText(page.all, c.region, c.min, c.max, page.graphics);
        EXPECT_EQ(selection(), expected);
        EXPECT_EQ(current(), andNotModels(page.all, expected));
        EXPECT_EQ(reditState().pickCount, 1);
        EXPECT_EQ(reditState().lastPick, c.code);
        // Undoing the pick gives every pixel back.
        ASSERT_EQ(run(REDIT_UNPICK), REDIT_OK);
        EXPECT_EQ(current(), page.all);
        EXPECT_EQ(blackCount(selection()), 0u);
    }
}

// Characters standing on a long line are taken, the line is not. Where a
// stroke meets the line the two pictures share the few pixels of the
// joint: the check leaves out the rows 88 to 93 under the characters.
TEST_F(ReditTextPick, CharactersTouchingALongLineLeaveItBehind)
{
    BitModel text(PageH, PageW);
    write(text, 20, 70, "HTXTH", 3); // rows 70 to 90, columns 20 to 106
    PictureHandle picture(pictureFromModel(BitModel(PageH, PageW)));
    rastGC gc{1, 3};
    const gLine under{5, 92, 300, 92}; // rows 91 to 93
    ASSERT_TRUE(rastLine(picture.get(), &under, &gc));
    const BitModel line = modelFromPicture(picture.get());
    ASSERT_EQ(blackCount(andNotModels(line, windowOf(line, 0, 91, PageW - 1, 93))), 0u);
    const BitModel page = orModels(text, line);
    const BitModel joints = windowOf(page, 18, 88, 108, 93);
    struct Case {
        const char* name;
        int code;
        gExtents area;
    } cases[] = {
        {"window", REDIT_TEXTWINDOW, {10, 50, 200, 110}},
        {"line", REDIT_TEXTLINE, {10, 80, 200, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reditResetState();
        start(PageW, PageH);
        paint(page);
        openPicking();
        int status = 0;
        if (c.code == REDIT_TEXTWINDOW) {
            reditTextWindow h{c.area, 8, 30};
            status = run(c.code, &h);
        } else {
            reditTextLine h{{c.area.xmin, c.area.ymin, c.area.xmax, c.area.ymax}, 8, 30};
            status = run(c.code, &h);
        }
        ASSERT_EQ(status, REDIT_OK);
        EXPECT_EQ(andNotModels(selection(), joints), andNotModels(text, joints));
        EXPECT_EQ(andNotModels(current(), joints), andNotModels(line, joints));
        EXPECT_EQ(orModels(selection(), current()), page);
        EXPECT_GT(blackCount(selection()), blackCount(text) * 9 / 10);
    }
}

// The limits are corrected in the handle: ordered, apart, and within the
// window.
TEST_F(ReditTextPick, LimitsAreCorrectedInTheHandle)
{
    struct Case {
        const char* name;
        int code;
        uint32_t min, max, wantMin, wantMax;
    } cases[] = {
        {"window, equal", REDIT_TEXTWINDOW, 10, 10, 10, 11},
        {"window, exchanged", REDIT_TEXTWINDOW, 30, 12, 12, 30},
        {"window, both beyond it", REDIT_TEXTWINDOW, 70, 80, 29, 49},
        {"window, max beyond its height", REDIT_TEXTWINDOW, 8, 40, 8, 40},
        {"line, equal", REDIT_TEXTLINE, 10, 10, 10, 11},
        {"line, exchanged", REDIT_TEXTLINE, 20, 5, 5, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reditResetState();
        start(PageW, PageH);
        openPicking();
        if (c.code == REDIT_TEXTWINDOW) {
            reditTextWindow h{{10, 10, 60, 40}, c.min, c.max}; // 50 wide, 30 high
            ASSERT_EQ(run(c.code, &h), REDIT_OK);
            EXPECT_EQ(h.CharSizeMin, c.wantMin);
            EXPECT_EQ(h.CharSizeMax, c.wantMax);
        } else {
            reditTextLine h{{100, 100, 200, 100}, c.min, c.max};
            ASSERT_EQ(run(c.code, &h), REDIT_OK);
            EXPECT_EQ(h.CharSizeMin, c.wantMin);
            EXPECT_EQ(h.CharSizeMax, c.wantMax);
        }
    }
}

// A pick that runs out of memory at any allocation does not count and
// keeps every pixel in exactly one of the image and the selection.
TEST_F(ReditTextPick, FailedPicksKeepEveryPixel)
{
    const Page page = drawnPage();
    for (int code : {REDIT_TEXTWINDOW, REDIT_TEXTLINE}) {
        SCOPED_TRACE(code);
        bool succeeded = false, failed = false;
        for (long n = 1; n < 2000 && !succeeded; ++n) {
            reditResetState();
            start(PageW, PageH);
            paint(page.all);
            openPicking();
            reditTextWindow tw{{5, 5, 240, 110}, 8, 30};
            reditTextLine tl{{15, 80, 140, 80}, 8, 30};
            heapFailNthAllocation(n);
            const int status = code == REDIT_TEXTWINDOW ? run(code, &tw) : run(code, &tl);
            heapFailNthAllocation(0);
            const BitModel image = current(), sel = selection();
            EXPECT_EQ(orModels(image, sel), page.all) << n;
            EXPECT_EQ(blackCount(image) + blackCount(sel), blackCount(page.all)) << n;
            if (status == REDIT_OK) {
                succeeded = true;
                continue;
            }
            failed = true;
            EXPECT_TRUE(status == REDIT_E_MEMORY || status == REDIT_E_NOTHING) << status;
            EXPECT_EQ(reditState().pickCount, 0) << n;
            EXPECT_EQ(blackCount(sel), 0u) << n;
        }
        EXPECT_TRUE(succeeded);
        EXPECT_TRUE(failed);
    }
}

// The image layer picks with the limits of the settings: 8 and 80 in a
// window, 8 and 100 along a line at 200 DPI (the band is then 100 wide).
TEST_F(ImgLayerText, SelectsTextWithTheSettingsLimits)
{
    const Page page = drawnPage();
    struct Case {
        const char* name;
        bool line;
        gPoint a, b;
        uint32_t max;
        Box region;
    } cases[] = {
        {"window", false, {240, 110}, {5, 5}, 80, {5, 5, 240, 110}},
        {"line", true, {15, 80}, {140, 80}, 100, {15, 30, 140, 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKImgLayer layer;
        loadModel(layer, page.all);
        const int done = c.line ? layer.SelectTextAlongLine(&c.a, &c.b, 0)
                                : layer.SelectTextInWindow(&c.a, &c.b, 0);
        ASSERT_EQ(done, 1);
        const BitModel expected = expectedText(page.all, c.region, 8, c.max, page.graphics);
        ASSERT_GT(blackCount(expected), 0u);
        EXPECT_EQ(layer.hasSelection, 1);
        EXPECT_EQ(selection(), expected);
        EXPECT_EQ(whole(layer), page.all);
        EXPECT_EQ(layer.CancelSelection(), 1);
    }
}

// Removing text from a selected window leaves the rest of the window
// selected.
TEST_F(ImgLayerText, RemovingTextKeepsTheRestSelected)
{
    const Page page = drawnPage();
    CKImgLayer layer;
    loadModel(layer, page.all);
    const gPoint a{5, 5}, b{240, 110};
    ASSERT_EQ(layer.SelectWindow(&a, &b, 0), 1);
    ASSERT_EQ(layer.SelectTextInWindow(&a, &b, 1), 1);
    const BitModel text = expectedText(page.all, {5, 5, 240, 110}, 8, 80, page.graphics);
    ASSERT_GT(blackCount(text), 0u);
    EXPECT_EQ(selection(), andNotModels(windowOf(page.all, 5, 5, 240, 110), text));
    EXPECT_EQ(reditState().selMode, REDIT_SELMODE_ADD);
    EXPECT_EQ(layer.hasSelection, 1);
    EXPECT_EQ(whole(layer), page.all);
}

// A slanting line takes the characters inside its band, here of the
// limits' width 30 along the line from (60, 60) to (240, 240). The model
// classifies each object of the page by its pixels' distances across and
// along the line: wholly inside the band, wholly outside, or crossing its
// edge (the fixture keeps every object at least two pixels clear of the
// edge, or across it).
TEST_F(ReditTextPick, SlantingLineTakesTheCharactersInsideItsBand)
{
    constexpr double kHalf = 15, kLength = 180 * 1.4142135623730951;
    const auto across = [](double x, double y) {
        return (-(x - 60) + (y - 60)) / 1.4142135623730951;
    };
    const auto along = [](double x, double y) {
        return ((x - 60) + (y - 60)) / 1.4142135623730951;
    };
    BitModel page(PageH, PageW);
    // (distance along, distance across, text, scale) of each character's
    // centre; 5 x 7 font pixels per character.
    struct Placed {
        double t, s;
        const char* text;
        uint32_t scale;
    } placedText[] = {
        {30, 0, "T", 2},     {60, 1, "E", 2},     {90, -1, "X", 2}, {130, 0, "H", 2},
        {160, 0, "L", 2},    {200, 2, "O", 2},    {110, 0, "T", 1}, // too small
        {70, 16, "H", 2},                                           // across the edge
        {150, -15, "E", 2},                                         // across the edge
        {100, 45, "TEX", 2}, {180, -50, "LO", 2},                   // outside
        {252, 0, "H", 2},                                           // across the end
    };
    for (const Placed& c : placedText) {
        const double cx = 60 + (c.t - c.s) / 1.4142135623730951;
        const double cy = 60 + (c.t + c.s) / 1.4142135623730951;
        const uint32_t w = 5 * c.scale, h = 7 * c.scale;
        write(page, uint32_t(cx - w / 2.0), uint32_t(cy - h / 2.0), c.text, c.scale);
    }
    BitModel expected(PageH, PageW), seen(PageH, PageW);
    int crossing = 0, away = 0;
    for (uint32_t y = 0; y < PageH; ++y)
        for (uint32_t x = 0; x < PageW; ++x) {
            if (!page.at(x, y) || seen.at(x, y))
                continue;
            const BitModel object = objectAt(page, x, y);
            int inside = 0, outside = 0, unclear = 0;
            int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
            for (uint32_t py = 0; py < PageH; ++py)
                for (uint32_t px = 0; px < PageW; ++px) {
                    if (!object.at(px, py))
                        continue;
                    seen.at(px, py) = 1;
                    x0 = std::min<int32_t>(x0, px);
                    y0 = std::min<int32_t>(y0, py);
                    x1 = std::max<int32_t>(x1, px);
                    y1 = std::max<int32_t>(y1, py);
                    const double d = std::abs(across(px, py)), a = along(px, py);
                    if (d <= kHalf - 2 && a >= 2 && a <= kLength - 2)
                        ++inside;
                    else if (d >= kHalf + 2 || a <= -2 || a >= kLength + 2)
                        ++outside;
                    else
                        ++unclear;
                }
            ASSERT_TRUE(unclear == 0 || (inside > 0 && outside > 0)) << x << "," << y;
            crossing += inside > 0 && outside > 0;
            away += inside == 0 && unclear == 0;
            const int32_t w = x1 - x0, h = y1 - y0;
            if (outside == 0 && (w >= 8 || h >= 8) && w <= 30 && h <= 30)
                expected = orModels(expected, object);
        }
    ASSERT_GE(blackCount(expected), 6u * 20);
    ASSERT_EQ(crossing, 3);
    ASSERT_EQ(away, 5);

    start(PageW, PageH);
    paint(page);
    openPicking();
    reditTextLine h{{60, 60, 240, 240}, 8, 30};
    ASSERT_EQ(run(REDIT_TEXTLINE, &h), REDIT_OK);
    EXPECT_EQ(selection(), expected);
    EXPECT_EQ(current(), andNotModels(page, expected));
}

} // namespace
