// VCKOpMvCpMirror: the selection mirrored in an axis, moved or copied. The
// horizontal and vertical commands mirror at the click (the axis follows
// the cursor meanwhile); the two-point commands take the axis's second
// point at step 1.
//
// Vector: under one record (41 move, 43 copy) the selection, or its copy
// made first, is mirrored about the line. Raster (record 58): the selected
// pixels go to the cut work file, are erased for a move, pasted back
// floating and mirrored by the interpreter, which keeps the source when
// copying. When a raster step fails after the record opened, the record is
// closed and taken back at once: the layer returns to its state before,
// and no record of a failed change stays.
#include <cmath>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/group/group.h"
#include "operations/transform/op_mv_cp.h"
#include "operations/transform/op_mv_cp_common.h"
#include "platform/math_constants.h"
#include "raster/edit/img_layer.h"
#include "raster/edit/redit.h"
#include "resources/command_ids.h"

namespace {

constexpr int32_t kUndoMoveTransVt = 41;
constexpr int32_t kUndoCopyTransVt = 43;
constexpr int32_t kUndoMirror = 58;
constexpr double kHalfPi = kPi / 2;
// The views' update hint for a box.
constexpr int kHintBox = 1;

bool isOneOf(int32_t command, uint32_t a, uint32_t b)
{
    return static_cast<uint32_t>(command) == a || static_cast<uint32_t>(command) == b;
}

// The line through p in direction u clipped to the sheet 0 … w, 0 … h;
// false when it misses the sheet.
bool clipToSheet(tagDVT2D p, tagDVT2D u, double w, double h, tagDVT2D& a, tagDVT2D& b)
{
    if (u.x < 0 || (u.x == 0 && u.y < 0))
        u = {-u.x, -u.y};
    if (u.x == 0 && u.y == 0)
        return false;
    if (u.y == 0) {
        if (p.y < 0 || p.y > h)
            return false;
        a = {0, p.y};
        b = {w, p.y};
        return true;
    }
    if (u.x == 0) {
        if (p.x < 0 || p.x > w)
            return false;
        a = {p.x, 0};
        b = {p.x, h};
        return true;
    }
    // Parameters of the line p + s·u within both slabs.
    double s0 = (0 - p.x) / u.x, s1 = (w - p.x) / u.x;
    double r0 = (0 - p.y) / u.y, r1 = (h - p.y) / u.y;
    if (r0 > r1)
        std::swap(r0, r1);
    const double lo = std::max(s0, r0), hi = std::min(s1, r1);
    if (lo > hi)
        return false;
    a = {p.x + lo * u.x, p.y + lo * u.y};
    b = {p.x + hi * u.x, p.y + hi * u.y};
    return true;
}

} // namespace

bool VCKOpMvCpMirror::Moves() const
{
    const auto c = static_cast<uint32_t>(commandId_);
    return c == ID_EDIT_MOVE_HMIRROR || c == ID_EDIT_MOVE_VMIRROR || c == ID_EDIT_MOVE_2PMIRROR;
}

bool VCKOpMvCpMirror::TwoPoints() const
{
    return isOneOf(commandId_, ID_EDIT_COPY_2PMIRROR, ID_EDIT_MOVE_2PMIRROR);
}

VCKOpMvCpMirror::~VCKOpMvCpMirror()
{
    operationSwitches().movePreview = 0;
}

std::u16string VCKOpMvCpMirror::GetTitle() const
{
    switch (static_cast<uint32_t>(commandId_)) {
    case ID_EDIT_COPY_HMIRROR: return u"水平対称コピー";
    case ID_EDIT_MOVE_HMIRROR: return u"水平対称移動";
    case ID_EDIT_COPY_VMIRROR: return u"垂直対称コピー";
    case ID_EDIT_MOVE_VMIRROR: return u"垂直対称移動";
    case ID_EDIT_COPY_2PMIRROR: return u"２点対称コピー";
    default: return u"２点対称移動";
    }
}

std::u16string VCKOpMvCpMirror::GetKeyInPrompt() const
{
    if (!TwoPoints())
        return u"対称基準点を指定";
    return step_ == 0 ? u"軸点１を指定" : u"軸点２を指定";
}

