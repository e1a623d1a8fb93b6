#include "operations/operate.h"

#include "document/doc_frame.h"
#include "document/fs_view.h"
#include "platform/ui.h"

namespace {

constexpr char16_t kReady[] = u"レディ";
// The diameter and radius dimensions take their text position on release.
constexpr int32_t kDiameterDimension = 33623;
constexpr int32_t kRadiusDimension = 33624;

} // namespace

std::u16string VCKOperate::GetStatusPrompt() const
{
    return kReady;
}

int VCKOperate::Begin(CFsDoc* document, int32_t commandId, int32_t)
{
    document_ = document;
    commandId_ = commandId;
    UpdatePrompt(1);
    return 1;
}

int VCKOperate::Activate(int)
{
    return 1;
}

int VCKOperate::DrawFeedback(CKDrawContext&)
{
    return 1;
}

int VCKOperate::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D)
{
    return 0;
}

int VCKOperate::StepBack(uint32_t, DcPoint)
{
    if (step_ < 1)
        return 0;
    --step_;
    return 1;
}

int VCKOperate::OnHover(uint32_t, DcPoint, CFsView*)
{
    return 0;
}

int VCKOperate::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D)
{
    return 0;
}

int VCKOperate::OnKeyIn()
{
    return 0;
}

void VCKOperate::TakeCursorPoint(DcPoint point, CFsView& view)
{
    view.DeviceToDrawing(point, rawPoint_);
    snappedPoint_ = rawPoint_;
}

int VCKOperate::OnLButtonDblClk(uint32_t, DcPoint, CFsView* view)
{
    view_ = view;
    return 0;
}

int VCKOperate::OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    view_ = view;
    if (view)
        TakeCursorPoint(point, *view);
    const int result = OnPoint(flags, point, rawPoint_, snappedPoint_);
    UpdatePrompt(1);
    return result;
}

int VCKOperate::OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view)
{
    view_ = view;
    if ((commandId_ == kDiameterDimension || commandId_ == kRadiusDimension) && step_ == 6)
        (void)OnDrag(flags, point, rawPoint_, snappedPoint_); // the release itself takes nothing
    return 0;
}

int VCKOperate::OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    busy_ = 1;
    view_ = view;
    const int result = StepBack(flags, point);
    busy_ = 0;
    // Nothing to step back from: the click is taken all the same.
    if (result == 0)
        return 1;
    UpdatePrompt(1);
    return result;
}

int VCKOperate::OnRButtonUp(uint32_t, DcPoint, CFsView* view)
{
    view_ = view;
    return 0;
}

int VCKOperate::OnMouseMove(uint32_t flags, DcPoint point, CFsView* view)
{
    ShowStatusPrompt();
    view_ = view;
    if (!view)
        return 0;
    TakeCursorPoint(point, *view);
    mousePoint_ = rawPoint_;
    if (step_ == 0)
        return OnHover(flags, point, view);
    return OnTrackMove(flags, point, view);
}

int VCKOperate::OnTrackMove(uint32_t flags, DcPoint point, CFsView* view)
{
    busy_ = 1;
    view_ = view;
    if (view)
        TakeCursorPoint(point, *view);
    mousePoint_ = rawPoint_;
    const int result = OnDrag(flags, point, rawPoint_, snappedPoint_);
    busy_ = 0;
    return result;
}

int VCKOperate::OnSetCursor(CFsView*, int32_t, uint32_t)
{
    return 0;
}

int VCKOperate::OnCtrlArrowKey(uint32_t)
{
    return 0;
}

int VCKOperate::OnEnterKey(CFsView* view)
{
    view_ = view;
    const int result = OnKeyIn();
    UpdatePrompt(1);
    return result;
}

void VCKOperate::RefreshCommandBar(int)
{
    documentFrame().RefreshCommandBar();
}

void VCKOperate::ShowStatusPrompt()
{
    const std::u16string prompt = GetStatusPrompt();
    ui().setStatusText(prompt.empty() ? std::u16string(kReady) : prompt);
}

void VCKOperate::UpdatePrompt(int rebuild)
{
    RefreshCommandBar(rebuild);
    ShowStatusPrompt();
}

void VCKOperate::OnViewActivate(int) {}

int VCKOperate::GetGripBounds(DBox& bounds)
{
    bounds = DBox::Empty();
    return 1;
}
