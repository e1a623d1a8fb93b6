/*
 * Squares a corner by clicks: OnPoint hands each one to the handler for the current step_ and
 * kind_, and the chain ends in commitLines or commitVertex. Until then the geometry stays as it
 * was; two lines are tried out in previewLines_ and a polyline through corner_, which OnDrag
 * updates and DrawFeedback draws. Targets are held as indices into the root group, not as
 * pointers, so later steps look them up again. Both commits write inside one undo record and then
 * call finish, which makes the operation ready for another first pick.
 */
#include "operations/endpoint/op_mod_pnt_move90.h"

#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "entities/polyline.h"
#include "operations/endpoint/endpoint_geometry.h"
#include "operations/endpoint/endpoint_input.h"

namespace {

constexpr int32_t kUndoPntMove = 26;
constexpr int32_t kUndoPntMoveRang = 34;
constexpr int kPickLines = 1; // PickNearestElement: lines and polylines

// Squared distance: it orders points as the true distance does and saves the square root. (3,4)
// against (0,0) gives 25, so compare it only with other squares.
double Dist2(tagDVT2D a, tagDVT2D b)
{
    const tagDVT2D d = a - b;
    return Dot(d, d);
}

} // namespace

VCKOpModPntMove90::VCKOpModPntMove90() = default;
VCKOpModPntMove90::~VCKOpModPntMove90() = default;

std::u16string VCKOpModPntMove90::GetKeyInPrompt() const
{
    if (step_ == 0)
        return u"直線１を指定";
    if (kind_ == kTypePolyLine)
        return step_ == 1 ? u"頂点を指定" : u"方向を指示";
    switch (step_) {
    case 1: return u"直線２を指定";
    case 2: return u"直角点を指示";
    default: return u"方向を指示";
    }
}

std::u16string VCKOpModPntMove90::GetStatusPrompt() const
{
    if (step_ == 0)
        return u"直線(ポリライン)１を指定してください。";
    if (kind_ == kTypePolyLine)
        return step_ == 1 ? u"ポリラインの頂点を指定してください。" : u"方向を指示してください。";
    switch (step_) {
    case 1: return u"直線２を指定してください。";
    case 2: return u"直角点を指示してください。";
    default: return u"方向を指示してください。";
    }
}

int VCKOpModPntMove90::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    const int result = VCKOperate::Begin(document, commandId, pointCount);
    endpoint::ClearSelectionAtStart(document);
    return result;
}

// Steps that pick an element answer 2 and steps that take a point answer 4. Step 1 falls on either
// side: with a line it picks the second line, with a polyline it picks a vertex.
int32_t VCKOpModPntMove90::GetStepPickKind()
{
    if (step_ == 0)
        return 2;
    if (step_ == 1 && (kind_ == kTypeLine || kind_ == -1))
        return 2;
    return 4;
}

// Looks the polyline up afresh on each call, since an index can outlive the entity it was taken
// for. Null means there is no polyline target now, and callers must test for it.
CKRVPolyLine* VCKOpModPntMove90::targetPolyline() const
{
    if (!document_ || kind_ != kTypePolyLine || targets_.empty())
        return nullptr;
    CKRsVtGrp& root = *document_->RootGroup();
    if (targets_.front() >= root.Count())
        return nullptr;
    CKRsVt* e = root.At(targets_.front());
    return e->GetType() == kTypePolyLine ? static_cast<CKRVPolyLine*>(e) : nullptr;
}

// kind_ keeps its last value; with step_ at 0 the drag and the band ignore it, and the next
// successful pick sets it again.
void VCKOpModPntMove90::finish()
{
    previewLines_.clear();
    targets_.clear();
    step_ = 0;
    (void)document_->ClearSelection(0);
    endpoint::RedrawAllViews(*document_);
}