std::u16string VCKOpMvCpMirror::GetStatusPrompt() const
{
    if (!TwoPoints())
        return u"対称基準点を指定してください。";
    return step_ == 0 ? u"対称移動軸(１点目)を指定してください。"
                      : u"対称移動軸(２点目)を指定してください。";
}

int VCKOpMvCpMirror::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    if (document && document->vectorMode) {
        CKRsVtGrp& root = *document->RootGroup();
        bool any = false;
        for (int32_t i = 0; i < root.Count() && !any; ++i)
            any = root.At(i)->IsSelected() && root.At(i)->IsConstructionLine();
        if (any) {
            root.DeselectConstructionLines(&document->selection);
            documentFrame().UpdateAllViews(*document, 0, nullptr);
        }
    }
    return VCKOperate::Begin(document, commandId, pointCount);
}

bool VCKOpMvCpMirror::AxisDirection(tagDVT2D& u) const
{
    if (isOneOf(commandId_, ID_EDIT_COPY_HMIRROR, ID_EDIT_MOVE_HMIRROR)) {
        u = {1, 0};
        return true;
    }
    if (isOneOf(commandId_, ID_EDIT_COPY_VMIRROR, ID_EDIT_MOVE_VMIRROR)) {
        u = {0, 1};
        return true;
    }
    const double len = std::hypot(axis2_.x - axis1_.x, axis2_.y - axis1_.y);
    if (!(len > 0))
        return false;
    u = {(axis2_.x - axis1_.x) / len, (axis2_.y - axis1_.y) / len};
    return true;
}

int VCKOpMvCpMirror::IsMovePreviewShown()
{
    return operationSwitches().movePreview != 0 && GetMoveCopyStep() == 1 ? 1 : 0;
}

int VCKOpMvCpMirror::DrawFeedback(CKDrawContext& ctx)
{
    if (!ctx.dc || ctx.IsPrinting() || !view_ || !document_)
        return 1;
    if (TwoPoints() && step_ == 0)
        return 1;
    DeviceContext& dc = *ctx.dc;
    tagDVT2D u{};
    if (!AxisDirection(u))
        return 1;
    int32_t w = 0, h = 0;
    document_->GetSheetSize(w, h);
    tagDVT2D a, b;
    if (clipToSheet(axis1_, u, w, h, a, b))
        DrawXorLine(dc, a, b);
    if (step_ < 1)
        return 1;
    DBox box;
    if (!document_->GetSelectionExtents(box))
        return 1;
    const tagDVT2D corners[4] = {
        {box.minX, box.minY}, {box.maxX, box.minY}, {box.maxX, box.maxY}, {box.minX, box.maxY}};
    tagDVT2D mirrored[4];
    bool differs = false;
    for (int i = 0; i < 4; ++i) {
        // Reflection of the corner in the axis through axis1_ along u.
        const tagDVT2D d = corners[i] - axis1_;
        const double along = d.x * u.x + d.y * u.y;
        mirrored[i] = {axis1_.x + 2 * along * u.x - d.x, axis1_.y + 2 * along * u.y - d.y};
        differs = differs || std::fabs(mirrored[i].x - corners[i].x) > 1e-6 ||
                  std::fabs(mirrored[i].y - corners[i].y) > 1e-6;
    }
    for (int i = 0; i < 4; ++i) {
        DrawXorLine(dc, corners[i], corners[(i + 1) % 4]);
        DrawXorLine(dc, mirrored[i], mirrored[(i + 1) % 4]);
    }
    if (IsMovePreviewShown() && differs) {
        ResetPreviewBounds();
        for (const std::unique_ptr<CKRsVt>& copy : previewCopies_)
            if (copy)
                DrawPreviewEntity(dc, *copy, {0, 0}, 0, 1, axis1_, axis2_, 1);
    }
    return 1;
}

int VCKOpMvCpMirror::OnHover(uint32_t, DcPoint, CFsView* view)
{
    view_ = view;
    if (TwoPoints())
        return 0;
    (void)ToggleFeedback();
    axis1_ = rawPoint_;
    (void)ToggleFeedback();
    return 1;
}

int VCKOpMvCpMirror::OnDrag(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1)
        return 0;
    axis2_ = AngleStepped(flags, axis1_, snapped);
    return 1;
}

