/*
 * Places regular polygons as separate lines, using one set of shape values for as many centres as
 * the user gives. Begin opens the dialog through EditShapeValues, and OK moves step_ straight to
 * the centre step. From there OnDrag keeps centre_ on the cursor for DrawFeedback, and OnPoint
 * appends the lines. Both take their corners from PolygonVertices, so the preview and the result
 * agree. StepBack returns to the dialog.
 */
#include "operations/draw/op_in_polygon.h"

#include <cmath>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_shape.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/circle.h"
#include "entities/draw/draw_context.h"
#include "entities/line.h"
#include "geometry/units.h"
#include "platform/math_constants.h"

namespace {

// The record that takes back the last N entities appended.
constexpr int32_t kAppendedLinesUndo = 30;
// The command line's tip for a number it cannot take.
constexpr int kNumberError = 2;

double radians(double degrees)
{
    return degrees * kPi / 180.0;
}

} // namespace

std::vector<tagDVT2D> PolygonVertices(tagDVT2D centre, double radius, int32_t count,
                                      double rotation, int32_t mode)
{
    // Returning early keeps a zero count out of the divisions below; callers that join corners
    // from index 1 then draw nothing.
    if (count < 1)
        return {};
    const double start = count % 2 != 0 ? 90.0 - rotation : -rotation;
    // In mode 1 the corners lie further out than the radius: a square of radius 10 gets corners at
    // 10 / cos 45° = 14.14.
    const double corner = mode == 1 ? radius / std::cos(radians(180.0 / count)) : radius;
    std::vector<tagDVT2D> vertices;
    vertices.reserve(static_cast<size_t>(count) + 1);
    for (int32_t i = 0; i <= count; ++i) {
        double a = start + 360.0 * i / count;
        // An unrotated triangle reaches 90 + 360 = 450 at i = 3, which comes back to 90, the angle
        // of corner 0, so the outline closes exactly.
        if (a >= 360.0)
            a -= 360.0;
        vertices.push_back(
            {centre.x - corner * std::cos(radians(a)), centre.y - corner * std::sin(radians(a))});
    }
    return vertices;
}

std::u16string VCKOpInPolygon::GetKeyInPrompt() const
{
    switch (step_) {
    case 0: return u"形状値を入力";
    case 1:
    case 2: return {}; // the command line is off
    default: return u"中心点を指定";
    }
}

std::u16string VCKOpInPolygon::GetStatusPrompt() const
{
    switch (step_) {
    case 0: return u"半径、角数、回転角を入力してください。";
    case 1:
    case 2: return {};
    default: return u"中心点を指定してください。";
    }
}

int VCKOpInPolygon::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    (void)VCKOperate::Begin(document, commandId, pointCount);
    if (EditShapeValues() != kIdOk)
        return 0;
    step_ = kCentreStep;
    return 1;
}

int VCKOpInPolygon::EditShapeValues()
{
    CDlgInputPolygon dialog;
    dialog.SetValues(radius_, count_, rotation_, mode_);
    const int result = dialogHost().Show(dialog);
    // The dialog's radius is in the current display unit, while radius_ is kept in mm.
    if (result == kIdOk)
        radius_ = CurrentUnitToMm(dialog.radius);
    count_ = dialog.count;
    rotation_ = dialog.rotation;
    mode_ = dialog.mode;
    return result;
}

int VCKOpInPolygon::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ < 1 || !ctx.dc || ctx.IsPrinting())
        return 1;
    const std::vector<tagDVT2D> v = PolygonVertices(centre_, radius_, count_, rotation_, mode_);
    for (size_t i = 1; i < v.size(); ++i)
        DrawXorLine(*ctx.dc, v[i - 1], v[i]);
    // The circle of the radius as given, whichever way it measures.
    CKRVCircle circle;
    // In mode 0 this circle passes through the corners; in mode 1 it touches the middle of each
    // edge.
    circle.centre = centre_;
    circle.radius = radius_;
    DrawEntityOutline(*ctx.dc, circle, Rop2::NotXorPen, nullptr, 0);
    return 1;
}

int VCKOpInPolygon::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    // A click before the centre step only opens the dialog; its position is not used as a centre.
    if (step_ < kCentreStep) {
        if (EditShapeValues() != kIdOk)
            return 0;
        step_ = kCentreStep;
        return 1;
    }
    centre_ = snapped;
    if (document_)
        document_->lastInputPoint = centre_;

    // One line takes the current attributes and serves as the pattern; each edge is a clone with
    // its own end points.
    CKRVLine edge;
    ApplyCurrentAttributes(&edge);
    const std::vector<tagDVT2D> v = PolygonVertices(centre_, radius_, count_, rotation_, mode_);
    std::vector<std::unique_ptr<CKRsVt>> edges;
    for (size_t i = 1; i < v.size(); ++i) {
        std::unique_ptr<CKRsVt> copy = edge.Clone();
        auto& line = static_cast<CKRVLine&>(*copy);
        line.start = v[i - 1];
        line.end = v[i];
        edges.push_back(std::move(copy));
    }
    // The count is read before the list is moved away. A hexagon has 7 vertices, so 6 edges, and
    // the undo record must carry that 6.
    const auto n = static_cast<int32_t>(edges.size());
    (void)AppendEntitiesWithUndo(std::move(edges), kAppendedLinesUndo, UndoParam(n));
    return 1; // the next centre takes the same values
}

int VCKOpInPolygon::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    // Step 3 goes directly to 0, because steps 1 and 2 belong to a typed radius and are not passed
    // on the way to the centres.
    step_ = step_ >= kCentreStep ? 0 : step_ - 1;
    if (step_ == 0) {
        // The prompt is chosen by step_, so it is refreshed after the step changes and before the
        // dialog shows. Cancel leaves the operation at step 0.
        UpdatePrompt(1);
        if (EditShapeValues() == kIdOk)
            step_ = kCentreStep;
    }
    if (document_)
        documentFrame().UpdateAllViews(*document_, 0, nullptr);
    return 1;
}

int VCKOpInPolygon::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    centre_ = snapped;
    return 1;
}

int VCKOpInPolygon::OnKeyIn()
{
    if (step_ >= kCentreStep) {
        tagDVT2D typed{};
        if (!ReadKeyInPointOrShowError(typed))
            return 0;
        return OnPoint(0, {}, typed, typed);
    }
    if (step_ != 0)
        return 0; // no command line at the steps after a typed radius
    // A typed radius is a length like the dialog's: the display unit at
    // the drawing scale, and above 0.
    double radius = 0;
    int code = ReadKeyInValue(radius, 0);
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // numbers.
    if (code == 0 && !(radius > 0))
        code = kNumberError;
    if (code != 0) {
        (void)documentFrame().ShowInputError(code);
        return 0;
    }
    radius_ = radius;
    // The next click finds a step below kCentreStep and opens the dialog, which starts from the
    // radius just typed.
    step_ = 1;
    return 1;
}
