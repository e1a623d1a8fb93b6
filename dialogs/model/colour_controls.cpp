/*
 * Lets a user pick a colour by its index, from three palette buttons in a dialog or from a combo
 * box, and keeps a short shared list of recent picks. A palette button turns its client size into
 * cells, and drawing and hit testing both work from that cell size, so Layout has to run first.
 * The dialog funnels clicks, typed text and data exchange into Choose, which brings the markers,
 * information line and entry text into step. The combo box stores a number with each item, opens
 * the dialog from its last item, and adds what was chosen there to the recent list before
 * selecting it.
 */
#include "dialogs/model/colour_controls.h"

#include <algorithm>
#include <string>

#include "dialogs/model/dialog_host.h"
#include "environment/option_values.h"

namespace {

// Digits and the minus sign are ASCII, so widening the string character by character gives valid
// UTF-16.
std::u16string Decimal(int64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// printf's "% 3d": a space for the sign of a non-negative number, at least
// three characters.
std::u16string SpacedDecimal(int32_t value)
{
    // 5 becomes " 5" and is then padded to "  5"; -5 becomes " -5"; 277 becomes " 277", four
    // characters, and is left as it is.
    std::u16string text = value < 0 ? Decimal(value) : u" " + Decimal(value);
    if (text.size() < 3)
        text.insert(0, 3 - text.size(), u' ');
    return text;
}

// "%d,  RGB: %d,%d,%d" after `number`.
std::u16string RgbTail(std::u16string number, Color c)
{
    return number + u",  RGB: " + Decimal(redOf(c)) + u"," + Decimal(greenOf(c)) + u"," +
           Decimal(blueOf(c));
}

// A one-pixel frame on the inside of `r` with `brush`.
void FrameRect(DeviceContext& dc, const DcRect& r, const Brush& brush)
{
    // On an empty rectangle the one-pixel strips below would fall outside it.
    if (r.isEmpty())
        return;
    dc.fillRect({r.left, r.top, r.right, r.top + 1}, brush);
    dc.fillRect({r.left, r.bottom - 1, r.right, r.bottom}, brush);
    dc.fillRect({r.left, r.top, r.left + 1, r.bottom}, brush);
    dc.fillRect({r.right - 1, r.top, r.right, r.bottom}, brush);
}

// A filled rectangle outlined in black.
void OutlinedBox(DeviceContext& dc, const DcRect& r, Color fill)
{
    // The select calls hand back the previous pen and brush, which go back in at the end so that
    // the caller's drawing state is unchanged.
    const Pen oldPen = dc.selectPen(Pen::black());
    const Brush oldBrush = dc.selectBrush(Brush::solid(fill));
    dc.rectangle(r.left, r.top, r.right, r.bottom);
    dc.selectBrush(oldBrush);
    dc.selectPen(oldPen);
}

} // namespace

// Goes by the pair rule, so an odd basic colour finds its even partner: 3 matches entry 2 and
// gives position 1. 14 and 15 have no entry in the table and give -1, while 277 gives 8.
int32_t FixedColourPosition(int32_t index)
{
    for (size_t i = 0; i < kFixedColours.size(); ++i)
        if (ColourMatches(index, kFixedColours[i]))
            return int32_t(i);
    return -1;
}

Color PaletteColour(int32_t index)
{
    const auto& table = Options().PenColorTable;
    // The sign is tested before the cast, since a negative index would turn into a huge size_t.
    return index >= 0 && size_t(index) < table.size() ? table[size_t(index)] : rgb(0, 0, 0);
}

Color EntryColour(const ColourEntry& entry)
{
    // The flag bit sits above the colour bytes, so the mask removes it and leaves plain RGB. An
    // explicit RGB wins even when the index is valid.
    if (entry.rgbWord & kExplicitRgb)
        return Color(entry.rgbWord) & 0x00FFFFFF;
    return PaletteColour(entry.index >= 1 && entry.index < kColourIndexEnd ? entry.index : 0);
}

// ---------------------------------------------------------------- recent colours

RecentColours& SharedRecentColours()
{
    // Constructed on the first call with count 0, which the code here takes as "not yet filled"
    // and answers with the user-column colours.
    static RecentColours recent;
    return recent;
}

// Entries and indices are parallel arrays: whoever changes one has to change the other at the same
// position.
void ResetRecentUserColours(RecentColours& recent)
{
    for (size_t i = 0; i < kUserColumn.size(); ++i) {
        recent.entries[i] = {int16_t(kUserColumn[i]), 0};
        recent.indices[i] = kUserColumn[i];
    }
    recent.count = 7;
}

// Adding to an empty list first fills it with the seven user-column colours, so the new entry
// already pushes one of them out. A duplicate, meaning the same index and the same rgbWord, is
// refused and keeps its old place instead of moving to the end.
bool AddRecentColour(const ColourEntry& entry, int32_t mode, RecentColours& recent)
{
    if (recent.count < 1)
        ResetRecentUserColours(recent);
    if (mode == 0 && FixedColourPosition(entry.index) >= 0)
        return false;
    for (int32_t i = 0; i < recent.count; ++i)
        if (recent.entries[size_t(i)] == entry)
            return false;
    if (recent.count < 7) {
        recent.entries[size_t(recent.count)] = entry;
        recent.indices[size_t(recent.count)] = entry.index;
        ++recent.count;
        return true;
    }
    // Rotating by one moves the oldest entry from the front to position 6, where it is
    // overwritten; the others step down one place.
    std::rotate(recent.entries.begin(), recent.entries.begin() + 1, recent.entries.end());
    std::rotate(recent.indices.begin(), recent.indices.begin() + 1, recent.indices.end());
    recent.entries[6] = entry;
    recent.indices[6] = entry.index;
    return true;
}

// ---------------------------------------------------------------- palette button

DcSize CBtnColorPal::Layout(DcSize client)
{
    // The grid is 25 cells wide, 24 hues and the user column, and 10 high. The gaps come off
    // before the division and the remainder is dropped: a 260 by 140 client gives cells of 10 by
    // 12 and a size of 258 by 132.
    if (mode == kGrid) {
        cellWidth = (client.cx - kColumnGap) / 25;
        cellHeight = (client.cy - kBlockGap) / 10;
        return {25 * cellWidth + kColumnGap, 10 * cellHeight + kBlockGap};
    }
    cellWidth = client.cx / 8;
    cellHeight = client.cy;
    return client;
}

namespace {

// Opens the gap between the upper and lower five rows. HitTest undoes the same step, so the two
// must change together.
int32_t RowTop(int32_t row, int32_t cellHeight)
{
    return row * cellHeight + (row >= 5 ? CBtnColorPal::kBlockGap : 0);
}

} // namespace

// Builds the cells afresh from the current cell size. In the row modes cell i stands at position i
// of the result, which lets CellOf address the fixed row by number.
std::vector<CBtnColorPal::Cell> CBtnColorPal::Cells() const
{
    std::vector<Cell> cells;
    const auto add = [&](int32_t x, int32_t y, int32_t index) {
        cells.push_back({{x, y, x + cellWidth, y + cellHeight}, index});
    };
    if (mode == kGrid) {
        // Shades are not in index order down a column; kShadeOfRow gives the order. Column 2, row
        // 0 has shade 8 and so index 31 + 20 + 8 = 59.
        for (int32_t c = 0; c < 24; ++c)
            for (int32_t r = 0; r < 10; ++r)
                add(c * cellWidth, RowTop(r, cellHeight), 31 + 10 * c + kShadeOfRow[size_t(r)]);
        // The user column has seven cells and starts at row 3, so that it ends level with the
        // grid's last row.
        for (int32_t j = 0; j < 7; ++j)
            add(24 * cellWidth + kColumnGap, RowTop(3 + j, cellHeight), kUserColumn[size_t(j)]);
        return cells;
    }
    for (int32_t i = 0; i < 8; ++i)
        add(i * cellWidth, 0, mode == kFixedRow ? kFixedColours[size_t(i)] : 277 + i);
    return cells;
}

std::optional<CBtnColorPal::Cell> CBtnColorPal::CellOf(int32_t indexOrCell) const
{
    const std::vector<Cell> cells = Cells();
    // The fixed row is addressed by cell number, the other modes by colour index. HitTest returns
    // a colour index in every mode, so its result for the fixed row must be converted before it
    // goes to Mark, as Choose does.
    if (mode == kFixedRow) {
        if (indexOrCell < 0 || indexOrCell >= 8)
            return std::nullopt;
        return cells[size_t(indexOrCell)];
    }
    for (const Cell& cell : cells)
        if (cell.index == indexOrCell)
            return cell;
    return std::nullopt;
}

DcRect CBtnColorPal::MarkerRect(const DcRect& cell)
{
    // Right and bottom lose one more pixel than left and top because the grid lines run along
    // those two sides: a cell 0, 0, 10, 12 gives 2, 2, 7, 9.
    return {cell.left + 2, cell.top + 2, cell.right - 1 - 2, cell.bottom - 1 - 2};
}

Color CBtnColorPal::MarkerColour(Color cell)
{
    return ContrastText(cell);
}

// The order matters: the grid lines overwrite the last pixel column and row of the cell fill, and
// the marker goes on top after the cells are done.
void CBtnColorPal::Draw(DeviceContext& dc, DcSize client) const
{
    const Brush face = Brush::solid(SysColour::kButtonFace);
    dc.fillRect({0, 0, client.cx, client.cy}, face);
    for (const Cell& cell : Cells()) {
        const DcRect& r = cell.rect;
        dc.fillRect(r, Brush::solid(PaletteColour(cell.index)));
        dc.fillRect({r.right - 1, r.top, r.right, r.bottom}, face);
        dc.fillRect({r.left, r.bottom - 1, r.right, r.bottom}, face);
    }
    if (selected < 0)
        return;
    if (const auto cell = CellOf(selected))
        FrameRect(dc, MarkerRect(cell->rect),
                  Brush::solid(MarkerColour(PaletteColour(cell->index))));
}

// Reverses the arithmetic of Cells without building them. With cells of 10 by 12, the point 25, 75
// lies below the gap (60 to 71), so it is row 5, column 2 and index 31 + 20 + 1 = 52.
int32_t CBtnColorPal::HitTest(DcPoint p, DcSize client) const
{
    if (p.x < 0 || p.y < 0 || p.x >= client.cx || p.y >= client.cy || cellWidth <= 0 ||
        cellHeight <= 0)
        return -1;
    if (mode != kGrid) {
        // Pixels left over from dividing the width by 8 lie right of the last cell and count as
        // part of it.
        const int32_t i = std::min(p.x / cellWidth, 7);
        return mode == kFixedRow ? kFixedColours[size_t(i)] : 277 + i;
    }
    int32_t row;
    if (p.y < 5 * cellHeight)
        row = p.y / cellHeight;
    else if (p.y < 5 * cellHeight + kBlockGap)
        return -1;
    else
        row = 5 + (p.y - 5 * cellHeight - kBlockGap) / cellHeight;
    // Leftover pixels under the last row would otherwise read past the end of kShadeOfRow.
    if (row >= 10)
        return -1;
    if (p.x < 24 * cellWidth)
        return 31 + 10 * (p.x / cellWidth) + kShadeOfRow[size_t(row)];
    const int32_t userLeft = 24 * cellWidth + kColumnGap;
    if (p.x < userLeft || p.x >= userLeft + cellWidth || row < 3)
        return -1;
    return kUserColumn[size_t(row - 3)];
}

bool CBtnColorPal::Mark(int32_t indexOrCell)
{
    if (CellOf(indexOrCell)) {
        selected = indexOrCell;
        return true;
    }
    selected = -1;
    return false;
}

// ---------------------------------------------------------------- the dialog

CDlgSelColor::CDlgSelColor() : CjxDialog(DialogKind::SelColor) {}

// Layout rounds the grid down to whole cells, so a 260-pixel client gives -2. A preset `chosen`
// goes through Choose here to set the markers and texts, which assigning the field alone does not
// do.
int32_t CDlgSelColor::OnInitDialog(DcSize gridClient, DcSize fixedClient, DcSize userClient)
{
    const DcSize laid = grid.Layout(gridClient);
    fixedRow.Layout(fixedClient);
    userRow.Layout(userClient);
    if (chosen >= 0)
        Choose(chosen);
    return laid.cx - gridClient.cx;
}

namespace {

// The system number of a basic colour 0 … 17.
int32_t SystemNumber(int32_t index)
{
    // Halving puts both colours of a pair on one number. 0 to 13 give 1 to 7, 14 and 15 give 7
    // again, and 16 and 17 give 8, so the eight basic colours of the fixed row read 1 to 8.
    return index < 14 ? index / 2 + 1 : index / 2;
}

} // namespace

std::u16string CDlgSelColor::InfoLineFor(int32_t index)
{
    const Color c = PaletteColour(index);
    if (index >= 0 && index <= 17)
        return u"ｼｽﾃﾑ色,  ｲﾝﾃﾞｯｸｽ: " + RgbTail(Decimal(SystemNumber(index)), c);
    if (index >= 277 && index <= 284)
        return u"ﾕｰｻﾞｰ色,  ｲﾝﾃﾞｯｸｽ: " + RgbTail(u"Y" + Decimal(index - 276), c);
    return u"ｲﾝﾃﾞｯｸｽ: " + RgbTail(Decimal(index), c);
}

// Uses the same numbering as InfoLineFor: index 4 shows as 3 and index 279 as Y3.
std::u16string CDlgSelColor::EntryTextFor(int32_t index)
{
    if (index >= 0 && index <= 17)
        return Decimal(SystemNumber(index));
    if (index >= 277 && index <= 284)
        return u"Y" + Decimal(index - 276);
    return Decimal(index);
}

// An index outside the range leaves the dialog as it was. The three markers are cleared first,
// because one button at most is marked afterwards.
void CDlgSelColor::Choose(int32_t index)
{
    if (index < 0 || index >= kColourIndexEnd)
        return;
    infoLine = InfoLineFor(index);
    chosen = index;
    grid.Unmark();
    fixedRow.Unmark();
    userRow.Unmark();
    if (index <= 17) {
        // Looks for an exact match among the first eight entries and not by the pair rule, so
        // index 3 is chosen but gets no marker. The position found is the cell number that the
        // fixed row expects.
        const auto at = std::find(kFixedColours.begin(), kFixedColours.begin() + 8, index);
        if (at != kFixedColours.begin() + 8)
            fixedRow.Mark(int32_t(at - kFixedColours.begin()));
    } else if (index >= 277 && index <= 284) {
        userRow.Mark(index);
    } else {
        // Covers the user column of the grid too. Indices without a cell, 18 to 29 and 285, are
        // chosen with no marker.
        grid.Mark(index);
    }
    entryText = EntryTextFor(index);
}

void CDlgSelColor::OnHover(int32_t index)
{
    // Leaving the cells reports -1, which keeps the last hovered line on show; the choice itself
    // is untouched.
    if (index >= 0 && index < kColourIndexEnd)
        infoLine = InfoLineFor(index);
}

void CDlgSelColor::OnClick(int32_t index)
{
    if (index >= 0)
        Choose(index);
}

void CDlgSelColor::OnDoubleClick(int32_t index)
{
    // Tested here as well as in Choose, since otherwise a refused index would still end the dialog
    // with OK.
    if (index < 0 || index >= kColourIndexEnd)
        return;
    Choose(index);
    endedOk = true;
}

// Accepts a colour name, Y1 to Y8, or a number from 1 to 276. A name or a Y colour is chosen and
// the dialog stays open, while a number also ends it with OK. Other text just empties the field.
void CDlgSelColor::OnEntryEnter(std::u16string_view text)
{
    entryText.clear();
    if (text.empty())
        return;
    // By meaning, in the fixed colours' order: red, green, blue, yellow,
    // magenta, cyan, grey. White and black are the same pair and do nothing.
    static constexpr std::array<int32_t, 9> byName = {-1, -1, 2, 4, 8, 6, 10, 12, 16};
    for (size_t i = 0; i < kColourNames.size(); ++i)
        if (text == kColourNames[i]) {
            if (byName[i] >= 0)
                Choose(byName[i]);
            return;
        }
    if (text[0] == u'Y' || text[0] == u'y') {
        const std::u16string_view digits = text.substr(1);
        // Exactly one digit may follow, so Y3 gives 276 + 3 = 279, and "Y", "Y9" and "Y12" do
        // nothing.
        if (digits.size() == 1 && digits[0] >= u'1' && digits[0] <= u'8')
            Choose(276 + (digits[0] - u'0'));
        return;
    }
    int64_t value = 0;
    // The length limit keeps the value at 9999 or below. The number is a colour index, not the
    // number shown for a basic colour: typing 16 chooses index 16, whose entry text is then 8.
    if (text.size() > 4)
        return;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return;
        value = value * 10 + (c - u'0');
    }
    if (value >= 1 && value <= 276) {
        Choose(int32_t(value));
        endedOk = true;
    }
}

