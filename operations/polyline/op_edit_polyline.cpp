/*
 * Edits one chosen polyline: its vertices are moved, added or deleted, and its shape opened,
 * closed or split in two. step_ drives the handlers: 0 nothing chosen, 1 chosen, 2 a vertex
 * dragged with the button held, 3 a vertex moved from the menu until the next press. The handlers
 * set current_; changes that keep the entity go through edit(), which makes the undo record, while
 * SplitAtVertex makes its own. polyline_ is an index into the root group and outlives a return to
 * step 0, so step_ is tested along with it.
 */
#include "operations/polyline/op_edit_polyline.h"

#include <chrono>
#include <new>
#include <utility>
#include <vector>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "entities/polyline.h"
#include "geometry/lines.h"
#include "operations/polyline/polyline_edit_support.h"
#include "platform/ui.h"

namespace {

constexpr int32_t kEditPolyLineUndo = 46;
constexpr int32_t kPolyDivisionUndo = 48;

constexpr unsigned kPermissionTimer = 33750;

// Shared by all instances of the operation: 0 from the moment a click chooses a polyline until the
// double-click time has run out, then 1. This keeps a double click that chooses a polyline from
// also deleting one of its vertices.
int32_t doubleClickPermission = 0;

// Stopping the timer matters as much as the reset: one still running would set the permission
// later.
void withdrawPermission()
{
    doubleClickPermission = 0;
    ui().killTimer(kPermissionTimer);
}

void grantPermissionLater()
{
    withdrawPermission();
    ui().setTimer(kPermissionTimer, ui().doubleClickTime(), [](unsigned id) {
        ui().killTimer(id);
        doubleClickPermission = 1;
    });
}

// The index of the segment nearest to p (from vertex i to i + 1, the
// closing one too on a closed polyline; the lower index of equals); -1
// without a segment.
int32_t nearestSegment(const tagRVPOLY& data, tagDVT2D p)
{
    const auto n = static_cast<int32_t>(data.vertices.size());
    const int32_t segments = data.open == 0 ? n : n - 1;
    int32_t best = -1;
    double bestDistance = 0;
    for (int32_t i = 0; i < segments; ++i) {
        tagDVT2D foot{};
        const double d =
            DistanceToSegment(data.vertices[static_cast<size_t>(i)],
                              data.vertices[static_cast<size_t>((i + 1) % n)], p, foot);
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// The change functions share one signature so that edit() can take any of them; an unnamed
// parameter is one the change does not need. Here an index outside the list leaves the data as it
// is.
void moveVertex(tagRVPOLY& data, int32_t v, tagDVT2D p)
{
    if (v >= 0 && static_cast<size_t>(v) < data.vertices.size())
        data.vertices[static_cast<size_t>(v)] = p;
}

void addVertex(tagRVPOLY& data, int32_t, tagDVT2D p)
{
    // The new point goes in after the first vertex of the nearest segment. On a closed polyline of
    // 4 vertices the closing segment has index 3, so the point is appended at index 4. Without a
    // segment, as with a single open vertex, it goes second.
    const int32_t i = nearestSegment(data, p);
    if (i >= 0)
        data.vertices.insert(data.vertices.begin() + i + 1, p);
    else if (!data.vertices.empty())
        data.vertices.insert(data.vertices.begin() + 1, p);
}

void deleteVertex(tagRVPOLY& data, int32_t v, tagDVT2D)
{
    // As CKRVPolyLine::DeleteVertex: two vertices always stay.
    if (v >= 0 && static_cast<size_t>(v) < data.vertices.size() && data.vertices.size() > 2)
        data.vertices.erase(data.vertices.begin() + v);
}

// Only the flag changes, since the closing segment is not stored: 4 vertices mean 4 segments when
// closed and 3 when open.
void openPolyline(tagRVPOLY& data, int32_t, tagDVT2D)
{
    data.open = 1;
}

void closePolyline(tagRVPOLY& data, int32_t, tagDVT2D)
{
    data.open = 0;
}

// A piece of the split: a new open polyline with the attributes of the
// one split and the vertices given.
std::unique_ptr<CKRsVt> splitPiece(const CKRVPolyLine& from, std::vector<tagDVT2D> vertices)
{
    auto piece = std::make_unique<CKRVPolyLine>();
    piece->layer = from.layer;
    piece->pen = from.pen;
    piece->lineType = from.lineType;
    piece->widthClass = from.widthClass;
    piece->width = from.width;
    piece->heightValue = from.heightValue;
    piece->heightFlag = from.heightFlag;
    piece->open = 1;
    piece->vertices = std::move(vertices);
    return piece;
}

} // namespace

int32_t DoubleClickPermission()
{
    return doubleClickPermission;
}

std::u16string VCKOpEditPolyLine::GetKeyInPrompt() const
{
    return step_ == 0 ? u"ポリラインを選択" : u"点をドラッグ";
}

std::u16string VCKOpEditPolyLine::GetStatusPrompt() const
{
    return step_ == 0 ? u"ポリラインを選択してください。"
                      : u"点をドラッグして移動してください。右クリックでメニューが表示されます。";
}

// Looked up from the index at each call, since a split replaces the entity; null without a
// document or when the index does not name a polyline.
CKRVPolyLine* VCKOpEditPolyLine::chosen() const
{
    return document_ ? PolylineAt(*document_->RootGroup(), polyline_) : nullptr;
}

void VCKOpEditPolyLine::redrawAll()
{
    if (document_)
        documentFrame().UpdateAllViews(*document_, 0, nullptr);
}

void VCKOpEditPolyLine::takePoint(uint32_t flags, DcPoint point, CFsView* view)
{
    view_ = view;
    if (view)
        (void)SnapCursor(flags, point, *view);
    current_ = snappedPoint_;
    if (document_)
        document_->lastInputPoint = current_;
}

int VCKOpEditPolyLine::DrawFeedback(CKDrawContext& ctx)
{
    const CKRVPolyLine* polyline = step_ == 0 ? nullptr : chosen();
    if (!polyline || !ctx.dc || ctx.IsPrinting() || !view_)
        return 1;
    DrawVertexMarks(*ctx.dc, *view_, *polyline);
    // Steps 2 and 3 also preview the segments the move would give. On a closed polyline of 4
    // vertices, vertex 0 is joined to 3 and 1; an end vertex of an open one gets a single line.
    if (step_ != 2 && step_ != 3)
        return 1;
    const int32_t n = polyline->VertexCount();
    if (vertex_ < 0 || vertex_ >= n)
        return 1;
    const bool closed = polyline->open == 0;
    const auto at = [&](int32_t i) { return polyline->vertices[static_cast<size_t>(i)]; };
    if (vertex_ > 0)
        DrawXorLine(*ctx.dc, current_, at(vertex_ - 1));
    else if (closed)
        DrawXorLine(*ctx.dc, current_, at(n - 1));
    if (vertex_ < n - 1)
        DrawXorLine(*ctx.dc, current_, at(vertex_ + 1));
    else if (closed)
        DrawXorLine(*ctx.dc, current_, at(0));
    return 1;
}

// Runs `change` on a copy and puts the result in only if it differs, so a deletion refused at two
// vertices makes no undo record. Vertices and the open flag are compared because the change
// functions touch nothing else. False means nothing changed or the record did not open.
bool VCKOpEditPolyLine::edit(void (*change)(tagRVPOLY&, int32_t, tagDVT2D), int32_t vertex)
{
    CKRVPolyLine* polyline = chosen();
    if (!polyline)
        return false;
    tagRVPOLY edited = *polyline;
    change(edited, vertex, current_);
    if (edited.vertices == polyline->vertices && edited.open == polyline->open)
        return false; // nothing to record
    // The record keeps the selection: the polyline must be in it.
    if (!polyline->IsSelected())
        (void)document_->SelectEntity(polyline_);
    CKUndoMgr& undo = document_->UndoManager();
    // The record has to open before the new data goes in, while the entity still has its old
    // shape.
    if (!undo.BeginRecord(kEditPolyLineUndo, UndoParam(polyline_), 1))
        return false;
    document_->SetModifiedFlag(1);
    // Assigns the tagRVPOLY part alone, so the entity object stays the same one in the group and
    // polyline_ remains valid.
    static_cast<tagRVPOLY&>(*polyline) = std::move(edited);
    CKRsVtGrp& root = *document_->RootGroup();
    polyline->GetExtent(nullptr, &root);
    root.NoteEdited(polyline_);
    undo.EndRecord(1);
    return true;
}

void VCKOpEditPolyLine::choose(int32_t index)
{
    grantPermissionLater();
    polyline_ = index;
    step_ = 1;
    redrawAll();
}

int VCKOpEditPolyLine::OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    takePoint(flags, point, view);
    (void)ToggleFeedback();
    if (!document_) {
        UpdatePrompt(1);
        return 1;
    }
    if (step_ == 3) {
        (void)edit(moveVertex, vertex_);
        dragging_ = 0;
        step_ = 1;
        redrawAll();
        UpdatePrompt(1);
        return 1;
    }
    (void)document_->ClearSelection(0);
    CKRsVtGrp& root = *document_->RootGroup();
    const int32_t index = NearestEntityIndex(root, current_);
    if (!PolylineAt(root, index)) {
        withdrawPermission();
        step_ = 0;
        redrawAll();
        UpdatePrompt(1);
        return 1;
    }
    // A press that fails this test leaves the earlier choice and its step in force, although the
    // selection was cleared above; edit() selects the polyline again when it needs to.
    if (root.SelectAtPoint(current_, pickTolerance_, 0, &document_->selection) != 1) {
        UpdatePrompt(1);
        return 1;
    }
    // The first press on a polyline chooses it; a further press on the same one takes hold of its
    // nearest vertex.
    if (index == polyline_ && step_ != 0) {
        dragging_ = 1;
        dragStart_ = current_;
        step_ = 2;
        vertex_ = NearestVertex(*PolylineAt(root, index), current_);
        (void)ToggleFeedback();
    } else {
        choose(index);
    }
    UpdatePrompt(1);
    return 1;
}

int VCKOpEditPolyLine::OnTrackMove(uint32_t flags, DcPoint point, CFsView* view)
{
    // dragging_ is set in steps 2 and 3 alike, so the vertex follows the mouse with or without the
    // button held.
    if (!dragging_)
        return 0;
    (void)ToggleFeedback();
    view_ = view;
    if (view)
        (void)SnapCursor(flags, point, *view);
    current_ = snappedPoint_;
    (void)ToggleFeedback();
    return 1;
}

int VCKOpEditPolyLine::OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view)
{
    if (step_ == 2) {
        (void)ToggleFeedback();
        takePoint(flags, point, view);
        // A press and release at one point must not edit: the vertex taken is merely the nearest
        // one and would jump to the cursor.
        if (current_.x != dragStart_.x || current_.y != dragStart_.y)
            (void)edit(moveVertex, vertex_);
        step_ = 1;
        dragging_ = 0;
        redrawAll();
    } else {
        takePoint(flags, point, view);
    }
    UpdatePrompt(1);
    return 1;
}

