// One stroke, one line: whole conversions of long strokes whose edges a
// fixed noise made ragged (a fifth of the edge pixels flipped, as a
// scanner leaves them, with specks and nicks on the edge), compared with
// the exact geometry they were drawn from; and the joining rules on
// hand-made records with a picture drawn for them.

#include "r2v_fixture.h"
#include "r2vtool/r2v_entry.h"
#include "r2vtool/r2v_join.h"
#include "r2vtool/r2v_plane.h"
#include "r2vtool/r2v_promote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

struct P {
    double x, y;
};

// Distance from p to the segment from a to b.
double toSegment(P p, P a, P b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

struct Found {
    int32_t kind;
    std::vector<double> v; // pixels
    bool dashed = false;
};
std::vector<Found> gFound;

void collect(int32_t kind, const int32_t* data, V_record*)
{
    const int n = (kind & 15) == R2V_KIND_LINE     ? 4
                  : (kind & 15) == R2V_KIND_ARC    ? 7
                  : (kind & 15) == R2V_KIND_CIRCLE ? 3
                                                   : 6;
    Found f{kind & 15, {}, (kind & R2V_FLAG_DASHED) != 0};
    for (int i = 0; i < n; ++i)
        f.v.push_back(data[i] / 1024.0);
    gFound.push_back(f);
}

std::string describe()
{
    std::string s;
    for (const Found& f : gFound) {
        s += std::to_string(f.kind) + (f.dashed ? " dashed:" : ":");
        for (double v : f.v)
            s += " " + std::to_string(v);
        s += "\n";
    }
    return s;
}

// A straight stroke of the drawing: its centre line and full width.
struct Stroke {
    P a, b;
    double width;

    double along(P p) const
    {
        const double l = std::hypot(b.x - a.x, b.y - a.y);
        return ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / l;
    }
    // Signed distance from the centre line.
    double off(P p) const
    {
        const double l = std::hypot(b.x - a.x, b.y - a.y);
        return ((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x)) / l;
    }
    double length() const { return std::hypot(b.x - a.x, b.y - a.y); }
    bool inside(P p) const
    {
        const double t = along(p);
        return t >= 0 && t <= length() && std::fabs(off(p)) < width / 2;
    }
};

// A line record of a three-pixel stroke beside a circle, and whether the
// joining keeps it.
struct PieceCase {
    double x0, y0, x1, y1;
    bool stays;
};

struct R2vJoinTest : R2vPictureTest {
    void SetUp() override
    {
        R2vPictureTest::SetUp();
        gFound.clear();
    }

    // A line record from (x0, y0) to (x1, y1) in pixels, of stroke width word
    // `width`.
    static V_record* lineRecord(double x0, double y0, double x1, double y1, uint16_t width)
    {
        const auto u = [](double v) { return int32_t(std::lround(v * 1024)); };
        V_record* r = record(V_LINE, true);
        r->width = width;
        r->ext.startX = u(x0);
        r->ext.startY = u(y0);
        r->ext.endX = u(x1);
        r->ext.endY = u(y1);
        return r;
    }

    // The ring tests' half circle: radius 30 about (100, 60), below it (y
    // down); its point at `degrees`, `off` pixels out from the ring.
    static constexpr P kRingCentre{100, 60};
    static constexpr double kRingRadius = 30;
    static P ringPoint(double degrees, double off)
    {
        const double a = degrees * std::numbers::pi / 180;
        return {kRingCentre.x + (kRingRadius + off) * std::cos(a),
                kRingCentre.y + (kRingRadius + off) * std::sin(a)};
    }

    // Deletes `made` and the records of `mask` the join added beside them.
    static void deleteRecords(VrDatabaseHandle& handle, uint16_t mask, std::vector<V_record*>& made)
    {
        vrIterateBegin(&handle, mask);
        while (V_record* r = vrIterateNext())
            if (std::find(made.begin(), made.end(), r) == made.end())
                made.push_back(r);
        V_Iterate_end();
        for (V_record* r : made)
            V_Delete_record(r);
    }

    // The records joined on the ink of `picture` and read out into gFound;
    // the handle, to walk or delete what the join left.
    VrDatabaseHandle joinAndReadOut(TPicture* picture)
    {
        VrDatabaseHandle handle{};
        handle.objects = object;
        (void)r2vJoinStrokePieces(&handle, R2vInk{picture, 0, 0});
        gFound.clear();
        r2vReadOut(&handle, collect);
        return handle;
    }

    // The stroke from (120, 100) to (280, 100) and a short piece from
    // `from` to `to` beside it, with the ring of radius 30 about (60, 100)
    // that tells ragged ink from clean, joined on `picture` and read out
    // into gFound: whether the short piece stayed, and how many lines read
    // out run the stroke's length along it.
    std::pair<bool, int> joinBesideStroke(TPicture* picture, const Stroke& stroke, P from, P to)
    {
        std::vector<V_record*> made{circleRecord({60, 100}, 30, 20),
                                    lineRecord(120, 100, 280, 100, 20),
                                    lineRecord(from.x, from.y, to.x, to.y, 20)};
        VrDatabaseHandle handle{};
        handle.objects = object;
        (void)r2vJoinStrokePieces(&handle, R2vInk{picture, 0, 0});
        const bool stays = made[2]->snapMark != R2V_SNAP_REPLACED;
        gFound.clear();
        r2vReadOut(&handle, collect);
        int lines = 0;
        for (const Found& f : gFound)
            if (f.kind == R2V_KIND_LINE && std::fabs(f.v[1] - 100) <= 1 &&
                std::fabs(f.v[3] - 100) <= 1 &&
                std::fabs(std::fabs(f.v[2] - f.v[0]) - stroke.length()) <= 1)
                ++lines;
        for (V_record* r : made)
            V_Delete_record(r);
        return {stays, lines};
    }

    // One arc about `centre` of `radius` (within a pixel) from the tangent
    // point `end` round the left to `start` (y down: the angles grow from
    // the end to the start), and two lines each from its far end at x
    // `farX` to the arc's end on its side.
    static void expectBowWithBars(const std::vector<Found>& arcs,
                                  const std::vector<Found>& straight, P centre, double radius,
                                  P end, P start, double farX)
    {
        ASSERT_EQ(arcs.size(), 1u);
        ASSERT_EQ(straight.size(), 2u);
        const Found& a = arcs[0];
        EXPECT_NEAR(a.v[0], centre.x, 1);
        EXPECT_NEAR(a.v[1], centre.y, 1);
        EXPECT_NEAR(a.v[2], radius, 1);
        EXPECT_NEAR(a.v[3], end.x, 1.5);
        EXPECT_NEAR(a.v[4], end.y, 1.5);
        EXPECT_NEAR(a.v[5], start.x, 1.5);
        EXPECT_NEAR(a.v[6], start.y, 1.5);
        for (const Found& l : straight) {
            const P near = l.v[0] < l.v[2] ? P{l.v[0], l.v[1]} : P{l.v[2], l.v[3]};
            const P far = l.v[0] < l.v[2] ? P{l.v[2], l.v[3]} : P{l.v[0], l.v[1]};
            EXPECT_NEAR(far.x, farX, 0.01);
            const P touch = near.y < centre.y ? P{a.v[3], a.v[4]} : P{a.v[5], a.v[6]};
            EXPECT_NEAR(near.x, touch.x, 0.01);
            EXPECT_NEAR(near.y, touch.y, 0.01);
        }
    }

    // A circle record about `centre` of `radius`, of stroke width word `width`.
    static V_record* circleRecord(P centre, double radius, uint16_t width)
    {
        const auto u = [](double v) { return int32_t(std::lround(v * 1024)); };
        V_record* r = record(V_CIRCLE, true);
        r->width = width;
        r->ext.centreX = u(centre.x);
        r->ext.centreY = u(centre.y);
        r->ext.radius = u(radius);
        return r;
    }

    // An arc record about `centre` of `radius` from `start` to `end` (its
    // angles grow from its end to its start), of stroke width word `width`.
    static V_record* arcRecord(P centre, double radius, P start, P end, uint16_t width)
    {
        const auto u = [](double v) { return int32_t(std::lround(v * 1024)); };
        V_record* r = record(V_ARC, true);
        r->width = width;
        r->ext.centreX = u(centre.x);
        r->ext.centreY = u(centre.y);
        r->ext.radius = u(radius);
        r->ext.startX = u(start.x);
        r->ext.startY = u(start.y);
        r->ext.endX = u(end.x);
        r->ext.endY = u(end.y);
        return r;
    }

    // The pieces `made` joined on the ink `p`: one arc about `centre` of
    // `radius` comes out, ending, either way round, at `near` and `far`
    // within a pixel and a half, with `straight` lines beside it. Every
    // record, `made` or new, is deleted after.
    void expectOneArcJoined(std::vector<V_record*>& made, TPicture* p, P centre, double radius,
                            P near, P far, size_t straight)
    {
        VrDatabaseHandle handle = joinAndReadOut(p);
        SCOPED_TRACE(describe());
        std::vector<Found> arcs, lines;
        for (const Found& f : gFound)
            (f.kind == R2V_KIND_ARC ? arcs : lines).push_back(f);
        EXPECT_EQ(arcs.size(), 1u);
        if (arcs.size() == 1) {
            const Found& a = arcs[0];
            EXPECT_NEAR(a.v[0], centre.x, 1);
            EXPECT_NEAR(a.v[1], centre.y, 1);
            EXPECT_NEAR(a.v[2], radius, 1);
            const P one{a.v[3], a.v[4]}, two{a.v[5], a.v[6]};
            const bool oneNear = std::hypot(one.x - near.x, one.y - near.y) <
                                 std::hypot(two.x - near.x, two.y - near.y);
            const P& nearEnd = oneNear ? one : two;
            const P& farEnd = oneNear ? two : one;
            EXPECT_NEAR(nearEnd.x, near.x, 1.5);
            EXPECT_NEAR(nearEnd.y, near.y, 1.5);
            EXPECT_NEAR(farEnd.x, far.x, 1.5);
            EXPECT_NEAR(farEnd.y, far.y, 1.5);
        }
        EXPECT_EQ(lines.size(), straight);
        deleteRecords(handle, V_MASK_ARCS, made);
    }

    // The lines of `cases` joined beside a circle of the same stroke; each
    // stays or goes as its case says, and the circle stays.
    void expectPiecesKept(double cx, double cy, double radius, std::span<const PieceCase> cases)
    {
        V_record* circle = circleRecord(P{cx, cy}, radius, 15);
        std::vector<V_record*> made{circle};
        for (const PieceCase& m : cases) {
            made.push_back(lineRecord(m.x0, m.y0, m.x1, m.y1, 15));
        }
        VrDatabaseHandle handle{};
        handle.objects = object;
        (void)r2vJoinStrokePieces(&handle, R2vInk{});
        for (size_t k = 0; k < cases.size(); ++k)
            EXPECT_EQ(made[k + 1]->snapMark != R2V_SNAP_REPLACED, cases[k].stays) << "line " << k;
        EXPECT_NE(circle->snapMark, R2V_SNAP_REPLACED);
        for (V_record* r : made)
            V_Delete_record(r);
    }

    // The strokes drawn (a pixel black when its centre lies inside one),
    // then each edge pixel (ink beside paper or paper beside ink, by the
    // four neighbours) flipped with a chance of one in five from the seed,
    // but where `calm` holds, then the extra pixels set and cleared.
    TPicture* drawRagged(int32_t rows, int32_t columns, const std::vector<Stroke>& strokes,
                         unsigned seed, const std::vector<std::array<int32_t, 2>>& set = {},
                         const std::vector<std::array<int32_t, 2>>& cleared = {},
                         const std::function<bool(int32_t, int32_t)>& calm = {})
    {
        return drawRaggedShape(
            rows, columns,
            [&](P p) {
                return std::any_of(strokes.begin(), strokes.end(),
                                   [&](const Stroke& s) { return s.inside(p); });
            },
            seed, set, cleared, calm);
    }

    // Lines of the thinning's width 20 from corner to corner (and from the
    // last back to the first when `closed`) joined on the ink of p, what
    // is left read out into gFound; then the lines and every arc and
    // circle the joining made of them deleted.
    void joinChords(TPicture* p, const std::vector<P>& corners, bool closed)
    {
        std::vector<V_record*> made;
        const size_t count = closed ? corners.size() : corners.size() - 1;
        for (size_t k = 0; k < count; ++k) {
            const P a = corners[k], b = corners[(k + 1) % corners.size()];
            made.push_back(lineRecord(a.x, a.y, b.x, b.y, 20));
        }
        VrDatabaseHandle handle = joinAndReadOut(p);
        deleteRecords(handle, V_MASK_ARCS | V_MASK_CIRCLES, made);
    }

    // The same for any shape: a pixel black when its centre lies inside.
    TPicture* drawRaggedShape(int32_t rows, int32_t columns, const std::function<bool(P)>& inside,
                              unsigned seed, const std::vector<std::array<int32_t, 2>>& set = {},
                              const std::vector<std::array<int32_t, 2>>& cleared = {},
                              const std::function<bool(int32_t, int32_t)>& calm = {})
    {
        std::vector<uint8_t> ink(size_t(rows * columns), 0);
        const auto at = [&](int32_t x, int32_t y) -> uint8_t& {
            return ink[size_t(y) * size_t(columns) + size_t(x)];
        };
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < columns; ++x)
                at(x, y) = inside({double(x), double(y)});
        if (seed) {
            std::mt19937 rng(seed);
            const std::vector<uint8_t> before = ink;
            const auto was = [&](int32_t x, int32_t y) {
                return before[size_t(y) * size_t(columns) + size_t(x)];
            };
            for (int32_t y = 1; y + 1 < rows; ++y)
                for (int32_t x = 1; x + 1 < columns; ++x) {
                    const uint8_t v = was(x, y);
                    const bool edge = was(x - 1, y) != v || was(x + 1, y) != v ||
                                      was(x, y - 1) != v || was(x, y + 1) != v;
                    if (edge && rng() % 5 == 0 && !(calm && calm(x, y)))
                        at(x, y) = v ^ 1;
                }
        }
        for (const auto& p : set)
            at(p[0], p[1]) = 1;
        for (const auto& p : cleared)
            at(p[0], p[1]) = 0;
        return draw(rows, columns,
                    [&](double x, double y) { return at(int32_t(x), int32_t(y)) != 0; });
    }

    static int convert(TPicture* p)
    {
        return rastCadR2v(p, 10.0, 0, 10.0, 0, 1, 0, collect, nullptr, 0, 0, 0, 0);
    }

    static std::vector<Found> lines()
    {
        std::vector<Found> out;
        for (const Found& f : gFound)
            if (f.kind == R2V_KIND_LINE)
                out.push_back(f);
        return out;
    }

    // Each line lies on one of the strokes (its ends within `tolerance` of
    // the centre line, within its length and its width: a stem may reach
    // into its bar), and each stroke is covered by the lines on it, but for
    // `bare` pixels at each end and `between` pixels between them.
    static void expectOnStrokes(const std::vector<Stroke>& strokes, double tolerance, double bare,
                                double between)
    {
        std::vector<std::vector<std::array<double, 2>>> cover(strokes.size());
        for (const Found& f : lines()) {
            const P e0{f.v[0], f.v[1]}, e1{f.v[2], f.v[3]};
            bool on = false;
            for (size_t k = 0; k < strokes.size() && !on; ++k) {
                const Stroke& s = strokes[k];
                const double t0 = s.along(e0), t1 = s.along(e1);
                if (std::fabs(s.off(e0)) <= tolerance && std::fabs(s.off(e1)) <= tolerance &&
                    std::min(t0, t1) >= -s.width && std::max(t0, t1) <= s.length() + s.width) {
                    on = true;
                    cover[k].push_back({std::min(t0, t1), std::max(t0, t1)});
                }
            }
            EXPECT_TRUE(on) << "a line off every stroke: " << e0.x << "," << e0.y << " - " << e1.x
                            << "," << e1.y;
        }
        for (size_t k = 0; k < strokes.size(); ++k) {
            auto& spans = cover[k];
            std::sort(spans.begin(), spans.end());
            double reached = bare;
            for (const auto& s : spans)
                if (s[0] <= reached + between)
                    reached = std::max(reached, s[1]);
            EXPECT_GE(reached, strokes[k].length() - bare) << "stroke " << k << " not covered";
        }
    }
};