void CDlgSelColor::DoDataExchange(DataExchange& dx)
{
    double value = chosen;
    dx.Number("colour", value);
    // An unchanged value skips Choose, and a negative one is refused by it, so the exchange cannot
    // clear a choice.
    if (dx.Saving() && value != chosen)
        Choose(int32_t(value));
}

// ---------------------------------------------------------------- colour box

CkColorComboBox::CkColorComboBox(std::string name)
    : CjxComboBox(std::move(name), ComboStyle{false, false, OwnerDraw::Fixed, true})
{}

// Item order is fixed: 0 to 15 fixed colours, recent ones from 16, the choose item last. ItemOf
// and DrawItem rely on it. The height is measured once, when a face exists.
void CkColorComboBox::FillColours(int32_t fillMode, int32_t fillParameter, bool measure)
{
    mode = fillMode;
    parameter = fillParameter;
    if (measure && itemHeight < 0 && Face())
        itemHeight = Face()->StandardSelectionHeight();
    RecentColours& recent = SharedRecentColours();
    if (recent.count < 1)
        ResetRecentUserColours(recent);
    ResetContent();
    for (int32_t c : kFixedColours)
        AddString(u"", uint32_t(c));
    // The data is a position in the shared list, not a colour, so when the list shifts, the items
    // of boxes already filled show the new entries.
    for (int32_t i = 0; i < recent.count; ++i)
        AddString(u"", kRecentBase + uint32_t(i));
    AddString(u"", kChooseItem);
    selectedItem_ = -1;
}

