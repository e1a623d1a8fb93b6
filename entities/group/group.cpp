/*
 * Keeps the entity array, draw-order lists, construction-line count and extent of a group in step
 * as entities enter, leave, are traded, copied or grouped. Operations that change the array or the
 * lists raise edits_, and cached answers such as HoldsFill's compare their stored count with it to
 * learn that they are stale. Array and draw order are separate: AppendEntity can fill both and
 * RemoveSelected clears both, while InsertEntity, RemoveAt and ReplaceAt leave the lists to the
 * caller. Extents are gathered through BoxOf or the entities' own extent calls, and DeepCopy and
 * CloneSelected share CopyOf, so nested groups are copied whole.
 */
#include "entities/group/group.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "entities/group/selection.h"

// A depth rather than a flag, so that nested raises can end one by one without switching the
// rebuild off for the outer one.
int32_t DimRebuildDepth = 0;

namespace {

constexpr size_t kGrowthStep = 1024;

// One slot shared by VectorPasteGroup and ResetVectorPasteGroup, constructed at the first call of
// either.
std::unique_ptr<CKRsVtGrp>& PasteGroupSlot()
{
    static std::unique_ptr<CKRsVtGrp> slot;
    return slot;
}

// Both directions must be empty: the box of a horizontal line has no height but still counts,
// while a box shrunk to one point does not.
bool IsEmptyBox(const DBox& b)
{
    return b.maxX <= b.minX && b.maxY <= b.minY;
}

// An entity's box when it has one: kinds without points (an empty
// polyline, a measured-parameter mark) answer 1 and leave the box alone.
bool BoxOf(const CKRsVt* e, DBox& box)
{
    // Starting from the inverted box is what lets the comparison tell an entity that answered 1
    // without setting anything.
    box = DBox::Empty();
    return e->GetBoundingBox(box) && box.minX <= box.maxX && box.minY <= box.maxY;
}

} // namespace

CKRsVtGrp& VectorPasteGroup()
{
    std::unique_ptr<CKRsVtGrp>& slot = PasteGroupSlot();
    // Also true after a reset, so the next caller gets a new group; references taken before the
    // reset must not be used any more.
    if (!slot)
        slot = std::make_unique<CKRsVtGrp>();
    return *slot;
}

void ResetVectorPasteGroup()
{
    PasteGroupSlot().reset();
}

CKRsVtGrp::~CKRsVtGrp() = default;

void CKRsVtGrp::Clear()
{
    ++edits_;
    entities_.clear();
    // clear() alone keeps the pointer array's room; this asks for it to be given back.
    entities_.shrink_to_fit();
    constructionCount = 0;
    extent = DBox::Zero();
}

bool CKRsVtGrp::Reserve(size_t count)
{
    if (count <= entities_.capacity())
        return true;
    // Rounded up to whole steps: a count of 1025 gives 2 steps, room for 2048 pointers. Appending
    // one by one thus reallocates once in 1024 calls.
    size_t steps = (count + kGrowthStep - 1) / kGrowthStep;
    try {
        entities_.reserve(steps * kGrowthStep);
    } catch (const std::bad_alloc&) {
        // A failed reserve leaves the array as it was, so callers can report the failure with
        // their entities intact.
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

int CKRsVtGrp::DrawOrderList(int32_t type)
{
    // Callers must test for a negative answer before they index drawOrder with it.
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
    // Any kind not named above is drawn with the ordinary geometry.
    default: return 2;
    }
}

// Recurses through nested groups, so a whole subtree changes document together.
void CKRsVtGrp::SetDocument(DocumentServices* document)
{
    document_ = document;
    for (const auto& e : entities_)
        if (e->GetType() == kTypeGroup)
            static_cast<CKRsVtGrp&>(*e).SetDocument(document);
}

int32_t CKRsVtGrp::AppendEntity(std::unique_ptr<CKRsVt> entity, int placeInDrawOrder)
{
    ++edits_;
    // Room is made before anything else changes, so the push_back at the end cannot fail.
    if (!Reserve(entities_.size() + 1))
        return 0;
    // A listed entity gets a new id even when it brings one, so the list cannot come to name the
    // same id twice through a pasted or cloned entity.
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
    // Counted only after the steps that can fail, so an early return leaves the count matching the
    // array.
    if (entity->IsConstructionLine())
        ++constructionCount;
    if (entity->GetType() == kTypeGroup)
        static_cast<CKRsVtGrp&>(*entity).SetDocument(document_);
    entities_.push_back(std::move(entity));
    return Count();
}

int32_t CKRsVtGrp::InsertEntity(int32_t index, std::unique_ptr<CKRsVt> entity)
{
    ++edits_;
    if (!Reserve(entities_.size() + 1))
        return 0;
    if (IsZeroId(entity->id))
        entity->id = NewEntityId();
    if (entity->IsConstructionLine())
        ++constructionCount;
    if (entity->GetType() == kTypeGroup)
        static_cast<CKRsVtGrp&>(*entity).SetDocument(document_);
    // Clamped to the array: with 10 entities, index -3 inserts at 0 and index 12 at 10.
    const size_t at = std::min(entities_.size(), static_cast<size_t>(std::max(index, 0)));
    entities_.insert(entities_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entity));
    return Count();
}