// A long straight stroke 4 and 5 pixels wide, at several angles, and 8
// (a 0.5 mm pen at 400 dpi) turned a third of a degree off the axes, whose
// edges step once in 190 pixels: its edges ragged from a fixed seed, with
// specks of one and two pixels on its edge and nicks into it: one line, on
// the true centre line within a quarter pixel, from end to end.
TEST_F(R2vJoinTest, RaggedLongStrokeIsOneLine)
{
    struct Case {
        double degrees, width;
        unsigned seed;
    };
    const Case cases[] = {{0, 4, 11},  {0, 5, 12},  {90, 4, 13}, {7, 4, 14},   {0, 4, 15},
                          {90, 5, 16}, {-3, 4, 17}, {0, 4, 18},  {0.3, 8, 19}, {90.3, 8, 20}};
    for (const Case& c : cases) {
        gFound.clear();
        const double a = c.degrees * std::numbers::pi / 180;
        // Axial centres on a pixel's middle (odd) or between two (even).
        const double half = c.width / 2;
        const P mid{300 + (int(c.width) % 2 ? 0 : 0.5), 300 + (int(c.width) % 2 ? 0 : 0.5)};
        const Stroke s{{mid.x - 250 * std::cos(a), mid.y - 250 * std::sin(a)},
                       {mid.x + 250 * std::cos(a), mid.y + 250 * std::sin(a)},
                       c.width};
        // Specks on the edge and nicks through it, every 60 pixels.
        std::vector<std::array<int32_t, 2>> specks, nicks;
        for (int k = 1; k < 8; ++k) {
            const double t = 60 * k + 5;
            const P m{s.a.x + t * std::cos(a), s.a.y + t * std::sin(a)};
            const P n{-std::sin(a), std::cos(a)};
            const double side = k % 2 ? 1 : -1;
            const P out{m.x + side * (half + 1) * n.x, m.y + side * (half + 1) * n.y};
            specks.push_back({int32_t(std::lround(out.x)), int32_t(std::lround(out.y))});
            if (k % 3 == 0) // a speck of two
                specks.push_back({int32_t(std::lround(out.x + side * n.x)),
                                  int32_t(std::lround(out.y + side * n.y))});
            const P in{m.x - side * (half - 0.5) * n.x + 20 * std::cos(a),
                       m.y - side * (half - 0.5) * n.y + 20 * std::sin(a)};
            nicks.push_back({int32_t(std::lround(in.x)), int32_t(std::lround(in.y))});
        }
        TPicture* p = drawRagged(600, 600, {s}, c.seed, specks, nicks);
        ASSERT_EQ(convert(p), VR_STATUS_DONE);
        SCOPED_TRACE(std::to_string(c.degrees) + " degrees, width " + std::to_string(c.width) +
                     ", seed " + std::to_string(c.seed) + "\n" + describe());
        const auto found = lines();
        EXPECT_EQ(gFound.size(), 1u);
        ASSERT_EQ(found.size(), 1u);
        const P e0{found[0].v[0], found[0].v[1]}, e1{found[0].v[2], found[0].v[3]};
        EXPECT_NEAR(s.off(e0), 0, 0.25);
        EXPECT_NEAR(s.off(e1), 0, 0.25);
        EXPECT_NEAR(std::fabs(s.along(e1) - s.along(e0)), s.length(), 2 * c.width);
    }
}

