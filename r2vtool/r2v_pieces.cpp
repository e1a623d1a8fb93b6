// The pieces of ragged strokes tidied; see r2v_pieces.h. The passes run
// here in their order; each stands in a file of its own (r2v_tidy_core.h).
#include "r2vtool/r2v_pieces.h"

#include "r2vtool/r2v_tidy_core.h"

#include <cmath>
#include <vector>

namespace r2v::tidy {

// Spurs and lines lying on others go before restoreUncovered, which looks for stretches that no
// reported line covers, so what it brings back is measured against the lines that remain. write()
// comes last, after each pass has settled.
void Tidy::run()
{
    dropShortAndDuplicateLines();
    dropSpurs();
    dropLinesOnOthers();
    // Taken before restoreUncovered can add to lines_, so joinRestored and dropShortRestored can
    // tell restored lines from earlier ones by index.
    const size_t reported = lines_.size();
    restoreUncovered();
    joinRestored(reported);
    joinPieces();
    dropShortRestored(reported);
    closeBareEnds();
    closeCorners();
    dropShortAndDuplicateLines(); // ends moved onto others' may coincide
    dropDuplicateRounds(arcs_, true);
    dropDuplicateRounds(circles_, false);
    write();
}

// Squares and arcs wrongly spanning straight runs are split first, because roundFillets needs the
// corners between the resulting lines.
void Tidy::runFillets()
{
    squareCornerArcs();
    splitCorneredArcs();
    splitPolygonArcs();
    splitBarredArcs();
    splitOvalEnds();
    roundFillets();
    meetAtInkCorners();
    write();
}

void Tidy::runStrokeEnds()
{
    indexRounds();
    reachApexes();
    reachStrokeEnds();
    restoreStemBases();
    write();
}

} // namespace r2v::tidy

using namespace r2v;
using r2v::tidy::Tidy;

std::vector<R2vTracedPiece> r2vTracedPieces(VrDatabaseHandle* handle)
{
    std::vector<R2vTracedPiece> out;
    if (!handle)
        return out;
    vrIterateBegin(handle, uint16_t((1u << V_LINE) | (1u << V_FLAT_ARC)));
    while (V_record* r = vrIterateNext()) {
        int32_t sx, sy, ex, ey;
        V_Get_ends(r, &sx, &sy, &ex, &ey);
        const bool extended = V_Is_extended(r);
        // Extended records count in 1/1024 pixel, the others in whole pixels: an extended 2048
        // becomes 2.
        const double k = extended ? 1 / kUnit : 1;
        Vec a{sx * k, sy * k}, b{ex * k, ey * k};
        // The ends are the tracer's nodes, off a ragged stroke's middle by
        // a pixel or two: they are taken onto the piece's own fit.
        const Vec c{(extended ? r->ext.centreX : r->link.centreX) * k,
                    (extended ? r->ext.centreY : r->link.centreY) * k};
        if (V_Get_type(r) == V_LINE) {
            const double dx = extended ? r->ext.dirX : r->link.dirX;
            const double dy = extended ? r->ext.dirY : r->link.dirY;
            const double n = std::hypot(dx, dy);
            // A direction of no length gives no line to project onto, so the ends stay at the
            // nodes.
            if (n > 0) {
                const Vec u{dx / n, dy / n};
                for (Vec* p : {&a, &b}) {
                    // Signed distance along the fit: with c (0, 0) and u (1, 0), an end at (10, 2)
                    // gives t = 10 and moves to (10, 0).
                    const double t = dot(*p - c, u);
                    *p = {c.x + t * u.x, c.y + t * u.y};
                }
            }
        } else {
            const double radius = (extended ? r->ext.radius : r->link.radius) * k;
            for (Vec* p : {&a, &b}) {
                // The end moves along its ray from the centre onto the circle: (0, 12) with radius
                // 10 becomes (0, 10). An end on the centre has no ray and stays.
                const double d = norm(*p - c);
                if (d > 0)
                    *p = {c.x + (p->x - c.x) * radius / d, c.y + (p->y - c.y) * radius / d};
            }
        }
        out.push_back({a.x, a.y, b.x, b.y, halfOf(r)});
    }
    V_Iterate_end();
    return out;
}

void r2vTidyStrokePieces(VrDatabaseHandle* handle, const R2vInk& ink,
                         const std::vector<R2vTracedPiece>* traced)
{
    // Ink isn't tested here, unlike in the two entries below, since most of these passes can do
    // without it.
    if (!handle)
        return;
    Tidy tidy(handle, ink, traced);
    tidy.run();
}

void r2vRoundFillets(VrDatabaseHandle* handle, const R2vInk& ink)
{
    if (!handle || !ink)
        return;
    Tidy tidy(handle, ink, nullptr);
    tidy.runFillets();
}

void r2vReachStrokeEnds(VrDatabaseHandle* handle, const R2vInk& ink)
{
    if (!handle || !ink)
        return;
    Tidy tidy(handle, ink, nullptr);
    tidy.runStrokeEnds();
}
