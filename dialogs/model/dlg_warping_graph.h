// The grid correction's point dialog ("方眼補正"): the grid points in use,
// each with the survey coordinates where it was entered and where it
// belongs; points can be left out, and the view behind the dialog can be
// scrolled and zoomed from it.
//
//   GridPoint         one grid point, shared with the document
//   CDlgWarpingGraph  the model: the points, the selected row, the view
//                     moves its buttons ask for
//
// The list shows one row per point in use: its number ("%d"), where it was
// entered ("%d, %d" in survey metres, empty until it was) and where it
// belongs ("%d, %d"). Field "selectedRow" is the list's selection.
//
// Buttons: "delete" (the selected row leaves the correction; only with one
// row selected and more than one row), "left", "up", "down", "right" (the
// view moves 32 units), "zoomIn", "zoomOut", "fit". The wheel over the
// dialog scrolls the view up and down.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/model/jx_dialog.h"
#include "geometry/dvt2d.h"

// One crossing of the survey grid as the grid correction sees it: where
// it belongs on the sheet and where the user found it on the scan.
struct GridPoint {
    int32_t number = 0;  // the label number shown in the prompt
    int32_t done = 0;    // 1 once the point was entered
    tagDVT2D entered{};  // sheet mm, as clicked
    int32_t surveyX = 0; // survey coordinates of `entered`, whole metres
    int32_t surveyY = 0;
    double grid[3] = {}; // the crossing's survey x and y (metres) and its number
    tagDVT2D target{};   // sheet mm where the crossing belongs
    int32_t enabled = 1; // 0: left out of the correction
};

class CDlgWarpingGraph : public CjxDialog {
public:
    explicit CDlgWarpingGraph(std::vector<GridPoint> list)
        : CjxDialog(DialogKind::WarpingGraph), points(std::move(list))
    {}

    std::vector<GridPoint> points;
    int32_t selectedRow = -1; // among the rows shown (the points in use)

    // The view behind the dialog: scrolled by device units, zoomed in (+1)
    // or out (−1), the whole sheet, redrawn.
    std::function<void(int32_t dx, int32_t dy)> scrollView;
    std::function<void(int32_t step)> zoomView;
    std::function<void()> fitView;
    std::function<void()> redrawViews;

    // One row of the list.
    struct Row {
        std::u16string number;
        std::u16string existing; // empty for a point not entered yet
        std::u16string destination;
    };
    std::vector<Row> Rows() const;
    int32_t RowCount() const;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgWarpingGraph>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    int OnButton(std::string_view button) override;
    int32_t OnWheel(uint32_t keys, int32_t delta, ScreenPoint at) override;
};
