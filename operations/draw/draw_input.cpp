/*
 * Shared input steps of the drawing operations: point lists whose last entry follows the cursor, a
 * search for the nearest element, and the reading of a typed angle. FixMovingPoint, ClosesAtStart
 * and DragMovingPoint apply the same angle step to the clicked or dragged point, so the band, the
 * fixed point and the closing test agree. All state stays with the caller; only the option list
 * and the command line are read from the frame.
 */
#include "operations/draw/draw_input.h"

#include <optional>
#include <string>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "environment/evaluate_expression.h"
#include "geometry/vectors.h"
#include "operations/angle_step.h"
#include "operations/operate.h"

namespace {

// A click this close to the first point (mm) lands on it.
constexpr double kSameAsStart = 1e-6;

} // namespace

int32_t GetPolylineCloseMode()
{
    return documentFrame().OptionListSelection(kOpenClosedList);
}

bool FixMovingPoint(std::vector<tagDVT2D>& points, uint32_t flags, tagDVT2D p)
{
    if (points.size() < 2)
        return false;
    // The last entry is the moving point, so the last fixed one is the entry before it.
    const tagDVT2D last = points[points.size() - 2];
    const tagDVT2D fixed = AngleStepped(flags, last, p);
    if (fixed == last)
        return false;
    // The moving point becomes fixed and a copy of it takes over the cursor: a list of A and the
    // moving point, clicked at B, becomes A, B, B.
    points.back() = fixed;
    points.push_back(fixed);
    return true;
}

bool ClosesAtStart(const std::vector<tagDVT2D>& points, uint32_t flags, tagDVT2D p)
{
    // Fixed points and the moving one.
    if (points.size() < 4)
        return false;
    const tagDVT2D fixed = AngleStepped(flags, points[points.size() - 2], p);
    return PointDistance(fixed, points.front()) < kSameAsStart;
}

void DragMovingPoint(std::vector<tagDVT2D>& points, uint32_t flags, tagDVT2D p, CFsView* view,
                     DcPoint cursor)
{
    if (points.size() < 2)
        return;
    points.back() = AngleStepped(flags, points[points.size() - 2], p);
    if (CtrlHeld(flags))
        PullCursorTo(view, points.back(), cursor);
}

const CKRsVt* NearestElement(const CFsDoc& doc, tagDVT2D p, tagDVT2D& nearest)
{
    const CKRsVtGrp& root = *doc.RootGroup();
    const CKRsVt* element = nullptr;
    double dist2 = 0;
    const int members = root.constructionShown ? 0 : 1;
    if (!root.NearestMemberPoint(p, members, element, nearest, dist2))
        return nullptr;
    return element;
}

bool DrawsBand(const CKDrawContext& ctx)
{
    return ctx.dc && !ctx.IsPrinting() && ctx.DeviceTechnology() == Technology::RasterDisplay;
}

void HighlightElement(const VCKOperate& op, DeviceContext& dc, const CKRsVt& element)
{
    // The pick hands the root group's members out as read-only; the
    // highlight only draws them.
    op.DrawXorEntity(dc, const_cast<CKRsVt&>(element), -1, 0);
}

int ReadKeyInAngle(double& degrees)
{
    const std::optional<std::u16string> typed = documentFrame().CommandLineText();
    if (!typed)
        return 99;
    if (typed->empty())
        return 1;
    double value = 0;
    if (!EvaluateExpression(*typed, value))
        return 2;
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // as well.
    if (!(value >= -360 && value <= 360))
        return 5;
    degrees = value;
    return 0;
}
