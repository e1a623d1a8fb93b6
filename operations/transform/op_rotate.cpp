/*
 * Rotates the selection, either by an angle pointed out with three points or by a fixed angle, as
 * the command decides. In the free mode OnPoint stores centre, start and end in steps 0 to 2,
 * OnDrag moves the point being sought, and the third point rotates and returns to step 0. In the
 * fixed mode Begin asks for the angle at once; step 1 means that it is known, and each further
 * press or key-in rotates again. Typed input in the free mode goes through OnPoint too.
 */
#include "operations/transform/op_rotate.h"

#include <cmath>
#include <optional>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_ang.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "environment/evaluate_expression.h"
#include "platform/math_constants.h"
#include "resources/command_ids.h"

namespace {

constexpr int32_t kPoints = 8;
constexpr int kBadNumber = 2; // the command bar's "not a number" error

} // namespace

// Here ID_EDIT_ROTATE_FREE selects the fixed rotation, whatever its name suggests; any other id
// gives the free one.
bool VCKOpRotate::fixed() const
{
    return static_cast<uint32_t>(commandId_) == ID_EDIT_ROTATE_FREE;
}

std::u16string VCKOpRotate::GetTitle() const
{
    return fixed() ? u"固定回転" : u"自由回転";
}

std::u16string VCKOpRotate::GetKeyInPrompt() const
{
    if (fixed())
        return step_ == 1 ? u"回転実行" : u"角度を指定";
    switch (step_) {
    case 1: return u"開始点を指定";
    case 2: return u"終了点を指定";
    default: return u"中心点を指定";
    }
}

std::u16string VCKOpRotate::GetStatusPrompt() const
{
    if (fixed())
        return step_ == 1 ? u"クリックで回転を実行します。" : u"角度を指定してください。";
    switch (step_) {
    case 1: return u"開始点を指定してください。";
    case 2: return u"終了点を指定してください。";
    default: return u"中心点を指定してください。";
    }
}

int VCKOpRotate::Begin(CFsDoc* document, int32_t commandId, int32_t)
{
    (void)VCKOperate::Begin(document, commandId, kPoints);
    // At step 0 this call opens the angle dialog. After Cancel the step is still 0, so the next
    // press asks again.
    if (fixed())
        (void)OnPoint(0, {}, {}, {});
    return 1;
}

int VCKOpRotate::DrawFeedback(CKDrawContext& ctx)
{
    if (fixed() || !ctx.dc || ctx.IsPrinting() || step_ < 1)
        return 1;
    DrawXorLine(*ctx.dc, centre_, first_);
    if (step_ >= 2)
        DrawXorLine(*ctx.dc, centre_, second_);
    return 1;
}

double VCKOpRotate::TurnAngle(tagDVT2D centre, tagDVT2D from, tagDVT2D to)
{
    // Each direction lies in [−π, π], so their difference can be off by one full turn at most.
    // From 170 to −170 degrees gives −340, which becomes 20.
    double turn = std::atan2(-(to.y - centre.y), to.x - centre.x) -
                  std::atan2(-(from.y - centre.y), from.x - centre.x);
    if (turn > kPi)
        turn -= 2 * kPi;
    else if (turn < -kPi)
        turn += 2 * kPi;
    return turn;
}

void VCKOpRotate::askAngle()
{
    CDlgInputAng dialog;
    if (dialogHost().Show(dialog) == kIdOk)
        step_ = 1;
}

void VCKOpRotate::rotateFixed()
{
    tagDVT2D centre{};
    if (!document_ || !document_->GetSelectionCenter(centre))
        return;
    // The centre is looked up for each rotation and the step stays 1, so two presses at 90 degrees
    // turn the selection by 180.
    document_->RotateSelectionAbout(centre, FixedRotationAngle() * kPi / 180);
}

int VCKOpRotate::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    if (fixed()) {
        if (step_ == 0)
            askAngle();
        else
            rotateFixed();
        return 1;
    }
    document_->lastInputPoint = snapped; // relative input starts here
    switch (step_) {
    case 0:
        centre_ = first_ = snapped;
        step_ = 1;
        break;
    case 1:
        first_ = second_ = snapped;
        step_ = 2;
        break;
    default:
        second_ = snapped;
        document_->RotateSelectionAbout(centre_, TurnAngle(centre_, first_, second_));
        step_ = 0;
        break;
    }
    return 1;
}

int VCKOpRotate::StepBack(uint32_t, DcPoint)
{
    if (fixed()) {
        if (step_ < 1)
            return 0;
        askAngle();
        return 1;
    }
    if (step_ < 1)
        return 0;
    --step_;
    // Coming back from the end point, the cursor is put on the start point, which is the one to be
    // set again.
    if (step_ == 1 && view_) {
        DcPoint device;
        view_->DrawingToDevice(first_, device);
        WarpCursor(view_->Window(), device);
    }
    return 1;
}

int VCKOpRotate::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (fixed())
        return 0;
    (step_ == 1 ? first_ : second_) = snapped;
    return 1;
}

int VCKOpRotate::OnKeyIn()
{
    if (fixed()) {
        const std::optional<std::u16string> typed = documentFrame().CommandLineText();
        double value = 0;
        // An empty command line counts as 0, while no text at all or text that does not evaluate
        // is an error; once the angle is set, the text no longer matters.
        const bool number = typed && (typed->empty() || EvaluateExpression(*typed, value) != 0);
        if (step_ >= 1) {
            rotateFixed(); // the value is not used again
            return 1;
        }
        if (!number) {
            (void)documentFrame().ShowInputError(kBadNumber);
            return 0;
        }
        FixedRotationAngle() = value;
        step_ = 1;
        return 1;
    }
    tagDVT2D typed{};
    if (const int error = ReadKeyInPoint(typed); error != 0) {
        (void)documentFrame().ShowInputError(error);
        return 0;
    }
    return OnPoint(0, {}, typed, typed);
}
