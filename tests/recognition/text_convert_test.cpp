// Recognition of a selection: tracing against a naive flood fill, strings
// built from characters placed by hand, the verify function's answers and
// the failures.
#include "raster/picture/rast_error.h"
#include "raster/picture/toolbox_memory.h"
#include "recognition/icr_classifier.h"
#include "recognition/text_convert.h"
#include "tests/raster/picture/bit_model.h"
#include "tests/raster/picture/picture_handle.h"
#include "tests/recognition/icr_file_bytes.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <set>

namespace {

using PointSet = std::vector<std::pair<int, int>>;

// 8-connected components by a plain flood fill, each with the first pixel
// the tile-by-tile scan meets.
std::vector<std::pair<std::pair<int, int>, PointSet>> naiveComponents(const BitModel& m)
{
    std::vector<uint8_t> seen(m.px.size(), 0);
    std::vector<std::pair<std::pair<int, int>, PointSet>> out;
    const uint32_t tileRows = (m.rows + 31) / 32, tileColumns = (m.columns + 31) / 32;
    for (uint32_t tr = 0; tr < tileRows; ++tr)
        for (uint32_t tc = 0; tc < tileColumns; ++tc)
            for (uint32_t y = tr * 32; y < std::min(m.rows, tr * 32 + 32); ++y)
                for (uint32_t x = tc * 32; x < std::min(m.columns, tc * 32 + 32); ++x) {
                    if (!m.at(x, y) || seen[y * m.columns + x])
                        continue;
                    PointSet set;
                    std::vector<std::pair<int, int>> stack = {{int(x), int(y)}};
                    seen[y * m.columns + x] = 1;
                    while (!stack.empty()) {
                        const auto [px, py] = stack.back();
                        stack.pop_back();
                        set.push_back({px, py});
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx) {
                                const int nx = px + dx, ny = py + dy;
                                if (nx < 0 || ny < 0 || nx >= int(m.columns) || ny >= int(m.rows))
                                    continue;
                                const size_t at = size_t(ny) * m.columns + size_t(nx);
                                if (m.at(uint32_t(nx), uint32_t(ny)) && !seen[at]) {
                                    seen[at] = 1;
                                    stack.push_back({nx, ny});
                                }
                            }
                    }
                    std::sort(set.begin(), set.end());
                    out.push_back({{int(x), int(y)}, set});
                }
    return out;
}

struct Placed {
    const char* label;
    double minX, minY, maxX, maxY;
    int32_t size;
    int32_t orientation = 0;
};

// Components of four corner points and their results, measured.
void place(const std::vector<Placed>& chars, TextComponentList& components,
           std::vector<TextResult>& results)
{
    components.clear();
    results.clear();
    for (const Placed& p : chars) {
        TextComponent c;
        c.points = {{p.minX, p.minY}, {p.maxX, p.minY}, {p.minX, p.maxY}, {p.maxX, p.maxY}};
        components.push_back(c);
        TextResult r;
        std::strncpy(r.label, p.label, ICR_LABEL_BYTES);
        r.size = p.size;
        r.orientation = p.orientation;
        r.height = static_cast<int32_t>(p.maxY - p.minY);
        results.push_back(r);
    }
    TextMeasureResults(components, results);
}

TextPass build(const std::vector<Placed>& chars, const TextConvertFields& f, int32_t theta = 0)
{
    TextComponentList components;
    std::vector<TextResult> results;
    place(chars, components, results);
    TextPass pass;
    EXPECT_EQ(TextBuildStrings(theta, components, results, f, pass), TextClassifyStatus::Done);
    return pass;
}

} // namespace

TEST(TextTrace, ComponentsMatchAFloodFill)
{
    struct Case {
        uint32_t rows, columns;
        double density;
        unsigned seed;
    } cases[] = {{40, 70, 0.3, 1}, {97, 33, 0.45, 2}, {64, 64, 0.55, 3},
                 {1, 100, 0.5, 4}, {100, 1, 0.5, 5},  {70, 90, 0.0, 6}};
    for (const Case& c : cases) {
        BitModel m(c.rows, c.columns);
        std::mt19937 random(c.seed);
        std::bernoulli_distribution black(c.density);
        for (uint8_t& p : m.px)
            p = black(random);
        // A uniformly black tile where the picture has one.
        if (c.rows >= 64 && c.columns >= 64)
            for (uint32_t y = 32; y < 64; ++y)
                for (uint32_t x = 32; x < 64; ++x)
                    m.at(x, y) = 1;
        PictureHandle picture(pictureFromModel(m));
        ASSERT_TRUE(picture);
        TextComponentList components;
        ASSERT_EQ(TextTraceComponents(picture.get(), components), 1);
        const auto expected = naiveComponents(m);
        ASSERT_EQ(components.size(), expected.size()) << c.rows << "x" << c.columns;
        for (size_t i = 0; i < expected.size(); ++i) {
            PointSet got;
            for (const TextPoint& p : components[i].points)
                got.push_back({int(p.x), int(p.y)});
            // The seed is recorded first, so it comes last.
            EXPECT_EQ(got.back(), expected[i].first) << i;
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected[i].second) << i;
        }
    }
    TextComponentList none;
    rastClearLastError();
    EXPECT_EQ(TextTraceComponents(nullptr, none), 0);
    EXPECT_EQ(rastGetLastError(), 7);
}

