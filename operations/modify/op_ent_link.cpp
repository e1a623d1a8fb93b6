/*
 * Runs the join as a pick that starts it and a pick that repeats. PickFirst stores the element and
 * its end in first_ and firstEnd_; each PickJoined measures its own end, has BuildJoin make the
 * new entity and Commit swap it in. Commit then points first_ at the result, so step_ stays 1 and
 * the chain grows until StepBack or a refused height question. The selection decides what leaves
 * the drawing: KeepSelected narrows it to the picked elements, and Commit removes whatever is
 * selected. first_ is an index into the root group, so it is checked against the count before a
 * later use.
 */
#include "operations/modify/op_ent_link.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "operations/xor_draw.h"
#include "platform/ui.h"

namespace {

constexpr int32_t kJoinUndo = 31;

const CKRVLine* AsLine(const CKRsVt& e)
{
    return e.GetType() == kTypeLine ? static_cast<const CKRVLine*>(&e) : nullptr;
}
const CKRVPolyLine* AsPolyline(const CKRsVt& e)
{
    return e.GetType() == kTypePolyLine ? static_cast<const CKRVPolyLine*>(&e) : nullptr;
}

// Squared distance: enough to tell which of two points is nearer, without a square root.
double Dist2(tagDVT2D a, tagDVT2D b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// The point of an end as EndNearest names it.
tagDVT2D EndPoint(const CKRsVt& e, int32_t end)
{
    if (const CKRVLine* line = AsLine(e))
        return end == 0 ? line->start : line->end;
    const auto& v = AsPolyline(e)->vertices;
    // `end` is used directly as the vertex index, so a caller must have turned away the -1 of
    // EndNearest first.
    return v[static_cast<size_t>(end)];
}

// The end a join leaves to be continued: a line's end point, a
// polyline's last vertex.
tagDVT2D LastEnd(const CKRsVt& e)
{
    if (const CKRVLine* line = AsLine(e))
        return line->end;
    return AsPolyline(e)->vertices.back();
}

// A line's end other than `end`.
tagDVT2D FarEnd(const CKRVLine& line, int32_t end)
{
    return end == 0 ? line.end : line.start;
}

// The height a polyline result compares: a line counts as height 0.
double HeightOf(const CKRsVt& e)
{
    const CKRVPolyLine* poly = AsPolyline(e);
    return poly ? poly->heightValue : 0.0;
}

bool IsHead(const CKRsVt& e)
{
    return (e.GetStatus() & kStatusGroupHead) != 0;
}
bool IsMember(const CKRsVt& e)
{
    // The head bit wins over the member bit, so the scan in Commit stops where the next group
    // begins.
    return !IsHead(e) && (e.GetStatus() & kStatusGroupMember) != 0;
}

} // namespace

int32_t EndNearest(tagDVT2D p, const CKRsVt& entity)
{
    if (const CKRVLine* line = AsLine(entity))
        return Dist2(p, line->start) < Dist2(p, line->end) ? 0 : 1;
    const CKRVPolyLine* poly = AsPolyline(entity);
    // A closed polyline has no end to join at, so it gets the same -1 as an unsuitable type.
    if (!poly || poly->open == 0 || poly->vertices.empty())
        return -1;
    const auto& v = poly->vertices;
    // Four vertices give 0 or 3. Equal distances go to the last vertex.
    return Dist2(p, v.front()) < Dist2(p, v.back()) ? 0 : static_cast<int32_t>(v.size() - 1);
}

VCKOpEntLink::~VCKOpEntLink() = default;

std::u16string VCKOpEntLink::GetKeyInPrompt() const
{
    return step_ == 1 ? u"連結先点を指定" : u"連結元点を指定";
}

std::u16string VCKOpEntLink::GetStatusPrompt() const
{
    return step_ == 1 ? u"連結先点を指定してください。" : u"連結元点を指定してください。";
}

int VCKOpEntLink::DrawFeedback(CKDrawContext& ctx)
{
    // The marks are a screen aid for the second step only and must not reach a printout.
    if (step_ < 1 || !ctx.dc || ctx.IsPrinting() ||
        ctx.dc->caps().technology != Technology::RasterDisplay || !view_ || !document_)
        return 1;
    CKRsVtGrp& root = *document_->RootGroup();
    if (first_ < 0 || first_ >= root.Count())
        return 0;
    const CKRsVt& f = *root.At(first_);
    std::vector<tagDVT2D> ends;
    if (const CKRVLine* line = AsLine(f))
        ends = {line->start, line->end};
    else if (const CKRVPolyLine* poly = AsPolyline(f))
        ends = poly->vertices;
    else
        return 0;
    const Pen pen = RubberBandPen();
    for (tagDVT2D p : ends) {
        const DcPoint c = view_->Context().ToDevice(p);
        // Four strokes of 3 device units form an X of the same size at any zoom: a point at (100,
        // 50) gets strokes to (103, 53), (97, 53), (103, 47) and (97, 47).
        for (const DcPoint d : {DcPoint{3, 3}, DcPoint{-3, 3}, DcPoint{3, -3}, DcPoint{-3, -3}})
            DrawLineRop(*ctx.dc, c, {c.x + d.x, c.y + d.y}, Rop2::CopyPen, pen);
    }
    return 1;
}

int VCKOpEntLink::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    return step_ == 0 ? PickFirst(snapped) : PickJoined(snapped);
}