// Deletes the vertex nearest to current_, as left by the presses and releases before it; the point
// passed in is not read.
int VCKOpEditPolyLine::OnLButtonDblClk(uint32_t, DcPoint, CFsView* view)
{
    view_ = view;
    if (doubleClickPermission == 0)
        return 0;
    const CKRVPolyLine* polyline = chosen();
    if (!polyline)
        return 0;
    (void)ToggleFeedback();
    (void)edit(deleteVertex, NearestVertex(*polyline, current_));
    step_ = 1;
    redrawAll();
    UpdatePrompt(1);
    return 1;
}

int VCKOpEditPolyLine::OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    if (step_ == 0)
        return 0;
    view_ = view;
    if (view)
        (void)SnapCursor(flags, point, *view);
    current_ = snappedPoint_;
    // The menu's commands work with the current_ set just above. When no menu is shown the button
    // steps back: from 1 to no choice, from 2 or 3 to 1 with the vertex unmoved, since edit() has
    // not run yet.
    if (step_ == 1 && document_ && view &&
        NearestEntityIndex(*document_->RootGroup(), current_) == polyline_ && chosen()) {
        view->Window().ShowContextMenu(kEditMenu, 0, u"", point);
        (void)ToggleFeedback();
        return 1;
    }
    (void)ToggleFeedback();
    if (step_ == 1) {
        step_ = 0;
        if (document_)
            (void)document_->ClearSelection(0);
    } else {
        step_ = 1;
        dragging_ = 0;
    }
    redrawAll();
    UpdatePrompt(1);
    return 1;
}