TEST(TextStrings, GapsBecomeSpacesOrNewStrings)
{
    TextConvertFields f;
    f.maxSpaces = 1;
    f.spacesize = 1;
    f.char_alignment = 50;
    struct Case {
        const char* what;
        std::vector<Placed> chars;
        std::vector<std::string> strings;
    } cases[] = {
        {"gap 1.5", {{"A", 0, 0, 8, 10, 10}, {"B", 23, 0, 31, 10, 10}}, {"A B"}},
        {"gap 2.5", {{"A", 0, 0, 8, 10, 10}, {"B", 33, 0, 41, 10, 10}}, {"A", "B"}},
        // Below one space unit: a word gap (at least 0.43 of the string's
        // box height, here 10) is one space, a letter gap none.
        {"gap 0.9", {{"A", 0, 0, 8, 10, 10}, {"B", 17, 0, 25, 10, 10}}, {"A B"}},
        {"gap 0.45", {{"A", 0, 0, 8, 10, 10}, {"B", 12.5, 0, 20.5, 10, 10}}, {"A B"}},
        {"gap 0.4", {{"A", 0, 0, 8, 10, 10}, {"B", 12, 0, 20, 10, 10}}, {"AB"}},
        {"word gap of a string",
         {{"A", 0, 0, 8, 20, 10}, {"B", 10, 5, 18, 15, 10}, {"C", 23, 5, 31, 15, 10}},
         {"AB C"}},
        // Beside a narrow character a word gap is 0.55 of the height, and
        // the space unit is 1.9 times wider: 2.5 units are one space.
        {"narrow", {{"A", 0, 0, 8, 10, 10}, {"l", 33, 0, 35, 10, 10}}, {"A l"}},
        {"narrow before", {{"l", 0, 0, 2, 10, 10}, {"A", 27, 0, 35, 10, 10}}, {"l A"}},
        {"narrow word gap", {{"A", 0, 0, 8, 10, 10}, {"l", 13.6, 0, 15.6, 10, 10}}, {"A l"}},
        {"narrow letter gap", {{"A", 0, 0, 8, 10, 10}, {"l", 13, 0, 15, 10, 10}}, {"Al"}},
        {"overlapping", {{"A", 0, 0, 8, 10, 10}, {"W", -7, 0, 20, 10, 10}}, {"AW"}},
        {"half overlap", {{"A", 0, 0, 8, 10, 10}, {"B", 10, 5, 18, 15, 10}}, {"AB"}},
        {"two rows",
         {{"C", 0, 20, 8, 30, 10}, {"A", 0, 0, 8, 10, 10}, {"B", 10, 0, 18, 10, 10}},
         {"AB", "C"}},
        {"right to left", {{"B", 10, 0, 18, 10, 10}, {"A", 0, 0, 8, 10, 10}}, {"AB"}},
        // The gap is measured to the last character kept: 12 is one space.
        {"empty label",
         {{"A", 0, 0, 8, 10, 10}, {"", 10, 0, 18, 10, 10}, {"B", 20, 0, 28, 10, 10}},
         {"A B"}},
        {"turned", {{"A", 0, 0, 8, 10, 10}, {"B", 10, 0, 18, 10, 10, 90}}, {"A"}},
    };
    for (const Case& c : cases) {
        const TextPass pass = build(c.chars, f);
        EXPECT_EQ(pass.strings, c.strings) << c.what;
        EXPECT_EQ(pass.heights.size(), pass.strings.size()) << c.what;
        EXPECT_EQ(pass.positions.size(), 2 * pass.strings.size()) << c.what;
    }
    // Alignment: half the height overlaps; above 50 percent it splits.
    const Case& halfOverlap = cases[11];
    ASSERT_STREQ(halfOverlap.what, "half overlap");
    f.char_alignment = 50.9; // the fraction is dropped
    EXPECT_EQ(build(halfOverlap.chars, f).strings, (std::vector<std::string>{"AB"}));
    f.char_alignment = 51;
    EXPECT_EQ(build(halfOverlap.chars, f).strings, (std::vector<std::string>{"A", "B"}));
    // A larger space size asks for wider word gaps.
    f.spacesize = 2.5;
    EXPECT_EQ(build(cases[2].chars, f).strings, (std::vector<std::string>{"AB"}));
    f.spacesize = 1;
    // Without spaces allowed a word gap is none.
    f.maxSpaces = 0;
    EXPECT_EQ(build(cases[2].chars, f).strings, (std::vector<std::string>{"AB"}));
    // Two spaces allowed.
    f.maxSpaces = 2;
    EXPECT_EQ(build(cases[1].chars, f).strings, (std::vector<std::string>{"A  B"}));
}

