/*
 * Turns clicks, typed points and command bar choices into closed loops gathered in path A. OnPoint
 * hands each point to the routine for the current mode: a traced loop goes straight into path A,
 * free-trace pieces wait in path B, and polygon vertices wait in chain_ until they form a loop.
 * OnLoopComplete then tells the subclass, after the paths have been updated. step_, freeState_ and
 * the highlighted element must change together, since prompts, preview and step back all read
 * them. Begin must run first, because it sets the mode and the group the tracer works on.
 */
#include "operations/select/op_sel_loop.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "entities/group/selection.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "entities/trace/piece_geometry.h"
#include "environment/option_values.h"
#include "geometry/angles.h"
#include "operations/angle_step.h"
#include "operations/op_cmd_manager.h"

namespace {

// The views redraw one entity (its highlight changed).
constexpr int kHintElement = 18;
// The traced pieces are drawn in this pen.
constexpr int32_t kPieceColour = 14;
// Free-trace pieces closer than this (squared, mm²) meet.
constexpr double kJoinTolerance2 = 1e-6;
// A pick this close (squared, mm²) to the start names no piece.
constexpr double kEmptyPiece2 = 1e-14;

// Left squared to save a root, so limits compared with it are squared too: 1e-6 stands for a
// distance of 0.001 mm.
double dist2(tagDVT2D a, tagDVT2D b)
{
    return Dot(a - b, a - b);
}

// The element types free trace can cut a piece from. Everything else, polylines included, is
// refused by PointFreeTrace.
bool traceable(int32_t type)
{
    switch (type) {
    case kTypeLine:
    case kTypeCline:
    case kTypeArc:
    case kTypeCircle:
    case kTypeOval:
    case kTypeEarc:
    case kTypeNurbs: return true;
    default: return false;
    }
}

} // namespace

// Indexes below the count overwrite in place and leave the count alone, which is how free trace
// replaces its start point. With a growth of 256, index 255 needs a block of 256 entries and index
// 256 one of (256 / 256 + 1) * 256 = 512.
int PointBufferSetAt(LoopPointChain& buffer, int32_t index, tagDVT2D point)
{
    if (index < 0 || buffer.growth <= 0)
        return 0;
    if (index >= buffer.count) {
        const auto needed = static_cast<size_t>(index) + 1;
        if (needed > buffer.points.size()) {
            const size_t step = static_cast<size_t>(buffer.growth);
            try {
                buffer.points.resize((static_cast<size_t>(index) / step + 1) * step);
            } catch (const std::bad_alloc&) {
                // A failed resize leaves the vector as it was, and count has not been touched yet,
                // so the chain stays usable.
                return 0;
            }
        }
        buffer.count = index + 1;
    }
    buffer.points[static_cast<size_t>(index)] = point;
    return 1;
}

// groupRef is kept, so an emptied path can be filled again without being tied to its group anew.
void ClearTrackPath(CMxTrackPath& path)
{
    path.pieces.SetSize(0);
    path.loopSizes.clear();
    path.box = DBox::Empty();
}

// The paths hold the address of tracer_.group, not its value, so they follow when Begin or OnPoint
// sets another group. This ties them to this object's own tracer_.
VCKOpSelLoop::VCKOpSelLoop()
{
    pathA_.groupRef = &tracer_.group;
    pathB_.groupRef = &tracer_.group;
}

VCKOpSelLoop::~VCKOpSelLoop() = default;

// --- Prompts ---------------------------------------------------------------------

std::u16string VCKOpSelLoop::GetTitle() const
{
    return u"選択";
}

std::u16string VCKOpSelLoop::GetKeyInPrompt() const
{
    switch (mode_) {
    case 0:
    case 1: return u"輪郭を指定";
    case 2:
        return freeState_ == 0 ? u"始点を指定" : freeState_ == 1 ? u"要素を指定" : u"終点を指定";
    default: return u"点を指定";
    }
}

std::u16string VCKOpSelLoop::GetStatusPrompt() const
{
    switch (mode_) {
    case 0:
    case 1: return u"輪郭を指定してください。";
    case 2:
        return freeState_ == 0   ? u"始点を指定してください。"
               : freeState_ == 1 ? u"要素を指定してください。"
                                 : u"終点を指定してください。";
    case 3: return u"点を指定してください。";
    default: return u"ポリライン、点を指定してください。";
    }
}