std::unique_ptr<CKRsVt> CKRsVtGrp::RemoveAt(int32_t index)
{
    ++edits_;
    if (index < 0 || index >= Count())
        return nullptr;
    // Moved out first, so that erase closes up an empty slot instead of destroying the entity.
    std::unique_ptr<CKRsVt> e = std::move(entities_[static_cast<size_t>(index)]);
    entities_.erase(entities_.begin() + index);
    if (e->IsConstructionLine())
        --constructionCount;
    return e;
}

std::unique_ptr<CKRsVt> CKRsVtGrp::ReplaceAt(int32_t index, std::unique_ptr<CKRsVt> entity)
{
    if (index < 0 || index >= Count())
        return entity;
    std::unique_ptr<CKRsVt>& slot = entities_[static_cast<size_t>(index)];
    if (IsZeroId(entity->id))
        entity->id = NewEntityId();
    // Compared before the swap, while the slot still holds the old entity. The same id in the same
    // list leaves the draw-order lists valid, so noting one member is enough.
    if (entity->id == slot->id &&
        DrawOrderList(entity->GetType()) == DrawOrderList(slot->GetType()))
        NoteEdited(index);
    else
        ++edits_;
    if (slot->IsConstructionLine())
        --constructionCount;
    if (entity->IsConstructionLine())
        ++constructionCount;
    if (entity->GetType() == kTypeGroup)
        static_cast<CKRsVtGrp&>(*entity).SetDocument(document_);
    // After the swap the parameter holds the old entity, which goes back to the caller.
    std::swap(slot, entity);
    return entity;
}

std::vector<std::unique_ptr<CKRsVt>> CKRsVtGrp::RemoveSelected(CKSelection& selection)
{
    ++edits_;
    std::vector<std::unique_ptr<CKRsVt>> removed;
    // Room first: a growth failing half way would leave holes in the array.
    removed.reserve(static_cast<size_t>(std::count_if(
        entities_.begin(), entities_.end(), [](const auto& e) { return e->IsSelected(); })));
    // The array is compacted in one pass: kept is the next slot to write and does not overtake the
    // entity being read. Until the first removal both are the same slot, and a unique_ptr moved
    // onto itself keeps its object.
    size_t kept = 0;
    int32_t clines = 0;
    for (auto& e : entities_) {
        if (e->IsSelected()) {
            // Must come before the move, which leaves e null.
            RemoveFromDrawOrder(e.get());
            removed.push_back(std::move(e));
            continue;
        }
        if (e->IsConstructionLine())
            ++clines;
        entities_[kept++] = std::move(e);
    }
    // Cuts off the tail, whose pointers have been moved from.
    entities_.resize(kept);
    constructionCount = clines;
    selection.Empty();
    return removed;
}