// The order of steps 2 and 3 as written: neighbour swaps, each pass over
// the current order, until a pass swaps nothing.
template <class Box>
std::vector<size_t> naiveOrder(const std::vector<Box>& r)
{
    const size_t n = r.size();
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    auto at = [&](size_t i) -> const Box& { return r[order[i]]; };
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 0; i + 1 < n; ++i)
            if (at(i).minY > at(i + 1).maxY) {
                std::swap(order[i], order[i + 1]);
                swapped = true;
            }
    }
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 0; i + 1 < n; ++i)
            for (size_t k = 0; k <= i; ++k) {
                const Box &q = at(k), &o = at(i + 1);
                if (q.maxY > o.minY && o.maxY > q.minY && q.minX > o.minX && q.maxX > o.maxX) {
                    std::swap(order[i], order[i + 1]);
                    swapped = true;
                    break;
                }
            }
    }
    return order;
}

// Rows, order within rows and strings as the steps read, one pair at a
// time: every pass compares each pair with every character before it.
struct ModelPass {
    std::vector<std::string> strings;
    std::vector<double> heights, positions;
};
ModelPass modelStrings(const std::vector<Placed>& chars, const TextConvertFields& f)
{
    const size_t n = chars.size();
    const std::vector<size_t> order = naiveOrder(chars);
    auto at = [&](size_t i) -> const Placed& { return chars[order[i]]; };
    auto overlap = [](const Placed& a, const Placed& b) {
        return a.maxY > b.minY && b.maxY > a.minY;
    };
    ModelPass out;
    const double h = f.spacesize <= 0 ? 1 : f.spacesize, g = f.char_alignment / 100;
    auto narrowOne = [](const Placed& p) { return 0.3 * (p.maxY - p.minY) > p.maxX - p.minX; };
    auto taken = [](const Placed& p) { return p.orientation == 0 && p.label[0] != 0; };
    // Each string's characters with the spaces the unit rule gives them.
    struct Item {
        const Placed* p;
        int64_t spaces;
        double gap;
        bool narrow;
    };
    std::vector<std::vector<Item>> strings;
    const Placed* m = nullptr;
    double v = -100, w = -100;
    int64_t lastN = 0;
    for (size_t i = 0; i < n; ++i) {
        const Placed& t = at(i);
        if (!taken(t))
            continue;
        bool fresh = !m;
        int64_t spaces = 0;
        double gap = 0;
        bool narrowPair = false;
        if (m) {
            double unit = v > 0 ? (2 * h + v) / 3 : h;
            narrowPair = narrowOne(t) || narrowOne(*m);
            if (narrowPair)
                unit *= 1.9;
            gap = t.minX - m->maxX;
            const double s = std::max(t.size, m->size);
            if (std::trunc(std::fabs(gap) / (s * unit)) > f.maxSpaces) {
                fresh = true;
            } else {
                w = std::fabs(gap) / s;
                bool any = false;
                for (size_t k = 0; k < i && !fresh; ++k) {
                    const Placed& q = at(k);
                    if (!taken(q) || !overlap(q, t))
                        continue;
                    any = true;
                    const double o = std::min(q.maxY, t.maxY) - std::max(q.minY, t.minY);
                    if (o < g * (q.maxY - q.minY) || o < g * (t.maxY - t.minY))
                        fresh = true;
                }
                fresh = fresh || !any;
            }
            if (!fresh)
                lastN = spaces = std::max<int64_t>(0, int64_t(gap / (s * unit)));
        }
        if (fresh) {
            strings.emplace_back();
            out.positions.push_back(t.minX);
            out.positions.push_back(t.maxY);
        }
        strings.back().push_back({&t, spaces, gap, narrowPair});
        v = lastN != 0 ? -100 : w;
        m = &t;
    }
    // A gap without a space that reaches 0.43 of the string's middle box
    // height (0.55 beside a narrow character) times the space size is a
    // word gap.
    for (std::vector<Item>& items : strings) {
        std::vector<double> heights;
        for (const Item& it : items)
            heights.push_back(it.p->maxY - it.p->minY);
        std::sort(heights.begin(), heights.end());
        const double middle = heights[heights.size() / 2];
        std::string text;
        int64_t sum = 0, count = 0;
        for (size_t k = 0; k < items.size(); ++k) {
            Item& it = items[k];
            if (k > 0 && it.spaces == 0 && f.maxSpaces >= 1 && middle > 0 &&
                it.gap >= (it.narrow ? 0.55 : 0.43) * h * middle)
                it.spaces = 1;
            const auto height = int64_t(it.p->maxY - it.p->minY);
            text += std::string(size_t(it.spaces), ' ') + it.p->label;
            sum += height * (it.spaces + int64_t(std::strlen(it.p->label)));
            count += it.spaces + int64_t(std::strlen(it.p->label));
        }
        out.strings.push_back(text);
        out.heights.push_back(double(sum / count));
    }
    return out;
}