// Answers 1 for the steps that look for an element or region under the raw cursor, and 0 for those
// that mainly take a snapped point.
int32_t VCKOpSelLoop::GetStepPickKind()
{
    if (mode_ == 0 || mode_ == 1)
        return 1;
    if (mode_ == 2 && freeState_ == 1)
        return 1;
    return 0;
}

// --- Mode ------------------------------------------------------------------------

int32_t VCKOpSelLoop::GetLoopModeFromBar() const
{
    // The closed-loop list wins over the trace list. Its entry 1 gives mode 2, for example, while
    // entry 0 of the trace list gives mode 1. Modes 3 and 4 can be chosen only from the first
    // list, and 3 is also the fallback.
    const DocumentFrame& frame = documentFrame();
    static constexpr int32_t kClosedLoopModes[] = {0, 2, 3, 4};
    static constexpr int32_t kTraceModes[] = {1, 2};
    const int32_t closed = frame.OptionListSelection(kClosedLoopCombo);
    if (closed >= 0 && closed < 4)
        return kClosedLoopModes[closed];
    const int32_t trace = frame.OptionListSelection(kTraceCombo);
    if (trace >= 0 && trace < 2)
        return kTraceModes[trace];
    return 3;
}

int VCKOpSelLoop::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    const int result = VCKOperate::Begin(document, commandId, pointCount);
    mode_ = GetLoopModeFromBar();
    tracer_.group = document ? document->RootGroup() : nullptr;
    // Free trace starts with object snapping.
    if (mode_ == 2)
        Options().PointMode.on = 1;
    return result;
}

int VCKOpSelLoop::OnOptionCommand(int32_t control)
{
    if (control == kClosedLoopCombo || control == kTraceCombo) {
        const int32_t mode = GetLoopModeFromBar();
        // Choosing the current mode again keeps the pick in progress. A real change drops the
        // unfinished part while the old mode is still set, and keeps the loops in path A.
        if (mode != mode_) {
            ResetLoop(0);
            mode_ = mode;
            if (mode_ == 2)
                Options().PointMode.on = 1;
        }
        return 1;
    }
    if (control == kFinishButton)
        return Finish();
    return 0;
}

// --- State -----------------------------------------------------------------------

void VCKOpSelLoop::ResetLoop(int all)
{
    // Done first, while the highlighted element and its index are still known. step_ is not
    // touched here, so callers that need another value set it themselves.
    Unhighlight();
    lastPolylinePoints_ = 0;
    if (all)
        ClearTrackPath(pathA_);
    ClearTrackPath(pathB_);
    chain_.Free();
    freeState_ = 0;
}

// Modes 0 and 1 answer 0 because each click there completes its own loop. In modes 3 and 4 two
// vertices give -1 and three give 1.
int VCKOpSelLoop::GetLoopState() const
{
    switch (mode_) {
    case 2: return pathB_.PieceCount() > 0 && RequiresClosedPath() == 0 ? 1 : 0;
    case 3:
    case 4:
        if (chain_.count == 0)
            return 0;
        return chain_.count < 3 ? -1 : 1;
    default: return 0;
    }
}

// Asks the document's command manager first and falls back to the id stored in this operation. The
// tracer gets the result, and PointFreeTrace uses it to refuse NURBS elements for the offset
// command.
int32_t VCKOpSelLoop::CurrentCommand() const
{
    const auto* manager =
        document_ ? dynamic_cast<const COpCmdManager*>(&document_->Operations()) : nullptr;
    return manager ? static_cast<int32_t>(manager->CurrentOperation()) : commandId_;
}

void VCKOpSelLoop::SetLastPoint(tagDVT2D p)
{
    if (document_)
        document_->lastInputPoint = p;
}

void VCKOpSelLoop::RedrawElement(const CKRsVt& entity)
{
    if (!document_)
        return;
    for (CFsView* view : document_->Views())
        view->OnUpdate(kHintElement, nullptr, &entity);
}

void VCKOpSelLoop::Deselect(CKRsVt& entity, int32_t index)
{
    if (!entity.IsSelected())
        return;
    // The status bit and the document's selection record are changed together, so that the two
    // agree.
    entity.AndStatus(~kStatusSelected);
    if (document_)
        document_->selection.UpdateEntity(entity, static_cast<uint32_t>(index), 1);
}