void CKRsVtGrp::AddToDrawOrder(const CKRsVt* entity)
{
    ++edits_;
    int list = DrawOrderList(entity->GetType());
    if (list >= 0)
        drawOrder[list].push_back(entity->id);
}

void CKRsVtGrp::RemoveFromDrawOrder(const CKRsVt* entity)
{
    ++edits_;
    int list = DrawOrderList(entity->GetType());
    if (list < 0)
        return;
    auto& ids = drawOrder[list];
    // Searches the list of the entity's present type for its present id, so call this before
    // changing either. Only the first match goes.
    auto it = std::find(ids.begin(), ids.end(), entity->id);
    if (it != ids.end())
        ids.erase(it);
}

CKRsVt* CKRsVtGrp::FindById(const EntityId& wanted) const
{
    for (const auto& e : entities_)
        if (e->id == wanted)
            return e.get();
    return nullptr;
}

bool CKRsVtGrp::HoldsFill() const
{
    // fillKnown_ is needed besides the counts: both start at 0, so a new group would otherwise
    // pass for one already searched.
    if (!fillKnown_ || fillEdits_ != edits_) {
        holdsFill_ = std::any_of(entities_.begin(), entities_.end(),
                                 [](const auto& e) { return e->GetType() == kTypeFill; });
        fillEdits_ = edits_;
        fillKnown_ = true;
    }
    return holdsFill_;
}

int32_t CKRsVtGrp::GetFileSize() const
{
    // Summed in 64 bits and capped at INT32_MAX, so a huge group cannot wrap to a negative size.
    int64_t size = 56;
    for (const auto& e : entities_)
        size += e->GetFileSize();
    return static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
}

