// Drawing of the entity group: Draw walks the draw-order lists for the
// view, printing and preview; DrawAll renders the array with fixed colours
// for the rasterizing paths.
#include <algorithm>
#include <bit>
#include <new>
#include <optional>
#include <utility>

#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "entities/group/id_index.h"
#include "environment/option_values.h"

namespace {

// The group being drawn, so that a group drawn from inside another knows
// it is nested.
const CKRsVtGrp* CurrentDrawGroup = nullptr;

class CurrentGroupScope {
public:
    explicit CurrentGroupScope(const CKRsVtGrp* group) : saved_(CurrentDrawGroup)
    {
        CurrentDrawGroup = group;
    }
    ~CurrentGroupScope() { CurrentDrawGroup = saved_; }
    CurrentGroupScope(const CurrentGroupScope&) = delete;
    CurrentGroupScope& operator=(const CurrentGroupScope&) = delete;

private:
    const CKRsVtGrp* saved_;
};

bool OutsideView(const DBox& box, const DBox& view)
{
    return box.minX - 1e-6 > view.maxX || view.minX > box.maxX + 1e-6 ||
           box.minY - 1e-6 > view.maxY || view.minY > box.maxY + 1e-6;
}

// Dimensions rebuild their parts, and with them their box, when their
// extent is refreshed; a nested group's extent follows its members. Their
// boxes are asked afresh in every frame.
bool LiveBox(const CKRsVt& e)
{
    return e.IsDimension() || e.GetType() == kTypeGroup;
}

DBox BoxOf(const CKRsVt& e)
{
    DBox box = DBox::Empty();
    e.GetBoundingBox(box);
    return box;
}

// The outermost group draws unselected entities in pass 0 and selected
// ones in passes 1 and 2; hidden layers keep theirs back, except for
// construction lines. The pass first: most entities belong to the other one.
bool PassAndLayerAdmit(CKRsVt& e, CKDrawContext& ctx, bool outermost)
{
    if (outermost) {
        const bool selected = e.IsSelected() != 0;
        if (ctx.drawPass == 0 && selected)
            return false;
        if ((ctx.drawPass == 1 || ctx.drawPass == 2) && !selected)
            return false;
    }
    return e.IsConstructionLine() || ctx.IsLayerVisible(e.layer);
}

} // namespace

// The lists mostly follow the array: try the entity after the last one
// found, and build an id index (once per walk) only when that misses.
class CKRsVtGrp::ListedFinder {
public:
    explicit ListedFinder(const CKRsVtGrp& group) : group_(group) {}
    int32_t operator()(const EntityId& listed, int32_t next)
    {
        if (next < group_.Count() && group_.At(next)->id == listed)
            return next;
        if (!index_) {
            index_.emplace(static_cast<size_t>(group_.Count()));
            for (int32_t i = 0; i < group_.Count(); ++i)
                index_->Insert(group_.At(i)->id, i);
        }
        return index_->Find(listed);
    }

private:
    const CKRsVtGrp& group_;
    std::optional<EntityIdIndex> index_;
};

void CKRsVtGrp::NoteEdited(int32_t at)
{
    // Noted members name every edit since editedFrom_, or the list starts
    // again; past a limit the index is built again anyway.
    constexpr size_t kMaxNoted = size_t{1} << 16;
    if (editedFrom_ + editedMembers_.size() != edits_ || editedMembers_.size() >= kMaxNoted) {
        editedMembers_.clear();
        editedFrom_ = edits_;
    }
    ++edits_;
    try {
        editedMembers_.push_back(at);
    } catch (const std::bad_alloc&) {
        editedMembers_.clear(); // an edit not named: built again
    }
}

// The lists are public and may be changed in place without an edit of the
// group: a list of another length is seen here, one reordered at the same
// length by the places found (FoundPlacesListed). A member in the window
// that moved in its list leaves its old place, which the window finds,
// naming another member, so places found all still listed draw as a build
// from the lists would. (An id put in a list in place of another, of a
// member no list named, is seen once the place it replaced is found; the
// group's operations that do so are edits.) The lists are not compared
// whole: a million places are 16 MB of ids, read twice each frame.
void CKRsVtGrp::UpdateDrawIndex()
{
    bool sameLengths = drawIndexBuilt_;
    for (int list = 0; list < kDrawOrderLists && sameLengths; ++list)
        sameLengths = drawOrder[list].size() == drawIndexListSizes_[list];
    if (sameLengths && (drawIndexEdits_ == edits_ || MoveEditedPlaces()))
        return;
    BuildDrawIndex();
}