void VCKOpSelLoop::Highlight(CKRsVt& entity, int32_t index)
{
    if (!entity.IsSelected()) {
        entity.OrStatus(kStatusSelected);
        if (document_)
            document_->selection.UpdateEntity(entity, static_cast<uint32_t>(index), 0);
    }
    highlighted_ = &entity;
    highlightedIndex_ = index;
    RedrawElement(entity);
}

void VCKOpSelLoop::Unhighlight()
{
    if (!highlighted_)
        return;
    // The reference outlives the cleared pointer, so the views redraw the element after its
    // selected bit is gone. The entity must therefore stay alive for as long as it is highlighted.
    CKRsVt& entity = *highlighted_;
    Deselect(entity, highlightedIndex_);
    highlighted_ = nullptr;
    highlightedIndex_ = -1;
    RedrawElement(entity);
}

// --- Points ----------------------------------------------------------------------

int VCKOpSelLoop::OnPoint(uint32_t flags, DcPoint, tagDVT2D raw, tagDVT2D snapped)
{
    // Command and root group are refreshed at every point, before any mode uses the tracer, so a
    // change since Begin is picked up.
    tracer_.commandId = CurrentCommand();
    if (document_)
        tracer_.group = document_->RootGroup();
    switch (mode_) {
    case 0:
    case 1: return PointModes01(flags, raw);
    case 2: return PointFreeTrace(raw, snapped);
    default: return PointPolygon(flags, raw, snapped);
    }
}

int VCKOpSelLoop::PointModes01(uint32_t flags, tagDVT2D raw)
{
    // The first click of a pick drops loops left in path A by an earlier one. Later clicks find
    // step_ at 1 and add to the set.
    if (step_ == 0) {
        ClearTrackPath(pathA_);
        traceBox_ = DBox::Empty();
    }
    // Ctrl takes a loop already picked back out; without it such a click
    // changes nothing.
    const bool toggle = (flags & MK_CONTROL) != 0;
    if (!TraceLoopAtPoint(tracer_, raw, pathA_, traceBox_, toggle))
        return 0;
    step_ = 1;
    OnLoopComplete(1);
    SetLastPoint(raw);
    return 1;
}

