#include "dialogs/model/dlg_warping_graph.h"

#include <cmath>

namespace {

// The view's step for the arrow buttons and for one wheel notch.
constexpr int32_t kScrollStep = 32;
constexpr int32_t kWheelNotch = 120;

std::u16string ascii(const std::string& text)
{
    return {text.begin(), text.end()};
}

// "%d, %d"
std::u16string pair(int32_t x, int32_t y)
{
    return ascii(std::to_string(x) + ", " + std::to_string(y));
}

int32_t whole(double v)
{
    return std::isfinite(v) && std::fabs(v) < 2.0e9 ? static_cast<int32_t>(v) : 0;
}

} // namespace

std::vector<CDlgWarpingGraph::Row> CDlgWarpingGraph::Rows() const
{
    std::vector<Row> rows;
    for (const GridPoint& point : points) {
        if (!point.enabled)
            continue;
        rows.push_back({ascii(std::to_string(point.number)),
                        point.done ? pair(point.surveyX, point.surveyY) : std::u16string(),
                        pair(whole(point.grid[0]), whole(point.grid[1]))});
    }
    return rows;
}

int32_t CDlgWarpingGraph::RowCount() const
{
    int32_t count = 0;
    for (const GridPoint& point : points)
        count += point.enabled ? 1 : 0;
    return count;
}

void CDlgWarpingGraph::DoDataExchange(DataExchange& dx)
{
    dx.RangeInt("selectedRow", selectedRow, -1, RowCount() - 1);
}

bool CDlgWarpingGraph::FieldEnabled(std::string_view field) const
{
    if (field == "delete") {
        const int32_t rows = RowCount();
        return selectedRow >= 0 && selectedRow < rows && rows > 1;
    }
    return true;
}

int CDlgWarpingGraph::OnButton(std::string_view button)
{
    if (button == "delete") {
        // The last point stays: a correction needs at least one.
        if (!FieldEnabled("delete"))
            return kKeepOpen;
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
            scrollView(button == "left"    ? -kScrollStep
                       : button == "right" ? kScrollStep
                                           : 0,
                       button == "up"     ? -kScrollStep
                       : button == "down" ? kScrollStep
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

int32_t CDlgWarpingGraph::OnWheel(uint32_t, int32_t delta, ScreenPoint)
{
    // A turn away from the user moves the view up, as the arrow does; a
    // fine-grained wheel moves it in proportion.
    const auto dy =
        static_cast<int32_t>(std::lround(-double(delta) * kScrollStep / double(kWheelNotch)));
    if (dy != 0 && scrollView)
        scrollView(0, dy);
    return 1;
}