// Each place reads its list entry and its entity, both mostly far from
// the last in memory: they are fetched some places ahead, the entity's
// pointer farther ahead than the entity it points to, so the waits overlap
// instead of following one another.
bool CKRsVtGrp::FoundPlacesListed() const
{
    constexpr size_t kAhead = 16;
    const size_t n = foundPlaces_.size();
    for (size_t i = 0; i < n; ++i) {
        // In the loop itself: GCC 12 dropped these prefetches when made
        // by a lambda.
        if (i + 2 * kAhead < n)
            __builtin_prefetch(
                &entities_[static_cast<size_t>(drawIndex_[foundPlaces_[i + 2 * kAhead]].at)]);
        if (i + kAhead < n) {
            const DrawPlaceIndex::Place& ahead = drawIndex_[foundPlaces_[i + kAhead]];
            const std::vector<EntityId>& aheadList = drawOrder[ahead.list];
            if (ahead.pos < aheadList.size())
                __builtin_prefetch(&aheadList[ahead.pos]);
            __builtin_prefetch(&At(ahead.at)->id);
        }
        const DrawPlaceIndex::Place& p = drawIndex_[foundPlaces_[i]];
        const std::vector<EntityId>& list = drawOrder[p.list];
        if (p.pos >= list.size() || !(list[p.pos] == At(p.at)->id))
            return false;
    }
    return true;
}

bool CKRsVtGrp::FindPlaces(const DBox& window)
{
    UpdateDrawIndex();
    if (!drawIndex_.Find(window, foundPlaces_))
        return false;
    if (FoundPlacesListed())
        return true;
    BuildDrawIndex();
    return drawIndex_.Find(window, foundPlaces_);
}

bool CKRsVtGrp::MoveEditedPlaces()
{
    if (editedFrom_ != drawIndexEdits_ || editedFrom_ + editedMembers_.size() != edits_)
        return false; // an edit since the build named no member
    for (const int32_t at : editedMembers_) {
        if (at < 0 || at >= Count())
            return false;
        const uint32_t k = placeOf_[static_cast<size_t>(at)];
        if (k == kNoPlace)
            continue; // not drawn by the index
        if (k == kManyPlaces || !drawIndex_.Move(k, BoxOf(*At(at))))
            return false; // places moved so far are built again with the rest
    }
    editedMembers_.clear();
    drawIndexEdits_ = edits_;
    return true;
}

void CKRsVtGrp::BuildDrawIndex()
{
    std::vector<DrawPlaceIndex::Place>& places = drawIndex_.Places();
    places.clear();
    // Room for every place at once: a first build of a large drawing
    // would otherwise copy its places into fresh memory at each doubling.
    size_t placesListed = 0;
    for (const auto& list : drawOrder)
        placesListed += list.size();
    places.reserve(placesListed);
    placeOf_.assign(entities_.size(), kNoPlace);
    ListedFinder find(*this);
    for (int list = 0; list < kDrawOrderLists; ++list) {
        int32_t next = 0;
        const std::vector<EntityId>& ids = drawOrder[list];
        for (size_t pos = 0; pos < ids.size(); ++pos) {
            const int32_t at = find(ids[pos], next);
            if (at < 0)
                continue; // a damaged list: the walk passes over it too
            next = at + 1;
            const CKRsVt& e = *At(at);
            DrawPlaceIndex::Place p;
            p.at = at;
            p.pos = static_cast<uint32_t>(pos);
            p.list = static_cast<uint8_t>(list);
            p.live = LiveBox(e);
            if (!p.live)
                p.box = BoxOf(e);
            uint32_t& place = placeOf_[static_cast<size_t>(at)];
            place = place == kNoPlace ? static_cast<uint32_t>(places.size()) : kManyPlaces;
            places.push_back(p);
        }
        drawIndexListSizes_[list] = ids.size();
    }
    drawIndex_.Build();
    ++drawIndexBuilds_;
    drawIndexBuilt_ = true;
    drawIndexEdits_ = edits_;
    editedMembers_.clear();
    drawnMarksValid_ = false;
}

void CKRsVtGrp::SweepDrawnFlags(bool visitList1)
{
    drawnMarks_.clear();
    for (uint32_t k = 0; k < drawIndex_.size(); ++k) {
        const DrawPlaceIndex::Place& p = drawIndex_[k];
        CKRsVt* e = At(p.at);
        if (p.list != 1 || visitList1)
            e->drawn = 0;
        else if (e->drawn)
            drawnMarks_.push_back({p.at, 1});
    }
    drawnMarksValid_ = true;
}

