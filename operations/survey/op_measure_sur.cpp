/*
 * Runs the pointing aids around the coordinate dialog and passes clicks on to the grid input. The
 * hub is dialogLoop: the code the dialog returns picks a sub-mode, OnPoint gathers its points
 * while step_ counts them, and the origin, rotation, flip or scale found goes into values_, with
 * which the dialog opens again. While gridInput_ is set, clicks and steps back bypass the
 * sub-modes, and the prompts follow working_ and current_ instead.
 */
#include "operations/survey/op_measure_sur.h"

#include <cmath>
#include <string>

#include "dialogs/model/dialog_host.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "environment/option_values.h"
#include "geometry/lines.h"
#include "geometry/scale_ratio.h"
#include "geometry/units.h"
#include "geometry/vectors.h"
#include "operations/angle_step.h"
#include "operations/op_cmd_manager.h"
#include "platform/c_numbers.h"
#include "platform/math_constants.h"
#include "platform/ui.h"
#include "resources/command_ids.h"

namespace {

constexpr double kInchMm = 25.399999;

// A length in mm as the unit of the coordinate dialog counts it.
double inUnit(double mm, int32_t unit, const CFsDoc* doc)
{
    switch (unit) {
    case 1: return RoundTo6(mm * 10);
    case 2: return RoundTo6(mm * 1000);
    case 3: return RoundTo6(mm * kInchMm);
    case 4: {
        const double dpi = doc ? doc->Resolution() : Options().DefaultDpi;
        return RoundTo6(mm / (dpi / kInchMm));
    }
    default: return mm;
    }
}

} // namespace

// The turn comes first and the flip after it, so y is reversed along the frame's own axis. With
// the origin at (0, 0) and a rotation of 90 degrees, (0, 5) becomes (5, 0) and (-5, 0) becomes (0,
// 5), or (0, -5) with the flip.
tagDVT2D ToRotatedFrame(tagDVT2D p, tagDVT2D origin, double rotation, int32_t flip)
{
    const double qx = p.x - origin.x, qy = p.y - origin.y;
    const double c = std::cos(rotation), s = std::sin(rotation);
    const double x = qx * c + qy * s, y = -qx * s + qy * c;
    return {x, flip ? -y : y};
}

VCKOpMeasureSur::VCKOpMeasureSur(CFsView* view, int32_t mode, int32_t subMode,
                                 const CoordinateValues& values, const ViewPlace& restore)
    : subMode_(subMode), mode_(mode), values_(values), restore_(restore)
{
    // The view and document are set here and not left to Begin, because in mode 2 buildWorking
    // reads the document's points and zoomToEntry moves the view before the constructor returns.
    view_ = view;
    step_ = 1;
    if (view)
        document_ = &view->Document();
    if (mode_ == kGridInput && document_) {
        gridInput_ = true;
        buildWorking();
        zoomToEntry(0, true);
    }
}

void VCKOpMeasureSur::End()
{
    gridInput_ = false;
    working_.clear();
    VCKOperate::End();
    // The flag is still up only when the grid input is left early. After a finished correction
    // allPointsIn has cleared it and redrawn the views, so nothing is redrawn twice.
    if (document_ && document_->gridCorrection) {
        document_->gridCorrection = 0;
        documentFrame().UpdateAllViews(*document_, 0, nullptr);
    }
}

int VCKOpMeasureSur::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    // The step is carried over the base call, so the operation goes on from the step it had,
    // whatever the base does to it.
    const int32_t step = step_;
    const int result = VCKOperate::Begin(document, commandId, pointCount);
    step_ = step;
    return result;
}

std::u16string VCKOpMeasureSur::GetTitle() const
{
    if (mode_ == kGridInput || gridInput_)
        return u"方眼補正";
    switch (subMode_) {
    case kNone: return u"座標管理";
    case kMeasure: return u"測定";
    case kPick: return u"ピック";
    case kThreePoints: return step_ < 4 ? u"３点指示" : u"";
    default: return {};
    }
}

std::u16string VCKOpMeasureSur::GetKeyInPrompt() const
{
    if (mode_ == kGridInput || gridInput_) {
        if (working_.empty())
            return subMode_ == kNone ? u"方眼補正" : u"";
        // The index stands one past the end from the entry of the last point until the list is
        // rebuilt or that point is opened again.
        if (current_ >= working_.size())
            return u"補正中です";
        const std::string number = std::to_string(working_[current_].number);
        // The number is plain ASCII digits, with a minus sign at most, so widening it character by
        // character loses nothing.
        return u"No." + std::u16string(number.begin(), number.end()) + u"を指定";
    }
    switch (subMode_) {
    case kNone: return u"指定して下さい。";
    case kMeasure: return step_ == 1 ? u"始点を指定" : u"終点を指定";
    case kPick: return u"移動する原点を指定";
    case kThreePoints:
        switch (step_) {
        case 1: return u"１点目を指定";
        case 2: return u"２点目を指定";
        case 3: return u"３点目を指定";
        default: return {};
        }
    default: return {};
    }
}