int CKRsVtGrp::GetBoundingBox(DBox& box) const
{
    // Answers from the cached extent without visiting members; on 0 the caller's box is untouched.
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
    for (const auto& e : entities_) {
        DBox b;
        if (BoxOf(e.get(), b)) {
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
    // The selected ones are noted on the way, so the second round does not
    // visit every entity again (refreshing an extent leaves selections be).
    std::vector<CKRsVt*> selected;
    for (const auto& e : entities_) {
        // No box is asked for; the call is made for the refresh it does.
        e->GetExtent(nullptr, this);
        if (e->IsSelected())
            selected.push_back(e.get());
    }
    extent = DBox::Empty();
    for (CKRsVt* e : selected) {
        DBox b;
        e->GetDrawExtent(b, this);
    }
    --DimRebuildDepth;
}

// Construction lines do not count here, unlike in GetSelectedBoundingBox. With a null box the call
// just answers whether anything else is selected.
int CKRsVtGrp::GetSelectedExtent(DBox* box)
{
    DBox all = DBox::Empty();
    bool any = false;
    for (const auto& e : entities_) {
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
    for (const auto& e : entities_) {
        if (!e->IsSelected())
            continue;
        // Its pieces made again from what it stores, not laid out again from
        // its defining points: a box changes nothing stored, and a layout
        // moves the points it derives by units in the last place.
        if (e->IsDimension())
            e->GetExtent(nullptr, this);
        DBox b;
        if (BoxOf(e.get(), b)) {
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
        // Decodes the negative form: -1 is index 0 and -3 is index 2. Indices past the end are
        // skipped.
        int32_t k = indices[i] < 0 ? -indices[i] - 1 : indices[i];
        if (k >= Count())
            continue;
        DBox b = DBox::Empty();
        entities_[static_cast<size_t>(k)]->GetDrawExtent(b, this);
        all.Add(b);
    }
    // Set even when no index was usable; the box is then DBox::Empty() and the answer still 1.
    box = all;
    return 1;
}

namespace {

// A group has no Clone of its own; as a member it is copied whole.
std::unique_ptr<CKRsVt> CopyOf(const CKRsVt& e)
{
    if (e.GetType() == kTypeGroup)
        return static_cast<const CKRsVtGrp&>(e).DeepCopy();
    return e.Clone();
}

} // namespace

std::unique_ptr<CKRsVtGrp> CKRsVtGrp::DeepCopy() const
{
    // The new group has no document, and its construction count starts at 0 to be counted up
    // below.
    auto copy = std::make_unique<CKRsVtGrp>();
    CopyCommonTo(*copy);
    copy->header = header;
    copy->extent = extent;
    copy->sourcePage[0] = sourcePage[0];
    copy->sourcePage[1] = sourcePage[1];
    copy->constructionShown = constructionShown;
    copy->filter = filter;
    copy->countAtLastWrite = countAtLastWrite;
    copy->entities_.reserve(entities_.capacity());
    std::vector<EntityId> leftOut;
    for (const auto& e : entities_) {
        std::unique_ptr<CKRsVt> c = CopyOf(*e);
        // Ids without a copy are remembered, so that the copied lists do not name entities the
        // copy lacks.
        if (!c) {
            leftOut.push_back(e->id);
            continue;
        }
        copy->constructionCount += c->IsConstructionLine();
        copy->entities_.push_back(std::move(c));
    }
    for (int i = 0; i < kDrawOrderLists; ++i)
        for (const EntityId& listed : drawOrder[i])
            if (std::find(leftOut.begin(), leftOut.end(), listed) == leftOut.end())
                copy->drawOrder[i].push_back(listed);
    return copy;
}

std::vector<std::unique_ptr<CKRsVt>> CKRsVtGrp::CloneSelected() const
{
    std::vector<std::unique_ptr<CKRsVt>> copies;
    for (const auto& e : entities_)
        if (e->IsSelected())
            if (std::unique_ptr<CKRsVt> c = CopyOf(*e))
                copies.push_back(std::move(c));
    return copies;
}

// Rebuilds the record from the entities' selected bits, with their current array indices.
void CKRsVtGrp::CollectSelection(CKSelection& selection) const
{
    selection.Empty();
    for (size_t i = 0; i < entities_.size(); ++i)
        if (entities_[i]->IsSelected())
            selection.UpdateEntity(*entities_[i], static_cast<uint32_t>(i), 0);
}

int CKRsVtGrp::GroupSelected(CKSelection& selection)
{
    ++edits_;
    // The selected entities move to the end, in their order, the first as
    // the group's head.
    auto grouped =
        std::stable_partition(entities_.begin(), entities_.end(),
                              [](const std::unique_ptr<CKRsVt>& e) { return !e->IsSelected(); });
    for (auto it = grouped; it != entities_.end(); ++it) {
        CKRsVt* e = it->get();
        // Old group bits go too, so entities from earlier groups join the new one with a single
        // head.
        e->AndStatus(~(kStatusSelected | kStatusGroupHead | kStatusGroupMember));
        e->OrStatus(it == grouped ? kStatusGroupHead : kStatusGroupMember);
        // A fresh id that takes the old id's place in the drawing order.
        const EntityId old = e->id;
        // The list still names the old id, which is why it was saved above to find the place.
        e->id = NewEntityId();
        int list = DrawOrderList(e->GetType());
        if (list < 0)
            continue;
        auto& ids = drawOrder[list];
        auto place = std::find(ids.begin(), ids.end(), old);
        if (place != ids.end())
            *place = e->id;
        else
            ids.push_back(e->id);
    }
    constructionCount = 0;
    for (const auto& e : entities_)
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
    auto isMember = [&](int32_t i) {
        // The head bit wins over the member bit, so a group reads as one head followed by a run of
        // members.
        return !isHead(i) && (At(i)->GetStatus() & kStatusGroupMember) != 0;
    };
    if (!isHead(index) && !isMember(index))
        return 0;
    int32_t first = index;
    // Walks back over members to their head: with a head at 4 and members at 5 and 6, index 5
    // gives first 4 and last 6. If no head precedes the run, it starts at the index asked for.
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
    // With no boxes found, the caller's box stays as it was, though last is already set.
    if (any)
        box = all;
    return any;
}