void CKRsVtGrp::FindInWindow(const DBox& window, std::vector<CKRsVt*>& out)
{
    out.clear();
    const auto touches = [&](const DrawPlaceIndex::Place& p) {
        return !OutsideView(p.live ? BoxOf(*At(p.at)) : p.box, window);
    };
    if (FindPlaces(window)) {
        for (uint32_t k : foundPlaces_)
            if (touches(drawIndex_[k]))
                out.push_back(At(drawIndex_[k].at));
        return;
    }
    // Every place: only a build shows a list changed in place.
    BuildDrawIndex();
    for (uint32_t k = 0; k < drawIndex_.size(); ++k)
        if (touches(drawIndex_[k]))
            out.push_back(At(drawIndex_[k].at));
}

bool CKRsVtGrp::DrawThroughIndex(CKDrawContext& ctx, bool outermost, bool visitList1)
{
    const DBox& window = ctx.view->visibleSheet;
    if (!FindPlaces(window))
        return false;
    // Every place the pass visits leaves it with its flag cleared unless
    // drawn: the places drawn before, which it may not reach, first.
    if (!drawnMarksValid_) {
        SweepDrawnFlags(visitList1);
    } else {
        std::erase_if(drawnMarks_, [&](const DrawnMark& m) {
            if (m.list == 1 && !visitList1)
                return false;
            At(m.at)->drawn = 0;
            return true;
        });
    }
    for (uint32_t k : foundPlaces_) {
        const DrawPlaceIndex::Place& p = drawIndex_[k];
        if (p.list == 1 && !visitList1)
            continue;
        CKRsVt* e = At(p.at);
        e->drawn = 0;
        if (!PassAndLayerAdmit(*e, ctx, outermost))
            continue;
        if (OutsideView(p.live ? BoxOf(*e) : p.box, window))
            continue;
        e->Draw(ctx);
        e->drawn = 1;
        drawnMarks_.push_back({p.at, p.list});
    }
    return true;
}

void CKRsVtGrp::BeginExtentRefresh()
{
    refreshed_.assign((entities_.size() + 63) / 64, 0);
    extent = DBox::Empty();
}

void CKRsVtGrp::RefreshExtent(int32_t at)
{
    uint64_t& word = refreshed_[static_cast<size_t>(at) / 64];
    const uint64_t bit = uint64_t(1) << (at % 64);
    if (word & bit)
        return; // named twice by damaged lists: once is enough
    word |= bit;
    // Dimensions make their pieces from what they store, without the
    // layout from their defining points: drawing changes nothing stored,
    // and a layout moves the points it derives (by units in the last place,
    // or to the arms the drawing now has) without an undo step.
    CKRsVt* e = At(at);
    e->GetExtent(nullptr, this);
    if (e->IsSelected()) {
        DBox b;
        e->GetDrawExtent(b, this);
    }
}

void CKRsVtGrp::FinishExtentRefresh()
{
    for (size_t w = 0; w < refreshed_.size(); ++w) {
        const size_t first = w * 64;
        const size_t n = std::min<size_t>(64, entities_.size() - first);
        const uint64_t all = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
        for (uint64_t left = ~refreshed_[w] & all; left != 0; left &= left - 1)
            RefreshExtent(
                static_cast<int32_t>(first + static_cast<size_t>(std::countr_zero(left))));
    }
}

