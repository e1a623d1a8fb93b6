// Loops traced around points of hand-made drawings, against the pieces
// worked out by hand: which entity, which way, from where to where, and
// whether each end is a cut or the entity's own end.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/earc.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/trace/loop_trace.h"
#include "entities/trace/piece_geometry.h"
#include "entities/trace/trace_path.h"
#include "geometry/pick_tolerance.h"
#include "support/layered_document.h"
#include "tests/entities/entity_shapes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Want {
    int32_t index;
    uint8_t reversed;
    tagDVT2D start, end;
    bool startCut, endCut;
};

bool Close(tagDVT2D a, tagDVT2D b, double tol = 1e-9)
{
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

// The loop's pieces against the wanted cycle, whichever piece it starts at.
void ExpectLoop(const CMxTrackPath& path, int64_t first, const std::vector<Want>& want)
{
    const int64_t n = static_cast<int64_t>(want.size());
    ASSERT_GE(path.PieceCount(), first + n);
    int64_t shift = -1;
    for (int64_t i = 0; i < n && shift < 0; ++i)
        if (path.pieces[first + i].entityIndex == want[0].index &&
            Close(path.pieces[first + i].start, want[0].start))
            shift = i;
    ASSERT_GE(shift, 0) << "the first wanted piece is not in the loop";
    for (int64_t i = 0; i < n; ++i) {
        const CMxPtrk& p = path.pieces[first + (shift + i) % n];
        const Want& w = want[static_cast<size_t>(i)];
        EXPECT_EQ(p.entityIndex, w.index) << i;
        EXPECT_EQ(p.reversed, w.reversed) << i;
        EXPECT_EQ(p.whole, 0) << i;
        EXPECT_TRUE(Close(p.start, w.start)) << i << ": " << p.start.x << ", " << p.start.y;
        EXPECT_TRUE(Close(p.end, w.end)) << i << ": " << p.end.x << ", " << p.end.y;
        EXPECT_EQ(p.startFlags, w.startCut ? 0x11 : 0x10) << i;
        EXPECT_EQ(p.endFlags, w.endCut ? 0x11 : 0x10) << i;
    }
}

class LoopTrace : public ActiveLayeredDocument {
protected:
    void TearDown() override
    {
        TraceTolerance = 1.0;
        ActiveLayeredDocument::TearDown();
    }
    bool Trace(tagDVT2D p, bool toggle = true)
    {
        tracer.group = &doc.root;
        box = DBox::Empty();
        return TraceLoopAtPoint(tracer, p, path, box, toggle);
    }
    // A square 0 … s drawn with mixed directions: bottom (s,0)→(0,0),
    // right (s,0)→(s,s), top (0,s)→(s,s), left (0,s)→(0,0).
    void AddSquare(double s, int32_t layer = 0)
    {
        Add(Line({s, 0}, {0, 0}), layer);
        Add(Line({s, 0}, {s, s}), layer);
        Add(Line({0, s}, {s, s}), layer);
        Add(Line({0, s}, {0, 0}), layer);
    }
    // Walked through increasing angle: along +x at the bottom, +y on the
    // right, −x at the top, −y on the left.
    static std::vector<Want> SquareLoop(double s)
    {
        return {{2, 1, {s, s}, {0, s}, false, false},
                {3, 0, {0, s}, {0, 0}, false, false},
                {0, 1, {0, 0}, {s, 0}, false, false},
                {1, 0, {s, 0}, {s, s}, false, false}};
    }

    CKLoopTracer tracer;
    CMxTrackPath path;
    DBox box;
};

} // namespace

TEST_F(LoopTrace, SquareOfLines)
{
    AddSquare(10);
    ASSERT_TRUE(Trace({5, 5}));
    EXPECT_EQ(path.loopSizes, (std::vector<uint32_t>{4}));
    ExpectLoop(path, 0, SquareLoop(10));
    EXPECT_EQ(box, (DBox{0, 0, 10, 10}));
    EXPECT_EQ(path.box, (DBox{0, 0, 10, 10}));
    // The tracing tolerances are gone again: the saved trace tolerance rules.
    EXPECT_EQ(TraceTolerance, 1.0);
}

TEST_F(LoopTrace, NothingAroundThePoint)
{
    AddSquare(10);
    Add(Circle({30, 5}, 3));
    EXPECT_FALSE(Trace({40, 5}));  // the ray meets nothing
    EXPECT_FALSE(Trace({-5, 5}));  // the ray meets loops that do not enclose it
    EXPECT_FALSE(Trace({20, 20})); // nothing on its row
    EXPECT_EQ(path.PieceCount(), 0);
    EXPECT_TRUE(path.loopSizes.empty());
}