TEST(TextStrings, ManyCharactersOrderAndGroupAsPairByPairSteps)
{
    std::mt19937 random(8113);
    const char* const labels[] = {"A", "b", "1", "", "xy", "-", "W"};
    struct Layout {
        int rows, perRow;
        double jitter; // of rows and sizes, in pixels
    } layouts[] = {{1, 40, 2}, {6, 30, 4}, {12, 25, 9}, {30, 8, 14}};
    for (const Layout& l : layouts) {
        std::vector<Placed> chars;
        std::uniform_real_distribution<double> jitter(-l.jitter, l.jitter), gap(0, 30);
        for (int r = 0; r < l.rows; ++r) {
            double x = 10 + gap(random);
            for (int c = 0; c < l.perRow; ++c) {
                const double top = 20 + r * 40 + jitter(random), width = 6 + gap(random) / 2;
                const double height = 20 + jitter(random) / 2;
                Placed p{labels[random() % std::size(labels)],
                         x,
                         top,
                         x + width,
                         top + height,
                         int32_t(height)};
                p.orientation = random() % 11 == 0 ? 90 : 0;
                chars.push_back(p);
                x += width + gap(random) - 4;
            }
        }
        std::shuffle(chars.begin(), chars.end(), random); // any tracing order
        TextConvertFields f;
        f.spacesize = 0.8;
        f.maxSpaces = 3;
        f.char_alignment = 40;
        const TextPass got = build(chars, f);
        const ModelPass want = modelStrings(chars, f);
        EXPECT_EQ(got.strings, want.strings) << l.rows;
        EXPECT_EQ(got.heights, want.heights) << l.rows;
        EXPECT_EQ(got.positions, want.positions) << l.rows;
        EXPECT_GT(want.strings.size(), size_t(l.rows) / 2) << l.rows;
    }
}

TextResult boxed(double minX, double minY, double maxX, double maxY)
{
    TextResult r;
    r.minX = minX;
    r.minY = minY;
    r.maxX = maxX;
    r.maxY = maxY;
    return r;
}

// Lines of characters 20 high, `perLine` each, with gaps and jitter; every
// tenth a mark (a dot on the baseline, a bar at mid-height, a ring
// inside the character before it) and every fifteenth a tall bracket
// reaching into the line below.
std::vector<TextResult> linesOfCharacters(std::mt19937& random, int lines, int perLine,
                                          double jitter)
{
    std::uniform_real_distribution<double> shake(-jitter, jitter), gap(0, 12);
    std::vector<TextResult> out;
    for (int l = 0; l < lines; ++l) {
        double x = 10 + gap(random);
        for (int c = 0; c < perLine; ++c) {
            const double top = 20 + l * 32 + shake(random), width = 6 + gap(random) / 2;
            switch (random() % 30) {
            case 0: out.push_back(boxed(x, top + 17, x + 2, top + 20)); break;
            case 1: out.push_back(boxed(x, top + 9, x + 5, top + 11)); break;
            case 2:
                if (!out.empty() && out.back().maxY - out.back().minY >= 12 &&
                    out.back().maxX - out.back().minX >= 5) {
                    const TextResult& o = out.back();
                    out.push_back(boxed(o.minX + 1, o.minY + 5, o.maxX - 1, o.maxY - 5));
                    break;
                }
                [[fallthrough]];
            case 3: out.push_back(boxed(x, top - 3, x + 4, top + 40)); break;
            default: out.push_back(boxed(x, top, x + width, top + 20 + shake(random) / 2));
            }
            x += width + gap(random) - 3;
        }
    }
    return out;
}

