// Picking for the editing operations: every entity under the cursor with
// the best of them, and the nearest entity of a kind on a visible layer.
//
//   CollectHitEntities, CollectHitEntitiesIndexed, PickNearestVisible
//
// Squared distances within 1e-10 count as equal. Among equally near hits
// the smaller box wins (its area, or its length when it is flat), so that
// a short line on top of a long one can be picked; construction lines,
// which cross the whole sheet, give way to anything else.
#include <vector>

#include "entities/group/group.h"
#include "entities/vector_document.h"

namespace {

constexpr double kTie = 1e-10;

double BoxSize(const CKRsVt& e)
{
    DBox box = DBox::Zero();
    e.GetBoundingBox(box);
    const double w = box.maxX - box.minX;
    const double h = box.maxY - box.minY;
    if (w < 1e-8)
        return h;
    if (h < 1e-8)
        return w;
    return w * h;
}

// Walks the group and appends each hit; `hit(index)` hears of every one.
template <class OnHit>
int32_t CollectHits(const CKRsVtGrp& group, tagDVT2D p, double tolerance, std::vector<CKRsVt*>& out,
                    OnHit hit)
{
    double best = 3.4e38;
    double bestSize = 3.4e38 * 3.4e38;
    int32_t bestIndex = 0;
    const CKRsVt* bestEntity = nullptr;
    for (int32_t i = 0; i < group.Count(); ++i) {
        CKRsVt* e = group.At(i);
        if (e->IsSelected())
            continue;
        int32_t part;
        double d;
        if (!e->DistanceTo(p, tolerance, part, d))
            continue;
        out.push_back(e);
        hit(i);
        const int32_t index = static_cast<int32_t>(out.size()) - 1;
        if (d > best + kTie)
            continue;
        const double size = BoxSize(*e);
        if (d < best - kTie) {
            best = d;
            bestSize = size;
        } else if (size < bestSize) {
            bestSize = size;
        } else if (!(bestEntity && bestEntity->IsConstructionLine() && !e->IsConstructionLine())) {
            continue;
        }
        bestIndex = index;
        bestEntity = e;
    }
    return bestIndex;
}

bool OfKind(const CKRsVt& e, int kind)
{
    const int32_t type = e.GetType();
    switch (kind) {
    case 0: return type == kTypeLine || type == kTypeCline;
    case 1: return type == kTypeArc || type == kTypeCircle;
    default: return true;
    }
}

} // namespace

int32_t CKRsVtGrp::CollectHitEntities(tagDVT2D p, double tolerance, std::vector<CKRsVt*>& out) const
{
    return CollectHits(*this, p, tolerance, out, [](int32_t) {});
}

int32_t CKRsVtGrp::CollectHitEntitiesIndexed(tagDVT2D p, double tolerance,
                                             std::vector<CKRsVt*>& out,
                                             std::vector<int32_t>& indices)
{
    out.clear();
    indices.clear();
    VectorDocumentServices* doc = ActiveVectorDocument();
    if (!doc)
        return 0;
    return CollectHits(doc->Root(), p, tolerance, out,
                       [&indices](int32_t i) { indices.push_back(i); });
}

int CKRsVtGrp::PickNearestVisible(tagDVT2D p, double tolerance, CKRsVt*& out, int kind) const
{
    out = nullptr;
    const VectorDocumentServices* doc = VectorDocumentOf(this);
    if (!doc)
        return 0;
    double best = 3.4e38;
    CKRsVt* bestEntity = nullptr;
    for (int32_t i = 0; i < Count(); ++i) {
        CKRsVt* e = At(i);
        if (e->layer < 0 || e->layer >= doc->LayerCount() || doc->LayerVisible(e->layer) == 0)
            continue;
        if (!OfKind(*e, kind))
            continue;
        const CKRsVt* who = nullptr;
        tagDVT2D nearest;
        double d;
        if (!e->NearestPoint(p, who, nearest, d))
            continue;
        const bool nearer = d < best - kTie;
        const bool preferred = kind == 0 && !nearer && d <= best + kTie && bestEntity &&
                               bestEntity->IsConstructionLine() && !e->IsConstructionLine();
        if (nearer || preferred) {
            best = d;
            bestEntity = e;
        }
    }
    if (!bestEntity || best > tolerance * tolerance)
        return 0;
    out = bestEntity;
    return 1;
}