TEST_F(LoopTrace, CircleCutByALine)
{
    Add(Circle({0, 0}, 10));
    Add(Line({-20, 0}, {20, 0}));
    ASSERT_TRUE(Trace({0, 5}));
    ExpectLoop(path, 0,
               {{1, 0, {-10, 0}, {10, 0}, true, true}, {0, 0, {10, 0}, {-10, 0}, true, true}});
    EXPECT_NEAR(box.minX, -10, 1e-9);
    EXPECT_NEAR(box.maxY, 10, 1e-9);
    EXPECT_NEAR(box.minY, 0, 1e-9);

    // The other half: the line walked backwards, then the circle on through
    // its negative-y half.
    CMxTrackPath first;
    ASSERT_EQ(first.AppendPath(path), 1);
    path.pieces.RemoveAt(0, path.PieceCount());
    path.loopSizes.clear();
    ASSERT_TRUE(Trace({0, -5}));
    ExpectLoop(path, 0,
               {{1, 1, {10, 0}, {-10, 0}, true, true}, {0, 0, {-10, 0}, {10, 0}, true, true}});
    EXPECT_NEAR(box.minY, -10, 1e-9);
    EXPECT_NEAR(box.maxY, 0, 1e-9);
    EXPECT_EQ(path.FindLoop(first), -1); // the two halves are not one loop
}

TEST_F(LoopTrace, WholeCircleAndIslands)
{
    AddSquare(20);
    Add(Circle({10, 10}, 3));
    // Inside the circle: the whole circle.
    ASSERT_TRUE(Trace({10, 10}));
    ASSERT_EQ(path.PieceCount(), 1);
    EXPECT_EQ(path.pieces[0].whole, 1);
    EXPECT_EQ(path.pieces[0].entityIndex, 4);
    EXPECT_EQ(box, (DBox{7, 7, 13, 13}));
    // Beside it, on the circle's row: the ray meets the circle first, which
    // does not enclose the point; the square does.
    ASSERT_TRUE(Trace({3, 10}));
    EXPECT_EQ(path.loopSizes, (std::vector<uint32_t>{1, 4}));
    ExpectLoop(path, 1, SquareLoop(20));
}

TEST_F(LoopTrace, TheSharedPartOfTwoCircles)
{
    Add(Circle({0, 0}, 5));
    Add(Circle({6, 0}, 5));
    ASSERT_TRUE(Trace({3, 0}));
    ExpectLoop(path, 0, {{1, 0, {3, 4}, {3, -4}, true, true}, {0, 0, {3, -4}, {3, 4}, true, true}});
    // Each circle's own part beside the lens.
    path.pieces.RemoveAt(0, path.PieceCount());
    path.loopSizes.clear();
    ASSERT_TRUE(Trace({-2, 0}));
    ExpectLoop(path, 0, {{0, 0, {3, 4}, {3, -4}, true, true}, {1, 1, {3, -4}, {3, 4}, true, true}});
}

TEST_F(LoopTrace, DanglingLinesAreLeftOut)
{
    AddSquare(10);
    Add(Line({10, 5}, {20, 5})); // outwards from the right side
    Add(Line({5, 0}, {5, 3}));   // inwards from the bottom, tried first there
    ASSERT_TRUE(Trace({2, 7}));
    EXPECT_EQ(path.loopSizes, (std::vector<uint32_t>{4}));
    ExpectLoop(path, 0, SquareLoop(10));
}

TEST_F(LoopTrace, HiddenLayersDoNotBound)
{
    AddSquare(10, 2); // layer 2 is hidden
    EXPECT_FALSE(Trace({5, 5}));
    EXPECT_EQ(path.PieceCount(), 0);
}

TEST_F(LoopTrace, ToggleRemovesAndPolygonLoopsStayApart)
{
    AddSquare(10);
    // A polygon of connectors on the same corners is another loop.
    const tagDVT2D corners[] = {{0, 0}, {10, 10}};
    ASSERT_EQ(path.AddPolygonLoop(2, corners), 1);
    ASSERT_TRUE(Trace({5, 5}));
    EXPECT_EQ(path.loopSizes, (std::vector<uint32_t>{4, 4}));
    ExpectLoop(path, 4, SquareLoop(10));

    // Again without toggling: refused, nothing changes.
    EXPECT_FALSE(Trace({5, 5}, false));
    EXPECT_EQ(path.PieceCount(), 8);
    // Again with toggling, from another point of the same region: removed.
    ASSERT_TRUE(Trace({8, 1}, true));
    EXPECT_EQ(box, (DBox{0, 0, 10, 10}));
    EXPECT_EQ(path.loopSizes, (std::vector<uint32_t>{4}));
    for (int64_t i = 0; i < path.PieceCount(); ++i)
        EXPECT_EQ(path.pieces[i].entityIndex, -1) << i;
}