TEST(TextStrings, OrderMatchesNeighbourSwapsInEveryCase)
{
    std::mt19937 random(4721);
    std::vector<std::pair<std::string, std::vector<TextResult>>> cases;
    // By hand: a character wholly below another but kept after it by one
    // between that overlaps both; a character of another row between two
    // that swap; a ring and the mark inside it; equal boxes; flat boxes.
    cases.push_back({"kept apart", {boxed(0, 10, 5, 11), boxed(0, 0, 5, 20), boxed(0, 0, 5, 1)}});
    cases.push_back({"between", {boxed(20, 0, 30, 10), boxed(0, 50, 5, 60), boxed(0, 0, 10, 10)}});
    cases.push_back(
        {"between overlapping", {boxed(20, 0, 30, 10), boxed(0, 8, 5, 60), boxed(0, 0, 10, 10)}});
    cases.push_back(
        {"ring and mark", {boxed(10, 0, 30, 20), boxed(15, 5, 25, 15), boxed(0, 0, 8, 20)}});
    cases.push_back(
        {"equal",
         {boxed(5, 0, 9, 20), boxed(5, 0, 9, 20), boxed(0, 0, 4, 20), boxed(5, 0, 9, 20)}});
    cases.push_back(
        {"flat", {boxed(9, 5, 12, 5), boxed(0, 5, 3, 5), boxed(4, 0, 8, 10), boxed(0, 5, 3, 5)}});
    cases.push_back({"empty", {}});
    cases.push_back({"one", {boxed(1, 2, 3, 4)}});
    // Ties everywhere: small integer boxes on a tiny grid, any order.
    for (int k = 0; k < 400; ++k) {
        std::vector<TextResult> r;
        const int n = 2 + int(random() % 9);
        for (int i = 0; i < n; ++i) {
            const double x = double(random() % 4), y = double(random() % 4);
            r.push_back(boxed(x, y, x + double(random() % 3), y + double(random() % 3)));
        }
        cases.push_back({"grid " + std::to_string(k), r});
    }
    // Lines in any tracing order, and in the order of their lines reversed
    // or turned as a pass at each search orientation sees them (the boxes
    // of each character's corners turned about the origin).
    for (int k = 0; k < 40; ++k) {
        std::vector<TextResult> r =
            linesOfCharacters(random, 1 + k % 6, 4 + k % 13, k % 3 == 0 ? 0 : 1.5 * (k % 7));
        std::vector<TextResult> shuffled = r;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        cases.push_back({"shuffled " + std::to_string(k), shuffled});
        for (int theta = 0; theta < 360; theta += 45) {
            const float a = -float(theta) / 360.0f * 6.283185307f;
            std::vector<TextResult> turned;
            for (const TextResult& o : r) {
                TextResult t = boxed(HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL);
                for (const TextPoint p : {TextPoint{o.minX, o.minY}, TextPoint{o.maxX, o.minY},
                                          TextPoint{o.minX, o.maxY}, TextPoint{o.maxX, o.maxY}}) {
                    const TextPoint q = RotatePointAbout(std::cos(a), std::sin(a), {0, 0}, p);
                    t.minX = std::min(t.minX, q.x);
                    t.maxX = std::max(t.maxX, q.x);
                    t.minY = std::min(t.minY, q.y);
                    t.maxY = std::max(t.maxY, q.y);
                }
                turned.push_back(t);
            }
            cases.push_back({"turned " + std::to_string(theta) + " " + std::to_string(k), turned});
        }
    }
    for (const auto& [name, results] : cases) {
        std::vector<size_t> got;
        TextOrderResults(results, got);
        EXPECT_EQ(got, naiveOrder(results)) << name;
    }
}

TEST(TextStrings, PositionHeightAndBoxes)
{
    TextConvertFields f;
    const TextPass pass =
        build({{"A", 10, 20, 18, 30, 10}, {"B", 30, 21, 38, 33, 12}, {"C", 52, 20, 60, 31, 10}}, f);
    ASSERT_EQ(pass.strings, (std::vector<std::string>{"A B C"}));
    // Bottom-left corner of the first character.
    EXPECT_EQ(pass.positions, (std::vector<double>{10, 30}));
    // Heights 10, 12 (twice: space and B), 11 (twice): 56 / 5.
    EXPECT_EQ(pass.heights, (std::vector<double>{11}));
    ASSERT_EQ(pass.boxes[0].size(), 5u);
    EXPECT_EQ(pass.boxes[0][0], (TextBox{10, 18, 20, 30}));
    EXPECT_EQ(pass.boxes[0][1], (TextBox{30, 38, 21, 33}));
    EXPECT_EQ(pass.boxes[0][3], (TextBox{52, 60, 20, 31})); // the space takes the next box
    EXPECT_EQ(pass.boxes[0][4], (TextBox{52, 60, 20, 31}));
}

TEST(TextStrings, TurnedTextReadsInItsOwnFrame)
{
    // Characters reading upwards (90 degrees): one above the other.
    TextConvertFields f;
    const std::vector<Placed> chars = {{"A", 0, 30, 10, 38, 10, 90}, {"B", 0, 5, 10, 13, 10, 90}};
    const TextPass pass = build(chars, f, 90);
    ASSERT_EQ(pass.strings, (std::vector<std::string>{"A B"}));
    // The first character's bottom-left corner in its frame is the page's
    // bottom-right corner of its box.
    ASSERT_EQ(pass.positions.size(), 2u);
    EXPECT_NEAR(pass.positions[0], 10, 1e-4);
    EXPECT_NEAR(pass.positions[1], 38, 1e-4);
    // Boxes come back in picture coordinates.
    EXPECT_NEAR(std::min(pass.boxes[0][0][0], pass.boxes[0][0][1]), 0, 1e-4);
    EXPECT_NEAR(std::max(pass.boxes[0][0][2], pass.boxes[0][0][3]), 38, 1e-4);
    EXPECT_TRUE(build(chars, f, 0).strings.empty());
}