int VCKOpEntLink::OnKeyIn()
{
    tagDVT2D p;
    // Once a point could be read the key counts as handled, even when the pick at that point finds
    // nothing.
    if (!ReadKeyInPointOrShowError(p))
        return 0;
    (void)OnPoint(0, {}, p, p);
    return 1;
}

int VCKOpEntLink::StepBack(uint32_t, DcPoint)
{
    if (step_ != 1)
        return 0;
    // first_ and firstEnd_ keep their old values; PickFirst overwrites both before step_ becomes 1
    // again.
    step_ = 0;
    if (document_ && document_->ClearSelection(0))
        RedrawAll();
    return 1;
}

int VCKOpEntLink::PickFirst(tagDVT2D p)
{
    CKRsVtGrp& root = *document_->RootGroup();
    int32_t index = -1;
    double d2 = 0;
    // DistanceTo supplies the index, which SelectAtPoint does not hand back; the selection is only
    // touched once something lies within tolerance.
    if (!root.DistanceTo(p, pickTolerance_, index, d2))
        return 0;
    if (!root.SelectAtPoint(p, pickTolerance_, 0, &document_->selection))
        return 0;
    // The picked entity alone: its group's other members are not joined.
    KeepSelected(index, index);
    const CKRsVt& f = *root.At(index);
    // An entity the selection did not accept is treated like one without a usable end: both give
    // -1 and leave through the same exit.
    const int32_t end = f.IsSelected() ? EndNearest(p, f) : -1;
    if (end < 0) {
        if (document_->ClearSelection(0))
            RedrawAll();
        return 0;
    }
    first_ = index;
    firstEnd_ = end;
    ShowEnd(EndPoint(f, end), true);
    document_->lastInputPoint = p;
    // Must be set before the redraw, because DrawFeedback draws the end marks only from step 1 on.
    step_ = 1;
    RedrawAll();
    return 1;
}

int VCKOpEntLink::PickJoined(tagDVT2D p)
{
    CKRsVtGrp& root = *document_->RootGroup();
    int32_t index = -1;
    double d2 = 0;
    // A second click on the element being continued is ignored, so it cannot be joined to itself.
    if (!root.DistanceTo(p, pickTolerance_, index, d2) || index == first_)
        return 0;
    if (first_ < 0 || first_ >= root.Count())
        return 0;
    document_->lastInputPoint = p;
    const CKRsVt& e = *root.At(index);
    // Other types are turned away before the selection changes, so the first element stays
    // selected for the next try.
    if (!AsLine(e) && !AsPolyline(e))
        return 0;
    (void)root.SelectAtPoint(p, pickTolerance_, 0, &document_->selection);
    const int32_t end = EndNearest(p, e);
    if (end < 0) {
        KeepSelected(first_, first_); // a closed polyline stays unselected
        RedrawAll();
        return 0;
    }
    KeepSelected(first_, index);
    const CKRsVt& f = *root.At(first_);
    if (!e.IsSelected() || !f.IsSelected())
        return 0; // the selection filter kept one out: nothing would leave for it
    // Cancelling the height question gives up the whole chain, not just this pick: the next click
    // chooses a new first element.
    if (!HeightsAccepted(f, e)) {
        step_ = 0;
        (void)document_->ClearSelection(0);
        RedrawAll();
        return 1;
    }
    std::unique_ptr<CKRsVt> made = BuildJoin(f, e, end);
    if (!made || !Commit(index, std::move(made)))
        return 0;
    // Commit has taken the entities behind f and e out of the group, so the end is read through
    // first_, which now names the result. The cursor stays where it is; only the view may follow.
    ShowEnd(LastEnd(*root.At(first_)), false);
    RedrawAll();
    return 1;
}

