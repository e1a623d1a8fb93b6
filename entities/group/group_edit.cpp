// Editing the selection of a group: transforms, cut, copy and paste
// through the paste group, and the drawing-order commands.
//
//   MoveSelected, ScaleSelected, RotateSelected, MirrorSelectedAboutLine
//   CopySelectedToBuffer, CopySelectedTo, PasteFromBuffer, PasteAt
//   PlacementOnPage
//   CollectSelectedInDrawList, CollectSelectedPositions,
//   MoveSelectedInDrawOrder, SetDrawOrder, SetDrawOrderOfEntity,
//   CanChangeDrawOrder, FindTopmostInIdList
//
// Cut and copy walk the draw-order lists 0 to 4, so the copies keep their
// relative drawing order; paste walks the paste group's array, which was
// filled in that order. A group that is refilled and placed in drawing
// order has its lists emptied first: Clear leaves them, and stale ids
// would name entities that no longer exist.
#include <algorithm>
#include <cmath>
#include <vector>

#include "entities/group/group.h"
#include "entities/group/selected_ids.h"
#include "entities/group/selection.h"

namespace {

// The code edits a group's selected entities: it transforms them in place, moves or copies them to
// another group, pastes them back, and reorders them within the draw-order lists. Cut and copy
// fill the target group and stamp it with an extent and a source page size; PasteInto later reads
// both through PlacementOnPage to decide how the copies shift or shrink on the new page. The paste
// group is shared state, so each cut replaces what it held. The drawing-order commands change only
// the lists of ids, never the entity array.
void EmptyForRefill(CKRsVtGrp& group)
{
    group.Clear();
    for (auto& list : group.drawOrder)
        list.clear();
}

// Shared body of PasteFromBuffer and PasteAt. The paste group is only cloned from, so the same
// content can be pasted again. A null layer or pen leaves the copy's own value. The result is 1
// even when nothing could be cloned or appended.
int PasteInto(CKRsVtGrp& group, const int32_t* targetPage, CKSelection& selection, double offset,
              const int32_t* layer, const int32_t* pen)
{
    selection.Empty();
    const CKRsVtGrp& paste = VectorPasteGroup();
    const PastePlacement place =
        PlacementOnPage(targetPage, paste.sourcePage, paste.extent, offset);
    for (int32_t i = 0; i < paste.Count(); ++i) {
        std::unique_ptr<CKRsVt> copy = paste.At(i)->Clone();
        if (!copy)
            continue;
        // The move has to come before the scale: it brings the lower corner of the extent to the
        // origin, which is the fixed point of the scaling. With x from 50 to 250 on a page 100
        // wide, the move gives 0 to 200 and the factor 0.5 then gives 0 to 100.
        if (place.translate)
            copy->Move(place.dx, place.dy);
        if (place.scale)
            copy->Scale({0, 0}, place.factor);
        if (layer)
            copy->layer = *layer;
        if (pen)
            copy->pen = *pen;
        // AppendEntity answers with a one-based position, 0 meaning failure, hence the n - 1
        // below.
        const int32_t n = group.AppendEntity(std::move(copy), 1);
        if (n == 0)
            continue;
        selection.UpdateEntity(*group.At(n - 1), static_cast<uint32_t>(n - 1), 0);
    }
    return 1;
}

// Offset along one axis on a page of the same size: towards larger values
// when the page leaves room, else back, else none.
double SamePageShift(double page, double lo, double hi, double m)
{
    // With a page of 100 and m = 10, an extent ending at 85 moves by +10; one from 20 to 95 moves
    // by -10; one from 5 to 95 has no room on either side and stays.
    if (page >= hi + m)
        return m;
    if (lo > m)
        return -m;
    return 0;
}

} // namespace

int CKRsVtGrp::MoveSelected(double dx, double dy)
{
    // The edit counter advances even if nothing is selected; the other transforms do the same.
    ++edits_;
    for (const auto& e : entities_)
        if (e->IsSelected())
            e->Move(dx, dy);
    return 1;
}