// A frame with one character read in it, or none, among lines read
// upright: that character alone, where it stands, whatever the others.
TEST(TextStrings, AFrameWithOneCharacterReadHoldsItAlone)
{
    TextConvertFields f;
    std::vector<Placed> chars;
    for (int line = 0; line < 3; ++line)
        for (int k = 0; k < 6; ++k)
            chars.push_back({k % 2 ? "B" : "A", 10.0 + 12 * k, 20.0 + 20 * line, 18.0 + 12 * k,
                             30.0 + 20 * line, 10});
    chars.insert(chars.begin() + 7, {"T", 40, 90, 50, 98, 10, 90});
    const TextPass turned = build(chars, f, 90);
    ASSERT_EQ(turned.strings, (std::vector<std::string>{"T"}));
    ASSERT_EQ(turned.positions.size(), 2u);
    EXPECT_NEAR(turned.positions[0], 50, 1e-4);
    EXPECT_NEAR(turned.positions[1], 98, 1e-4);
    ASSERT_EQ(turned.boxes[0].size(), 1u);
    EXPECT_NEAR(std::min(turned.boxes[0][0][0], turned.boxes[0][0][1]), 40, 1e-4);
    EXPECT_NEAR(std::max(turned.boxes[0][0][2], turned.boxes[0][0][3]), 98, 1e-4);
    EXPECT_TRUE(build(chars, f, 180).strings.empty());
    std::vector<Placed> upright = chars;
    upright.erase(upright.begin() + 7);
    const TextPass lines = build(upright, f, 0);
    EXPECT_EQ(lines.strings.size(), 3u);
    EXPECT_EQ(build(chars, f, 0).strings, lines.strings);
}

TEST(TextStrings, RotationTurnsCounterClockwiseOnThePage)
{
    struct Case {
        int degrees;
        TextPoint point, turned;
    } cases[] = {{90, {10, 0}, {0, -10}},
                 {90, {0, -10}, {-10, 0}},
                 {180, {3, 4}, {-3, -4}},
                 {270, {10, 0}, {0, 10}},
                 {0, {7, 8}, {7, 8}}};
    for (const Case& c : cases) {
        const float a = static_cast<float>(c.degrees) / 360.0f * 6.283185307f;
        const TextPoint t = RotatePointAbout(std::cos(a), std::sin(a), {0, 0}, c.point);
        EXPECT_NEAR(t.x, c.turned.x, 1e-5) << c.degrees;
        EXPECT_NEAR(t.y, c.turned.y, 1e-5) << c.degrees;
    }
    const TextPoint about = RotatePointAbout(0, 1, {5, 5}, {6, 5});
    EXPECT_NEAR(about.x, 5, 1e-9);
    EXPECT_NEAR(about.y, 4, 1e-9);
}

namespace {

std::vector<std::string> gPassStrings;
std::vector<int32_t> gPassOrientations;
int32_t collect(int32_t count, char** strings, double*, double*, int32_t orientation, int32_t first)
{
    EXPECT_EQ(first, gPassOrientations.empty() ? 1 : 0);
    gPassOrientations.push_back(orientation);
    for (int32_t i = 0; i < count; ++i)
        gPassStrings.push_back(strings[i]);
    return 0;
}

// The verify function's script.
std::function<int32_t(char*, double*, double*, int32_t*)> gVerify;
int gVerifyCalls = 0;
int32_t verifyThunk(int32_t mode, char* label, int32_t, double* size, double* orientation, int32_t,
                    IcrDrawFunction, IcrDrawFunction, int32_t* train)
{
    EXPECT_TRUE(mode == 1 || mode == 3);
    ++gVerifyCalls;
    return gVerify(label, size, orientation, train);
}

class TextConvertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IcrReleaseAll();
        gPassStrings.clear();
        gPassOrientations.clear();
        gVerifyCalls = 0;
        const int16_t angles[] = {0, 90};
        ASSERT_EQ(TextICRInit(angles, 2), 1);
    }
    void TearDown() override { IcrReleaseAll(); }

    // Three blocks 7 by 10 pixels in a row, 13 apart: one space each.
    static BitModel bars()
    {
        BitModel m(30, 60);
        for (uint32_t k = 0; k < 3; ++k)
            for (uint32_t y = 5; y <= 15; ++y)
                for (uint32_t x = 5 + 20 * k; x <= 12 + 20 * k; ++x)
                    m.at(x, y) = 1;
        return m;
    }
    ScratchFolder folder_;
};

} // namespace

TEST_F(TextConvertTest, NothingBlackEndsWithoutCallbackOrError)
{
    PictureHandle white(pictureFromModel(BitModel(40, 40)));
    TextConvertFields f;
    f.callback = collect;
    rastClearLastError();
    EXPECT_EQ(TextConvert(white.get(), f), 0);
    EXPECT_TRUE(gPassOrientations.empty());
    EXPECT_EQ(rastGetLastError(), 0);
    EXPECT_EQ(TextConvert(nullptr, f), 0);
    EXPECT_EQ(rastGetLastError(), 7);
}

TEST_F(TextConvertTest, OutOfLimitsGivesEmptyPassesForEveryOrientation)
{
    PictureHandle picture(pictureFromModel(bars()));
    TextConvertFields f;
    f.callback = collect;
    f.minCharSize = 20;
    EXPECT_EQ(TextConvert(picture.get(), f), 1);
    EXPECT_EQ(gPassOrientations, (std::vector<int32_t>{0, 90}));
    EXPECT_TRUE(gPassStrings.empty());
    // Without a callback the first pass fails.
    f.callback = nullptr;
    EXPECT_EQ(TextConvert(picture.get(), f), 0);
}