TEST_F(LoopTrace, ClosedSplinesBoundExceptForTheOffset)
{
    CKRVPolyLine ring;
    ring.vertices = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    ring.open = 0;
    std::unique_ptr<CKRVNurbs> spline = CreateNurbsFromCurve(ring);
    ASSERT_TRUE(spline && spline->IsClosed());
    Add(std::move(spline));
    ASSERT_TRUE(Trace({5, 5}));
    ASSERT_EQ(path.PieceCount(), 1);
    EXPECT_EQ(path.pieces[0].whole, 1);
    EXPECT_EQ(path.pieces[0].entityIndex, 0);

    CMxTrackPath offsetPath;
    tracer.commandId = kOffsetCommandId;
    DBox unused;
    EXPECT_FALSE(TraceLoopAtPoint(tracer, {5, 5}, offsetPath, unused, true));
    EXPECT_EQ(offsetPath.PieceCount(), 0);
}

// A closed polyline bounds the loop its four sides would as lines: each
// piece names the polyline with the side's two points, and a piece made of
// it is the side itself.
TEST_F(LoopTrace, ClosedPolylineBoundsLikeItsLines)
{
    auto square = std::make_unique<CKRVPolyLine>();
    square->vertices = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    square->open = 0;
    Add(std::move(square));
    ASSERT_TRUE(Trace({5, 5}));
    EXPECT_EQ(path.loopSizes, (std::vector<uint32_t>{4}));
    ExpectLoop(path, 0,
               {{0, 0, {0, 0}, {10, 0}, false, false},
                {0, 0, {10, 0}, {10, 10}, false, false},
                {0, 0, {10, 10}, {0, 10}, false, false},
                {0, 0, {0, 10}, {0, 0}, false, false}});
    EXPECT_EQ(box, (DBox{0, 0, 10, 10}));
    for (int64_t i = 0; i < path.PieceCount(); ++i) {
        const CMxPtrk& piece = path.pieces[i];
        const std::unique_ptr<CKRsVt> side = CreatePieceEntity(piece, &doc.root);
        ASSERT_NE(side, nullptr) << i;
        ASSERT_EQ(side->GetType(), kTypeLine);
        EXPECT_EQ(static_cast<const CKRVLine&>(*side).start, piece.start);
        EXPECT_EQ(static_cast<const CKRVLine&>(*side).end, piece.end);
        tagDVT2D middle[4];
        ASSERT_EQ(piece.MidPoints(middle, &doc.root), 1);
        EXPECT_TRUE(Close(middle[0], 0.5 * (piece.start + piece.end)));
    }
    // Traced again from elsewhere inside: the same loop, taken back.
    ASSERT_TRUE(Trace({1, 9}));
    EXPECT_TRUE(path.loopSizes.empty());
    // Outside it nothing bounds the point.
    EXPECT_FALSE(Trace({15, 5}));
}

// A line across a closed polyline: the half left of the line is bounded by
// the line and three stretches of the polyline's sides, cut where the line
// crosses them.
TEST_F(LoopTrace, LineAcrossAClosedPolyline)
{
    auto square = std::make_unique<CKRVPolyLine>();
    square->vertices = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    square->open = 0;
    Add(std::move(square));
    Add(Line({5, -5}, {5, 15}));
    ASSERT_TRUE(Trace({2, 5}));
    ExpectLoop(path, 0,
               {{1, 0, {5, 0}, {5, 10}, true, true},
                {0, 0, {5, 10}, {0, 10}, true, false},
                {0, 0, {0, 10}, {0, 0}, false, false},
                {0, 0, {0, 0}, {5, 0}, false, true}});
    EXPECT_EQ(box, (DBox{0, 0, 5, 10}));
}

TEST_F(LoopTrace, CancellingLeavesThePathAlone)
{
    AddSquare(10);
    int asked = 0;
    tracer.cancelPending = [&asked] { return ++asked >= 3; };
    EXPECT_FALSE(Trace({5, 5}));
    EXPECT_EQ(tracer.aborted, 1);
    EXPECT_EQ(path.PieceCount(), 0);
    EXPECT_EQ(asked, 3); // no knot was looked at after the cancel
    EXPECT_EQ(TraceTolerance, 1.0);
    // The next trace starts afresh.
    tracer.cancelPending = nullptr;
    EXPECT_TRUE(Trace({5, 5}));
    EXPECT_EQ(tracer.aborted, 0);
}