bool VCKOpEntLink::HeightsAccepted(const CKRsVt& f, const CKRsVt& e)
{
    const bool twoLines = AsLine(f) && AsLine(e);
    if (twoLines)
        return true; // never asked, whatever the result
    // Heights are compared exactly. A line and a polyline of height 2.5 lead to the question, two
    // polylines of 2.5 do not.
    const bool agree =
        AsLine(f) || AsLine(e) ? HeightOf(f) == 0 && HeightOf(e) == 0 : HeightOf(f) == HeightOf(e);
    if (agree)
        return true;
    RedrawAll();
    return ui().messageBox(u"連結するポリラインの高さが異なります。\n"
                           u"最初に選択したポリラインの高さを反映します。",
                           u"", MessageButtons::OkCancel,
                           MessageIcon::Warning) == MessageAnswer::Ok;
}

std::unique_ptr<CKRsVt> VCKOpEntLink::BuildJoin(const CKRsVt& f, const CKRsVt& e,
                                                int32_t joinedEnd) const
{
    // Layer, pen, line type and width class all come from the first element; those of the joined
    // one are lost.
    int32_t lineType = 0, widthClass = 0;
    (void)f.GetLineAttr(lineType, widthClass);
    const CKRVLine* fLine = AsLine(f);
    const CKRVLine* eLine = AsLine(e);
    if (fLine && eLine && Options().Convert.mode == 0) {
        // The joined ends are dropped, whether they met or not.
        auto line = std::make_unique<CKRVLine>();
        line->layer = f.layer;
        line->pen = f.pen;
        line->lineType = lineType;
        line->widthClass = widthClass;
        line->width = 0;
        // Line (0,0)-(10,0) picked at its end and line (10,5)-(20,5) picked at its start become
        // (0,0)-(20,5).
        line->start = FarEnd(*fLine, firstEnd_);
        line->end = FarEnd(*eLine, joinedEnd);
        return line;
    }
    auto poly = std::make_unique<CKRVPolyLine>();
    poly->layer = f.layer;
    poly->pen = f.pen;
    poly->lineType = lineType;
    poly->widthClass = widthClass;
    poly->width = 0;
    // EndNearest refuses a closed polyline, so the result must be open to be continued later.
    poly->open = 1;
    if (const CKRVPolyLine* fPoly = AsPolyline(f)) {
        poly->heightValue = fPoly->heightValue;
        poly->heightFlag = fPoly->heightFlag;
    }
    std::vector<tagDVT2D>& out = poly->vertices;
    // Coinciding joined ends give one vertex.
    const auto add = [&out](tagDVT2D v) {
        // The comparison is exact: ends that differ by the smallest fraction stay two vertices
        // with a tiny segment between. It also drops vertices repeated in a row inside either
        // source.
        if (out.empty() || out.back().x != v.x || out.back().y != v.y)
            out.push_back(v);
    };
    // F's part ends at its joined end, E's part starts at its own.
    if (fLine) {
        add(FarEnd(*fLine, firstEnd_));
        add(EndPoint(*fLine, firstEnd_));
    } else {
        const auto& v = AsPolyline(f)->vertices;
        // A polyline picked at its first vertex is walked backwards so that its joined end comes
        // last. A,B,C picked at A and D,E,F picked at F give C,B,A,F,E,D.
        if (firstEnd_ == 0)
            std::for_each(v.rbegin(), v.rend(), add);
        else
            std::for_each(v.begin(), v.end(), add);
    }
    if (eLine) {
        add(EndPoint(*eLine, joinedEnd));
        add(FarEnd(*eLine, joinedEnd));
    } else {
        const auto& v = AsPolyline(e)->vertices;
        if (joinedEnd == 0)
            std::for_each(v.begin(), v.end(), add);
        else
            std::for_each(v.rbegin(), v.rend(), add);
    }
    return poly;
}

