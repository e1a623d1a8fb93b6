/*
 * Holds vertices as rows of text, lets one cell at a time be edited and reads the rows back as
 * numbers. FillVertices comes first; PlaceVtsCell then gives the rectangle that EditCell takes,
 * and EndEdit writes the text back and checks the row. ReadVertices parses the texts, so its
 * points carry no more digits than the cells show.
 */
#include "dialogs/model/list_ctrl_vts.h"

#include <algorithm>
#include <string>

#include "environment/ck_profile.h"
#include "platform/text.h"

std::u16string VtsNumberText(double value)
{
    // "%g" keeps six significant digits: 1234.5678 is shown as 1234.57 and read back as that.
    return FormatReal(value, "%g");
}

double VtsNumberOf(std::u16string_view text)
{
    return ParseLeadingReal(text);
}

void CListCtrlVts::FillVertices(std::span<const tagDVT2D> points, int32_t clientWidth)
{
    extendedStyle |= VtsStyle::kGridLines | VtsStyle::kCheckBoxes | VtsStyle::kFullRowSelect;
    // A client width of 300 gives X and Y 120 each, which with the number column leaves 20 pixels
    // free.
    const int32_t half = (clientWidth - 60) / 2;
    columns.push_back({u"No.", kNumberWidth, true});
    columns.push_back({u"X", half, true});
    columns.push_back({u"Y", half, true});
    // Inserted at i: rows already there follow the new ones.
    std::vector<VtsRow> added;
    added.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        VtsRow row;
        row.cells[0] = toUtf16(std::to_string(i + 1));
        row.cells[1] = VtsNumberText(points[i].x);
        row.cells[2] = VtsNumberText(points[i].y);
        added.push_back(std::move(row));
    }
    rows.insert(rows.begin(), std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
}

int32_t CListCtrlVts::ReadVertices(std::span<tagDVT2D> points, std::span<int32_t> checks) const
{
    const size_t n = std::min({rows.size(), points.size(), checks.size()});
    for (size_t i = 0; i < n; ++i) {
        // Unchecked rows are parsed as well, so their points come back rounded to the shown
        // digits; `checks` tells them from the edited rows.
        checks[i] = rows[i].checked ? 1 : 0;
        points[i] = {VtsNumberOf(rows[i].cells[1]), VtsNumberOf(rows[i].cells[2])};
    }
    return static_cast<int32_t>(n);
}

bool CListCtrlVts::EditCell(int32_t row, int32_t column, const DcRect& rect)
{
    if (row < 0 || column < 0 || static_cast<size_t>(row) >= rows.size() ||
        static_cast<size_t>(column) >= rows[static_cast<size_t>(row)].cells.size())
        return false;
    // An edit still open is overwritten here without being stored; EndEdit has to come first to
    // keep it.
    editor.created = true;
    editor.row = row;
    editor.column = column;
    editor.rect = rect;
    editor.rect.bottom += kEditorDrop;
    editor.text = rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
    editor.visible = true;
    editor.modified = false;
    return true;
}

void CListCtrlVts::EndEdit(bool commit)
{
    if (!editor.Editing())
        return;
    // The row is tested again because the list may have shrunk since EditCell; a row's cells are a
    // fixed array, so the column still holds.
    if (commit && editor.modified && static_cast<size_t>(editor.row) < rows.size()) {
        VtsRow& row = rows[static_cast<size_t>(editor.row)];
        row.cells[static_cast<size_t>(editor.column)] = editor.text;
        row.checked = true;
    }
    CancelEdit();
}

void CListCtrlVts::CancelEdit()
{
    editor.visible = false;
    editor.modified = false;
    editor.row = -1;
    editor.column = -1;
}

std::optional<VtsCellPlacement> PlaceVtsCell(const DcRect& rowBounds,
                                             std::span<const int32_t> widths, int32_t column,
                                             const DcRect& client)
{
    if (column < 0 || static_cast<size_t>(column) >= widths.size())
        return std::nullopt;
    int32_t left = rowBounds.left;
    for (int32_t i = 0; i < column; ++i) {
        if (widths[static_cast<size_t>(i)] < 1)
            return std::nullopt;
        left += widths[static_cast<size_t>(i)];
    }
    const int32_t own = widths[static_cast<size_t>(column)];
    if (own < 1)
        return std::nullopt;
    VtsCellPlacement p;
    p.cell = {left, rowBounds.top, left + own, rowBounds.bottom};
    // A cell from 160 to 280 in a client from 0 to 250 gives scrollX 30 and ends up at 130 to 250.
    // The left edge is tested first, so a cell sticking out on both sides lines up at the left.
    if (p.cell.left < client.left)
        p.scrollX = p.cell.left - client.left;
    else if (p.cell.right > client.right)
        p.scrollX = p.cell.right - client.right;
    if (p.cell.top < client.top)
        p.scrollY = p.cell.top - client.top;
    else if (p.cell.bottom > client.bottom)
        p.scrollY = p.cell.bottom - client.bottom;
    p.cell.left -= p.scrollX;
    p.cell.right -= p.scrollX;
    p.cell.top -= p.scrollY;
    p.cell.bottom -= p.scrollY;
    return p;
}

int32_t VtsColumnAt(int32_t rowLeft, std::span<const int32_t> widths, int32_t x)
{
    constexpr size_t kMostColumns = 100;
    int32_t edge = rowLeft;
    for (size_t i = 0; i < std::min(widths.size(), kMostColumns); ++i) {
        if (widths[i] < 1)
            return -1;
        edge += widths[i];
        // A column's right edge belongs to the next one: with widths 40 and 120 from 0, x 39 gives
        // column 0 and x 40 gives column 1.
        if (edge > x)
            return static_cast<int32_t>(i);
    }
    return -1;
}