// Dashes 20 pixels long with white of 8 and 12 pixels between, clean
// and ragged: no line runs across a gap.
TEST_F(R2vJoinTest, DashesKeepTheirGaps)
{
    for (const double gap : {8.0, 12.0})
        for (const unsigned seed : {0u, 21u, 22u}) {
            gFound.clear();
            std::vector<Stroke> dashes;
            for (double x = 20; x + 20 <= 480; x += 20 + gap)
                dashes.push_back({{x, 50}, {x + 20, 50}, 4});
            TPicture* p = drawRagged(100, 500, dashes, seed);
            ASSERT_EQ(convert(p), VR_STATUS_DONE);
            SCOPED_TRACE("gap " + std::to_string(gap) + ", seed " + std::to_string(seed) + "\n" +
                         describe());
            ASSERT_FALSE(lines().empty());
            for (const Found& f : lines()) {
                const double x0 = std::min(f.v[0], f.v[2]), x1 = std::max(f.v[0], f.v[2]);
                // Within one dash (and its ragged rim).
                const bool inOne = std::any_of(dashes.begin(), dashes.end(), [&](const Stroke& d) {
                    return x0 >= d.a.x - 2 && x1 <= d.b.x + 2;
                });
                EXPECT_TRUE(inOne) << "a line across a gap: " << x0 << " - " << x1;
            }
        }
}

// A T, a cross and a corner of ragged strokes: every line lies on a true
// stroke, within a pixel, and the strokes are covered (but for two widths
// at a crossing, where an arm may stop short): nothing is joined round the
// corner or across to another stroke.
TEST_F(R2vJoinTest, JunctionsKeepTheirGeometry)
{
    const std::vector<Stroke> tee{{{50, 100.5}, {450, 100.5}, 4},
                                  {{250.5, 100.5}, {250.5, 350}, 4}};
    const std::vector<Stroke> crossing{{{50, 200.5}, {450, 200.5}, 4},
                                       {{250.5, 20}, {250.5, 380}, 4}};
    const std::vector<Stroke> corner{{{50, 100.5}, {450, 100.5}, 4}, {{450, 100.5}, {450, 350}, 4}};
    for (const auto* strokes : {&tee, &crossing, &corner})
        for (const unsigned seed : {0u, 31u, 32u, 33u}) {
            gFound.clear();
            TPicture* p = drawRagged(400, 500, *strokes, seed);
            ASSERT_EQ(convert(p), VR_STATUS_DONE);
            SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + describe());
            expectOnStrokes(*strokes, 1, 4, 9);
        }
}

// Two long parallel strokes 4 pixels wide with 2 pixels of white between
// them, ragged on their outer edges (a scanner that bridged the white would
// make them one blot): each stays a line of its own, none between them.
TEST_F(R2vJoinTest, ParallelStrokesStayApart)
{
    for (const unsigned seed : {0u, 41u, 42u, 43u}) {
        gFound.clear();
        const std::vector<Stroke> strokes{{{40, 100.5}, {460, 100.5}, 4},
                                          {{40, 106.5}, {460, 106.5}, 4}};
        TPicture* p = drawRagged(200, 500, strokes, seed, {}, {},
                                 [](int32_t, int32_t y) { return y >= 101 && y <= 106; });
        ASSERT_EQ(convert(p), VR_STATUS_DONE);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + describe());
        expectOnStrokes(strokes, 1, 4, 1);
    }
}

// The rules on hand-made records in 1/1024 pixel: each case lists the
// lines (pixels) and the picture's black rectangles, and what is reported.
TEST_F(R2vJoinTest, JoinsPiecesOfOneStrokeOnly)
{
    struct Line {
        double x0, y0, x1, y1;
        uint16_t width = 20; // the width word: twice the centre distance
        uint8_t snapMark = 0;
    };
    struct Case {
        const char* name;
        std::vector<Line> made;
        std::vector<std::array<int32_t, 4>> ink; // x0 y0 x1 y1, inclusive
        std::vector<Line> reported;              // in any order
    };
    const std::array<int32_t, 4> bar{10, 49, 190, 51};
    const Case cases[] = {
        {"a row of pieces with short ones and gaps between",
         {{10, 50, 60, 50},
          {60, 50, 63, 50.5},
          {66, 50, 120, 50},
          {123, 49.5, 126, 50},
          {128, 50, 190, 50}},
         {bar},
         {{10, 50, 190, 50}}},
        {"a spur at the break is absorbed",
         {{10, 50, 100, 50}, {100, 50, 190, 50}, {100, 50, 102, 52.5}},
         {bar},
         {{10, 50, 190, 50}}},
        {"white in the gap: a dashing",
         {{10, 50, 95, 50}, {101, 50, 110, 50}, {110, 50, 190, 50}},
         {{10, 49, 95, 51}, {101, 49, 190, 51}},
         {{10, 50, 95, 50}, {101, 50, 190, 50}}},
        {"a stem at the break: a T",
         {{10, 50, 100, 50}, {100, 50, 190, 50}, {100, 50, 100, 150}},
         {bar, {99, 49, 101, 150}},
         {{10, 50, 100, 50}, {100, 50, 190, 50}, {100, 50, 100, 150}}},
        {"a stem stopped short of the break",
         {{10, 50, 100, 50}, {102, 50, 190, 50}, {101, 54, 101, 150}},
         {bar, {100, 49, 102, 150}},
         {{10, 50, 100, 50}, {102, 50, 190, 50}, {101, 54, 101, 150}}},
        {"a line crossing at the break",
         {{10, 50, 100, 50}, {102, 50, 190, 50}, {101, 10, 101, 150}},
         {bar, {100, 10, 102, 150}},
         {{10, 50, 100, 50}, {102, 50, 190, 50}, {101, 10, 101, 150}}},
        {"a bend of four degrees",
         {{10, 50, 100, 50}, {100, 50, 190, 56.29}},
         {{10, 49, 100, 51}, {100, 49, 190, 57}},
         {{10, 50, 100, 50}, {100, 50, 190, 56.29}}},
        {"a thin line continuing a thick one",
         {{10, 50, 100, 50, 40}, {100, 50, 190, 50, 10}},
         {{10, 47, 100, 53}, bar},
         {{10, 50, 100, 50}, {100, 50, 190, 50}}},
        {"a cap across a line's end goes, a short leg at its corner stays",
         {{10, 50, 190, 50}, {10, 47, 10, 53}, {190, 50, 190, 55}},
         {bar},
         {{10, 50, 190, 50}, {190, 50, 190, 55}}},
        {"a hook at a stroke's tip goes, a leg from it stays",
         {{10, 50, 190, 50}, {190, 50, 190.5, 52.5}, {10, 50, 12, 56}},
         {bar, {9, 50, 13, 57}},
         {{10, 50, 190, 50}, {10, 50, 12, 56}}},
        {"dashed lines are left alone",
         {{10, 50, 100, 50, 20, 1}, {100, 50, 190, 50, 20, 1}},
         {bar},
         {{10, 50, 100, 50}, {100, 50, 190, 50}}},
        {"a shared far end goes with the joined line",
         {{10, 50.4, 70, 50.4},
          {70, 49.2, 130, 49.2},
          {130, 50.4, 190, 50.4},
          {190, 50.4, 190, 150}},
         {bar, {189, 49, 191, 150}},
         {{10, 50, 190, 50}, {190, 50, 190, 150}}},
        {"a thin stroke cut through by two nicks of a pixel",
         {{10, 50, 95, 50, 10}, {102, 50, 190, 50, 10}},
         {{10, 49, 96, 51}, {98, 49, 99, 51}, {101, 49, 190, 51}},
         {{10, 50, 190, 50}}},
        {"white of two pixels across a thin stroke: a dashing's gap",
         {{10, 50, 95, 50, 10}, {102, 50, 190, 50, 10}},
         {{10, 49, 97, 51}, {100, 49, 190, 51}},
         {{10, 50, 95, 50}, {102, 50, 190, 50}}},
        // The pieces' least-squares line turns either way round as the
        // lower piece, too short to start a chain of its own, leans left
        // or right of the upper one.
        {"a vertical stroke broken above its corner, the lower piece right",
         {{100, 10, 100, 95}, {100.1, 98, 100.1, 108}, {100.1, 108, 190, 108}},
         {{99, 10, 101, 109}, {100, 107, 190, 109}},
         {{100, 10, 100, 108}, {100, 108, 190, 108}}},
        {"a vertical stroke broken above its corner, the lower piece left",
         {{100, 10, 100, 95}, {99.9, 98, 99.9, 108}, {99.9, 108, 190, 108}},
         {{99, 10, 101, 109}, {100, 107, 190, 109}},
         {{100, 10, 100, 108}, {100, 108, 190, 108}}},
    };
    VrDatabaseHandle handle{};
    handle.objects = object;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPicture* p = picture(200, 200);
        for (const auto& r : c.ink)
            fillRect(p, r[0], r[1], r[2], r[3]);
        std::vector<V_record*> made;
        for (const Line& l : c.made) {
            V_record* r = lineRecord(l.x0, l.y0, l.x1, l.y1, l.width);
            r->snapMark = l.snapMark;
            made.push_back(r);
        }
        (void)r2vJoinStrokePieces(&handle, R2vInk{p, 0, 0});
        gFound.clear();
        r2vReadOut(&handle, collect);
        std::vector<std::array<int32_t, 4>> got, want;
        // Either way round, to a quarter pixel.
        const auto key = [&](double x0, double y0, double x1, double y1) {
            std::array<int32_t, 4> k{int32_t(std::lround(x0 * 4)), int32_t(std::lround(y0 * 4)),
                                     int32_t(std::lround(x1 * 4)), int32_t(std::lround(y1 * 4))};
            if (std::make_pair(k[0], k[1]) > std::make_pair(k[2], k[3]))
                k = {k[2], k[3], k[0], k[1]};
            return k;
        };
        for (const Found& f : gFound)
            got.push_back(key(f.v[0], f.v[1], f.v[2], f.v[3]));
        for (const Line& l : c.reported)
            want.push_back(key(l.x0, l.y0, l.x1, l.y1));
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << describe();
        for (V_record* r : made)
            V_Delete_record(r);
    }
}

} // namespace