int VCKOpSelLoop::PointFreeTrace(tagDVT2D raw, tagDVT2D snapped)
{
    if (freeState_ == 0) {
        chain_.Free();
        (void)PointBufferSetAt(chain_, 0, snapped);
        SetLastPoint(snapped);
        freeState_ = 1;
        Unhighlight();
        return 1;
    }
    CKRsVtGrp* root = document_ ? document_->RootGroup() : nullptr;
    if (!root || chain_.count < 1)
        return 0;

    if (freeState_ == 1) {
        int32_t index = -1;
        double d2 = 0;
        // The raw point is used because the cursor has to hit the element itself; a snapped point
        // could lie on a neighbour.
        if (!root->DistanceTo(raw, pickTolerance_, index, d2) || index < 0)
            return 0;
        CKRsVt* entity = root->At(index);
        const int32_t type = entity->GetType();
        if (!traceable(type) || (type == kTypeNurbs && tracer_.commandId == kOffsetCommandId))
            return 0;
        const CKRsVt* answered = nullptr;
        // The start is moved to the nearest point on the chosen element, so the piece begins on
        // the element even if the user's start point was slightly off it.
        tagDVT2D start = chain_.points[0];
        if (entity->NearestPoint(chain_.points[0], answered, start, d2))
            chain_.points[0] = start;
        // The foot of the click on the element shows which way the piece leaves the start. If the
        // two coincide, within 1e-7 mm, there is no direction to read and the pick is refused.
        tagDVT2D foot;
        if (!entity->ProjectPoint(raw, foot) || dist2(foot, chain_.points[0]) < kEmptyPiece2)
            return 0;
        if (!PointBufferSetAt(chain_, 1, foot))
            return 0;
        Highlight(*entity, index);
        freeState_ = 2;
        return 1;
    }

    // State 2: the piece of the highlighted element from the start, the way
    // of the element pick, to the end point.
    if (!highlighted_ || chain_.count < 2)
        return 0;
    PickedPiece picked;
    // Start, element pick and end point together decide the side. On failure the state stays 2, so
    // another end point can be given.
    if (!PickPieceSide(*highlighted_, chain_.points[0], chain_.points[1], snapped, picked))
        return 0;
    CMxPtrk piece;
    piece.group = root;
    piece.entityIndex = highlightedIndex_;
    piece.reversed = static_cast<uint8_t>(picked.side);
    // A whole element needs no end points. Otherwise both ends carry their point, and the lowest
    // flag bit tells whether that end is cut.
    if (picked.whole) {
        piece.whole = CMxPtrk::kWholeClosed;
    } else {
        piece.startFlags = static_cast<uint8_t>(CMxPtrk::kHasPoint | (picked.startCut ? 1 : 0));
        piece.endFlags = static_cast<uint8_t>(CMxPtrk::kHasPoint | (picked.endCut ? 1 : 0));
        piece.start = picked.start;
        piece.end = picked.end;
    }
    const DBox pieceBox = piece.Box();
    const tagDVT2D end = picked.whole ? picked.start : picked.end;

    // Path B is emptied and path A is final before the subclass is told, so it sees the finished
    // loop in one place only.
    const auto closePath = [&] {
        (void)pathA_.ToggleLoop(pathB_);
        ClearTrackPath(pathB_);
        OnLoopComplete(1);
        freeState_ = 0;
    };
    if (picked.whole) {
        // A closed element makes a loop of its own.
        if (RequiresClosedPath() != 0)
            ClearTrackPath(pathB_);
        (void)pathB_.AddPiece(piece, &pieceBox);
        closePath();
    } else {
        (void)pathB_.AddPiece(piece, &pieceBox);
        // The next piece starts where this one ends. The path closes when that end meets the start
        // of its first piece: a gap of 0.0005 mm gives 2.5e-7 and closes, one of 0.002 mm gives
        // 4e-6 and stays open.
        chain_.points[0] = end;
        if (dist2(end, pathB_.pieces[0].start) < kJoinTolerance2)
            closePath();
        else
            freeState_ = 1;
    }
    // Only now, because building the piece needed highlighted_ and highlightedIndex_.
    Unhighlight();
    step_ = 1;
    SetLastPoint(end);
    return 1;
}

void VCKOpSelLoop::AppendVertex(tagDVT2D p, bool angleStep)
{
    // The first vertex has no predecessor to measure an angle from, so it is taken as given.
    if (angleStep && chain_.count > 0)
        SnapPointToAngleStep(chain_.points[static_cast<size_t>(chain_.count - 1)], p);
    (void)PointBufferSetAt(chain_, chain_.count, p);
}

int VCKOpSelLoop::PointPolygon(uint32_t flags, tagDVT2D raw, tagDVT2D snapped)
{
    if (step_ == 0) {
        chain_.Free();
        step_ = 1;
    }
    const bool ctrl = (flags & MK_CONTROL) != 0;
    CKRsVt* entity = nullptr;
    // A polyline is looked for only in mode 4, with a clicked point and step_ at 1. Once a
    // subclass has moved to step 2, or for typed points, the point is a plain vertex.
    if (mode_ == 4 && (flags & kTypedPoint) == 0 && document_ && step_ == 1) {
        int32_t index = -1;
        double d2 = 0;
        if (document_->RootGroup()->DistanceTo(raw, pickTolerance_, index, d2) && index >= 0)
            entity = document_->RootGroup()->At(index);
    }
    if (!entity || entity->GetType() != kTypePolyLine) {
        AppendVertex(snapped, ctrl);
        lastPolylinePoints_ = 0;
    } else {
        const auto& polyline = static_cast<const CKRVPolyLine&>(*entity);
        const bool wasEmpty = chain_.count == 0;
        const int32_t before = chain_.count;
        for (const tagDVT2D& v : polyline.vertices)
            (void)PointBufferSetAt(chain_, chain_.count, v);
        // A closed polyline gets its first vertex again at the end, so a square with 4 vertices
        // adds 5 entries. lastPolylinePoints_ then holds 5 and one step back can remove them
        // together.
        if (polyline.open == 0 && !polyline.vertices.empty())
            (void)PointBufferSetAt(chain_, chain_.count, polyline.vertices.front());
        lastPolylinePoints_ = chain_.count - before;
        // A closed polyline picked into an empty chain is a loop already and goes straight to path
        // A. With vertices already present it only extends the chain.
        if (polyline.open == 0 && wasEmpty && chain_.count >= 3) {
            (void)pathA_.AddPolygonLoop(chain_.count, chain_.points.data());
            chain_.Free();
            OnLoopComplete(1);
            lastPolylinePoints_ = 0;
        }
    }
    // Skipped when the chain has just become a loop; current_ and the last input point then keep
    // their values.
    if (chain_.count > 0) {
        current_ = chain_.points[static_cast<size_t>(chain_.count - 1)];
        SetLastPoint(current_);
    }
    return 1;
}