ColourEntry CkColorComboBox::GetColourEntry(uint32_t data) const
{
    const RecentColours& recent = SharedRecentColours();
    if (data >= kRecentBase && data <= kRecentBase + 8) {
        const size_t at = data - kRecentBase;
        return at < recent.entries.size() ? recent.entries[at] : ColourEntry{};
    }
    if (data == kChooseItem)
        return {};
    if (data < kFixedColours.size())
        return {int16_t(kFixedColours[data]), 0};
    return {int16_t(data), 0};
}

// A recent colour is matched by index alone, whatever its explicit RGB. The count test covers a
// box that was filled with fewer items than the list now asks for.
int32_t CkColorComboBox::ItemOf(int32_t index) const
{
    const int32_t fixed = FixedColourPosition(index);
    if (fixed >= 0)
        return fixed;
    const RecentColours& recent = SharedRecentColours();
    for (int32_t i = 0; i < recent.count; ++i)
        if (recent.entries[size_t(i)].index == index)
            return 16 + i < GetCount() ? 16 + i : -1;
    return -1;
}

void CkColorComboBox::SelectColour(int32_t index)
{
    // The add has to come first: it can shift the recent list, and ItemOf must search the shifted
    // one.
    if (FixedColourPosition(index) < 0)
        AddRecentColour({int16_t(index), 0}, mode);
    SetCurSel(ItemOf(index));
}

