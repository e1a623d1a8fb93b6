// The vertex list of the property pages, without a window: numbered rows
// of X and Y that the user changes in place, a check mark on every row he
// changed.
//
//   CListCtrlVts      the list: columns, rows with their check marks, the
//                     in-place editor's state; FillVertices, ReadVertices,
//                     EditCell, EndEdit, CancelEdit
//   CEditItem         the in-place editor: the cell it edits, its text and
//                     modified flag, whether it is shown
//   VtsCellPlacement  where a cell lies and how far the list must scroll
//                     to show it whole (PlaceVtsCell)
//   VtsColumnAt       the column under a client x in a row (-1 none)
//
// Numbers are shown "%g" and read back as the C library reads a leading
// number, so a cell the user filled with words reads as 0. The face
// measures (row bounds, column widths, client rectangle); the arithmetic
// on the measures is here so that it is tested without a display.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geometry/dvt2d.h"
#include "platform/dc.h"

// Extended list styles FillVertices adds.
namespace VtsStyle {
inline constexpr uint32_t kGridLines = 0x00000001;
inline constexpr uint32_t kCheckBoxes = 0x00000004;
inline constexpr uint32_t kFullRowSelect = 0x00000020;
} // namespace VtsStyle

struct VtsColumn {
    std::u16string title;
    int32_t width = 0; // pixels
    bool rightAligned = true;
};

struct VtsRow {
    std::array<std::u16string, 3> cells; // "No.", "X", "Y"
    bool checked = false;
};

class CEditItem {
public:
    int32_t row = -1; // -1: not editing
    int32_t column = -1;
    DcRect rect;          // the cell, in the list's client coordinates
    bool created = false; // the face made its window
    bool visible = false;
    bool modified = false; // the user changed the text since EditCell
    std::u16string text;

    bool Editing() const { return created && visible && row >= 0 && column >= 0; }
};

class CListCtrlVts {
public:
    static constexpr int32_t kNumberWidth = 40;
    static constexpr int32_t kEditorId = 100;
    // The editor reaches 3 pixels below the cell.
    static constexpr int32_t kEditorDrop = 3;

    uint32_t extendedStyle = 0;
    std::vector<VtsColumn> columns;
    std::vector<VtsRow> rows;
    CEditItem editor;

    // Adds the styles and the three columns ("No." 40 pixels, "X" and "Y"
    // half of what is left of `clientWidth` less 60) and one row per point,
    // its check mark cleared. Rows and columns already there stay.
    void FillVertices(std::span<const tagDVT2D> points, int32_t clientWidth);
    // Rows up to the smaller of the row count and the spans' sizes: the
    // check state (1 or 0) and the point the row's texts give. Returns how
    // many rows were read.
    int32_t ReadVertices(std::span<tagDVT2D> points, std::span<int32_t> checks) const;

    // Starts editing the cell at `rect` (as PlaceVtsCell left it, scrolled
    // into view): the editor takes the rectangle grown by kEditorDrop
    // downward and the cell's text, shown, not modified. False for a cell
    // that does not exist.
    bool EditCell(int32_t row, int32_t column, const DcRect& rect);
    // With `commit` and a modified text the cell takes the text and its
    // row is checked; in every case the editor is hidden and idle. Nothing
    // while the editor is not editing.
    void EndEdit(bool commit);
    // Escape: the text is dropped.
    void CancelEdit();
};

struct VtsCellPlacement {
    DcRect cell;         // after the scroll
    int32_t scrollX = 0; // how far the list scrolls, pixels
    int32_t scrollY = 0;
};
// The cell of `column` in a row with `rowBounds`, from the widths of the
// columns up to it; none when a width is missing or below 1. A cell not
// wholly inside `client` scrolls in by the amount its nearer edge lies
// outside.
std::optional<VtsCellPlacement> PlaceVtsCell(const DcRect& rowBounds,
                                             std::span<const int32_t> widths, int32_t column,
                                             const DcRect& client);
// The column whose span from the row's left edge holds `x`; -1 when x lies
// past the columns or a width is below 1. At most 100 columns are walked.
int32_t VtsColumnAt(int32_t rowLeft, std::span<const int32_t> widths, int32_t x);

// "%g", and the leading number of a text (0 when it has none).
std::u16string VtsNumberText(double value);
double VtsNumberOf(std::u16string_view text);
