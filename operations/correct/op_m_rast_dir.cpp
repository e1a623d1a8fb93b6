/*
 * Takes two snapped points, works out the angle between their line and the wanted direction, and
 * rotates the picture layers by it. OnPoint stores the first point and sets step_ to 1, OnDrag
 * moves the far end that DrawFeedback previews, and the second OnPoint runs straighten and returns
 * step_ to 0. The points are kept in millimetres and become pixels only in straighten.
 */
#include "operations/correct/op_m_rast_dir.h"

#include <cmath>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "operations/correct/correct_record.h"
#include "platform/ui.h"
#include "raster/edit/img_layer.h"
#include "resources/command_ids.h"

namespace {

constexpr int32_t kUndoDeskew = 3;
constexpr char16_t kNotTurned[] = u"ラスタデータを回転できませんでした。";

} // namespace

bool VCKOpMRastDir::vertical() const
{
    return GetCommandId() == ID_MODIFY_VERTLINE;
}

std::u16string VCKOpMRastDir::GetTitle() const
{
    return vertical() ? u"垂直補正" : u"水平補正";
}

std::u16string VCKOpMRastDir::GetKeyInPrompt() const
{
    return step_ == 1 ? u"２点目を指定" : u"１点目を指定";
}

std::u16string VCKOpMRastDir::GetStatusPrompt() const
{
    return step_ == 1 ? u"２点目を指定してください。" : u"１点目を指定してください。";
}

int VCKOpMRastDir::DrawFeedback(CKDrawContext& ctx)
{
    if (!ctx.dc || ctx.IsPrinting() || step_ != 1)
        return 1;
    DrawXorLine(*ctx.dc, first_, second_);
    return 1;
}

int VCKOpMRastDir::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1)
        return 0;
    second_ = snapped;
    return 1;
}

int VCKOpMRastDir::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    if (step_ != 1) {
        first_ = second_ = snapped;
        document_->lastInputPoint = snapped;
        step_ = 1;
        return 1;
    }
    // A refused second point leaves step_ at 1, so the first point stands and another click can
    // supply a new end. Two equal points are refused here too.
    second_ = snapped;
    // A line that is level or upright already has nothing to straighten.
    if (second_.x == first_.x || second_.y == first_.y)
        return 1;
    document_->lastInputPoint = second_;
    straighten();
    documentFrame().UpdateAllViews(*document_, 0, nullptr);
    step_ = 0;
    return 1;
}

int VCKOpMRastDir::StepBack(uint32_t, DcPoint)
{
    if (step_ != 1)
        return 0;
    step_ = 0;
    if (document_)
        documentFrame().UpdateAllViews(*document_, 0, nullptr);
    return 1;
}

int VCKOpMRastDir::OnKeyIn()
{
    return OnTypedPoint();
}

double VCKOpMRastDir::StraighteningAngle(gPoint p, gPoint q, bool vertical)
{
    // Image y grows downwards: from (0, 0) to (100, 10) the line sinks to the right, and atan2(10,
    // 100) gives about +0.1, a counter-clockwise turn that lifts the right end. Upright, (0, 0) to
    // (10, 100) gives about -0.1.
    double d = q.x - p.x, e = q.y - p.y;
    // Either way along the line gives the same turn.
    if ((vertical ? e : d) < 0) {
        // Pointing the line right, or down for upright, keeps the turn within 90 degrees either
        // way.
        d = -d;
        e = -e;
    }
    return vertical ? -std::atan2(d, e) : std::atan2(e, d);
}

void VCKOpMRastDir::straighten()
{
    CFsDoc& doc = *document_;
    doc.SetModifiedFlag(1);
    WaitCursor wait;
    const gPoint p{first_.x * doc.pixelsPerMmX, first_.y * doc.pixelsPerMmY};
    const gPoint q{second_.x * doc.pixelsPerMmX, second_.y * doc.pixelsPerMmY};
    UndoParam param;
    param.values = {p.x, p.y, q.x, q.y, vertical() ? 1.0 : 0.0};
    CorrectionRecord record(doc);
    if (!record.Open(kUndoDeskew, param))
        return;
    // With no layers to turn, the opened record is still committed.
    if (!doc.HasLayerTable()) {
        record.Commit();
        return;
    }
    const double angle = StraighteningAngle(p, q, vertical());
    bool failed = false;
    for (int32_t i = 0; i < doc.layerCount && !failed; ++i) {
        CKImgLayer& layer = doc.Layer(i);
        if (layer.blank || layer.engineLayer < 0)
            continue;
        doc.MakeEngineLayerCurrent(i);
        // A layer whose picture cannot be taken up stays as it is.
        if (!layer.SelectWholeImage(0, 0))
            continue;
        // The first failed rotation ends the loop, and the record is then closed with Fail instead
        // of Commit.
        failed = layer.RotateSelection(&p, angle) == 0;
        (void)layer.SelectWholeImage(1, 0);
    }
    // The loop moved the engine's current layer, so the active one is put back on either outcome.
    doc.MakeEngineLayerCurrent(doc.activeLayer);
    if (failed) {
        record.Fail(kNotTurned);
        doc.MakeEngineLayerCurrent(doc.activeLayer);
        return;
    }
    record.Commit();
}

std::unique_ptr<VCKOperate> MakeMRastDir(uint32_t)
{
    return std::make_unique<VCKOpMRastDir>();
}