int VCKOpEditPolyLine::OnEnterKey(CFsView* view)
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    view_ = view;
    current_ = typed;
    (void)ToggleFeedback();
    if (step_ == 0 && document_) {
        (void)document_->ClearSelection(0);
        CKRsVtGrp& root = *document_->RootGroup();
        const int32_t index = NearestEntityIndex(root, current_);
        if (PolylineAt(root, index) &&
            root.SelectAtPoint(current_, pickTolerance_, 0, &document_->selection) == 1) {
            polyline_ = index;
            step_ = 1;
            redrawAll();
        }
    }
    UpdatePrompt(1);
    return 1;
}

int VCKOpEditPolyLine::OnCmdMsg(uint32_t command)
{
    // The range test relies on kVertexMove being the lowest of these commands and kSplit the
    // highest. A command in range counts as handled even with nothing chosen.
    if (command < kVertexMove || command > kSplit)
        return 0;
    OnEditCommand(command);
    return 1;
}

std::optional<DocumentOperations::CommandUpdate> VCKOpEditPolyLine::OnCmdUpdate(uint32_t command)
{
    if (command < kVertexMove || command > kSplit)
        return std::nullopt;
    const CKRVPolyLine* polyline = step_ == 0 ? nullptr : chosen();
    const bool open = polyline && polyline->open != 0;
    const bool closed = polyline && polyline->open == 0;
    return DocumentOperations::CommandUpdate{true, (command == kOpen && open) ||
                                                       (command == kClose && closed)};
}