// --- Finish ----------------------------------------------------------------------

int VCKOpSelLoop::Finish()
{
    if (mode_ == 3 || mode_ == 4) {
        // Too few vertices still count as handled, and the chain is kept so that more can be
        // added.
        if (chain_.count < 3)
            return 1;
        (void)pathA_.AddPolygonLoop(chain_.count, chain_.points.data());
        chain_.Free();
        OnLoopComplete(1);
        ResetLoop(0);
        return 1;
    }
    if (mode_ == 2) {
        // An open path B is accepted only if the subclass does not require closed paths.
        if (pathB_.PieceCount() > 0 && RequiresClosedPath() == 0) {
            (void)pathA_.ToggleLoop(pathB_);
            ClearTrackPath(pathB_);
            OnLoopComplete(1);
            ResetLoop(0);
            // At least one loop has been picked, so step back and further picks must not treat
            // this as a fresh start.
            step_ = 1;
        }
        return 1;
    }
    return 0;
}

int VCKOpSelLoop::OnKeyIn()
{
    tagDVT2D p;
    // Result 0 means that p holds a point. Result 1 acts as a request to finish when there is
    // enough to finish, and goes through the virtual OnOptionCommand so that a subclass can react.
    const int read = ReadKeyInPoint(p);
    switch (mode_) {
    case 0:
    case 1:
        if (read == 0) {
            (void)OnPoint(0, {}, p, p);
            return 1;
        }
        if (read == 1 && !pathA_.loopSizes.empty()) {
            // The subclasses finish their own pick on it.
            (void)OnOptionCommand(kFinishButton);
            return 1;
        }
        if (read == 2 || read == 3) {
            (void)documentFrame().ShowInputError(read);
            return 1;
        }
        return 0;
    case 2:
        // Free trace takes no typed points here; the key only finishes an open path that is
        // allowed to stay open.
        if (GetLoopState() != 1)
            return 0;
        (void)OnOptionCommand(kFinishButton);
        return 1;
    default:
        if (read == 0) {
            (void)OnPoint(kTypedPoint, {}, p, p);
            return 1;
        }
        if (read == 1 && chain_.count >= 3) {
            busy_ = 1;
            (void)OnOptionCommand(kFinishButton);
            busy_ = 0;
            return 1;
        }
        if (chain_.count == 0) {
            (void)documentFrame().ShowInputError(read);
            return 1;
        }
        return 0;
    }
}

// --- Drag ------------------------------------------------------------------------

int VCKOpSelLoop::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    if (mode_ < 2)
        return 0;
    current_ = snapped;
    // The angle step needs a previous vertex and Ctrl, and does not apply to free trace.
    if (mode_ == 2 || (flags & MK_CONTROL) == 0 || chain_.count < 1)
        return 1;
    current_ = AngleStepped(flags, chain_.points[static_cast<size_t>(chain_.count - 1)], current_);
    PullCursorTo(view_, current_, point);
    return 1;
}

// --- Step back -------------------------------------------------------------------

int VCKOpSelLoop::RemoveLastLoop()
{
    if (pathA_.loopSizes.empty())
        return 0;
    int64_t count = 0;
    // The range is read before the size is popped. With loop sizes 4 and 3 the last loop is pieces
    // 4 to 6, so first is 4 and count is 3.
    const int64_t first =
        pathA_.GetLoopRange(static_cast<int64_t>(pathA_.loopSizes.size()) - 1, &count);
    (void)pathA_.RemovePieces(first, count, true);
    pathA_.loopSizes.pop_back();
    if (pathA_.loopSizes.empty())
        step_ = 0;
    OnLoopComplete(0);
    return 1;
}