int VCKOpModPntMove90::pickFirst(tagDVT2D p)
{
    CFsDoc& doc = *document_;
    CKRsVtGrp& root = *doc.RootGroup();
    targets_.clear();
    previewLines_.clear();
    if (!root.SelectAtPoint(p, pickTolerance_, 0, &doc.selection))
        return 0;
    // The picked entity, or the first member of its entity group.
    int32_t first = -1;
    for (int32_t i = 0; i < root.Count() && first < 0; ++i)
        if (root.At(i)->IsSelected())
            first = i;
    if (first < 0)
        return 0;
    kind_ = root.At(first)->GetType();
    int result = 1;
    if (kind_ == kTypeLine || kind_ == kTypePolyLine) {
        targets_.push_back(first);
        step_ = 1;
    } else {
        // Any other type undoes the pick: the selection goes and step_ stays 0, so the user can
        // click again.
        kind_ = -1;
        (void)doc.ClearSelection(0);
        result = 0;
    }
    endpoint::RedrawAllViews(doc);
    return result;
}

int VCKOpModPntMove90::pickSecondLine(tagDVT2D p)
{
    CFsDoc& doc = *document_;
    tagDVT2D a{}, b{};
    const int32_t index = PickNearestElement(p, a, b, kPickLines);
    // The nearest pick may be a polyline or the first line itself; neither can serve as the second
    // line, and targets_ must hold two different lines from step 2 on.
    if (index < 0 || index == targets_.front() ||
        doc.RootGroup()->At(index)->GetType() != kTypeLine)
        return 0;
    endpoint::SelectOne(doc, index);
    targets_.push_back(index);
    endpoint::RedrawAllViews(doc);
    step_ = 2;
    return 1;
}

int VCKOpModPntMove90::commitLines(tagDVT2D p)
{
    CFsDoc& doc = *document_;
    CKRsVtGrp& root = *doc.RootGroup();
    for (int32_t i : targets_)
        if (i < 0 || i >= root.Count() || root.At(i)->GetType() != kTypeLine) {
            finish(); // the drawing changed under the operation
            return 0;
        }
    // The corner is worked out again from this click, so the result does not hang on the last drag
    // event. previewLines_ must hold two lines, which the step 2 click in OnPoint provides.
    corner_ = RightAngleCornerOfLines(previewLines_[0], previewLines_[1], p);
    // A line whose kept end is the corner already would lose its length.
    for (const CKRVLine& line : previewLines_)
        if (line.start == line.end)
            return 0;
    UndoParam param;
    param.indices = targets_;
    CKUndoMgr& undo = doc.UndoManager();
    if (!undo.BeginRecord(kUndoPntMoveRang, param, 1))
        return 0;
    for (size_t i = 0; i < 2; ++i) {
        auto& line = static_cast<CKRVLine&>(*root.At(targets_[i]));
        // The kept end is written as start and the moved one as end, so a line whose end was kept
        // comes out reversed. For (0,0)-(10,0) with (10,0) kept, start becomes (10,0).
        line.start = previewLines_[i].start;
        line.end = previewLines_[i].end;
        line.GetExtent(nullptr, &root);
        root.NoteEdited(targets_[i]);
    }
    undo.EndRecord(1);
    doc.SetModifiedFlag(1);
    finish();
    return 1;
}

int VCKOpModPntMove90::pickVertex(tagDVT2D p)
{
    const CKRVPolyLine* poly = targetPolyline();
    if (!poly || poly->VertexCount() < 2)
        return 0;
    const int32_t i = NearestVertexIndex(poly->vertices, p);
    // An end of an open polyline has only one neighbour.
    if (poly->open && (i == 0 || i == poly->VertexCount() - 1))
        return 0;
    vertex_ = i;
    // Set at once so that the band has a place to go before the first drag.
    corner_ = RightAngleCornerOfVertex(*poly, vertex_, p);
    step_ = 2;
    return 1;
}

int VCKOpModPntMove90::commitVertex(tagDVT2D p)
{
    CFsDoc& doc = *document_;
    CKRVPolyLine* poly = targetPolyline();
    if (!poly || vertex_ >= poly->VertexCount())
        return 0;
    corner_ = RightAngleCornerOfVertex(*poly, vertex_, p);
    UndoParam param;
    param.indices = targets_;
    CKUndoMgr& undo = doc.UndoManager();
    if (!undo.BeginRecord(kUndoPntMove, param, 1))
        return 0;
    poly->vertices[static_cast<size_t>(vertex_)] = corner_;
    poly->GetExtent(nullptr, doc.RootGroup());
    doc.RootGroup()->NoteEdited(targets_.front());
    undo.EndRecord(1);
    doc.SetModifiedFlag(1);
    finish();
    return 1;
}