namespace {

struct LongChain {
    CKLoopTracer* tracer;
    CMxTrackPath* path;
    bool found = false;
};

void* TraceLongChain(void* arg)
{
    auto* job = static_cast<LongChain*>(arg);
    DBox box;
    job->found = TraceLoopAtPoint(*job->tracer, {0, 0}, *job->path, box, true);
    return nullptr;
}

} // namespace

// A loop of thousands of knots traced on a thread with a small stack: the
// search keeps its knot lists on the heap, not one call deeper per knot.
TEST_F(LoopTrace, ThousandsOfKnotsNeedNoDeepStack)
{
    constexpr int n = 6000;
    const auto vertex = [](int i) {
        const double t = (i + 0.5) * 2 * kPi / n;
        return tagDVT2D{100 * std::cos(t), 100 * std::sin(t)};
    };
    for (int i = 0; i < n; ++i)
        Add(Line(vertex(i), vertex(i + 1)));
    tracer.group = &doc.root;
    LongChain job{&tracer, &path};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 512 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, TraceLongChain, &job), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
    ASSERT_TRUE(job.found);
    ASSERT_EQ(path.PieceCount(), n);
    // Every side once, each from its vertex to the next one round.
    std::vector<int> seen(n, 0);
    for (int64_t i = 0; i < n; ++i) {
        const CMxPtrk& p = path.pieces[i];
        ++seen[static_cast<size_t>(p.entityIndex)];
        // Neighbours meet at a small angle: their crossing is found to 1e-9.
        EXPECT_TRUE(Close(p.start, vertex(p.entityIndex), 1e-7)) << i;
        EXPECT_TRUE(Close(p.end, vertex(p.entityIndex + 1), 1e-7)) << i;
    }
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << i;
}

// Tangents against the difference quotient of each curve's own
// parametrisation, taken in the direction it runs.
TEST(EntityTangent, FollowsEachKindsOwnDirection)
{
    const auto onEllipse = [](double t) {
        const double x = 3 * std::cos(t), y = 2 * std::sin(t), r = 0.5;
        return tagDVT2D{1 + x * std::cos(r) - y * std::sin(r),
                        2 + x * std::sin(r) + y * std::cos(r)};
    };
    auto line = Line({1, 1}, {4, 5});
    auto circle = Circle({2, 3}, 2);
    CKRVArc forward, backward;
    forward.centre = backward.centre = {2, 3};
    forward.radius = backward.radius = 2;
    forward.direction = 1;
    backward.direction = 0;
    CKRVOval oval;
    oval.centre = {1, 2};
    oval.a = 3;
    oval.b = 2;
    oval.rot = 0.5;
    CKRVEarc earcBack;
    earcBack.centre = {1, 2};
    earcBack.a = 3;
    earcBack.b = 2;
    earcBack.rot = 0.5;
    earcBack.direction = 0;
    const auto onCircle = [](double t) {
        return tagDVT2D{2 + 2 * std::cos(t), 3 + 2 * std::sin(t)};
    };
    struct Case {
        const char* name;
        const CKRsVt* entity;
        std::function<tagDVT2D(double)> curve;
        double t;
        double sense; // +1 when the entity runs with increasing t
    };
    const Case cases[] = {
        {"line", line.get(),
         [](double t) {
             return tagDVT2D{1 + 3 * t, 1 + 4 * t};
         },
         0.3, 1},
        {"circle", circle.get(), onCircle, 2.0, 1},
        {"arc forwards", &forward, onCircle, 4.0, 1},
        {"arc backwards", &backward, onCircle, 4.0, -1},
        {"ellipse", &oval, onEllipse, 1.2, 1},
        {"elliptic arc backwards", &earcBack, onEllipse, 5.0, -1},
    };
    for (const Case& c : cases) {
        const tagDVT2D q = c.curve(c.t);
        const tagDVT2D d = c.curve(c.t + 1e-6) - c.curve(c.t - 1e-6);
        const double len = std::hypot(d.x, d.y);
        tagDVT2D got;
        ASSERT_EQ(EntityTangentAt(*c.entity, q, got), 1) << c.name;
        EXPECT_NEAR(got.x, c.sense * d.x / len, 1e-8) << c.name;
        EXPECT_NEAR(got.y, c.sense * d.y / len, 1e-8) << c.name;
    }
    auto dot = Line({2, 2}, {2, 2});
    tagDVT2D got;
    EXPECT_EQ(EntityTangentAt(*dot, {2, 2}, got), 0);
}
