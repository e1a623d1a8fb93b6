/*
 * Takes the row selected in the grid-point list and turns button presses into a disabled point or
 * a view callback, skipping callbacks not set.
 */
#include "dialogs/model/dlg_warping_graph.h"

void CDlgWarpingGraph::DoDataExchange(DataExchange& dx)
{
    dx.RangeInt("selectedRow", selectedRow, -1, static_cast<int32_t>(points.size()) - 1);
}

int CDlgWarpingGraph::OnButton(std::string_view button)
{
    constexpr int32_t step = 32;
    if (button == "delete") {
        // Counts down over the enabled points alone, as the list shows only those: with point 2 of
        // three disabled, row 1 ends at point 3. A row of -1 never meets 0 and disables nothing.
        int32_t row = selectedRow;
        for (GridPoint& point : points)
            if (point.enabled && row-- == 0) {
                point.enabled = 0;
                break;
            }
        selectedRow = -1;
        if (redrawViews)
            redrawViews();
    } else if (button == "left" || button == "right" || button == "up" || button == "down") {
        if (scrollView)
            scrollView(button == "left"    ? -step
                       : button == "right" ? step
                                           : 0,
                       button == "up"     ? -step
                       : button == "down" ? step
                                          : 0);
    } else if (button == "zoomIn" || button == "zoomOut") {
        if (zoomView)
            zoomView(button == "zoomIn" ? 1 : -1);
    } else if (button == "fit") {
        if (fitView)
            fitView();
    }
    return kKeepOpen;
}