int CKRsVtGrp::Draw(CKDrawContext& ctx)
{
    const bool outermost = CurrentDrawGroup == nullptr;
    CurrentGroupScope scope(this);
    const int32_t tech = ctx.DeviceTechnology();
    bool cull = true;
    // A full redraw refreshes every extent (dimensions make their parts
    // again, and extents left stale by changes in place are set right): each
    // entity as the walk reaches it, while its memory is at hand for
    // drawing, and those no list the walk visits names after it. Drawing
    // an entity reads no other entity's extent.
    bool refresh = false;
    if ((ctx.view && ctx.view->fullRedraw) || ctx.GhostDrawState.active) {
        refresh = !extentsFresh_;
        extentsFresh_ = inFrame_;
        cull = false;
    }
    const bool visitList1 = constructionShown == 1 && tech == Technology::RasterDisplay;
    const bool culled = cull && tech == Technology::RasterDisplay && ctx.view;
    if (culled && DrawThroughIndex(ctx, outermost, visitList1))
        return 1;
    SelectedPlaces& selected = selectedPlaces_;
    const bool notingSelected =
        outermost && inFrame_ && selectedPassFollows_ && !culled && ctx.drawPass == 0;
    const bool fromNoted = outermost && inFrame_ && !culled && ctx.drawPass == 1 &&
                           selected.valid && selected.visitList1 == visitList1 &&
                           selected.edits == edits_;
    selected.valid = false;
    // Every place in turn. The flags it leaves set are noted for the
    // indexed passes; those of list 1 stay known only when they were.
    if (!visitList1 && drawnMarksValid_)
        std::erase_if(drawnMarks_, [](const DrawnMark& m) { return m.list != 1; });
    else
        drawnMarks_.clear();
    drawnMarksValid_ = visitList1 || drawnMarksValid_;
    // Room for a mark per place: the first frame of a large drawing would
    // otherwise copy them into fresh memory at each doubling.
    size_t places = drawnMarks_.size();
    for (const auto& list : drawOrder)
        places += list.size();
    drawnMarks_.reserve(places);
    if (fromNoted) {
        if (refresh) {
            BeginExtentRefresh();
            FinishExtentRefresh();
        }
        // The places pass 0 found selected, in their order; the others
        // it left with the flag cleared, as this pass would.
        for (const DrawnMark& m : selected.places) {
            CKRsVt* e = At(m.at);
            e->drawn = 0;
            if (!PassAndLayerAdmit(*e, ctx, outermost))
                continue;
            e->Draw(ctx);
            e->drawn = 1;
            drawnMarks_.push_back(m);
        }
        return 1;
    }
    selected.places.clear();
    if (refresh)
        BeginExtentRefresh();
    ListedFinder find(*this);
    for (int list = 0; list < kDrawOrderLists; ++list) {
        if (list == 1 && !visitList1)
            continue;
        int32_t next = 0;
        for (const EntityId& listed : std::as_const(drawOrder[list])) {
            // A list damaged outside the group's own operations may name
            // an entity that is gone: pass over it.
            const int32_t at = find(listed, next);
            if (at < 0)
                continue;
            next = at + 1;
            CKRsVt* e = At(at);
            if (refresh)
                RefreshExtent(at);
            e->drawn = 0;
            if (notingSelected && e->IsSelected()) {
                selected.places.push_back({at, list});
                continue;
            }
            if (!PassAndLayerAdmit(*e, ctx, outermost))
                continue;
            if (culled && OutsideView(BoxOf(*e), ctx.view->visibleSheet))
                continue;
            e->Draw(ctx);
            if (notingSelected)
                continue; // pass 1 clears the flag
            e->drawn = 1;
            drawnMarks_.push_back({at, list});
        }
    }
    if (refresh)
        FinishExtentRefresh();
    if (notingSelected) {
        selected.valid = true;
        selected.visitList1 = visitList1;
        selected.edits = edits_;
    }
    return 1;
}

int CKRsVtGrp::DrawAll(CKDrawContext& ctx, int selectedOnly, int textPass, int layerFilter)
{
    if (!ctx.dc)
        return 1;
    DeviceContext& dc = *ctx.dc;
    CurrentGroupScope scope(this);
    const Color colour0 = 0;
    ResetPenState(ctx, colour0);
    dc.setBkMode(BkMode::Transparent);
    if (textPass == 0) {
        dc.setBkColor(Options().PenColorTable[kEntryBackground]);
        dc.setTextColor(colour0);
    } else if (Options().DrawColors.printColorMode != 0) {
        dc.setBkColor(Options().PenColorTable[0]);
        dc.setTextColor(Options().PenColorTable[0]);
    } else {
        dc.setBkColor(colour0);
        dc.setTextColor(Options().PenColorTable[kEntryBackground]);
    }
    dc.selectPen(Pen::solid(colour0, 1));
    dc.selectBrush(Brush::solid(Options().PenColorTable[kEntryBackground]));
    dc.setTextAlign(TextAlign::Bottom);
    dc.selectFont(LogFont::systemFixed());
    ctx.externalPen = 1;
    ctx.drawPass = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        CKRsVt* e = At(i);
        if (e->IsConstructionLine())
            continue;
        if (layerFilter && !ctx.IsLayerVisible(e->layer))
            continue;
        const bool isText = e->GetType() == kTypeText;
        bool take;
        if (selectedOnly)
            take = e->IsSelected() && (textPass ? isText : !isText);
        else
            take = textPass ? isText : (layerFilter || !isText);
        if (take)
            e->Draw(ctx);
    }
    ctx.externalPen = 0;
    dc.selectFont(LogFont::systemFixed());
    dc.selectBrush(Brush::black());
    dc.selectPen(Pen::black());
    return 1;
}