int VCKOpModPntMove90::OnPoint(uint32_t, DcPoint, tagDVT2D raw, tagDVT2D)
{
    if (!document_)
        return 0;
    if (step_ == 0)
        return pickFirst(raw);
    if (kind_ == kTypePolyLine)
        return step_ == 1 ? pickVertex(raw) : commitVertex(raw);
    switch (step_) {
    case 1: return pickSecondLine(raw);
    case 2: {
        // Each line keeps its end farther from this click.
        const CKRsVtGrp& root = *document_->RootGroup();
        for (int32_t i : targets_)
            if (i < 0 || i >= root.Count() || root.At(i)->GetType() != kTypeLine) {
                finish();
                return 0;
            }
        previewLines_.clear();
        for (size_t i = 0; i < 2; ++i) {
            const auto& line = static_cast<const CKRVLine&>(*root.At(targets_[i]));
            CKRVLine preview;
            // Click (2,0) on (0,0)-(10,0): 64 > 4, so (10,0) is kept and goes to preview.start,
            // while (0,0) becomes the end to move. On a tie start is kept.
            const bool keepsEnd = Dist2(line.end, raw) > Dist2(line.start, raw);
            preview.start = keepsEnd ? line.end : line.start;
            preview.end = keepsEnd ? line.start : line.end;
            previewLines_.push_back(preview);
        }
        corner_ = RightAngleCornerOfLines(previewLines_[0], previewLines_[1], raw);
        step_ = 3;
        return 1;
    }
    default: return commitLines(raw);
    }
}

int VCKOpModPntMove90::OnDrag(uint32_t, DcPoint, tagDVT2D raw, tagDVT2D)
{
    if (kind_ == kTypePolyLine && step_ == 2) {
        if (const CKRVPolyLine* poly = targetPolyline())
            corner_ = RightAngleCornerOfVertex(*poly, vertex_, raw);
        return 1;
    }
    if (kind_ == kTypeLine && step_ == 3 && previewLines_.size() == 2) {
        corner_ = RightAngleCornerOfLines(previewLines_[0], previewLines_[1], raw);
        return 1;
    }
    return 0;
}

int VCKOpModPntMove90::StepBack(uint32_t, DcPoint)
{
    if (step_ < 1 || !document_)
        return 0;
    if (step_ == 1) {
        finish();
    } else if (step_ == 2 && kind_ == kTypeLine) {
        // The second line leaves targets_ so that pickSecondLine, which appends, again finds just
        // the first one there.
        endpoint::DeselectOne(*document_, targets_.back());
        targets_.pop_back();
        step_ = 1;
        endpoint::RedrawAllViews(*document_);
    } else {
        --step_;
    }
    return 1;
}

int VCKOpModPntMove90::OnKeyIn()
{
    return TakeTypedPoint();
}

int VCKOpModPntMove90::DrawFeedback(CKDrawContext& ctx)
{
    if (!endpoint::DrawsBand(ctx))
        return 1;
    DeviceContext& dc = *ctx.dc;
    if (kind_ == kTypeLine && step_ == 3) {
        for (CKRVLine& line : previewLines_)
            DrawEntityOutline(dc, line, Rop2::NotXorPen, nullptr, 0);
    } else if (kind_ == kTypePolyLine && step_ == 2) {
        const CKRVPolyLine* poly = targetPolyline();
        if (!poly)
            return 1;
        const int32_t n = poly->VertexCount();
        const bool closed = poly->open == 0;
        const auto& v = poly->vertices;
        // On a closed polyline the neighbours wrap round: with n = 4, vertex 0 is joined to 3 and
        // 1, and vertex 3 to 2 and 0.
        if (vertex_ > 0 || closed)
            DrawXorLine(dc, v[static_cast<size_t>(vertex_ > 0 ? vertex_ - 1 : n - 1)], corner_);
        if (vertex_ < n - 1 || closed)
            DrawXorLine(dc, v[static_cast<size_t>(vertex_ < n - 1 ? vertex_ + 1 : 0)], corner_);
    }
    return 1;
}