TEST_F(TextConvertTest, UnknownCharactersAreQuestionMarksWithoutAVerifyFunction)
{
    PictureHandle picture(pictureFromModel(bars()));
    TextConvertFields f;
    f.callback = collect;
    f.spacesize = 1;
    EXPECT_EQ(TextConvert(picture.get(), f), 1);
    EXPECT_EQ(gPassStrings, (std::vector<std::string>{"? ? ?"}));
}

TEST_F(TextConvertTest, VerifyAnswersNameDropAndTrain)
{
    const std::string path = (folder_ / "t.icr").string();
    std::ofstream(path, std::ios::binary) << headerBytes(1);
    int32_t id = 0, count = 0, reason = 0;
    ASSERT_EQ(TextICROpen(1, path.c_str(), &id, &count, &reason), 0);
    TextICRTrain(id, 1);
    PictureHandle picture(pictureFromModel(bars()));
    TextConvertFields f;
    f.callback = collect;
    f.icrflag = 1;
    f.recogthresh = 100; // every character is confirmed
    f.ptrVerifyFunction = verifyThunk;
    // First 1 (trained), then dropped, then l (not trained).
    int call = 0;
    gVerify = [&](char* label, double* size, double*, int32_t* train) {
        EXPECT_DOUBLE_EQ(*size, 10); // the box height
        switch (call++) {
        case 0: std::strcpy(label, "1"), *train = 1; return 1;
        case 1: return -1;
        default: std::strcpy(label, "l"); return 1;
        }
    };
    EXPECT_EQ(TextConvert(picture.get(), f), 1);
    EXPECT_EQ(gVerifyCalls, 3);
    EXPECT_EQ(gPassStrings, (std::vector<std::string>{"1", "l"})); // 33 apart: two strings
    // The trained bar is now known: with -1 nothing is confirmed.
    gPassStrings.clear();
    gPassOrientations.clear();
    f.recogthresh = -1;
    gVerifyCalls = 0;
    EXPECT_EQ(TextConvert(picture.get(), f), 1);
    EXPECT_EQ(gVerifyCalls, 0);
    EXPECT_EQ(gPassStrings, (std::vector<std::string>{"1 1 1"}));
    // Ambiguous labels are always confirmed; a cancel ends everything.
    const char* ambiguous[] = {"1", nullptr};
    f.ambiguous = ambiguous;
    f.numAmbiguous = 2;
    gVerify = [&](char*, double*, double*, int32_t*) { return 0; };
    gPassOrientations.clear();
    rastClearLastError();
    EXPECT_EQ(TextConvert(picture.get(), f), 0);
    EXPECT_EQ(gVerifyCalls, 1);
    EXPECT_TRUE(gPassOrientations.empty());
    EXPECT_EQ(rastGetLastError(), 0);
}

