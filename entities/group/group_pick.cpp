// Picking over a group: which entity is nearest, and where; and whether
// a point lies inside a boundary held as a group of pieces.
#include <algorithm>
#include <vector>

#include "entities/group/group.h"
#include "entities/trace/entity_scan_crossings.h"
#include "entities/vector_document.h"

namespace {

// A layer shown for snapping: in use and the low byte of its word set.
bool SnapLayerShown(const VectorDocumentServices& doc, int32_t layer)
{
    return layer >= 0 && layer < doc.LayerCount() && (doc.LayerVisible(layer) & 0xFF) != 0;
}

using PointQuery = int (CKRsVt::*)(tagDVT2D, const CKRsVt*&, tagDVT2D&, double&) const;

// include(entity) decides who takes part; a later entity wins only when
// strictly nearer.
template <class Include>
int NearestOver(const CKRsVtGrp& group, PointQuery query, tagDVT2D p, Include include,
                const CKRsVt*& entity, tagDVT2D& nearest, double& dist2)
{
    double best = 3.4e38;
    bool found = false;
    for (int32_t i = 0; i < group.Count(); ++i) {
        const CKRsVt* e = group.At(i);
        if (!include(*e))
            continue;
        // A kind may report success without a point (a spline without
        // samples); such an answer is no candidate.
        const CKRsVt* who = nullptr;
        tagDVT2D point;
        double d = best;
        if (!(e->*query)(p, who, point, d) || !who || !(d < best))
            continue;
        best = d;
        entity = who;
        nearest = point;
        dist2 = d;
        found = true;
    }
    return found ? 1 : 0;
}

} // namespace

int CKRsVtGrp::DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    const VectorDocumentServices* doc = VectorDocumentOf(this);
    if (!doc)
        return 0;
    double best = 3.4e38;
    int32_t bestIndex = -1;
    for (int32_t i = 0; i < Count(); ++i) {
        const CKRsVt* e = At(i);
        const bool shown =
            e->IsConstructionLine() ? constructionShown != 0 : doc->LayerVisible(e->layer) != 0;
        if (!shown)
            continue;
        int32_t ownPart;
        double d;
        if (e->DistanceTo(p, tolerance, ownPart, d) && d < best) {
            best = d;
            bestIndex = i;
        }
    }
    if (bestIndex < 0)
        return 0;
    part = bestIndex;
    dist2 = best;
    return 1;
}

int CKRsVtGrp::NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                            double& dist2) const
{
    const VectorDocumentServices* doc = VectorDocumentOf(this);
    if (!doc)
        return 0;
    auto shown = [doc](const CKRsVt& e) { return SnapLayerShown(*doc, e.layer); };
    return NearestOver(*this, &CKRsVt::NearestPoint, p, shown, entity, nearest, dist2);
}

int CKRsVtGrp::NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                               double& dist2) const
{
    const VectorDocumentServices* doc = VectorDocumentOf(this);
    if (!doc)
        return 0;
    auto shown = [doc](const CKRsVt& e) { return SnapLayerShown(*doc, e.layer); };
    return NearestOver(*this, &CKRsVt::NearestEndPoint, p, shown, entity, nearest, dist2);
}

int CKRsVtGrp::NearestMemberPoint(tagDVT2D p, int members, const CKRsVt*& entity, tagDVT2D& nearest,
                                  double& dist2) const
{
    entity = nullptr;
    const VectorDocumentServices* doc = VectorDocumentOf(this);
    if (!doc)
        return 0;
    auto takesPart = [doc, members](const CKRsVt& e) {
        if (e.IsConstructionLine())
            return members != 1;
        return members != 2 && SnapLayerShown(*doc, e.layer);
    };
    return NearestOver(*this, &CKRsVt::NearestPoint, p, takesPart, entity, nearest, dist2);
}

int CKRsVtGrp::IsPointInsideGroup(tagDVT2D p, int32_t n) const
{
    if (Count() == 0)
        return 0;
    if (Count() == 1)
        return At(0)->IsInSweep(p, 0);
    std::vector<const CKRsVt*> pieces;
    for (int32_t i = 0; i < std::min(n, Count()); ++i)
        pieces.push_back(At(i));
    // The crossings list grows with the pieces, however many crossings
    // each of them has.
    CKVt2DMNAr xs;
    CollectCrossParams(0, pieces, p.y, xs);
    if (xs.size() < 2 || p.x < xs.front().x || p.x > xs.back().x)
        return 0;
    for (const tagDVT2DMN& x : xs)
        if (x.x == p.x)
            return 1;
    int c = 0;
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
        if (xs[k].x < p.x && p.x < xs[k + 1].x)
            return c % 2 == 0 ? 1 : 0;
        if (xs[k].tag != xs[k + 1].tag || xs[k].direction != xs[k + 1].direction)
            ++c;
    }
    return 0;
}
