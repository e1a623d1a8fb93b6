#include "operations/draw/draw_input.h"

#include "document/doc_frame.h"
#include "operations/angle_step.h"

int32_t GetPolylineCloseMode()
{
    return documentFrame().OptionListSelection(kOpenClosedList);
}

bool FixMovingPoint(std::vector<tagDVT2D>& points, uint32_t flags, tagDVT2D p)
{
    if (points.size() < 2)
        return false;
    const tagDVT2D last = points[points.size() - 2];
    const tagDVT2D fixed = AngleStepped(flags, last, p);
    if (fixed == last)
        return false;
    points.back() = fixed;
    points.push_back(fixed);
    return true;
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