int CKRsVtGrp::ScaleSelected(tagDVT2D base, double factor)
{
    ++edits_;
    for (const auto& e : entities_)
        if (e->IsSelected())
            e->Scale(base, factor);
    return 1;
}

int CKRsVtGrp::RotateSelected(tagDVT2D centre, double angle)
{
    ++edits_;
    // The angle is in radians. Sine and cosine are taken once here and handed to each entity.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (const auto& e : entities_)
        if (e->IsSelected())
            e->Rotate(centre, c, s);
    return 1;
}

int CKRsVtGrp::MirrorSelectedAboutLine(tagDVT2D b, double c, double s)
{
    ++edits_;
    for (const auto& e : entities_)
        if (e->IsSelected())
            e->MirrorAboutLine(b, c, s);
    return 1;
}

// This is the cut: the selected objects themselves leave this group and the paste group becomes
// their owner, without cloning.
int CKRsVtGrp::CopySelectedToBuffer(const int32_t page[2], CKSelection& selection)
{
    ++edits_;
    CKRsVtGrp& paste = VectorPasteGroup();
    EmptyForRefill(paste);

    // Take the objects out of the array first, in drawing order, then
    // close the gaps once.
    std::vector<std::unique_ptr<CKRsVt>> moved;
    // The raw pointers stay valid while their owners are moved, since only the unique_ptr changes
    // hands. A slot already emptied holds null and so cannot match a later search.
    for (CKRsVt* e : SelectedInDrawOrder(*this)) {
        auto slot =
            std::find_if(entities_.begin(), entities_.end(),
                         [e](const std::unique_ptr<CKRsVt>& held) { return held.get() == e; });
        if (slot != entities_.end())
            moved.push_back(std::move(*slot));
    }
    entities_.erase(std::remove(entities_.begin(), entities_.end(), nullptr), entities_.end());
    // The objects left the array directly, so the count of construction lines is rebuilt from what
    // remains.
    constructionCount = 0;
    for (const auto& e : entities_)
        constructionCount += e->IsConstructionLine();
    // The record is kept by array index, and closing the gaps has shifted the indices.
    selection.Empty();

    for (auto& e : moved)
        if (paste.AppendEntity(std::move(e), 1) == 0)
            break; // out of memory: what did not fit is lost with `moved`
    // The extent can only be taken once all objects are in; it and the page size are what
    // PlacementOnPage works from at paste time.
    paste.UpdateExtent();
    paste.sourcePage[0] = page[0];
    paste.sourcePage[1] = page[1];
    return 1;
}

// Clones the selection and leaves this group as it was. The destination loses its former content
// even when nothing is selected, and the result is 1 in either case.
int CKRsVtGrp::CopySelectedTo(const int32_t page[2], CKRsVtGrp& destination, int placeInDrawOrder)
{
    if (placeInDrawOrder)
        EmptyForRefill(destination);
    else
        destination.Clear();
    bool any = false;
    for (CKRsVt* e : SelectedInDrawOrder(*this)) {
        std::unique_ptr<CKRsVt> copy = e->Clone();
        if (copy && destination.AppendEntity(std::move(copy), placeInDrawOrder) > 0)
            any = true;
    }
    if (any) {
        destination.UpdateExtent();
        destination.sourcePage[0] = page[0];
        destination.sourcePage[1] = page[1];
    }
    return 1;
}

