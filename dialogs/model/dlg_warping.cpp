/*
 * Keeps the point pairs twice, index for index: pairs in sheet millimetres and shown in display
 * units with y up. Prepare derives shown from pairs, the edits and buttons work on one selected
 * row, and typed values go back through FromDisplay. While originMoved is set, pairs are relative
 * to originOffset until addOffset makes them absolute again. Prepare has to run before a showing,
 * since rows, selection and ranges are all taken from shown.
 */
#include "dialogs/model/dlg_warping.h"

#include <cstdio>

#include "dialogs/model/jx_ddx.h"
#include "platform/c_numbers.h"

namespace {

constexpr double kEditLimit = 3.4e35;

std::u16string pairText(tagDVT2D p)
{
    char text[128];
    (void)snprintfC(text, sizeof text, "%f, %f", p.x, p.y);
    // %f prints six decimals, the number SelectRow rounds the edits to, so list and edits agree.
    const std::string s(text);
    return {s.begin(), s.end()};
}

} // namespace

WarpPair CDlgWarping::ToDisplay(const WarpPair& p) const
{
    const auto shownPoint = [this](tagDVT2D q) {
        // With sheetHeight 200 a y of 50 becomes 150, or -50 while the origin is moved.
        const double y = (originMoved ? -q.y : sheetHeight - q.y) + 0.0; // no "-0"
        return tagDVT2D{conversion.ToDisplay(q.x), conversion.ToDisplay(y, true)};
    };
    return {shownPoint(p.existing), shownPoint(p.destination)};
}

WarpPair CDlgWarping::FromDisplay(const WarpPair& p) const
{
    // Undoes ToDisplay in reverse order: the unit first, then the flip of y, so 150 with
    // sheetHeight 200 gives 50 again.
    const auto internalPoint = [this](tagDVT2D q) {
        const double y = conversion.FromDisplay(q.y, true);
        return tagDVT2D{conversion.FromDisplay(q.x), originMoved ? -y : sheetHeight - y};
    };
    return {internalPoint(p.existing), internalPoint(p.destination)};
}

void CDlgWarping::Prepare()
{
    shown.clear();
    for (const WarpPair& p : pairs)
        shown.push_back(ToDisplay(p));
    selectedPair = -1;
    originRequest = 0;
    clearEdits();
}

std::vector<CDlgWarping::Row> CDlgWarping::Rows() const
{
    std::vector<Row> rows;
    for (size_t i = 0; i < shown.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        rows.push_back({{number.begin(), number.end()},
                        pairText(shown[i].existing),
                        pairText(shown[i].destination)});
    }
    return rows;
}

void CDlgWarping::clearEdits()
{
    existingX = existingY = destinationX = destinationY = 0;
}

void CDlgWarping::redraw() const
{
    if (redrawViews)
        redrawViews();
}

void CDlgWarping::SelectRow(int32_t row)
{
    // A row outside the list counts as no selection, so the index used below is valid.
    selectedPair = row >= 0 && row < int32_t(shown.size()) ? row : -1;
    // Redrawn before the early return, so that the views also learn of a cleared selection.
    redraw();
    if (selectedPair < 0) {
        clearEdits();
        return;
    }
    // What the edits show: six decimals.
    const WarpPair& p = shown[size_t(selectedPair)];
    existingX = RoundedForDisplay(p.existing.x, 6);
    existingY = RoundedForDisplay(p.existing.y, 6);
    destinationX = RoundedForDisplay(p.destination.x, 6);
    destinationY = RoundedForDisplay(p.destination.y, 6);
}

void CDlgWarping::DoDataExchange(DataExchange& dx)
{
    // A refused value fails the exchange; the field has said why.
    const auto number = [&dx](std::string_view field, double& value, double low, double high,
                              double fallback) {
        // Fail is called only while saving; a value out of range does not stop the fields from
        // being filled.
        if (!DDX_RangeDouble(dx, field, value, low, high, fallback, 1) && dx.Saving())
            dx.Fail();
    };
    number("magnification", magnification, 1e-6, 1e6, 1);
    int32_t row = selectedPair;
    // An empty list leaves -1 as the one row allowed.
    dx.RangeInt("selectedRow", row, -1, int32_t(shown.size()) - 1);
    if (dx.Saving() && row != selectedPair) {
        // A click in the list: the edits show the pair, whatever they held.
        SelectRow(row);
        // Going on would read the edit fields, which still hold the previous pair, over the values
        // SelectRow has just set.
        return;
    }
    if (selectedPair < 0 && dx.Saving())
        return; // the edits are disabled and empty
    number("existingX", existingX, -kEditLimit, kEditLimit, 0);
    number("existingY", existingY, -kEditLimit, kEditLimit, 0);
    number("destinationX", destinationX, -kEditLimit, kEditLimit, 0);
    number("destinationY", destinationY, -kEditLimit, kEditLimit, 0);
}

bool CDlgWarping::FieldEnabled(std::string_view field) const
{
    const bool one = selectedPair >= 0 && selectedPair < int32_t(shown.size());
    if (field == "delete")
        return one && shown.size() > 1;
    if (field == "apply" || field == "existingX" || field == "existingY" ||
        field == "destinationX" || field == "destinationY")
        return one;
    return true;
}

bool CDlgWarping::ButtonTakesFields(std::string_view button) const
{
    return button == "apply";
}

void CDlgWarping::addOffset()
{
    for (WarpPair& p : pairs) {
        p.existing = {p.existing.x + originOffset.x, p.existing.y + originOffset.y};
        p.destination = {p.destination.x + originOffset.x, p.destination.y + originOffset.y};
    }
}

int CDlgWarping::OnButton(std::string_view button)
{
    if (button == "apply") {
        if (!FieldEnabled("apply"))
            return kKeepOpen;
        const auto i = size_t(selectedPair);
        // The typed values go into shown first and pairs is derived from them, so both lists agree
        // at this index.
        shown[i] = {{existingX, existingY}, {destinationX, destinationY}};
        pairs[i] = FromDisplay(shown[i]);
        redraw();
    } else if (button == "delete") {
        if (!FieldEnabled("delete"))
            return kKeepOpen;
        const auto at = std::ptrdiff_t(selectedPair);
        // Both lists lose the same index; otherwise each later row would stand for the wrong pair.
        shown.erase(shown.begin() + at);
        pairs.erase(pairs.begin() + at);
        selectedPair = -1;
        clearEdits();
        redraw();
    } else if (button == "origin") {
        // An offset from an earlier move is added into the pairs before it is cleared, or their
        // absolute position would be lost.
        if (originMoved)
            addOffset();
        originOffset = {0, 0};
        originMoved = 1;
        originRequest = 1;
        return kIdOk;
    }
    return kKeepOpen;
}

bool CDlgWarping::OnOK()
{
    // This comes before addOffset: FromDisplay chooses the y flip by originMoved, and the pairs it
    // gives are still relative to the offset.
    for (size_t i = 0; i < shown.size() && i < pairs.size(); ++i)
        pairs[i] = FromDisplay(shown[i]);
    if (originMoved) {
        addOffset();
        // Cleared so that the offset is not added a second time.
        originMoved = 0;
    }
    return true;
}

void CDlgWarping::OnCancel()
{
    pairs.clear();
    shown.clear();
    originMoved = 0;
    originRequest = 0;
}