std::u16string VCKOpMeasureSur::GetStatusPrompt() const
{
    if (mode_ == kGridInput || gridInput_) {
        if (working_.empty())
            return subMode_ == kNone ? u"指定して下さい。" : u"";
        return GetKeyInPrompt();
    }
    switch (subMode_) {
    case kNone: return u"指定して下さい。";
    case kMeasure: return step_ == 1 ? u"始点を指定してください。" : u"終点を指定してください。";
    case kPick: return u"移動する原点を指定してください。";
    case kThreePoints:
        switch (step_) {
        case 1: return u"１点目を指定してください。";
        case 2: return u"２点目を指定してください。";
        case 3: return u"３点目を指定してください。";
        default: return {};
        }
    default: return {};
    }
}

void VCKOpMeasureSur::setCursor(uint32_t cursor)
{
    if (document_)
        if (COpCmdManager* manager = ManagerOf(*document_))
            manager->SetDocumentCursor(cursor);
}

int VCKOpMeasureSur::DrawFeedback(CKDrawContext& ctx)
{
    // Below step 2 no first point has been clicked, so there is nothing to draw from.
    if (!ctx.dc || ctx.IsPrinting() || step_ < 2 || gridInput_)
        return 1;
    if (subMode_ == kMeasure) {
        DrawXorLine(*ctx.dc, first_, second_);
    } else if (subMode_ == kThreePoints) {
        DrawXorLine(*ctx.dc, first_, second_);
        if (step_ == 3) {
            // The side: square to the axis, as far as the third point lies
            // from it.
            tagDVT2D foot{};
            const double distance = DistanceToLine(first_, second_, third_, foot);
            // A third point on the axis gives no direction for the side line. Otherwise, with the
            // axis from (0, 0) to (10, 0) and the third point at (4, 3), the foot is (4, 0), the
            // distance 3, and the line runs from (0, 0) to (0, 3).
            if (distance > 0) {
                const tagDVT2D u = UnitVectorBetween(foot, third_);
                DrawXorLine(*ctx.dc, first_,
                            {first_.x + u.x * distance, first_.y + u.y * distance});
            }
        }
    }
    return 1;
}

int VCKOpMeasureSur::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    document_->lastInputPoint = snapped;
    if (gridInput_) {
        gridPoint(snapped);
        return 1;
    }
    switch (subMode_) {
    case kMeasure:
        if (step_ != 2) {
            first_ = second_ = snapped;
            step_ = 2;
            break;
        }
        second_ = AngleStepped(flags, first_, snapped);
        // Replaces the snapped point stored above with the end actually measured, which angle
        // stepping may have moved.
        document_->lastInputPoint = second_;
        measured();
        break;
    case kPick:
        if (step_ < 1)
            break;
        first_ = second_ = snapped;
        values_.originX = snapped.x;
        values_.originY = snapped.y;
        dialogLoop();
        break;
    case kThreePoints:
        if (step_ == 1) {
            first_ = snapped;
            // Each click writes its part of the frame at once. After a step back the repeated
            // click overwrites that part, and the earlier ones stay.
            values_.originX = snapped.x;
            values_.originY = snapped.y;
            step_ = 2;
        } else if (step_ == 2) {
            second_ = AngleStepped(flags, first_, snapped);
            values_.rotation = LineAngle(first_, second_);
            // Starting on the axis end keeps the side line without length until a drag moves the
            // third point.
            third_ = second_;
            step_ = 3;
            documentFrame().UpdateAllViews(*document_, 0, nullptr);
        } else if (step_ == 3) {
            third_ = snapped;
            // Counter-clockwise from the axis up to half a turn is the
            // frame's own side; beyond it y runs the other way.
            values_.flip = SweepAngle(first_, second_, third_) >= kPi ? 1 : 0;
            documentFrame().UpdateAllViews(*document_, 0, nullptr);
            dialogLoop();
        }
        break;
    default: break;
    }
    return 1;
}

