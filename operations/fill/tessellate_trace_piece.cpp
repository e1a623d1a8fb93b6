#include "operations/fill/tessellate_trace_piece.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/draw/line_types.h"
#include "entities/earc.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/trace/piece_geometry.h"
#include "entities/trace/trace_path.h"
#include "geometry/angles.h"
#include "geometry/ellipses.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

namespace {

// Tessellations stop at 2^16 steps: a step below a full turn's share of
// them would leave the curve short of its end.
constexpr double kLeastStep = 2 * kPi / 65536;

// The tessellations step from the start and end with whatever is left of
// the sweep, up to two steps; a step that divides the sweep (a hair under,
// so that the count of whole steps comes out right) keeps the last chord
// within the bound too.
double evenStep(double sweep, double step)
{
    if (!(sweep > 0))
        return step;
    const double count = std::max(1.0, std::ceil(sweep / step));
    return sweep / count * (1 - 1e-12);
}

// The sweep of an elliptic tessellation from p1 to p2 in eccentric angle,
// as TessellateEllipticArcByStep measures it.
double ellipticSweep(tagDVT2D centre, tagDVT2D p1, tagDVT2D p2, double a, double b, double phi)
{
    auto eccentric = [&](tagDVT2D p) {
        return WrapToTurn(EccentricAngle(RotateVector(p - centre, -phi), a, b));
    };
    double t1 = eccentric(p1);
    const double t2 = eccentric(p2);
    if (t1 <= t2)
        t1 += 2 * kPi;
    return std::fabs(t2 - t1);
}

void appendReversed(std::vector<tagDVT2D> points, std::vector<tagDVT2D>& out)
{
    std::reverse(points.begin(), points.end());
    out.insert(out.end(), points.begin(), points.end());
}

void appendArc(const CKDrawContext& ctx, const CKRVArc& arc, std::vector<tagDVT2D>& out)
{
    if (!(arc.radius > 0)) {
        out.push_back(arc.start);
        return;
    }
    const tagDVT2D from = arc.direction != 0 ? arc.start : arc.end;
    const tagDVT2D to = arc.direction != 0 ? arc.end : arc.start;
    const double step = evenStep(SweepAngle(arc.centre, from, to), ChordStepAngle(arc.radius));
    // The tessellation runs through increasing atan2 on the y-down sheet,
    // which is the sense of a direction-1 arc; a direction-0 arc runs the
    // other way, so it is cut from its end and turned round.
    if (arc.direction != 0) {
        const std::vector<tagDVT2D> points =
            TessellateArcByStep(ctx, arc.centre, arc.start, arc.end, arc.radius, step);
        out.insert(out.end(), points.begin(), points.end());
    } else {
        appendReversed(TessellateArcByStep(ctx, arc.centre, arc.end, arc.start, arc.radius, step),
                       out);
    }
}

void appendCircle(const CKDrawContext& ctx, const CKRVCircle& circle, std::vector<tagDVT2D>& out)
{
    const tagDVT2D start{circle.centre.x + circle.radius, circle.centre.y};
    if (!(circle.radius > 0)) {
        out.push_back(start);
        return;
    }
    const std::vector<tagDVT2D> points =
        TessellateArcByStep(ctx, circle.centre, start, start, circle.radius,
                            evenStep(2 * kPi, ChordStepAngle(circle.radius)));
    out.insert(out.end(), points.begin(), points.end());
}

tagDVT2D axisEnd(tagDVT2D centre, double a, double rot)
{
    return {centre.x + a * std::cos(rot), centre.y + a * std::sin(rot)};
}

void appendOval(const CKDrawContext& ctx, const CKRVOval& oval, std::vector<tagDVT2D>& out)
{
    const tagDVT2D start = axisEnd(oval.centre, oval.a, oval.rot);
    if (!(oval.a > 0 && oval.b > 0)) {
        out.push_back(start);
        return;
    }
    const std::vector<tagDVT2D> points =
        TessellateEllipticArcByStep(ctx, oval.centre, start, start, oval.a, oval.b, oval.rot,
                                    evenStep(2 * kPi, ChordStepAngle((oval.a + oval.b) / 2)));
    out.insert(out.end(), points.begin(), points.end());
}

void appendEarc(const CKDrawContext& ctx, const CKRVEarc& arc, std::vector<tagDVT2D>& out)
{
    if (!(arc.a > 0 && arc.b > 0)) {
        out.push_back(arc.start);
        return;
    }
    const double step = evenStep(
        arc.direction == 0 ? ellipticSweep(arc.centre, arc.start, arc.end, arc.a, arc.b, arc.rot)
                           : ellipticSweep(arc.centre, arc.end, arc.start, arc.a, arc.b, arc.rot),
        ChordStepAngle((arc.a + arc.b) / 2));
    // The tessellation runs through decreasing eccentric angle, the sense
    // of a direction-0 elliptic arc.
    if (arc.direction == 0) {
        const std::vector<tagDVT2D> points = TessellateEllipticArcByStep(
            ctx, arc.centre, arc.start, arc.end, arc.a, arc.b, arc.rot, step);
        out.insert(out.end(), points.begin(), points.end());
    } else {
        appendReversed(TessellateEllipticArcByStep(ctx, arc.centre, arc.end, arc.start, arc.a,
                                                   arc.b, arc.rot, step),
                       out);
    }
}

} // namespace

double ChordStepAngle(double radius)
{
    if (!(radius > kChordDeviation))
        return kPi / 4;
    const double step = 2 * std::acos((radius - kChordDeviation) / radius);
    return std::clamp(step, kLeastStep, kPi / 4);
}

int32_t TessellateTracePiece(CKRsVtGrp* root, const CKDrawContext& ctx, const CMxPtrk& piece,
                             std::vector<tagDVT2D>& out, bool* fromEntity)
{
    out.clear();
    const std::unique_ptr<CKRsVt> entity = CreatePieceEntity(piece, root);
    if (fromEntity)
        *fromEntity = entity != nullptr;
    if (!entity) {
        out.push_back(piece.start);
        out.push_back(piece.end);
        return static_cast<int32_t>(out.size());
    }
    switch (entity->GetType()) {
    case kTypeLine: {
        const auto& line = static_cast<const CKRVLine&>(*entity);
        out.push_back(line.start);
        out.push_back(line.end);
        break;
    }
    case kTypeArc: appendArc(ctx, static_cast<const CKRVArc&>(*entity), out); break;
    case kTypeCircle: appendCircle(ctx, static_cast<const CKRVCircle&>(*entity), out); break;
    case kTypePolyLine: {
        const auto& poly = static_cast<const CKRVPolyLine&>(*entity);
        out.insert(out.end(), poly.vertices.begin(), poly.vertices.end());
        break;
    }
    case kTypeOval: appendOval(ctx, static_cast<const CKRVOval&>(*entity), out); break;
    case kTypeEarc: appendEarc(ctx, static_cast<const CKRVEarc&>(*entity), out); break;
    case kTypeNurbs: {
        CKTVt2Ds samples;
        (void)static_cast<const CKRVNurbs&>(*entity).Tessellate(samples, 0);
        for (int64_t i = 0; i < samples.GetSize(); ++i)
            out.push_back(samples[i]);
        break;
    }
    default: break; // no outline
    }
    return static_cast<int32_t>(out.size());
}