int32_t CkColorComboBox::CurrentColour() const
{
    const int32_t at = Selected();
    if (at < 0)
        return -1;
    const uint32_t data = GetItemData(at);
    if (data == kChooseItem)
        return -1;
    if (data >= kRecentBase && data <= kRecentBase + 8)
        return GetColourEntry(data).index;
    // A fixed item's data is the colour index itself. It is returned directly because
    // GetColourEntry reads values below 16 as positions: 2 would come back as colour 4.
    return int32_t(data);
}

int32_t CkColorComboBox::SetCurSel(int32_t index)
{
    const int32_t at = CjxComboBox::SetCurSel(index);
    // Stores what the base accepted, so that OnUserSelect can go back to it after a cancelled
    // dialog.
    selectedItem_ = at;
    return at;
}

// An ordinary item is resolved to its colour and selected again through ItemOf. The choose item
// runs the dialog, preset with the colour selected before; cancelling, or ending without a colour,
// restores that item and notifies nobody.
void CkColorComboBox::OnUserSelect(int32_t index)
{
    if (index < 0 || index >= GetCount())
        return;
    flags &= uint16_t(~JxComboFlag::kSeveralShown);
    const uint32_t data = GetItemData(index);
    if (data != kChooseItem) {
        const int32_t colour = data >= kRecentBase && data <= kRecentBase + 8
                                   ? GetColourEntry(data).index
                                   : int32_t(data);
        SetCurSel(ItemOf(colour));
        NotifySelChange();
        return;
    }
    const int32_t before = selectedItem_;
    CDlgSelColor dialog;
    if (before >= 0) {
        const uint32_t was = GetItemData(before);
        dialog.chosen =
            was >= kRecentBase && was <= kRecentBase + 8 ? GetColourEntry(was).index : int32_t(was);
    }
    if (dialogHost().Show(dialog) != kIdOk || dialog.chosen < 0) {
        SetCurSel(before);
        return;
    }
    const int32_t f = dialog.chosen;
    if (FixedColourPosition(f) < 0)
        AddRecentColour({int16_t(f), 0}, mode);
    SetCurSel(ItemOf(f));
    NotifySelChange();
    // The owner hears of a dialog choice in addition to the ordinary selection notice, and after
    // the new item is in place.
    if (Owner())
        Owner()->OnComboMessage(*this, ComboMessage::kColourChosen);
}