// Undoes one stage at a time: the highlighted element, then the last piece, then a whole loop of
// path A. After a piece is removed the start goes back to the end of the piece before it; if none
// is left, state 0 asks for a new start point.
int VCKOpSelLoop::UndoLastPick()
{
    switch (freeState_) {
    case 2:
        freeState_ = 1;
        Unhighlight();
        return 1;
    case 1:
        (void)pathB_.RemoveLastPiece();
        if (pathB_.PieceCount() > 0) {
            chain_.points[0] = pathB_.pieces[pathB_.PieceCount() - 1].end;
            SetLastPoint(chain_.points[0]);
        } else {
            freeState_ = 0;
        }
        return 1;
    default: return RemoveLastLoop();
    }
}

int VCKOpSelLoop::StepBack(uint32_t, DcPoint)
{
    switch (mode_) {
    case 0: return step_ == 1 ? RemoveLastLoop() : 0;
    case 1: {
        if (step_ != 1 || pathA_.loopSizes.empty())
            return 0;
        // One piece at a time; the last loop's size follows, so that the
        // sizes always add up to the pieces left.
        (void)pathA_.RemovePieces(pathA_.PieceCount() - 1, 1, true);
        // Sizes 4 and 3 become 4 and 2. A size that reaches 0 is dropped, so no empty loop
        // remains.
        if (--pathA_.loopSizes.back() == 0)
            pathA_.loopSizes.pop_back();
        if (pathA_.loopSizes.empty())
            step_ = 0;
        OnLoopComplete(0);
        return 1;
    }
    case 2: return UndoLastPick();
    default:
        if (chain_.count == 0)
            return RemoveLastLoop();
        // Takes back a whole polyline at once: 7 entries with 5 from the polyline leave 2. The
        // number is then reset, so the next step back removes a single vertex.
        if (lastPolylinePoints_ >= 1 && lastPolylinePoints_ <= chain_.count)
            chain_.count -= lastPolylinePoints_;
        else
            --chain_.count;
        lastPolylinePoints_ = 0;
        if (step_ == 2)
            step_ = 1;
        return 1;
    }
}

// --- Feedback --------------------------------------------------------------------

void VCKOpSelLoop::DrawTracedPieces(DeviceContext& dc, const CMxTrackPath& path) const
{
    CKRsVtGrp* group = path.groupRef ? *path.groupRef : nullptr;
    for (int64_t i = 0; i < path.PieceCount(); ++i) {
        const CMxPtrk& piece = path.pieces[i];
        // A connector only bridges two points and has no entity of its own, so a temporary line
        // stands for it.
        if (piece.IsConnector()) {
            CKRVLine line;
            line.start = piece.start;
            line.end = piece.end;
            DrawXorEntity(dc, line, kPieceColour, 0);
        } else if (std::unique_ptr<CKRsVt> e = CreatePieceEntity(piece, group)) {
            DrawXorEntity(dc, *e, kPieceColour, 0);
        }
    }
}

void VCKOpSelLoop::DrawLoopPaths(CKDrawContext& ctx)
{
    if (!ctx.dc)
        return;
    DrawTracedPieces(*ctx.dc, pathA_);
    DrawTracedPieces(*ctx.dc, pathB_);
}

int VCKOpSelLoop::DrawFeedback(CKDrawContext& ctx)
{
    if (!ctx.dc || ctx.IsPrinting())
        return 1;
    DrawLoopPaths(ctx);
    DeviceContext& dc = *ctx.dc;
    if (mode_ == 2 && (freeState_ == 1 || freeState_ == 2) && chain_.count > 0)
        DrawXorCross(dc, chain_.points[0]);
    if ((mode_ == 3 || mode_ == 4) && chain_.count > 0) {
        for (int32_t i = 0; i + 1 < chain_.count; ++i)
            DrawXorLine(dc, chain_.points[static_cast<size_t>(i)],
                        chain_.points[static_cast<size_t>(i + 1)]);
        // The last segment runs from the newest vertex to the cursor. With one vertex the loop
        // above draws nothing and this is the only line.
        DrawXorLine(dc, chain_.points[static_cast<size_t>(chain_.count - 1)], current_);
    }
    return 1;
}