// Chooses the move and the scale for a paste. Without a target page the default placement comes
// back unchanged. On a page of equal size the copy is offset; on a different size it keeps its
// coordinates unless it passes the right or upper limit of the page.
PastePlacement PlacementOnPage(const int32_t* targetPage, const int32_t sourcePage[2],
                               const DBox& extent, double offset)
{
    PastePlacement p;
    if (!targetPage)
        return p;
    const double W = targetPage[0], H = targetPage[1];
    const double x0 = extent.minX, y0 = extent.minY, x1 = extent.maxX, y1 = extent.maxY;
    if (targetPage[0] == sourcePage[0] && targetPage[1] == sourcePage[1]) {
        p.translate = true;
        p.dx = SamePageShift(W, x0, x1, offset);
        p.dy = SamePageShift(H, y0, y1, offset);
        return p;
    }
    const double w = x1 - x0, h = y1 - y0;
    if (x1 > W) {
        p.translate = true;
        if (w > W) {
            p.scale = true;
            p.factor = W / w;
            p.dx = -x0;
            p.dy = -y0;
        } else {
            // Too far out but small enough: centred on both axes. On a 100 by 100 page, x 120 to
            // 160 and y 10 to 30 give dx = 30 - 120 = -90 and dy = 40 - 10 = 30, so the result
            // covers 30 to 70 and 40 to 60.
            p.dx = (W - w) / 2 - x0;
            p.dy = (H - h) / 2 - y0;
        }
    }
    if (y1 > H) {
        p.translate = true;
        if (h > H) {
            // One factor serves both axes, so the smaller one must win: a width of 200 on 100
            // gives 0.5, a height of 400 on 100 gives 0.25, and 0.25 is used.
            p.factor = p.scale ? std::min(p.factor, H / h) : H / h;
            p.scale = true;
            p.dx = -x0;
            p.dy = -y0;
        } else if (!p.scale) {
            // Centring is skipped if the width already forced a scale, because that scaling relies
            // on the corner lying at the origin.
            p.dx = (W - w) / 2 - x0;
            p.dy = (H - h) / 2 - y0;
        }
    }
    return p;
}

int CKRsVtGrp::PasteFromBuffer(const int32_t* targetPage, CKSelection& selection, double offset)
{
    return PasteInto(*this, targetPage, selection, offset, nullptr, nullptr);
}

int CKRsVtGrp::PasteAt(const int32_t* targetPage, CKSelection& selection, double offset,
                       int32_t layerIndex, int32_t penNumber)
{
    return PasteInto(*this, targetPage, selection, offset, &layerIndex, &penNumber);
}

void CKRsVtGrp::CollectSelectedInDrawList(int list, std::vector<EntityId>& ids) const
{
    ids.clear();
    if (list < 0 || list >= kDrawOrderLists)
        return;
    // The lookup is built once for the whole walk; a listed id that it does not find is passed
    // over.
    const SelectedIds selected(*this);
    for (const EntityId& listed : drawOrder[list])
        if (const CKRsVt* e = selected.Find(listed); e && e->IsSelected())
            ids.push_back(listed);
}

int32_t CKRsVtGrp::CollectSelectedPositions(int list, std::vector<int32_t>& positions) const
{
    positions.clear();
    // Construction lines keep their order; list 4 never holds anything.
    if (list != 0 && list != 2 && list != 3)
        return 0;
    const auto& ids = drawOrder[list];
    const SelectedIds selected(*this);
    // Positions come out in ascending order, so positions[0] is the lowest, which
    // CanChangeDrawOrder relies on.
    for (size_t i = 0; i < ids.size(); ++i)
        if (const CKRsVt* e = selected.Find(ids[i]); e && e->IsSelected())
            positions.push_back(static_cast<int32_t>(i));
    return static_cast<int32_t>(positions.size());
}

// Splits each list into selected and other ids and joins them again, keeping the order within both
// parts. With A B C D and B, D selected, the front gives A C B D and the back gives B D A C.
int CKRsVtGrp::MoveSelectedInDrawOrder(int toFront)
{
    ++edits_;
    const SelectedIds selected(*this);
    for (int list : {0, 2, 3, 4}) {
        std::vector<EntityId> moved, kept;
        for (const EntityId& listed : drawOrder[list]) {
            CKRsVt* e = selected.Find(listed);
            if (e && e->IsSelected()) {
                // Entities that are moved also lose their selected bit.
                e->AndStatus(~kStatusSelected);
                moved.push_back(listed);
            } else {
                kept.push_back(listed);
            }
        }
        if (toFront)
            kept.insert(kept.end(), moved.begin(), moved.end());
        else
            kept.insert(kept.begin(), moved.begin(), moved.end());
        drawOrder[list] = std::move(kept);
    }
    return 1;
}