int32_t CkColorComboBox::MeasureItemHeight() const
{
    return itemHeight > 0 ? itemHeight : selectionFieldHeight;
}

void CkColorComboBox::DrawItem(DeviceContext& dc, const ComboDrawItem& di) const
{
    const DcRect& r = di.rect;
    const bool enabled = Enabled() && !di.disabled;
    // Painted before the item test, so an item number outside the list still gets its background.
    dc.fillRect(r, Brush::solid(enabled ? SysColour::kWindow : SysColour::kDisabled));
    if (di.item >= 0 && di.item < GetCount()) {
        const uint32_t data = GetItemData(di.item);
        if (di.item < 16) {
            OutlinedBox(dc, {r.left + 3, r.top + 4, r.right - 3, r.bottom - 4},
                        PaletteColour(int32_t(data)));
        } else {
            const int32_t side = r.height() - 4;
            const DcRect swatch{r.left + 2, r.top + 2, r.left + 2 + side, r.top + 2 + side};
            std::u16string text;
            if (data == kChooseItem) {
                OutlinedBox(dc, swatch, kChooseSwatch);
                // Three squares, top left, top right and bottom right; the fourth quarter keeps
                // the swatch colour. An item 20 pixels high has side 16 and squares of 6.
                const int32_t s = (side - 4) / 2;
                const int32_t x = swatch.left + 2, y = swatch.top + 2;
                dc.fillRect({x, y, x + s, y + s}, Brush::solid(rgb(179, 0, 0)));
                dc.fillRect({x + s, y, x + 2 * s, y + s}, Brush::solid(rgb(0, 179, 0)));
                dc.fillRect({x + s, y + s, x + 2 * s, y + 2 * s}, Brush::solid(rgb(0, 0, 179)));
                text = u"色選択...";
            } else {
                const ColourEntry entry = GetColourEntry(data);
                OutlinedBox(dc, swatch, EntryColour(entry));
                if (entry.index == 0) {
                    text = u"色 ";
                } else {
                    text = u"色 " + SpacedDecimal(entry.index);
                    // The room runs from four pixels right of the swatch to the item's edge. When
                    // the full label does not fit, the number stands alone.
                    if (dc.textExtent(text).cx > r.right - (swatch.right + 4))
                        text = SpacedDecimal(entry.index);
                }
            }
            const Color oldText = dc.setTextColor(SysColour::kWindowFrame);
            const BkMode oldMode = dc.setBkMode(BkMode::Transparent);
            const int32_t textHeight = dc.textExtent(text).cy;
            dc.textOut(swatch.right + 4, r.top + (r.height() - textHeight) / 2, text);
            dc.setBkMode(oldMode);
            dc.setTextColor(oldText);
        }
    }
    if (di.focused && enabled) {
        // The dotted focus frame: the halftone pattern, from the item's corner.
        const DcPoint oldOrigin = dc.setBrushOrigin({r.left, r.top});
        const Color oldText = dc.setTextColor(rgb(0, 0, 0));
        const Color oldBk = dc.setBkColor(SysColour::kWindow);
        FrameRect(dc, r, Brush::halftone());
        dc.setBkColor(oldBk);
        dc.setTextColor(oldText);
        dc.setBrushOrigin(oldOrigin);
    }
}
