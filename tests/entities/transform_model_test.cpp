// Every kind's Move, Scale, Rotate, Mirror and MirrorY against a model
// written here from the rules alone: each defining point goes through the
// textbook map of the transform, lengths scale, and the few kind rules
// (arcs exchange their ends when mirrored, texts mirror from the far end of
// their baseline, construction lines and dimension pieces never mirror,
// dimension pieces turn by their own mapping, terminators keep still).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "entities/arc.h"
#include "entities/arrow.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/earc.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/pen_sketch.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "entities/trace/sub_arc.h"
#include "entities/trace/sub_circle.h"
#include "entities/trace/sub_line.h"
#include "entities/trace/sub_poly.h"
#include "entities/trace/sub_term.h"
#include "support/entity_fixtures.h"

namespace {

// One value for each call that Apply makes. Two of the mirrors are calls that must not move a
// point: mode 0 without a page and a mode outside 0 to 3.
enum class Op {
    Move,
    Scale,
    Rotate,
    MirrorPageX,
    MirrorPageY,
    MirrorX,
    MirrorY,
    MirrorNoPage,
    MirrorOther,
    MirrorYCall
};

// The test runs through this table, so an operation missing here is never tried. The name goes
// into the failure messages.
const struct {
    Op op;
    const char* name;
} kOps[] = {
    {Op::Move, "Move"},
    {Op::Scale, "Scale"},
    {Op::Rotate, "Rotate"},
    {Op::MirrorPageX, "Mirror 0"},
    {Op::MirrorPageY, "Mirror 1"},
    {Op::MirrorX, "Mirror 2"},
    {Op::MirrorY, "Mirror 3"},
    {Op::MirrorNoPage, "Mirror 0 without a page"},
    {Op::MirrorOther, "Mirror 7"},
    {Op::MirrorYCall, "MirrorY"},
};

// The base lies off the origin and has unequal coordinates, so a transform that ignores it or
// mixes up x and y gives a different result.
constexpr tagDVT2D kBase{2, 1};
constexpr double kFactor = 1.5;
// Cosine and sine of 0.7 are about 0.765 and 0.644, far enough apart for an exchange of the two to
// show.
const double kCos = std::cos(0.7), kSin = std::sin(0.7);
// The page's width and height. Mirroring on the page takes x to 100 - x or y to 50 - y, which
// keeps the page's area on itself.
constexpr int32_t kPage[2] = {100, 50};
constexpr tagDVT2D kMirror{4, 6};
constexpr double kMirrorY = 7;

// True for the two mirrors without effect as well. Expected needs that, because an arc may
// exchange its ends even where its points stay put.
bool IsMirror(Op op)
{
    return op != Op::Move && op != Op::Scale && op != Op::Rotate;
}
// The mirrors that leave every point where it is.
bool IsIdentity(Op op)
{
    return op == Op::MirrorNoPage || op == Op::MirrorOther;
}

void Apply(CKRsVt& e, Op op)
{
    switch (op) {
    case Op::Move: e.Move(3, -4); break;
    case Op::Scale: e.Scale(kBase, kFactor); break;
    case Op::Rotate: e.Rotate(kBase, kCos, kSin); break;
    // The page modes get a zero mirror point and modes 2 and 3 below get no page, so a mode that
    // reads the wrong argument cannot pass by chance.
    case Op::MirrorPageX: e.Mirror(0, kPage, {}); break;
    case Op::MirrorPageY: e.Mirror(1, kPage, {}); break;
    case Op::MirrorX: e.Mirror(2, nullptr, kMirror); break;
    case Op::MirrorY: e.Mirror(3, nullptr, kMirror); break;
    // A real mirror point is passed although the page is missing: mode 0 must do nothing and not
    // fall back on that point.
    case Op::MirrorNoPage: e.Mirror(0, nullptr, kMirror); break;
    case Op::MirrorOther: e.Mirror(7, kPage, kMirror); break;
    case Op::MirrorYCall: e.MirrorY(kMirrorY); break;
    }
}

// The point map of an operation. Rotation: the interface's rule, the line
// pieces' (x' = Bx + dx·c − dy·s, y' = By + dx·s + dy·c) or the other
// pieces' (c and s exchanged).
tagDVT2D Model(tagDVT2D p, Op op, int32_t type)
{
    const double dx = p.x - kBase.x, dy = p.y - kBase.y;
    switch (op) {
    case Op::Move: return {p.x + 3, p.y - 4};
    case Op::Scale: return {kBase.x + kFactor * dx, kBase.y + kFactor * dy};
    // Three mappings are in use. The point (3, 1), one unit right of the base, goes to about
    // (2.765, 0.356) by the interface's rule, to (2.765, 1.644) for line pieces and terminators,
    // and to (2.644, 1.765) for the other pieces. Using one rule for a kind that follows another
    // would fail the comparison.
    case Op::Rotate:
        if (type == kTypeSubLine || type == kTypeSubTerm)
            return {kBase.x + dx * kCos - dy * kSin, kBase.y + dx * kSin + dy * kCos};
        if (type == kTypeSubArc || type == kTypeSubCirc || type == kTypeSubPoly)
            return {kBase.x + dx * kSin - dy * kCos, kBase.y + dx * kCos + dy * kSin};
        return {kBase.x + dx * kCos + dy * kSin, kBase.y + dy * kCos - dx * kSin};
    case Op::MirrorPageX: return {100 - p.x, p.y};
    case Op::MirrorPageY: return {p.x, 50 - p.y};
    case Op::MirrorX: return {2 * kMirror.x - p.x, p.y};
    case Op::MirrorY: return {p.x, 2 * kMirror.y - p.y};
    case Op::MirrorYCall: return {p.x, 2 * kMirrorY - p.y};
    case Op::MirrorNoPage:
    case Op::MirrorOther: return p;
    }
    return p;
}

// Builds new entities with the same values and order on each call. The test depends on this: it
// transforms one set and works out the expectation from another, pairing them by index.
std::vector<std::unique_ptr<CKRsVt>> Samples()
{
    std::vector<std::unique_ptr<CKRsVt>> all = MakeSampleEntities();
    // The curve is made from a polyline's four vertices, so its control and fit points come from
    // the library and not from numbers written here.
    CKRVPolyLine through;
    through.vertices = {{0, 0}, {4, 3}, {8, 1}, {12, 5}};
    all.push_back(CreateNurbsFromCurve(through));
    auto line = std::make_unique<CMxSubLine>();
    line->start = {1, 2};
    line->end = {5, -3};
    all.push_back(std::move(line));
    auto arc = std::make_unique<CMxSubArc>();
    // The values agree with each other: both ends lie 2 from the centre, the radius set below.
    arc->centre = {3, 3};
    arc->start = {5, 3};
    arc->end = {3, 5};
    arc->radius = 2;
    all.push_back(std::move(arc));
    auto circle = std::make_unique<CMxSubCirc>();
    circle->centre = {-2, 4};
    circle->radius = 1.5;
    all.push_back(std::move(circle));
    auto poly = std::make_unique<CKMxSubPoly>();
    poly->points = {{0, 0}, {2, 5}, {7, 5}};
    all.push_back(std::move(poly));
    all.push_back(CreateSubTerm(1, {6, 2}, {-4, 1}, 3));
    return all;
}

// The points that define each kind, in a fixed order.
std::vector<tagDVT2D> Points(const CKRsVt& e)
{
    // The order matters beyond the comparison: for both arc kinds the ends must stand at positions
    // 1 and 2, because Expected exchanges exactly those. The casts rely on GetType naming the real
    // class.
    switch (e.GetType()) {
    case kTypeLine: {
        auto& l = static_cast<const CKRVLine&>(e);
        return {l.start, l.end};
    }
    case kTypeArc: {
        auto& a = static_cast<const CKRVArc&>(e);
        return {a.centre, a.start, a.end};
    }
    case kTypeCircle: return {static_cast<const CKRVCircle&>(e).centre};
    case kTypeArrow: {
        auto& a = static_cast<const CKRVArrow&>(e);
        return {a.first, a.tip, a.third};
    }
    case kTypeText: return {static_cast<const CKRVText&>(e).insert};
    case kTypePolyLine: return static_cast<const CKRVPolyLine&>(e).vertices;
    case kTypeOval: return {static_cast<const CKRVOval&>(e).centre};
    case kTypeEarc: {
        auto& a = static_cast<const CKRVEarc&>(e);
        return {a.centre, a.start, a.end};
    }
    case kTypeFill: {
        // The boundaries are joined into one list, so a point lost or added in one of them shows
        // up as a different total.
        std::vector<tagDVT2D> all;
        for (const auto& b : static_cast<const CKRVFill&>(e).boundaries)
            all.insert(all.end(), b->vertices.begin(), b->vertices.end());
        return all;
    }
    case kTypeNurbs: {
        auto& c = static_cast<const CKRVNurbs&>(e);
        // Control points and fit points must move together; a transform that forgets one of the
        // two lists fails here.
        std::vector<tagDVT2D> all = c.controlPoints;
        all.insert(all.end(), c.fitPoints.begin(), c.fitPoints.end());
        return all;
    }
    case kTypePenSketch: {
        std::vector<tagDVT2D> all;
        for (const auto& s : static_cast<const CKRVPenSketch&>(e).strokes)
            all.insert(all.end(), s.begin(), s.end());
        return all;
    }
    case kTypeCline: {
        auto& c = static_cast<const CKRVCline&>(e);
        return {c.first, c.second};
    }
    case kTypeSubLine: {
        auto& l = static_cast<const CMxSubLine&>(e);
        return {l.start, l.end};
    }
    case kTypeSubArc: {
        auto& a = static_cast<const CMxSubArc&>(e);
        return {a.centre, a.start, a.end};
    }
    case kTypeSubCirc: return {static_cast<const CMxSubCirc&>(e).centre};
    case kTypeSubPoly: return static_cast<const CKMxSubPoly&>(e).points;
    case kTypeSubTerm: {
        auto& t = static_cast<const CKMxSubTerm&>(e);
        return {t.points[0], t.points[1], t.points[2]};
    }
    // A kind without a case gives an empty list, which the test refuses, so a new kind cannot go
    // through unchecked.
    default: return {};
    }
}

// Lengths that scale with the drawing; pen widths and patterns do not.
std::vector<double> Lengths(const CKRsVt& e)
{
    switch (e.GetType()) {
    case kTypeArc: return {static_cast<const CKRVArc&>(e).radius};
    case kTypeCircle: return {static_cast<const CKRVCircle&>(e).radius};
    case kTypeText: {
        auto& t = static_cast<const CKRVText&>(e);
        return {t.textWidth, t.height};
    }
    case kTypeOval: {
        auto& o = static_cast<const CKRVOval&>(e);
        return {o.a, o.b};
    }
    case kTypeEarc: {
        auto& a = static_cast<const CKRVEarc&>(e);
        return {a.a, a.b};
    }
    case kTypeFill: {
        // These parameters and the pen width further down are listed although they must not scale.
        // That way the test also proves that they stay unchanged.
        std::vector<double> params;
        for (const auto& b : static_cast<const CKRVFill&>(e).boundaries)
            params.insert(params.end(), b->params.begin(), b->params.end());
        return params;
    }
    case kTypePenSketch: return {static_cast<const CKRVPenSketch&>(e).penWidth};
    case kTypeSubArc: return {static_cast<const CMxSubArc&>(e).radius};
    case kTypeSubCirc: return {static_cast<const CMxSubCirc&>(e).radius};
    // No lengths to follow: the test then compares two empty lists.
    default: return {};
    }
}

// Separates the two kinds whose listed numbers keep their value under Scale from those where each
// number is multiplied by the factor.
bool ScalesWithTheDrawing(int32_t type)
{
    return type != kTypeFill && type != kTypePenSketch;
}

// What the model expects of the points after the operation.
std::vector<tagDVT2D> Expected(const CKRsVt& before, Op op)
{
    const int32_t type = before.GetType();
    std::vector<tagDVT2D> points = Points(before);
    const bool neverMirrors = type == kTypeCline || type == kTypeSubLine || type == kTypeSubArc ||
                              type == kTypeSubCirc || type == kTypeSubPoly || type == kTypeSubTerm;
    // Comes before any mapping, so for these six kinds each mirror, MirrorY included, must give
    // back the points as they were.
    if (IsMirror(op) && neverMirrors)
        return points;
    // Mirrors have already been dealt with above, so this covers Move and Scale.
    if (type == kTypeSubTerm && op != Op::Rotate)
        return points; // terminators only turn
    if (type == kTypeText && IsMirror(op) && !IsIdentity(op)) {
        // The far end of the baseline, mirrored, is the new insertion point.
        auto& t = static_cast<const CKRVText&>(before);
        // A mirrored text still reads forward, so it has to start where the mirrored baseline
        // ends. With the insertion point at (10, 10), direction (1, 0) and width 4, the far end is
        // (14, 10); mirrored at x = 4 it becomes the new insertion point (-6, 10).
        return {Model(t.insert + t.textWidth * t.dir, op, type)};
    }
    for (tagDVT2D& p : points)
        p = Model(p, op, type);
    // Mirrors reverse an arc's sense; the ends change places so that its
    // direction flag still holds. The circular arc does so for any mode,
    // the elliptic arc for the four mirror modes.
    const bool swaps = (type == kTypeArc && IsMirror(op)) ||
                       (type == kTypeEarc && IsMirror(op) && op != Op::MirrorOther);
    // Position 0 is the centre and stays. With mode 0 and no page both arc kinds exchange their
    // ends although no point moves; with mode 7 the circular arc alone does.
    if (swaps)
        std::swap(points[1], points[2]);
    return points;
}

} // namespace