// Puts the given ids as one block directly before or after the anchor, in the order of ids. With A
// B C D, anchor B and ids D, A, placing after gives B D A C. The list is replaced only at the end,
// so a result of 0 leaves it untouched.
int CKRsVtGrp::SetDrawOrder(int list, const EntityId& anchor, const std::vector<EntityId>& ids,
                            int after)
{
    ++edits_;
    if (list < 0 || list >= kDrawOrderLists)
        return 0;
    // Only ids of this list's entities move, each once, so that every
    // entity stays in exactly one place.
    std::vector<EntityId> block;
    for (const EntityId& listed : ids) {
        const CKRsVt* e = FindById(listed);
        if (e && DrawOrderList(e->GetType()) == list &&
            std::find(block.begin(), block.end(), listed) == block.end())
            block.push_back(listed);
    }
    std::vector<EntityId> rest;
    for (const EntityId& listed : drawOrder[list])
        if (std::find(block.begin(), block.end(), listed) == block.end())
            rest.push_back(listed);
    // An anchor that is itself in the block is no longer in rest, so that request fails like an
    // unknown anchor.
    auto place = std::find(rest.begin(), rest.end(), anchor);
    if (place == rest.end())
        return 0;
    if (after)
        ++place;
    rest.insert(place, block.begin(), block.end());
    drawOrder[list] = std::move(rest);
    return 1;
}

int CKRsVtGrp::SetDrawOrderOfEntity(const CKRsVt& anchor, const std::vector<EntityId>& ids,
                                    int after)
{
    return SetDrawOrder(DrawOrderList(anchor.GetType()), anchor.id, ids, after);
}

// Tells whether a move to the front or back is worth offering. One list that passes is enough, but
// a selection covering all three lists completely is refused, as nothing would remain to move
// past.
int CKRsVtGrp::CanChangeDrawOrder(int toFront, int strict) const
{
    int32_t selected = 0, total = 0;
    bool passes = false;
    for (int list : {0, 3, 2}) {
        std::vector<int32_t> positions;
        const int32_t n = CollectSelectedPositions(list, positions);
        const int32_t length = static_cast<int32_t>(drawOrder[list].size());
        selected += n;
        total += length;
        if (n == 0 || length <= 1 || (strict && length <= 2))
            continue;
        // A single entity passes unless it is already at the end it would move to: in a list of 5,
        // position 4 fails for the front and position 3 passes. Two or more selected pass wherever
        // they lie.
        if (n >= 2 || (toFront && positions[0] <= length - 2) || (!toFront && positions[0] != 0))
            passes = true;
    }
    if (selected == 0 || selected == total)
        return 0;
    return passes ? 1 : 0;
}

// The result is an index into ids, not a drawing position. The first id's kind alone decides which
// list is searched; -1 stands for empty input, and 0 is returned when the first id has no entity
// or no list.
int32_t CKRsVtGrp::FindTopmostInIdList(const std::vector<EntityId>& ids) const
{
    if (ids.empty())
        return -1;
    const CKRsVt* first = FindById(ids[0]);
    const int list = first ? DrawOrderList(first->GetType()) : -1;
    if (list < 0)
        return 0;
    const auto& order = drawOrder[list];
    int32_t best = 0;
    std::ptrdiff_t highest = -1;
    for (size_t i = 0; i < ids.size(); ++i) {
        const std::ptrdiff_t at = std::find(order.begin(), order.end(), ids[i]) - order.begin();
        if (at > highest) {
            highest = at;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}