void VCKOpEditPolyLine::OnEditCommand(uint32_t command)
{
    const CKRVPolyLine* polyline = step_ == 0 ? nullptr : chosen();
    if (!polyline || command < kVertexMove || command > kSplit)
        return;
    const int32_t nearest = NearestVertex(*polyline, current_);
    switch (command) {
    case kVertexMove:
        (void)ToggleFeedback();
        // The command only prepares the move, which the next press carries out in OnLButtonDown.
        // Hence the return, which skips the reset to step 1 below.
        step_ = 3;
        vertex_ = nearest;
        dragging_ = 1;
        (void)ToggleFeedback();
        return;
    case kVertexAdd: (void)edit(addVertex, 0); break;
    case kVertexDelete: (void)edit(deleteVertex, nearest); break;
    case kOpen: (void)edit(openPolyline, 0); break;
    case kClose: (void)edit(closePolyline, 0); break;
    case kSplit: (void)SplitAtVertex(nearest); break;
    default: return;
    }
    if (command != kOpen && command != kClose) {
        step_ = 1;
        dragging_ = 0;
    }
    redrawAll();
    UpdatePrompt(1);
}

int VCKOpEditPolyLine::SplitAtVertex(int32_t v)
{
    CKRVPolyLine* polyline = chosen();
    if (!polyline)
        return 0;
    const int32_t n = polyline->VertexCount();
    // A split at vertex 0 would leave a first piece of one vertex, on a closed polyline too. The
    // last vertex is refused only on an open one, as a closed one still has its closing segment
    // after it.
    if (v <= 0 || n == 0) {
        (void)ui().messageBox(u"始点での分割は出来ません", u"", MessageButtons::Ok,
                              MessageIcon::Warning);
        return 0;
    }
    if (polyline->open != 0 && v == n - 1) {
        (void)ui().messageBox(u"終点での分割は出来ません", u"", MessageButtons::Ok,
                              MessageIcon::Warning);
        return 0;
    }
    if (!polyline->IsSelected())
        (void)document_->SelectEntity(polyline_);
    CKUndoMgr& undo = document_->UndoManager();
    if (!undo.BeginRecord(kPolyDivisionUndo, UndoParam(polyline_), 1))
        return 0;
    CKRsVtGrp& root = *document_->RootGroup();
    bool split = false;
    try {
        const auto& all = polyline->vertices;
        // Vertex v ends the first piece and starts the second. An open polyline 0 1 2 3 4 split at
        // 2 gives 0 1 2 and 2 3 4; a closed one 0 1 2 3 split at 1 gives 0 1 and 1 2 3 0, the
        // start repeated to keep the closing segment.
        std::vector<tagDVT2D> tail(all.begin() + v, all.end());
        if (polyline->open == 0)
            tail.push_back(all.front());
        std::vector<std::unique_ptr<CKRsVt>> pieces;
        pieces.push_back(splitPiece(*polyline, {all.begin(), all.begin() + v + 1}));
        pieces.push_back(splitPiece(*polyline, std::move(tail)));
        split = ReplaceWithPieces(root, polyline_, std::move(pieces));
    } catch (const std::bad_alloc&) {
        // Caught here so that the record opened above still gets closed, with 0.
        split = false;
    }
    if (!split) {
        undo.EndRecord(0);
        return 0;
    }
    // The other members of a group the split polyline belonged to are
    // still selected; the record keeps them as they are.
    root.CollectSelection(document_->selection);
    document_->SetModifiedFlag(1);
    undo.EndRecord(1);
    // The second piece is chosen, and the only entity selected.
    root.CollectSelection(document_->selection);
    (void)document_->ClearSelection(0);
    polyline_ = root.Count() - 1;
    (void)document_->SelectEntity(polyline_);
    step_ = 1;
    UpdatePrompt(1);
    return 1;
}