// Turns the clicked distance and the typed length into a scale pair in values_. A cancelled dialog
// leaves the sub-mode on, so the next click is a new start point.
void VCKOpMeasureSur::measured()
{
    const double d = PointDistance(first_, second_);
    // No length to measure: the end point is asked for again.
    if (!(d > 0))
        return;
    CDlgMeasure2P lengths(d, 0);
    double e = 0, f = 0;
    for (;;) {
        if (dialogHost().Show(lengths) != kIdOk) {
            step_ = 1; // measure again
            return;
        }
        // The dialog speaks the display unit.
        e = inUnit(CurrentUnitToMm(lengths.real), values_.unit, document_);
        // Both lengths go through the same conversion, so apart from rounding their ratio does not
        // depend on the unit. The unit matters only for the cut to whole units below.
        f = inUnit(d, values_.unit, document_);
        if (e > 0 && f > 0 && std::isfinite(e))
            break;
        (void)ui().messageBox(kPositiveLength, u"", MessageButtons::Ok, MessageIcon::Warning);
    }
    step_ = 1;
    // Whole units of the measured length, unless it is shorter than one.
    const double h = (f >= 1 ? std::trunc(f) : f) / e;
    const std::u16string text = FormatScaleRatio(h);
    double numerator = 1, denominator = 1, near = 0;
    // The first attempt is a pair with 1 on one side. For f = 10 and e = 1000 the denominator is
    // 100, near is 0.01 and equals h, so 1 : 100 stands. For f = 20 and e = 10 it is 2 : 1.
    if (e > f) {
        denominator = std::floor(e / f + 0.5);
        near = 1 / denominator;
    } else {
        numerator = std::trunc(f / e);
        near = numerator;
    }
    // The simple pair is kept while it lies within 0.001 of h, an absolute difference. For f = 3
    // and e = 7 it would be 1 : 2, but 0.5 is too far from 0.4286, so the terms are read from the
    // formatted fraction, split at its slash.
    if (std::fabs(h - near) > 0.001) {
        if (const size_t slash = text.find(u'/'); slash != std::u16string::npos) {
            numerator = strtodC(std::string(text.begin(), text.begin() + slash).c_str());
            denominator = strtodC(std::string(text.begin() + slash + 1, text.end()).c_str());
        } else {
            numerator = 1;
            denominator = h < 1 ? 1 : std::trunc(h);
        }
    }
    // Clamped before the cast, because converting a double outside the range of int32_t is
    // undefined. The lower bound of 1 keeps a zero out of the divisions by these terms; fmax also
    // turns a NaN into 1.
    const auto term = [](double v) {
        return static_cast<int32_t>(std::fmin(std::fmax(v, 1), kMaxScaleTerm));
    };
    values_.numerator = term(numerator);
    values_.denominator = term(denominator);
    dialogLoop();
}

void VCKOpMeasureSur::dialogLoop()
{
    if (!document_)
        return;
    // The command belonging to this mode. If the last command is the same one, the default branch
    // below does not post it again but only resets the cursor.
    const uint32_t own = mode_ == kScaleSetting ? ID_OPTION_MEASURE : ID_MODIFY_WARPING2;
    for (;;) {
        const int code = ShowCoordinateDialog(*document_, values_);
        // Set before the code is looked at, so whichever aid is chosen begins with its first
        // point.
        step_ = 1;
        switch (code) {
        // Returning here hands over to the mouse: the clicks arrive in OnPoint, which calls this
        // loop again once the aid has its points.
        case CDlgSetMeasure2::kMeasureCode:
            subMode_ = kMeasure;
            setCursor(kCursorMeasure);
            return;
        case CDlgSetMeasure2::kPickCode:
            subMode_ = kPick;
            setCursor(kCursorPick);
            return;
        case CDlgSetMeasure2::kThreePointsCode:
            subMode_ = kThreePoints;
            setCursor(kCursorThreePoints);
            return;
        case kIdCancel: HandBack(*document_); return;
        case kIdOk:
            if (mode_ == kScaleSetting) {
                HandBack(*document_);
                return;
            }
            // When the grid dialogs are declined, continue applies to the for loop and the
            // coordinate dialog opens again with the same values_.
            if (gridSetUp())
                return;
            continue;
        default:
            if (const uint32_t last = documentFrame().LastCommand(); last != own)
                documentFrame().PostCommand(last);
            else
                setCursor(0);
            return;
        }
    }
}

int VCKOpMeasureSur::StepBack(uint32_t flags, DcPoint point)
{
    if (!document_)
        return 0;
    if (gridInput_) {
        gridStepBack();
        return 1;
    }
    switch (subMode_) {
    case kMeasure:
    case kThreePoints:
        // A step back gives up one point at a time. At step 1 there is none left to give up, so
        // the dialog returns.
        if (step_ > 1) {
            --step_;
            return 1;
        }
        dialogLoop();
        return 1;
    case kPick: dialogLoop(); return 1;
    default: return VCKOperate::StepBack(flags, point);
    }
}

int VCKOpMeasureSur::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    if (gridInput_)
        return 0;
    switch (subMode_) {
    case kNone: setCursor(kCursorGridInput); return 1;
    case kMeasure:
        if (step_ != 2)
            return 0;
        second_ = AngleStepped(flags, first_, snapped);
        break;
    case kThreePoints:
        if (step_ == 2)
            second_ = AngleStepped(flags, first_, snapped);
        else if (step_ == 3)
            third_ = snapped;
        else
            return 0;
        break;
    default: return 0;
    }
    // Only the second point is angle-stepped and can differ from the cursor, so the third point of
    // the three-point aid never pulls it.
    if ((flags & MK_CONTROL) != 0 && step_ == 2)
        PullCursorTo(view_, second_, point);
    return 1;
}

int VCKOpMeasureSur::OnKeyIn()
{
    return OnTypedPoint();
}
