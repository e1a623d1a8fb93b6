#include "entities/group.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "entities/ghost_draw.h"
#include "entities/selection.h"

int32_t DimRebuildDepth = 0;
GhostDrawStateRecord GhostDrawState;
CKRsVtGrp VectorPasteGroup;

namespace {

constexpr size_t kGrowthStep = 1024;

bool IsEmptyBox(const DBox& b) { return b.maxX <= b.minX && b.maxY <= b.minY; }

// An entity's box when it has one: kinds without points (an empty
// polyline, a measured-parameter mark) answer 1 and leave the box alone.
bool BoxOf(const CKRsVt* e, DBox& box)
{
    box = DBox::Empty();
    return e->GetBoundingBox(box) && box.minX <= box.maxX && box.minY <= box.maxY;
}

}  // namespace

CKRsVtGrp::~CKRsVtGrp() { DestroyAll(); }

void CKRsVtGrp::DestroyAll()
{
    for (CKRsVt* e : entities_) {
        e->FreePoints();
        delete e;
    }
    entities_.clear();
}

void CKRsVtGrp::Clear()
{
    DestroyAll();
    entities_.shrink_to_fit();
    constructionCount = 0;
    extent = DBox::Zero();
}

bool CKRsVtGrp::Reserve(size_t count)
{
    if (count <= entities_.capacity())
        return true;
    size_t steps = (count + kGrowthStep - 1) / kGrowthStep;
    try {
        entities_.reserve(steps * kGrowthStep);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

int CKRsVtGrp::DrawOrderList(int32_t type)
{
    if (type >= 999)
        return -1;
    switch (type) {
    case kTypeFill: return 0;
    case kTypeCline: return 1;
    case kTypeText:
    case kTypeDimLinear:
    case kTypeDimDiameter:
    case kTypeDimRadius:
    case kTypeDimAngular: return 3;
    default: return 2;
    }
}

int32_t CKRsVtGrp::AppendEntity(CKRsVt* entity, int placeInDrawOrder)
{
    if (!Reserve(entities_.size() + 1))
        return 0;
    if (IsZeroId(entity->id) || placeInDrawOrder)
        entity->id = NewEntityId();
    if (placeInDrawOrder) {
        int list = DrawOrderList(entity->GetType());
        if (list >= 0) {
            try {
                drawOrder[list].push_back(entity->id);
            } catch (const std::bad_alloc&) {
                return 0;
            }
        }
    }
    entities_.push_back(entity);
    if (entity->IsConstructionLine())
        ++constructionCount;
    return Count();
}

void CKRsVtGrp::RemoveAt(int32_t index)
{
    if (index < 0 || index >= Count())
        return;
    CKRsVt* e = entities_[static_cast<size_t>(index)];
    if (e->IsConstructionLine())
        --constructionCount;
    e->FreePoints();
    entities_.erase(entities_.begin() + index);
}

int CKRsVtGrp::RemoveSelected(CKSelection& selection)
{
    size_t kept = 0;
    int32_t clines = 0;
    for (CKRsVt* e : entities_) {
        if (e->IsSelected()) {
            RemoveFromDrawOrder(e);
            continue;
        }
        if (e->IsConstructionLine())
            ++clines;
        entities_[kept++] = e;
    }
    entities_.resize(kept);
    constructionCount = clines;
    selection.Empty();
    return 1;
}

void CKRsVtGrp::AddToDrawOrder(const CKRsVt* entity)
{
    int list = DrawOrderList(entity->GetType());
    if (list >= 0)
        drawOrder[list].push_back(entity->id);
}

void CKRsVtGrp::RemoveFromDrawOrder(const CKRsVt* entity)
{
    int list = DrawOrderList(entity->GetType());
    if (list < 0)
        return;
    auto& ids = drawOrder[list];
    auto it = std::find(ids.begin(), ids.end(), entity->id);
    if (it != ids.end())
        ids.erase(it);
}

CKRsVt* CKRsVtGrp::FindById(const EntityId& id) const
{
    for (CKRsVt* e : entities_)
        if (e->id == id)
            return e;
    return nullptr;
}

int32_t CKRsVtGrp::GetFileSize() const
{
    int64_t size = 56;
    for (const CKRsVt* e : entities_)
        size += e->GetFileSize();
    return static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
}

int CKRsVtGrp::GetBoundingBox(DBox& box) const
{
    if (IsEmptyBox(extent))
        return 0;
    box = extent;
    return 1;
}

void CKRsVtGrp::UpdateExtent()
{
    if (entities_.empty()) {
        extent = DBox::Zero();
        return;
    }
    DBox all = DBox::Empty();
    bool any = false;
    for (const CKRsVt* e : entities_) {
        DBox b;
        if (BoxOf(e, b)) {
            all.Add(b);
            any = true;
        }
    }
    if (any)
        extent = all;
}

void CKRsVtGrp::RefreshAllExtents()
{
    ++DimRebuildDepth;
    for (CKRsVt* e : entities_)
        e->GetExtent(nullptr, this);
    extent = DBox::Empty();
    for (CKRsVt* e : entities_) {
        if (e->IsSelected()) {
            DBox b;
            e->GetDrawExtent(b, this);
        }
    }
    --DimRebuildDepth;
}

int CKRsVtGrp::GetSelectedExtent(DBox* box)
{
    DBox all = DBox::Empty();
    bool any = false;
    for (CKRsVt* e : entities_) {
        if (!e->IsSelected() || e->IsConstructionLine())
            continue;
        DBox b = DBox::Empty();
        e->GetDrawExtent(b, this);
        all.Add(b);
        any = true;
    }
    if (any && box)
        *box = all;
    return any;
}

int CKRsVtGrp::GetSelectedBoundingBox(DBox& box)
{
    DBox all = DBox::Empty();
    bool any = false;
    for (CKRsVt* e : entities_) {
        if (!e->IsSelected())
            continue;
        if (e->IsDimension()) {
            ++DimRebuildDepth;
            e->GetExtent(nullptr, this);
            --DimRebuildDepth;
        }
        DBox b;
        if (BoxOf(e, b)) {
            all.Add(b);
            any = true;
        }
    }
    if (any)
        box = all;
    return any;
}

int CKRsVtGrp::GetIndicesBoundingBox(int32_t n, const int32_t* indices, DBox& box)
{
    if (n > Count())
        return 0;
    DBox all = DBox::Empty();
    for (int32_t i = 0; i < n; ++i) {
        int32_t k = indices[i] < 0 ? -indices[i] - 1 : indices[i];
        if (k >= Count())
            continue;
        DBox b = DBox::Empty();
        entities_[static_cast<size_t>(k)]->GetDrawExtent(b, this);
        all.Add(b);
    }
    box = all;
    return 1;
}

void CKRsVtGrp::CollectSelection(CKSelection& selection) const
{
    selection.Empty();
    for (size_t i = 0; i < entities_.size(); ++i)
        if (entities_[i]->IsSelected())
            selection.UpdateEntity(*entities_[i], static_cast<uint32_t>(i), 0);
}

int CKRsVtGrp::GroupSelected(CKSelection& selection)
{
    std::vector<CKRsVt*> grouped;
    grouped.reserve(static_cast<size_t>(std::max(selection.total, 0)));
    size_t kept = 0;
    for (CKRsVt* e : entities_) {
        if (!e->IsSelected()) {
            entities_[kept++] = e;
            continue;
        }
        e->AndStatus(~(kStatusSelected | kStatusGroupHead | kStatusGroupMember));
        e->OrStatus(grouped.empty() ? kStatusGroupHead : kStatusGroupMember);
        grouped.push_back(e);
    }
    entities_.resize(kept);
    for (CKRsVt* e : grouped) {
        const EntityId old = e->id;
        // Room was there before the entities were taken out.
        AppendEntity(e, 1);
        // Keep the drawing order: the new id, appended last, takes the old
        // id's place in the list.
        int list = DrawOrderList(e->GetType());
        if (list < 0)
            continue;
        auto& ids = drawOrder[list];
        ids.pop_back();
        auto it = std::find(ids.begin(), ids.end(), old);
        if (it != ids.end())
            *it = e->id;
        else
            ids.push_back(e->id);
    }
    constructionCount = 0;
    for (const CKRsVt* e : entities_)
        constructionCount += e->IsConstructionLine();
    selection.Empty();
    return 1;
}

int CKRsVtGrp::GetGroupExtent(int32_t index, DBox& box, int32_t& last) const
{
    last = 0;
    if (index < 0 || index >= Count())
        return 0;
    auto isHead = [&](int32_t i) { return (At(i)->GetStatus() & kStatusGroupHead) != 0; };
    auto isMember = [&](int32_t i) { return !isHead(i) && (At(i)->GetStatus() & kStatusGroupMember) != 0; };
    if (!isHead(index) && !isMember(index))
        return 0;
    int32_t first = index;
    if (isMember(index)) {
        int32_t i = index - 1;
        while (i >= 0 && isMember(i))
            --i;
        if (i >= 0 && isHead(i))
            first = i;
    }
    int32_t end = index;
    while (end + 1 < Count() && isMember(end + 1))
        ++end;
    last = end;
    DBox all = DBox::Empty();
    bool any = false;
    for (int32_t i = first; i <= end; ++i) {
        DBox b;
        if (BoxOf(At(i), b)) {
            all.Add(b);
            any = true;
        }
    }
    if (any)
        box = all;
    return any;
}
