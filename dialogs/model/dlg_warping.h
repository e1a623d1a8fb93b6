// The multi-point correction's pair dialog ("ワーピング"): the point pairs
// the user clicked, each a point of the picture ("既存点") and where it is
// to go ("移動先点"), shown in the display unit with y up; one pair can be
// corrected by typing, pairs deleted, the magnification set and the
// coordinate origin moved.
//
//   WarpPair     one pair, in sheet millimetres with y down from the top
//   CDlgWarping  the model; the operation fills it before each showing and
//                takes the pairs back after it
//
// Fields: "magnification" (1e-6 … 1e6), "selectedRow" (the list's one
// selected row, -1 none), "existingX", "existingY", "destinationX",
// "destinationY" (the selected pair as shown, each within ±3.4e35; only
// with a row selected). Buttons: "apply" (the edits become the selected
// pair), "delete" (the selected pair goes; not the last one), "origin"
// (ends with OK so that the user picks a new origin).
//
// The display: x stays, y becomes sheet height − y (−y while the origin
// is moved), then the unit and the measuring ratio of DisplayConversion.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/model/display_units.h"
#include "dialogs/model/jx_dialog.h"
#include "geometry/dvt2d.h"

struct WarpPair {
    tagDVT2D existing{};
    tagDVT2D destination{};
    bool operator==(const WarpPair&) const = default;
};

class CDlgWarping : public CjxDialog {
public:
    static constexpr int32_t kMaxPairs = 20;

    CDlgWarping() : CjxDialog(DialogKind::Warping) {}

    // Kept between showings.
    std::vector<WarpPair> pairs; // internal
    double magnification = 1;
    int32_t originMoved = 0;   // 1 while the pairs are relative to the offset
    int32_t originRequest = 0; // set by "origin": the user picks the origin next
    tagDVT2D originOffset{};
    double sheetHeight = 0; // mm
    DisplayConversion conversion;
    // The views redraw (the operation highlights the selected pair).
    std::function<void()> redrawViews;

    // One showing.
    std::vector<WarpPair> shown; // display unit, y up
    int32_t selectedPair = -1;
    double existingX = 0, existingY = 0, destinationX = 0, destinationY = 0;

    // The list, the edits and the buttons as a showing starts.
    void Prepare();
    WarpPair ToDisplay(const WarpPair& p) const;
    WarpPair FromDisplay(const WarpPair& p) const;

    struct Row {
        std::u16string number;      // "%d", from 1
        std::u16string existing;    // "%f, %f"
        std::u16string destination; // "%f, %f"
    };
    std::vector<Row> Rows() const;

    // A click in the list: the row becomes the selected pair and fills the
    // edits; -1 selects none.
    void SelectRow(int32_t row);

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgWarping>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    bool ButtonTakesFields(std::string_view button) const override;
    int OnButton(std::string_view button) override;
    bool OnOK() override;
    void OnCancel() override;

private:
    void clearEdits();
    void addOffset();
    void redraw() const;
};