int VCKOpMvCpMirror::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    if (!TwoPoints()) {
        axis1_ = snapped;
        document_->lastInputPoint = snapped;
        return Mirror();
    }
    if (step_ == 0) {
        axis1_ = axis2_ = snapped;
        step_ = 1;
        DBox box;
        if (document_->GetSelectionExtents(box))
            previewOrigin_ = {box.minX, box.minY};
        ClonePreviewCopies();
        document_->lastInputPoint = snapped;
        return 1;
    }
    axis2_ = AngleStepped(flags, axis1_, snapped);
    document_->lastInputPoint = axis2_;
    if (!Mirror())
        return 0; // two equal points: the operation waits for another
    step_ = 0;
    operationSwitches().movePreview = 0;
    return 1;
}

int VCKOpMvCpMirror::OnKeyIn()
{
    return OnTypedPoint();
}

int VCKOpMvCpMirror::Mirror()
{
    tagDVT2D u{};
    if (!document_ || !AxisDirection(u))
        return 0;
    CFsDoc& doc = *document_;
    DBox before = DBox::Empty();
    (void)doc.GetSelectionExtents(before);
    int result = 0;
    if (doc.vectorMode) {
        if (!doc.BeginUndoRecord(Moves() ? kUndoMoveTransVt : kUndoCopyTransVt, 0, 0))
            return 0;
        CKRsVtGrp& root = doc.Root();
        if (!Moves()) {
            // The copies become the selection and are mirrored; the
            // originals stay.
            int32_t page[2] = {0, 0};
            if (doc.HasLayerTable())
                doc.MakeEngineLayerCurrent(doc.activeLayer);
            (void)GetLayerImageSizeMm(0, page);
            (void)root.CopySelectedTo(page, VectorPasteGroup(), 0);
            (void)root.SelectAll(1, &doc.selection);
            (void)root.PasteFromBuffer(nullptr, doc.selection, 0);
        }
        result = root.MirrorSelectedAboutLine(axis1_, u.x, u.y);
        doc.EndUndoRecord(result);
    } else {
        result = MirrorRaster(u);
    }
    if (!result)
        return 0;
    DBox after = DBox::Empty();
    (void)doc.GetSelectionExtents(after);
    before.Add(after);
    documentFrame().UpdateAllViews(doc, kHintBox, &before);
    doc.SetModifiedFlag(1);
    return 1;
}

int VCKOpMvCpMirror::MirrorRaster(tagDVT2D u)
{
    CFsDoc& doc = *document_;
    if (!doc.HasLayerTable())
        return 0;
    if (!doc.BeginUndoRecord(kUndoMirror, 0, 0))
        return 0;
    CKImgLayer& layer = doc.Layer(doc.activeLayer);
    layer.Preamble();
    const std::u16string cutFile = CutWorkFilePath().u16string();
    const bool copy = !Moves();
    const double angle = u.y == 0 ? 0 : u.x == 0 ? kHalfPi : -std::atan2(u.y, u.x);
    reditMirror mirror{
        angle, {axis1_.x * doc.pixelsPerMmX, axis1_.y * doc.pixelsPerMmY}, copy ? 1 : 0};
    // Up to the erase nothing has changed; after it every failure takes the
    // layer back through the record.
    if (!SaveRasterToFile(cutFile, 0, 1)) {
        doc.EndUndoRecord(0);
        doc.UndoManager().TruncateAfter(doc.UndoManager().CurrentIndex() - 1);
        return 0;
    }
    bool ok = copy || layer.EraseSelection();
    ok = ok && layer.PasteFileFloating(cutFile);
    reditLayerStatus status{};
    status.layernum = currentRasterLayerNumber;
    (void)RasterEdit(REDIT_LAYER_STATUS, &status);
    ok = ok && RasterEdit(REDIT_MIRROR, &mirror) == REDIT_OK;
    (void)RasterEdit(REDIT_PICK_SELECT, nullptr);
    (void)RasterEdit(REDIT_ADD, nullptr);
    (void)RasterEdit(REDIT_PREVIOUS, nullptr);
    currentRasterLayerNumber = layer.engineLayer;
    CKUndoMgr& undo = doc.UndoManager();
    if (ok) {
        doc.EndUndoRecord(1);
        return 1;
    }
    // The record keeps the state after the failed steps, then undoes them
    // and goes: the layer is as it was before the mirror.
    doc.EndUndoRecord(1);
    (void)undo.Undo();
    undo.TruncateAfter(undo.CurrentIndex());
    return 0;
}