namespace {

// What a ragged ring leaves beside its circle: a short line on the ring
// goes; a short line off the ring, one crossing it and one sharing an end
// with another line stay.
TEST_F(R2vJoinTest, ShortLinesOnACircleRingAreDropped)
{
    const PieceCase lines[] = {
        {119.5, 97, 119.8, 103, false}, // on the ring, at its right
        {97, 80.5, 103, 80.3, false},   // on the ring, at its top
        {95, 100, 101, 100, true},      // near the centre
        {110, 100, 130, 100, true},     // across the ring
        {80, 97, 80, 103, true},        // on the ring, sharing an end with
        {80, 103, 40, 103, true},       // this wire
    };
    expectPiecesKept(100, 100, 20, lines);
}

} // namespace

namespace {

// A free piece of ten pixels (longer than a spur beside a stroke or on a
// ring) whose every point lies on a longer line's stroke, or on a larger
// circle's ring, within its half width and a pixel and a half, adds no
// ink: it goes. One leaving the stroke, one beside it beyond that, one
// reaching past its end and one sharing an end with a wire stay. The
// strokes are three pixels wide (a half width of 1.5).
TEST_F(R2vJoinTest, FreePiecesOnAnotherStrokeAreDropped)
{
    const PieceCase lines[] = {
        {10, 50, 110, 50, true},      // the stroke
        {30, 52, 40, 52.5, false},    // on it, two pixels and a half off
        {60, 47.2, 70, 47.4, false},  // on it, the other side
        {30, 54, 40, 54, true},       // beside it, four pixels off
        {40, 51, 48, 56.5, true},     // leaving it
        {102, 52.5, 112, 52.5, true}, // past its end
        {80, 52, 90, 52, true},       // on it, sharing an end with
        {90, 52, 90, 90, true},       // this wire
        {230, 95, 230, 105, false},   // a chord on the circle's ring
        {224, 95, 224, 105, true},    // inside the ring, six pixels in
    };
    expectPiecesKept(200, 100, 30, lines);
}

} // namespace

namespace {

// A joined line's end that an arc shares stays on the arc's end (a
// fillet's tangent point); the other end goes onto the fitted line.
TEST_F(R2vJoinTest, EndAnArcSharesStays)
{
    const auto u = [](double v) { return int32_t(std::lround(v * 1024)); };
    std::vector<V_record*> made;
    for (const auto& l :
         {std::array<double, 4>{10, 50.4, 70, 50.4}, std::array<double, 4>{70, 49.2, 130, 49.2},
          std::array<double, 4>{130, 50.4, 190, 50.4}}) {
        made.push_back(lineRecord(l[0], l[1], l[2], l[3], 20));
    }
    // A quarter turn from (190, 50.4) round (190, 70.4), away to the right.
    V_record* arc = record(V_ARC, true);
    arc->width = 20;
    arc->ext.centreX = u(190);
    arc->ext.centreY = u(70.4);
    arc->ext.radius = u(20);
    arc->ext.startX = u(210);
    arc->ext.startY = u(70.4);
    arc->ext.endX = u(190);
    arc->ext.endY = u(50.4);
    made.push_back(arc);
    VrDatabaseHandle handle{};
    handle.objects = object;
    EXPECT_EQ(r2vJoinStrokePieces(&handle, R2vInk{}), 1);
    gFound.clear();
    r2vReadOut(&handle, collect);
    SCOPED_TRACE(describe());
    ASSERT_EQ(gFound.size(), 2u);
    const Found& line = gFound[0].kind == R2V_KIND_LINE ? gFound[0] : gFound[1];
    std::array<double, 4> ends{line.v[0], line.v[1], line.v[2], line.v[3]};
    if (ends[0] > ends[2])
        ends = {ends[2], ends[3], ends[0], ends[1]};
    EXPECT_NEAR(ends[0], 10, 0.01);
    EXPECT_NEAR(ends[1], 50, 0.01); // the weighted middle of the pieces
    EXPECT_EQ(u(ends[2]), u(190));
    EXPECT_EQ(u(ends[3]), u(50.4));
    for (V_record* r : made)
        V_Delete_record(r);
}

} // namespace