TEST(TransformModel, EveryKindFollowsItsPoints)
{
    for (const auto& o : kOps) {
        // The transforms change an entity in place, so an untouched twin is kept to work out the
        // expectation from. Both sets are built anew for each operation, so no effect carries over
        // to the next.
        std::vector<std::unique_ptr<CKRsVt>> before = Samples();
        std::vector<std::unique_ptr<CKRsVt>> after = Samples();
        ASSERT_EQ(before.size(), after.size());
        for (size_t k = 0; k < after.size(); ++k) {
            CKRsVt& e = *after[k];
            const int32_t type = e.GetType();
            // One test covers each pairing of operation and kind, so a message needs both to tell
            // which one failed.
            const std::string what = std::string(o.name) + ", type " + std::to_string(type);
            Apply(e, o.op);

            const std::vector<tagDVT2D> want = Expected(*before[k], o.op);
            const std::vector<tagDVT2D> got = Points(e);
            // Without this, a kind unknown to Points would compare two empty lists and pass.
            ASSERT_FALSE(want.empty()) << what;
            ASSERT_EQ(got.size(), want.size()) << what;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << ", point " << i;
                EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << ", point " << i;
            }

            // Starts from the lengths before the operation. They are multiplied by 1.5 for Scale
            // alone, so each other operation has to leave them as they were.
            std::vector<double> lengths = Lengths(*before[k]);
            if (o.op == Op::Scale && ScalesWithTheDrawing(type))
                for (double& l : lengths)
                    l *= kFactor;
            const std::vector<double> gotLengths = Lengths(e);
            ASSERT_EQ(gotLengths.size(), lengths.size()) << what;
            for (size_t i = 0; i < lengths.size(); ++i)
                EXPECT_NEAR(gotLengths[i], lengths[i], 1e-12) << what << ", length " << i;
        }
    }
}