// Marks below the size limit, drawn by hand beside three blocks 8 by 11
// pixels (a line 11 high, 20 apart): those that sit on the line in the
// place of a decimal point, a colon, a degree sign, a hyphen or a comma
// are read there; a speck elsewhere, one in the middle of the line or one
// lying under a block (the dot of an i, a voicing mark) stays unread.
TEST_F(TextConvertTest, SmallMarksOnALineAreReadInPlace)
{
    struct Dot {
        uint32_t x0, y0, x1, y1;
    };
    struct Case {
        const char* name;
        std::vector<Dot> dots; // filled rectangles
        bool ring;             // the first one hollow
        std::string read;      // spaces aside
    };
    const Case cases[] = {
        {"decimal point", {{16, 14, 17, 15}}, false, "?.??"},
        {"colon", {{16, 14, 17, 15}, {16, 8, 17, 9}}, false, "?:??"},
        {"degree sign", {{15, 5, 17, 7}}, true, "?\x81\x8b??"},
        {"hyphen", {{15, 10, 19, 11}}, false, "?-??"},
        {"comma", {{16, 13, 17, 17}}, false, "?,??"},
        {"semicolon", {{16, 13, 17, 17}, {16, 8, 17, 9}}, false, "?;??"},
        {"in the middle", {{16, 10, 17, 11}}, false, "???"},
        {"under a block", {{8, 17, 9, 18}}, false, "???"},
        {"below the line", {{16, 24, 17, 25}}, false, "???"},
        {"far beyond the line", {{80, 14, 81, 15}}, false, "???"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitModel m(30, 90);
        for (uint32_t k = 0; k < 3; ++k)
            for (uint32_t y = 5; y <= 15; ++y)
                for (uint32_t x = 5 + 20 * k; x <= 12 + 20 * k; ++x)
                    m.at(x, y) = 1;
        for (const Dot& d : c.dots)
            for (uint32_t y = d.y0; y <= d.y1; ++y)
                for (uint32_t x = d.x0; x <= d.x1; ++x)
                    m.at(x, y) = 1;
        if (c.ring)
            m.at(c.dots[0].x0 + 1, c.dots[0].y0 + 1) = 0;
        PictureHandle picture(pictureFromModel(m));
        TextConvertFields f;
        f.callback = collect;
        f.minCharSize = 8; // every mark is smaller
        gPassStrings.clear();
        gPassOrientations.clear();
        ASSERT_EQ(TextConvert(picture.get(), f), 1);
        std::string read;
        for (const std::string& s : gPassStrings)
            read += s;
        read.erase(std::remove(read.begin(), read.end(), ' '), read.end());
        EXPECT_EQ(read, c.read);
        // One string: the mark joins the line's, with no new string for it.
        EXPECT_EQ(gPassStrings.size(), 1u);
    }
}

// A mark read in place is confirmed as any character is, after the
// characters it sits by; a drop leaves it out.
TEST_F(TextConvertTest, SmallMarksAreConfirmed)
{
    // Two digits with a decimal point between them, 4 pixels from each.
    BitModel m(30, 60);
    for (uint32_t k = 0; k < 2; ++k)
        for (uint32_t y = 5; y <= 15; ++y)
            for (uint32_t x = 5 + 16 * k; x <= 12 + 16 * k; ++x)
                m.at(x, y) = 1;
    m.at(16, 14) = m.at(17, 14) = m.at(16, 15) = m.at(17, 15) = 1;
    PictureHandle picture(pictureFromModel(m));
    TextConvertFields f;
    f.callback = collect;
    f.minCharSize = 8;
    f.recogthresh = 100;
    f.ptrVerifyFunction = verifyThunk;
    std::vector<std::string> asked;
    bool dropMark = false;
    gVerify = [&](char* label, double*, double*, int32_t*) {
        asked.emplace_back(label);
        if (asked.back() == ".")
            return dropMark ? -1 : 1;
        std::strcpy(label, "1");
        return 1;
    };
    ASSERT_EQ(TextConvert(picture.get(), f), 1);
    EXPECT_EQ(asked, (std::vector<std::string>{"", "", "."}));
    EXPECT_EQ(gPassStrings, (std::vector<std::string>{"1.1"}));
    dropMark = true;
    asked.clear();
    gPassStrings.clear();
    gPassOrientations.clear();
    ASSERT_EQ(TextConvert(picture.get(), f), 1);
    EXPECT_EQ(gPassStrings, (std::vector<std::string>{"1 1"}));
}

namespace {

std::vector<std::array<int32_t, 3>> gDrawn;
void record(int32_t x0, int32_t x1, int32_t y)
{
    gDrawn.push_back({x0, x1, y});
}

} // namespace

TEST(TextDraw, ShapeDrawsRunsAboutTheCentre)
{
    // Size 2 at 20 by 20: one pixel a target pixel, centre at (10, 10).
    const std::vector<TextPoint> points = {{13, 10}, {10, 11}, {11, 10}, {10, 10}, {4, 16}};
    TextSetCurrentPoints(&points, 10, 10, 2);
    gDrawn.clear();
    TextDrawShape(20, 20, record);
    EXPECT_EQ(gDrawn, (std::vector<std::array<int32_t, 3>>{
                          {9, 11, 10}, {12, 13, 10}, {9, 10, 11}, {3, 4, 16}}));
    // At 40 by 40 every pixel is two.
    gDrawn.clear();
    TextDrawShape(40, 40, record);
    EXPECT_EQ(gDrawn.front(), (std::array<int32_t, 3>{19, 22, 20}));
    TextSetCurrentPoints(nullptr, 0, 0, 1);
    gDrawn.clear();
    TextDrawShape(20, 20, record);
    EXPECT_TRUE(gDrawn.empty());
}

TEST(TextDraw, ContextIsCutAtThePictureEdges)
{
    BitModel m(40, 40);
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 40; ++x)
            m.at(x, y) = 1;
    PictureHandle picture(pictureFromModel(m));
    TextSetDrawImages(nullptr, picture.get());
    // The display draws through the working memory of a raster command.
    ASSERT_EQ(ToolboxHeapBegin(), 1);
    const std::vector<TextPoint> points = {{2, 20}};
    struct Case {
        int32_t cx, cy;
        int32_t minX, maxX; // target columns drawn
    } cases[] = {
        {20, 20, 0, 19}, // the window lies inside: the whole target
        {2, 20, 8, 19},  // 8 pixels cut on the left: the target starts at 8
        {38, 20, 0, 10}, // 9 pixels beyond the right edge (39): 9 target pixels fewer
    };
    for (const Case& c : cases) {
        TextSetCurrentPoints(&points, c.cx, c.cy, 2);
        gDrawn.clear();
        TextDrawContext(20, 20, record);
        ASSERT_FALSE(gDrawn.empty()) << c.cx;
        int32_t lo = 1000, hi = -1000;
        for (const auto& l : gDrawn) {
            lo = std::min(lo, l[0]);
            hi = std::max(hi, l[1]);
        }
        EXPECT_EQ(lo, c.minX) << c.cx;
        EXPECT_EQ(hi, c.maxX) << c.cx;
    }
    ToolboxHeapEnd();
    TextSetCurrentPoints(nullptr, 0, 0, 1);
    TextSetDrawImages(nullptr, nullptr);
}