namespace {

// The end of a slot, a half circle of radius 20 about (60, 60) between two
// straight strokes four pixels wide, as the thinning of its ragged edge
// leaves it: the straight strokes' lines, the upper one run on past its
// tangent point, and three chords round the ring, the first cut across
// to that overshoot. On the ring's ink the chords become one arc from
// tangent point to tangent point, which the lines then reach; on ink
// drawn along the chords themselves (a polygon) nothing changes.
TEST_F(R2vJoinTest, ChordsOfARaggedRingBecomeItsArc)
{
    const std::array<P, 6> corners{P{160, 40}, P{44, 40},   P{40.3, 63},
                                   P{45, 74},  P{57, 79.8}, P{160, 80}};
    const auto slot = [&](P p) {
        const double ring = p.x < 60 ? std::fabs(std::hypot(p.x - 60, p.y - 60) - 20) : 1e9;
        return std::min({ring, toSegment(p, {60, 40}, {160, 40}),
                         toSegment(p, {60, 80}, {160, 80})}) < 2;
    };
    const auto chords = [&](P p) {
        for (size_t k = 0; k + 1 < corners.size(); ++k)
            if (toSegment(p, corners[k], corners[k + 1]) < 2)
                return true;
        return false;
    };
    struct Case {
        const char* name;
        std::function<bool(P)> ink;
        bool arc;
    };
    const Case cases[] = {{"the ring's ink", slot, true}, {"the chords' ink", chords, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPicture* p = drawRaggedShape(120, 200, c.ink, 7);
        joinChords(p, std::vector<P>(corners.begin(), corners.end()), false);
        SCOPED_TRACE(describe());
        std::vector<Found> arcs, straight;
        for (const Found& f : gFound)
            (f.kind == R2V_KIND_ARC ? arcs : straight).push_back(f);
        if (!c.arc) {
            EXPECT_TRUE(arcs.empty());
            EXPECT_EQ(straight.size(), 5u);
        } else {
            expectBowWithBars(arcs, straight, {60, 60}, 20, {60, 40}, {60, 80}, 160);
        }
    }
}

} // namespace

namespace {

// A letter's bow, a half circle of radius 15 about (60, 60) between two
// bars four pixels wide, beside a ring whose ragged ink marks the page
// ragged. The thinning of its ragged edge ran both bars on eight pixels
// past their tangent points and cut the bow into two chords, a pixel out
// at their corner, each turn about 60 degrees (fewer and longer chords
// than on a clean edge), or ran them on ten pixels, their ends three
// pixels off the ring. On the bow's ink the chords become one
// arc from tangent point to tangent point, which the bars then reach; on
// ink drawn along the chords themselves (a polygon) they stay lines.
TEST_F(R2vJoinTest, CoarseChordsOfARaggedBowBecomeItsArc)
{
    const P centre{60, 60}, ring{220, 60};
    const double radius = 15, ringRadius = 30;
    const auto onRing = [&](P p) {
        return std::fabs(std::hypot(p.x - ring.x, p.y - ring.y) - ringRadius) < 2;
    };
    const auto bow = [&](P p) {
        const double round =
            p.x < centre.x ? std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - radius) : 1e9;
        return onRing(p) || std::min({round, toSegment(p, {60, 45}, {100, 45}),
                                      toSegment(p, {60, 75}, {100, 75})}) < 2;
    };
    // The bars' lines run on to x = 60 - overrun, the chords' corner at x = 44.
    const auto cornersOf = [](double overrun) {
        return std::array<P, 5>{P{100, 45}, P{60 - overrun, 45}, P{44, 60}, P{60 - overrun, 75},
                                P{100, 75}};
    };
    const auto polygon = [&](P p) {
        const std::array<P, 5> corners = cornersOf(8);
        for (size_t k = 0; k + 1 < corners.size(); ++k)
            if (toSegment(p, corners[k], corners[k + 1]) < 2)
                return true;
        return onRing(p);
    };
    struct Case {
        const char* name;
        std::function<bool(P)> ink;
        unsigned seed; // of the ragged edge
        double overrun;
        bool arc;
    };
    const Case cases[] = {{"the bow's ink", bow, 5, 8, true},
                          {"the bow's ink, another edge", bow, 9, 8, true},
                          {"the bow's ink, the bars run on further", bow, 5, 10, true},
                          {"the chords' ink", polygon, 5, 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPicture* p = drawRaggedShape(120, 300, c.ink, c.seed);
        const std::array<P, 5> corners = cornersOf(c.overrun);
        std::vector<V_record*> made{circleRecord(ring, ringRadius, 20)};
        for (size_t k = 0; k + 1 < corners.size(); ++k)
            made.push_back(
                lineRecord(corners[k].x, corners[k].y, corners[k + 1].x, corners[k + 1].y, 20));
        VrDatabaseHandle handle = joinAndReadOut(p);
        SCOPED_TRACE(describe());
        std::vector<Found> arcs, straight;
        for (const Found& f : gFound)
            if (f.kind == R2V_KIND_ARC)
                arcs.push_back(f);
            else if (f.kind == R2V_KIND_LINE)
                straight.push_back(f);
        if (!c.arc) {
            EXPECT_TRUE(arcs.empty());
            EXPECT_EQ(straight.size(), 4u);
        } else {
            expectBowWithBars(arcs, straight, centre, radius, {60, 45}, {60, 75}, 100);
        }
        deleteRecords(handle, V_MASK_ARCS | V_MASK_CIRCLES, made);
    }
}

} // namespace

namespace {

// A ring of twelve chords round a circle of radius 20 about (100, 60),
// its corners a pixel in or out of it as a ragged edge's thinning leaves
// them: on the circle's ragged ink the chords become that circle; on the
// clean ink of the twelve-sided polygon itself they stay its sides.
TEST_F(R2vJoinTest, RingOfChordsRoundARaggedCircleBecomesIt)
{
    const double shift[12] = {0.6, -0.4, 0.8, -0.7, 0.2, 0.5, -0.6, 0.4, -0.2, 0.7, -0.5, 0.3};
    std::array<P, 12> corners;
    for (size_t k = 0; k < corners.size(); ++k) {
        const double a = 2 * std::numbers::pi * double(k) / 12 + 0.1;
        corners[k] = {100 + (20 + shift[k]) * std::cos(a), 60 + (20 + shift[k]) * std::sin(a)};
    }
    const auto polygon = [&](P p) {
        for (size_t k = 0; k < 12; ++k) {
            const double a = 2 * std::numbers::pi * double(k) / 12 + 0.1;
            const double b = a + 2 * std::numbers::pi / 12;
            if (toSegment(p, {100 + 20 * std::cos(a), 60 + 20 * std::sin(a)},
                          {100 + 20 * std::cos(b), 60 + 20 * std::sin(b)}) < 2)
                return true;
        }
        return false;
    };
    struct Case {
        const char* name;
        std::function<bool(P)> ink;
        unsigned seed;
        bool circle;
    };
    const Case cases[] = {{"the circle's ragged ink",
                           [](P p) { return std::fabs(std::hypot(p.x - 100, p.y - 60) - 20) < 2; },
                           11, true},
                          {"the polygon's clean ink", polygon, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPicture* p = drawRaggedShape(120, 200, c.ink, c.seed);
        joinChords(p, std::vector<P>(corners.begin(), corners.end()), true);
        SCOPED_TRACE(describe());
        if (c.circle) {
            ASSERT_EQ(gFound.size(), 1u);
            EXPECT_EQ(gFound[0].kind, R2V_KIND_CIRCLE);
            EXPECT_NEAR(gFound[0].v[0], 100, 0.5);
            EXPECT_NEAR(gFound[0].v[1], 60, 0.5);
            EXPECT_NEAR(gFound[0].v[2], 20, 0.5);
        } else {
            EXPECT_EQ(gFound.size(), 12u);
            for (const Found& f : gFound)
                EXPECT_EQ(f.kind, R2V_KIND_LINE);
        }
    }
}

// Short pieces beside and across wide strokes, among long lines that run
// past them: a piece no longer than two half widths and four pixels, a
// quarter of the stroke's length at most, lying on its stroke beyond the
// reach of the cover rule, goes as a spur; longer ones, and one beside a
// stroke shorter than four times its length, stay. The widths are 8 and
// 12 pixels (spurs of 12 and 16 at most); the pieces' own 3.
TEST_F(R2vJoinTest, SpursOfWideStrokesGoAmongLongLines)
{
    struct Case {
        double x0, y0, x1, y1, width; // pixels
        bool stays;
    };
    const Case cases[] = {
        {10, 50, 210, 50, 8, true},         // a stroke
        {100, 56.5, 110, 56.5, 3, false},   // beside it, ten long
        {60, 56.5, 73, 56.5, 3, true},      // beside it, thirteen long
        {210, 45, 210, 55, 3, false},       // across its end
        {10, 150, 45, 150, 8, true},        // a stroke of 35
        {20, 156.5, 30, 156.5, 3, true},    // beside it, ten long
        {10, 250, 310, 250, 12, true},      // a wider stroke
        {150, 258.5, 166, 258.5, 3, false}, // beside it, sixteen long
        {200, 258.5, 217, 258.5, 3, true},  // beside it, seventeen long
        {10, 350, 60, 350, 8, true},        // a stroke of 50
        {25, 356.5, 35, 356.5, 3, false},   // beside it, ten long
        {10, 450, 110, 450, 12, true},      // a wider stroke of 100
        {40, 458.5, 56, 458.5, 3, false},   // beside it, sixteen long
    };
    std::vector<V_record*> made;
    const auto line = [&](double x0, double y0, double x1, double y1, double width) {
        V_record* r = lineRecord(x0, y0, x1, y1, r2v::widthWordOfHalf(width / 2));
        made.push_back(r);
        return r;
    };
    for (const Case& c : cases)
        (void)line(c.x0, c.y0, c.x1, c.y1, c.width);
    // Long slanting lines over the page, clear of the cases.
    for (int k = 0; k < 12; ++k)
        (void)line(400 + 20 * k, 0, 900 + 20 * k, 400, 3);
    VrDatabaseHandle handle{};
    handle.objects = object;
    (void)r2vJoinStrokePieces(&handle, R2vInk{});
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(made[k]->snapMark != R2V_SNAP_REPLACED, cases[k].stays) << "case " << k;
    for (V_record* r : made)
        V_Delete_record(r);
}

} // namespace

namespace {

// A half circle of radius 30 about (100, 60), below it (y down), of which
// an earlier pass found the first quarter as an arc while the thinning of
// its ragged edge cut the rest into two chords, their corner a little
// off the ring. On the ring's ragged ink the arc takes the chords in and
// ends at the half circle's far end; on ink drawn along the chords
// themselves they stay lines beside the arc, and so they do on the ring's
// clean ink, whose thinning would have followed the ring.
TEST_F(R2vJoinTest, ArcTakesInTheChordsThatContinueItsRing)
{
    const P centre = kRingCentre;
    const double radius = kRingRadius;
    const std::array<P, 3> corners{ringPoint(90, 0), ringPoint(135, 0.6), ringPoint(180, 0)};
    const auto toSegment = [](P p, P a, P b) {
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0);
        return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
    };
    const auto onRing = [&](P p, bool half) {
        return (half ? p.y >= centre.y : p.y >= centre.y && p.x >= centre.x) &&
               std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - radius) < 2;
    };
    const auto chords = [&](P p) {
        for (size_t k = 0; k + 1 < corners.size(); ++k)
            if (toSegment(p, corners[k], corners[k + 1]) < 2)
                return true;
        return onRing(p, false);
    };
    struct Case {
        const char* name;
        std::function<bool(P)> ink;
        unsigned seed; // of the ragged edge; 0: clean
        bool taken;
        // The arc's centre this far up and left of the ink's, through the
        // same ends: its middle less than half a pixel off the ink, its
        // centre and radius together two pixels and a half.
        double shift = 0;
    };
    const auto half = [&](P p) { return onRing(p, true); };
    const Case cases[] = {{"the half circle's ink", half, 5, true},
                          {"the chords' ink", chords, 5, false},
                          {"the half circle's clean ink", half, 0, false},
                          {"the half circle's ink, the arc's centre off", half, 5, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPicture* p = drawRaggedShape(120, 200, c.ink, c.seed);
        std::vector<V_record*> made;
        for (size_t k = 0; k + 1 < corners.size(); ++k)
            made.push_back(
                lineRecord(corners[k].x, corners[k].y, corners[k + 1].x, corners[k + 1].y, 20));
        // The quarter from (130, 60) to (100, 90), its centre off by the
        // case's shift.
        made.push_back(arcRecord({centre.x - c.shift, centre.y - c.shift},
                                 std::hypot(radius + c.shift, c.shift), corners[0],
                                 {centre.x + radius, centre.y}, 20));
        // Its ends: (130, 60) and, taken, (70, 60), else (100, 90).
        expectOneArcJoined(made, p, centre, radius, {130, 60},
                           c.taken ? ringPoint(180, 0) : corners[0], c.taken ? 0u : 2u);
    }
}

} // namespace

namespace {

// A quarter of the ring about (100, 60), from (70, 60) down to (100, 90),
// and a stroke from there to (180, 90) tangent to it, four pixels wide and
// ragged, beside a ring that marks the page ragged. The thinning ran the
// line on eight pixels past the tangent point, where the arc stops short,
// the line a pixel and four tenths inside the ring (as its record, fitted
// to a ragged stroke, may lie): the two meet at the tangent point. So they
// do with the line on the ring. A line three pixels inside the ring, drawn
// so, crosses it at (87, 87) and keeps its meeting with the arc there.
TEST_F(R2vJoinTest, ArcAndItsRaggedTangentLineMeetAtTheTangentPoint)
{
    const P centre = kRingCentre, other{220, 60};
    const double radius = kRingRadius;
    struct Case {
        const char* name;
        double drawn;  // the stroke's y
        double record; // the line record's y
        P meeting;     // the arc's end and the line's start, given
        P expected;    // where they meet after
    };
    const Case cases[] = {{"the line inside the ring", 90, 88.6, {92, 88.6}, {100, 90}},
                          {"the line on the ring", 90, 90, {92, 90}, {100, 90}},
                          {"a line drawn across the ring", 87, 87, {87, 87}, {87, 87}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Stroke line{{c.expected.x, c.drawn}, {180, c.drawn}, 4};
        const auto ink = [&](P p) {
            const bool quarter = p.x <= centre.x + 1 && p.y >= centre.y - 1 &&
                                 std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - radius) < 2;
            return quarter || line.inside(p) ||
                   std::fabs(std::hypot(p.x - other.x, p.y - other.y) - radius) < 2;
        };
        TPicture* p = drawRaggedShape(120, 300, ink, 5);
        V_record* arc = arcRecord(centre, radius, {70, 60}, c.meeting, 20);
        V_record* straight = lineRecord(c.meeting.x, c.meeting.y, 180, c.record, 20);
        std::vector<V_record*> made{circleRecord(other, radius, 20), arc, straight};
        VrDatabaseHandle handle = joinAndReadOut(p);
        SCOPED_TRACE(describe());
        const auto at = [](int32_t x, int32_t y) { return P{x / 1024.0, y / 1024.0}; };
        const P arcEnd = at(arc->ext.endX, arc->ext.endY);
        const P lineStart = at(straight->ext.startX, straight->ext.startY);
        const P lineEnd = at(straight->ext.endX, straight->ext.endY);
        EXPECT_NEAR(arcEnd.x, c.expected.x, 1);
        EXPECT_NEAR(arcEnd.y, c.expected.y, 1);
        EXPECT_NEAR(lineStart.x, c.expected.x, 1);
        EXPECT_NEAR(lineStart.y, c.expected.y, 1);
        EXPECT_NEAR(lineEnd.x, 180, 0.01);
        EXPECT_NEAR(lineEnd.y, c.record, 0.01);
        deleteRecords(handle, V_MASK_ARCS | V_MASK_CIRCLES, made);
    }
}

} // namespace

namespace {

// The same half circle, its first quarter found as an arc ending at
// (100, 90), the rest two chords from 100 degrees on: the thinning's line
// between the arc's end and the first chord was lost (an earlier pass took
// it into the arc). Where the ring's ink runs on across the break the arc
// takes the chords in and ends at the half circle's far end; where the ink
// itself breaks there, they stay lines beside it.
TEST_F(R2vJoinTest, ArcTakesInAChordPastABreakOfItsLines)
{
    const P centre = kRingCentre;
    const double radius = kRingRadius;
    const std::array<P, 3> corners{ringPoint(100, 0), ringPoint(140, 0.6), ringPoint(180, 0)};
    const auto degreesOf = [&](P p) {
        return std::atan2(p.y - centre.y, p.x - centre.x) * 180 / std::numbers::pi;
    };
    const auto onRing = [&](P p, bool broken) {
        return p.y >= centre.y &&
               std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - radius) < 2 &&
               !(broken && degreesOf(p) > 92 && degreesOf(p) < 98);
    };
    struct Case {
        const char* name;
        bool broken; // the ink white across the break
        bool taken;
    };
    const Case cases[] = {{"ink across the break", false, true},
                          {"the ink broken too", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The break's ink kept whole by the roughening, so that only the
        // drawn white breaks it.
        TPicture* p = drawRaggedShape(
            120, 200, [&](P q) { return onRing(q, c.broken); }, 5, {}, {},
            [&](int32_t x, int32_t y) {
                const double d = degreesOf({double(x), double(y)});
                return d > 88 && d < 102;
            });
        std::vector<V_record*> made;
        for (size_t k = 0; k + 1 < corners.size(); ++k)
            made.push_back(
                lineRecord(corners[k].x, corners[k].y, corners[k + 1].x, corners[k + 1].y, 20));
        // The quarter from (130, 60) to (100, 90).
        made.push_back(arcRecord(centre, radius, {100, 90}, {130, 60}, 20));
        expectOneArcJoined(made, p, centre, radius, {130, 60},
                           c.taken ? ringPoint(180, 0) : ringPoint(90, 0), c.taken ? 0u : 2u);
    }
}

} // namespace

namespace {

// A corner of strokes four pixels wide, from (120, 100) to (200, 100) and
// down to (200, 180), beside a ring whose ink tells a ragged page from a
// clean one. A short piece from the corner back along the first stroke,
// its free end two pixels and a half off its middle (on the edge, where a
// bump of a ragged edge leaves the thinning's branch), adds no ink: on
// ragged ink it goes. On clean ink it stays (a clean edge leaves no such
// branch, and a short piece there may be drawn); a drawn tick of six pixels
// up from the corner, out of the stroke, stays on ragged ink too. The two
// strokes stay as drawn.
TEST_F(R2vJoinTest, SpurFromAJunctionWithinItsStrokeGoesOnARaggedPage)
{
    const Stroke across{{120, 100}, {200, 100}, 4}, down{{200, 100}, {200, 180}, 4},
        tick{{200, 100}, {200, 94}, 4};
    const P centre{60, 100};
    const double radius = 30;
    const auto ring = [&](P p) {
        return std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - radius) < 2;
    };
    // A square's corner: the strokes' ends reach a half width past it.
    const auto corner = [&](P p) {
        return ring(p) || (p.x >= 118 && p.x <= 202 && std::fabs(p.y - 100) < 2) ||
               (p.y >= 98 && p.y <= 180 && std::fabs(p.x - 200) < 2);
    };
    struct Case {
        const char* name;
        unsigned seed; // of the ragged edge; 0: clean
        bool drawnTick;
        P free;     // the short piece's free end
        bool stays; // the short piece
    };
    const Case cases[] = {{"a ragged edge's branch", 5, false, {194, 97.6}, false},
                          {"the same on clean ink", 0, false, {194, 97.6}, true},
                          {"a drawn tick on ragged ink", 5, true, {200, 94}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ink = [&](P p) {
            return corner(p) || (c.drawnTick && p.y >= 92 && p.y <= 100 && tick.inside(p));
        };
        TPicture* picture = drawRaggedShape(200, 300, ink, c.seed);
        V_record* circle = circleRecord(centre, radius, 20);
        std::vector<V_record*> made{circle, lineRecord(120, 100, 200, 100, 20),
                                    lineRecord(200, 100, 200, 180, 20),
                                    lineRecord(200, 100, c.free.x, c.free.y, 20)};
        VrDatabaseHandle handle{};
        handle.objects = object;
        (void)r2vJoinStrokePieces(&handle, R2vInk{picture, 0, 0});
        EXPECT_EQ(made[3]->snapMark != R2V_SNAP_REPLACED, c.stays);
        gFound.clear();
        r2vReadOut(&handle, collect);
        SCOPED_TRACE(describe());
        // Each drawn stroke is still one line on its centre line, end to
        // end within a pixel.
        for (const Stroke& s : {across, down}) {
            int lines = 0;
            for (const Found& f : gFound)
                if (f.kind == R2V_KIND_LINE) {
                    const P a{f.v[0], f.v[1]}, b{f.v[2], f.v[3]};
                    const bool same = (std::hypot(a.x - s.a.x, a.y - s.a.y) <= 1 &&
                                       std::hypot(b.x - s.b.x, b.y - s.b.y) <= 1) ||
                                      (std::hypot(a.x - s.b.x, a.y - s.b.y) <= 1 &&
                                       std::hypot(b.x - s.a.x, b.y - s.a.y) <= 1);
                    lines += same ? 1 : 0;
                }
            EXPECT_EQ(lines, 1);
        }
        for (V_record* r : made)
            V_Delete_record(r);
    }
}

} // namespace

namespace {

// A stroke four pixels wide from (120, 100) to (280, 100) beside a ring
// whose ink tells a ragged page from a clean one, and free pieces of ten
// pixels beside it. One three pixels and eight tenths off its centre line
// (a bump of a ragged edge the thinning followed, past the half width the
// record gives) goes on ragged ink and stays on clean ink; one five pixels
// off, out of the stroke, stays on both. The stroke stays as drawn.
TEST_F(R2vJoinTest, FreePieceOnARaggedStrokesEdgeGoes)
{
    const Stroke stroke{{120, 100}, {280, 100}, 4};
    const P centre{60, 100};
    const double radius = 30;
    const auto ink = [&](P p) {
        return std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - radius) < 2 ||
               stroke.inside(p);
    };
    struct Case {
        const char* name;
        unsigned seed; // of the ragged edge; 0: clean
        double off;    // the free piece's, from the centre line
        bool stays;
    };
    const Case cases[] = {{"on the ragged edge", 5, 3.8, false},
                          {"on the clean edge", 0, 3.8, true},
                          {"out of the ragged stroke", 5, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [stays, lines] = joinBesideStroke(drawRaggedShape(200, 300, ink, c.seed), stroke,
                                                     {150, 100 + c.off}, {160, 100 + c.off});
        SCOPED_TRACE(describe());
        EXPECT_EQ(stays, c.stays);
        EXPECT_EQ(lines, 1);
    }
}

} // namespace

namespace {

// A stroke four pixels wide from (120, 100) to (280, 100) beside a ring
// whose ink tells a ragged page from a clean one, and a short piece from
// its free end at (280, 100) to a point beside its cap, nothing else
// there. A hook whose free end lies four pixels from the tip, out of the
// stroke (a bump of a ragged cap the thinning followed), goes on ragged
// ink and stays on clean ink; a drawn tick of seven pixels stays on both.
// The stroke stays as drawn.
TEST_F(R2vJoinTest, HookOfARaggedCapGoes)
{
    const Stroke stroke{{120, 100}, {280, 100}, 4}, tick{{280, 100}, {282, 106.7}, 4};
    const P centre{60, 100};
    const double radius = 30;
    struct Case {
        const char* name;
        unsigned seed; // of the ragged edge; 0: clean
        P free;        // the short piece's free end
        bool drawn;    // the short piece's ink drawn too
        bool stays;
    };
    const Case cases[] = {{"a ragged cap's hook", 5, {281.5, 103.6}, false, false},
                          {"the same hook, another edge", 9, {278.5, 96.4}, false, false},
                          {"the same on clean ink", 0, {281.5, 103.6}, false, true},
                          {"a drawn tick on ragged ink", 5, tick.b, true, true},
                          {"a drawn tick on clean ink", 0, tick.b, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ink = [&](P p) {
            return std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - radius) < 2 ||
                   stroke.inside(p) || (c.drawn && tick.inside(p));
        };
        const auto [stays, lines] =
            joinBesideStroke(drawRaggedShape(200, 300, ink, c.seed), stroke, stroke.b, c.free);
        SCOPED_TRACE(describe());
        EXPECT_EQ(stays, c.stays);
        EXPECT_EQ(lines, 1);
    }
}

} // namespace

// A bar four pixels wide from (120, 100) to (280, 100) in two pieces that
// meet at (200, 100), where a stem down to (200, 180) ends on it. On ragged
// ink (the ring's) the bar is one line from end to end: the thinning of a
// ragged bar breaks it at each stem, a clean bar's does not. On clean ink
// the pieces stay as given, and so they do at a crossing, a second stem
// going up from the same point. The stems stay as drawn.
TEST_F(R2vJoinTest, BarOfARaggedTeeIsOneLine)
{
    const Stroke bar{{120, 100}, {280, 100}, 4}, down{{200, 100}, {200, 180}, 4},
        up{{200, 100}, {200, 40}, 4};
    const P centre{60, 100};
    const double radius = 30;
    struct Case {
        const char* name;
        unsigned seed; // of the ragged edge; 0: clean
        bool crossing;
        int barLines;
    };
    const Case cases[] = {{"a tee on ragged ink", 5, false, 1},
                          {"a tee on clean ink", 0, false, 2},
                          {"a crossing on ragged ink", 5, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ink = [&](P p) {
            return std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - radius) < 2 ||
                   bar.inside(p) || down.inside(p) || (c.crossing && up.inside(p));
        };
        TPicture* picture = drawRaggedShape(200, 300, ink, c.seed);
        V_record* circle = circleRecord(centre, radius, 20);
        std::vector<V_record*> made{circle, lineRecord(120, 100, 200, 100, 20),
                                    lineRecord(200, 100, 280, 100, 20),
                                    lineRecord(200, 100, 200, 180, 20)};
        if (c.crossing)
            made.push_back(lineRecord(200, 100, 200, 40, 20));
        (void)joinAndReadOut(picture);
        SCOPED_TRACE(describe());
        int onBar = 0, whole = 0, stems = 0;
        for (const Found& f : lines()) {
            const P a{f.v[0], f.v[1]}, b{f.v[2], f.v[3]};
            if (std::fabs(bar.off(a)) <= 1 && std::fabs(bar.off(b)) <= 1) {
                ++onBar;
                const double t0 = std::min(bar.along(a), bar.along(b)),
                             t1 = std::max(bar.along(a), bar.along(b));
                whole += std::fabs(t0) <= 1 && std::fabs(t1 - bar.length()) <= 1 ? 1 : 0;
            }
            for (const Stroke& s : {down, up})
                stems +=
                    std::hypot(a.x - s.a.x, a.y - s.a.y) + std::hypot(b.x - s.b.x, b.y - s.b.y) <=
                                2 ||
                            std::hypot(a.x - s.b.x, a.y - s.b.y) +
                                    std::hypot(b.x - s.a.x, b.y - s.a.y) <=
                                2
                        ? 1
                        : 0;
        }
        EXPECT_EQ(onBar, c.barLines);
        EXPECT_EQ(whole, c.barLines == 1 ? 1 : 0);
        EXPECT_EQ(stems, c.crossing ? 2 : 1);
        for (V_record* r : made)
            V_Delete_record(r);
    }
}

// Pieces of a straight stroke (120, 100) to (280, 100) whose joint the
// ragged edge broke, beside the ring that tells a ragged page from a clean
// one; the stroke's own ink is drawn exactly so that only the case's fault
// lies between the pieces:
// - a thin pen's stroke (two pixels) white across two columns: one line on
//   ragged ink; across four, a dashing's gap, two;
// - a gap of twelve pixels over whole ink between the pieces (the piece
//   there was lost): one line on ragged ink;
// - a piece of sixteen pixels between, tilted two pixels and six tenths off
//   the centre line at its ends (past the stroke's half width of two): one
//   line on ragged ink, the tilted piece in it.
// On clean ink every case keeps its pieces.
TEST_F(R2vJoinTest, PiecesOfARaggedStrokeJoinPastItsBumps)
{
    const P centre{60, 100};
    const double radius = 30;
    struct Piece {
        double x0, y0, x1, y1;
    };
    struct Case {
        const char* name;
        double width, y;            // the stroke's, its centre line at y
        std::vector<int32_t> white; // columns cleared across the stroke
        std::vector<Piece> pieces;
        int raggedLines; // on the bar, on ragged ink
    };
    const Case cases[] = {
        {"two white columns",
         2,
         100.5,
         {199, 200},
         {{120, 100.5, 198, 100.5}, {201, 100.5, 280, 100.5}},
         1},
        {"four white columns",
         2,
         100.5,
         {198, 199, 200, 201},
         {{120, 100.5, 197, 100.5}, {202, 100.5, 280, 100.5}},
         2},
        {"a lost piece", 2, 100.5, {}, {{120, 100.5, 190, 100.5}, {202, 100.5, 280, 100.5}}, 1},
        {"a tilted piece",
         4,
         100,
         {},
         {{120, 100, 190, 100}, {190, 102.6, 206, 97.4}, {206, 100, 280, 100}},
         1}};
    for (const Case& c : cases)
        for (const unsigned seed : {5u, 0u}) {
            SCOPED_TRACE(std::string(c.name) + (seed ? " on ragged ink" : " on clean ink"));
            const Stroke stroke{{120, c.y}, {280, c.y}, c.width};
            const auto ink = [&](P p) {
                return std::fabs(std::hypot(p.x - centre.x, p.y - centre.y) - radius) < 2 ||
                       (stroke.inside(p) &&
                        std::find(c.white.begin(), c.white.end(), int32_t(p.x)) == c.white.end());
            };
            // The ring ragged, the stroke as drawn.
            TPicture* picture = drawRaggedShape(200, 300, ink, seed, {}, {},
                                                [](int32_t x, int32_t) { return x > 100; });
            V_record* circle = circleRecord(centre, radius, 20);
            const auto word = uint16_t(std::lround(c.width * 5));
            std::vector<V_record*> made{circle};
            for (const Piece& m : c.pieces)
                made.push_back(lineRecord(m.x0, m.y0, m.x1, m.y1, word));
            (void)joinAndReadOut(picture);
            SCOPED_TRACE(describe());
            int onStroke = 0, whole = 0;
            for (const Found& f : lines()) {
                const P a{f.v[0], f.v[1]}, b{f.v[2], f.v[3]};
                if (std::fabs(stroke.off(a)) > 3 || std::fabs(stroke.off(b)) > 3)
                    continue;
                ++onStroke;
                const double t0 = std::min(stroke.along(a), stroke.along(b)),
                             t1 = std::max(stroke.along(a), stroke.along(b));
                whole += std::fabs(stroke.off(a)) <= 0.5 && std::fabs(stroke.off(b)) <= 0.5 &&
                                 std::fabs(t0) <= 1 && std::fabs(t1 - stroke.length()) <= 1
                             ? 1
                             : 0;
            }
            const int expected = seed ? c.raggedLines : int(c.pieces.size());
            EXPECT_EQ(onStroke, expected);
            EXPECT_EQ(whole, expected == 1 ? 1 : 0);
            for (V_record* r : made)
                V_Delete_record(r);
        }
}

// Arcs of radius 40 about (200, 100) on a ring of ink four pixels wide,
// beside the ring that tells a ragged page from a clean one: one sweeping
// 330 degrees, its gap about 0 degrees, or two of 160 degrees with gaps
// of 20 about 0 and 180 degrees, or three of 105 with gaps of 15 or four
// of 80 with gaps of 10, evenly round from 0 degrees. On ragged ink run on round the gaps they are the
// ring's circle, within a pixel of the drawn centre and radius: the
// ragged edge broke the ring there. On clean ink, and where the ink has
// the gap too, they stay arcs; so do two arcs of 140 degrees, and three
// whose third lies on its own ring six pixels out. A chord across the
// gap goes into the circle on ragged ink; a line leaving the ring at the
// arc's end keeps the arc as it is. A narrow gap of 10 degrees, its ink
// cut by a white row of pixels, is read at nine places: one white one
// still runs the ink on.
TEST_F(R2vJoinTest, ArcsNearlyRoundARaggedRingAreItsCircle)
{
    const P measure{60, 100}, centre{200, 100};
    const double measureRadius = 30, radius = 40;
    const auto on = [&](double degrees, double out) {
        const double a = degrees * std::numbers::pi / 180;
        return P{centre.x + (radius + out) * std::cos(a), centre.y + (radius + out) * std::sin(a)};
    };
    // Degrees, from end round to start, and how far out of the ring (pixels).
    using Arcs = std::vector<std::array<double, 3>>;
    struct Case {
        const char* name;
        unsigned seed; // of the ragged edge; 0: clean
        // The ink white within 15 degrees of 0 (1), or a pixel's row across
        // the ring there (2).
        int inkGap;
        Arcs arcs;
        bool circle;
        // Lines from the ring at the first degrees to the second, so far
        // out of the ring there.
        Arcs lines = {};
    };
    const Arcs one{{15, 345, 0}}, narrow{{5, 355, 0}}, two{{10, 170, 0}, {190, 350, 0}},
        short_{{20, 160, 0}, {200, 340, 0}}, three{{8, 113, 0}, {128, 233, 0}, {248, 353, 0}},
        four{{5, 85, 0}, {95, 175, 0}, {185, 265, 0}, {275, 355, 0}},
        twoRings{{8, 113, 0}, {128, 233, 0}, {248, 353, 6}};
    const Case cases[] = {
        {"one arc on a whole ring on ragged ink", 5, false, one, true},
        {"one arc on a whole ring on clean ink", 0, false, one, false},
        {"one arc on a drawn gap on ragged ink", 5, true, one, false},
        {"two arcs on a whole ring on ragged ink", 5, false, two, true},
        {"two arcs on a drawn gap on ragged ink", 5, true, two, false},
        {"two shorter arcs on ragged ink", 5, false, short_, false},
        {"three arcs on a whole ring on ragged ink", 5, false, three, true},
        {"three arcs on a whole ring on clean ink", 0, false, three, false},
        {"three arcs on a drawn gap on ragged ink", 5, true, three, false},
        {"four arcs on a whole ring on ragged ink", 7, false, four, true},
        {"four arcs on a whole ring on clean ink", 0, false, four, false},
        {"four arcs on a drawn gap on ragged ink", 7, true, four, false},
        {"three arcs, one on another ring, on ragged ink", 5, false, twoRings, false},
        {"an arc and a chord across its gap on ragged ink", 5, false, one, true, {{345, 15, 0}}},
        {"an arc and a chord across its gap on clean ink", 0, false, one, false, {{345, 15, 0}}},
        {"an arc and a line leaving its end on ragged ink", 5, false, one, false, {{345, 345, 30}}},
        {"an arc on a ring cut across its narrow gap on ragged ink", 5, 2, narrow, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ink = [&](P p) {
            const double d = std::hypot(p.x - centre.x, p.y - centre.y);
            double degrees = std::atan2(p.y - centre.y, p.x - centre.x) * 180 / std::numbers::pi;
            if (degrees < 0)
                degrees += 360;
            // The ring runs out to an arc drawn off it through the arc's sweep.
            double out = 0;
            for (const auto& [end, start, off] : c.arcs)
                if (degrees >= end && degrees <= start)
                    out = off;
            for (const auto& [from, to, off] : c.lines)
                if (toSegment(p, on(from, 0), on(to, off)) < 2)
                    return true;
            return std::fabs(std::hypot(p.x - measure.x, p.y - measure.y) - measureRadius) < 2 ||
                   (std::fabs(d - radius - out) < 2 &&
                    !(c.inkGap == 1 && (degrees < 15 || degrees > 345)) &&
                    !(c.inkGap == 2 && p.x > centre.x && std::fabs(p.y - centre.y) < 0.5));
        };
        TPicture* picture = drawRaggedShape(200, 300, ink, c.seed);
        V_record* ring = circleRecord(measure, measureRadius, 20);
        std::vector<V_record*> made{ring};
        for (const auto& [end, start, off] : c.arcs)
            made.push_back(arcRecord(centre, radius + off, on(start, off), on(end, off), 20));
        for (const auto& [from, to, off] : c.lines) {
            const P a = on(from, 0), b = on(to, off);
            made.push_back(lineRecord(a.x, a.y, b.x, b.y, 20));
        }
        VrDatabaseHandle handle = joinAndReadOut(picture);
        SCOPED_TRACE(describe());
        int circles = 0, arcs = 0, lines = 0;
        for (const Found& f : gFound) {
            if (f.kind == R2V_KIND_CIRCLE &&
                std::hypot(f.v[0] - centre.x, f.v[1] - centre.y) <= 1 &&
                std::fabs(f.v[2] - radius) <= 1)
                ++circles;
            if (f.kind == R2V_KIND_ARC)
                ++arcs;
            if (f.kind == R2V_KIND_LINE)
                ++lines;
        }
        EXPECT_EQ(circles, c.circle ? 1 : 0);
        EXPECT_EQ(arcs, c.circle ? 0 : int(c.arcs.size()));
        EXPECT_EQ(lines, c.circle ? 0 : int(c.lines.size()));
        deleteRecords(handle, V_MASK_CIRCLES, made);
    }
}