bool VCKOpEntLink::Commit(int32_t joined, std::unique_ptr<CKRsVt> made)
{
    CKRsVtGrp& root = *document_->RootGroup();
    CKSelection& selection = document_->selection;
    // Room for the result is reserved while the two sources are still in place, so a refusal here
    // costs nothing.
    if (!root.ReserveMore(1))
        return false;
    // Ids and list numbers are read now because both entities are gone by the time the draw order
    // is mended.
    const EntityId firstId = root.At(first_)->id;
    const EntityId joinedId = root.At(joined)->id;
    const int firstList = CKRsVtGrp::DrawOrderList(root.At(first_)->GetType());
    const int joinedList = CKRsVtGrp::DrawOrderList(root.At(joined)->GetType());

    // A group whose head leaves gets the next member that stays as its
    // head. The record keeps those members before and after, so that undo
    // and redo give the group back as it was.
    std::vector<CKRsVt*> newHeads;
    for (int32_t i : {first_, joined}) {
        if (!IsHead(*root.At(i)))
            continue;
        // Members follow their head directly in the array. With the head at 4, members at 5 and 6,
        // and 4 and 5 being joined, entity 6 becomes the head.
        for (int32_t j = i + 1; j < root.Count() && IsMember(*root.At(j)); ++j)
            if (j != first_ && j != joined) {
                newHeads.push_back(root.At(j));
                break;
            }
    }
    const auto markNewHeads = [&](bool selected) {
        for (CKRsVt* e : newHeads) {
            if (selected)
                e->OrStatus(kStatusSelected);
            else
                e->AndStatus(~kStatusSelected);
        }
        root.CollectSelection(selection);
    };

    // The heirs are selected only while the record opens, so that it takes them in with their old
    // status. They must be deselected again before RemoveSelected, or they would leave the drawing
    // too.
    markNewHeads(true);
    document_->SetModifiedFlag(1);
    CKUndoMgr& undo = document_->UndoManager();
    if (!undo.BeginRecord(kJoinUndo, UndoParam{}, 1)) {
        markNewHeads(false);
        return false;
    }
    markNewHeads(false);
    for (CKRsVt* e : newHeads) {
        // Changed only after the record has opened; earlier, undo would bring back the new status
        // instead of the old one.
        e->AndStatus(~kStatusGroupMember);
        e->OrStatus(kStatusGroupHead);
    }
    // Removing and appending alter the draw order lists, so they are copied here, put back whole
    // and then patched by id.
    std::vector<EntityId> orderBefore[CKRsVtGrp::kDrawOrderLists];
    std::copy(std::begin(root.drawOrder), std::end(root.drawOrder), std::begin(orderBefore));
    (void)root.RemoveSelected(selection); // the two joined; the record keeps them
    const int32_t count = root.AppendEntity(std::move(made), 1);
    const EntityId madeId = root.At(count - 1)->id;
    (void)document_->SelectEntity(count - 1);

    // The new entity is drawn where the first element was.
    std::copy(std::begin(orderBefore), std::end(orderBefore), std::begin(root.drawOrder));
    if (firstList >= 0)
        std::replace(root.drawOrder[firstList].begin(), root.drawOrder[firstList].end(), firstId,
                     madeId);
    // The result takes one place, not two: in a shared list 7,3,9, joining 3 and 9 into 12 leaves
    // 7,12.
    if (joinedList >= 0)
        std::erase(root.drawOrder[joinedList], joinedId);
    root.NoteEdited();

    // Selected once more so that the closing record also takes in their new head status.
    for (CKRsVt* e : newHeads)
        e->OrStatus(kStatusSelected);
    undo.EndRecord(1);
    for (CKRsVt* e : newHeads)
        e->AndStatus(~kStatusSelected);
    // The result is the last entity and alone keeps its selection, which the next PickJoined
    // requires of the first element.
    for (int32_t i = 0; i < root.Count() - 1; ++i)
        root.At(i)->AndStatus(~kStatusSelected);
    root.CollectSelection(selection);

    first_ = root.Count() - 1;
    firstEnd_ = 1;
    return true;
}

// Only takes selection away: an entity at a or b that was not selected stays so. Passing one index
// twice keeps that entity alone.
void VCKOpEntLink::KeepSelected(int32_t a, int32_t b)
{
    CKRsVtGrp& root = *document_->RootGroup();
    for (int32_t i = 0; i < root.Count(); ++i)
        if (i != a && i != b)
            root.At(i)->AndStatus(~kStatusSelected);
    root.CollectSelection(document_->selection);
}

void VCKOpEntLink::ShowEnd(tagDVT2D p, bool moveCursor)
{
    if (!view_)
        return;
    const DcSize client = view_->Window().ClientSize();
    tagDVT2D a, b;
    view_->DeviceToDrawing({0, 0}, a);
    view_->DeviceToDrawing({client.cx, client.cy}, b);
    // The drawing's axes may run against the window's, hence the absolute sizes and the min/max
    // below.
    const double w = std::abs(b.x - a.x), h = std::abs(b.y - a.y);
    const bool inside = p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
                        p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y);
    // The rectangle keeps the visible width and height: with 200 by 100 in view and p at (500,
    // 300) it runs from (400, 250) to (600, 350).
    if (!inside)
        view_->CenterOnRect({p.x - w / 2, p.y - h / 2}, {p.x + w / 2, p.y + h / 2});
    if (!moveCursor)
        return;
    // Converted only after the centring, which changes where p lies in the window.
    DcPoint device;
    view_->DrawingToDevice(p, device);
    WarpCursor(view_->Window(), device);
}

void VCKOpEntLink::RedrawAll()
{
    if (document_)
        documentFrame().UpdateAllViews(*document_, 0, nullptr);
}
