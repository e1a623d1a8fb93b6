// Choosing a colour index: the palette buttons, the colour selection
// dialog and the colour combo box, without a window. Drawing goes through
// a DeviceContext, so the same code paints the Qt faces and the tests'
// recording and raster contexts.
//
//   kFixedColours, kUserColumn   the sixteen fixed colours of the combo
//                     box and the seven greys of the dialog's user column
//   ColourMatches     the pair rule: basic colours 0 … 29 come in pairs
//   PaletteColour     a colour index's RGB in the colour table
//   ColourEntry, RecentColours, SharedRecentColours, AddRecentColour,
//   ResetRecentUserColours   the recent colours, shared by every box
//   CBtnColorPal      the palette button: layout, drawing, marking and
//                     hit testing of its cells (modes 0 grid, 1 fixed row,
//                     2 user row)
//   CDlgSelColor      the colour selection dialog: the information line,
//                     the entry field and the chosen index
//   CkColorComboBox   the owner-drawn colour box: sixteen fixed colours,
//                     the recent colours and "色選択..."
//
// Colour indices (the palette is the colour table's, color_table.h):
// 0 … 29 basic colours in pairs, 30 and 271 … 276 greys, 31 … 270 the grid
// of 24 hues by 10 shades (shade k of hue h is 31 + 10·h + k), 277 … 284
// the user colours Y1 … Y8. Indices up to 285 show.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dialogs/model/jx_combo.h"
#include "dialogs/model/jx_dialog.h"
#include "platform/dc.h"

inline constexpr std::array<int32_t, 16> kFixedColours = {0,   2,   4,   6,   8,   10,  12,  16,
                                                          277, 278, 279, 280, 281, 282, 283, 284};
inline constexpr std::array<int32_t, 7> kUserColumn = {271, 272, 273, 274, 275, 276, 30};
inline constexpr int32_t kColourIndexEnd = 286;

// `index` matches table entry `entry`: equal, or entry + 1 below 30.
constexpr bool ColourMatches(int32_t index, int32_t entry)
{
    return index == entry || (entry < 30 && index == entry + 1);
}
// The position of the fixed colour `index` matches; -1 when none.
int32_t FixedColourPosition(int32_t index);

// The colour table's colour of `index`; black outside the table.
Color PaletteColour(int32_t index);

struct ColourEntry {
    int16_t index = 0;
    // 0, or bit 24 set and an explicit RGB (0x00BBGGRR) in the low bits.
    int32_t rgbWord = 0;
    friend bool operator==(const ColourEntry&, const ColourEntry&) = default;
};
inline constexpr int32_t kExplicitRgb = 0x01000000;

// The colour an entry shows: its explicit RGB, else the palette colour of
// its index (index 0 when the index is outside 1 … 285).
Color EntryColour(const ColourEntry& entry);

struct RecentColours {
    std::array<ColourEntry, 7> entries{};
    std::array<int32_t, 7> indices{-1, -1, -1, -1, -1, -1, -1};
    int32_t count = 0;
};
// For the whole run; not stored.
RecentColours& SharedRecentColours();
// The seven user-column colours, count 7.
void ResetRecentUserColours(RecentColours& recent = SharedRecentColours());
// Initialises an empty list, then appends `entry` unless mode 0 finds it
// a fixed colour or the list holds it already; a full list drops its
// oldest entry. True when it was added.
bool AddRecentColour(const ColourEntry& entry, int32_t mode,
                     RecentColours& recent = SharedRecentColours());

class CDlgSelColor;

class CBtnColorPal {
public:
    enum Mode : int32_t { kGrid = 0, kFixedRow = 1, kUserRow = 2 };
    static constexpr std::array<int32_t, 10> kShadeOfRow = {8, 6, 4, 2, 0, 1, 3, 5, 7, 9};
    // Rows 5 … 9 of the grid lie this much lower; the user column is this
    // far right of the grid.
    static constexpr int32_t kBlockGap = 12;
    static constexpr int32_t kColumnGap = 8;

    explicit CBtnColorPal(int32_t buttonMode = kGrid) : mode(buttonMode) {}

    int32_t mode = kGrid;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    // Mode 1: a cell number 0 … 7; else a colour index; -1 none.
    int32_t selected = -1;

    // From the client size; returns the size the button takes (mode 0
    // resizes to whole cells).
    DcSize Layout(DcSize client);
    // The whole button: face background, cells with grid lines, marker.
    void Draw(DeviceContext& dc, DcSize client) const;
    // Point to colour index; -1 for none.
    int32_t HitTest(DcPoint point, DcSize client) const;
    // Marks a colour index (mode 1: a cell number); a colour without a
    // cell leaves no marker. Returns whether a cell is marked.
    bool Mark(int32_t indexOrCell);
    void Unmark() { selected = -1; }

    // The cell of a colour index (mode 1: of a cell number), with its
    // colour index; none when it has no cell.
    struct Cell {
        DcRect rect; // with its grid lines
        int32_t index = -1;
    };
    std::optional<Cell> CellOf(int32_t indexOrCell) const;
    // Every cell the mode shows.
    std::vector<Cell> Cells() const;
    // The marker's frame: 2 pixels inside the cell less its grid lines.
    static DcRect MarkerRect(const DcRect& cell);
    // The marker colour on a cell colour.
    static Color MarkerColour(Color cell);
};

class CDlgSelColor : public CjxDialog {
public:
    static constexpr std::array<std::u16string_view, 9> kColourNames = {
        u"白", u"黒", u"赤", u"緑", u"黄", u"青", u"紫", u"水", u"灰"};

    CDlgSelColor();

    CBtnColorPal grid{CBtnColorPal::kGrid};
    CBtnColorPal fixedRow{CBtnColorPal::kFixedRow};
    CBtnColorPal userRow{CBtnColorPal::kUserRow};
    // -1 none; the caller may preset it.
    int32_t chosen = -1;
    // The information line 1112 and the entry field 394.
    std::u16string infoLine = u"ＲＧＢ（赤・緑・青）：　255,255,255";
    std::u16string entryText;
    // Set when the dialog ended itself with OK (double click, entry).
    bool endedOk = false;

    // Lays out the buttons from their client sizes; returns how much
    // wider the grid became (the controls right of it move by that).
    int32_t OnInitDialog(DcSize gridClient, DcSize fixedClient, DcSize userClient);

    // Takes an index below 286: information line, choice, markers, entry.
    void Choose(int32_t index);
    // The information line for an index.
    static std::u16string InfoLineFor(int32_t index);
    // The entry field's text for an index.
    static std::u16string EntryTextFor(int32_t index);
    // Hover over a palette button: the information line only.
    void OnHover(int32_t index);
    // A click chooses; a double click chooses and ends with OK.
    void OnClick(int32_t index);
    void OnDoubleClick(int32_t index);
    // Enter in the entry field with `text`; the field is cleared.
    void OnEntryEnter(std::u16string_view text);

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgSelColor>(*this);
    }
    // Field "colour": the chosen index.
    void DoDataExchange(DataExchange& dx) override;
};

class CkColorComboBox : public CjxComboBox {
public:
    static constexpr uint32_t kChooseItem = 401;
    static constexpr uint32_t kRecentBase = 403;
    static constexpr Color kChooseSwatch = rgb(128, 255, 255);

    explicit CkColorComboBox(std::string name = {});

    int32_t mode = 0;
    int32_t parameter = 0;
    // -1 until measured.
    int32_t itemHeight = -1;

    // Fixed colours, recent colours, the choose item.
    void FillColours(int32_t mode, int32_t parameter, bool measure);
    void SelectColour(int32_t index);
    ColourEntry GetColourEntry(uint32_t data) const;
    // The colour index of the selected item; -1 with none.
    int32_t CurrentColour() const;
    // The item last selected.
    int32_t SelectedItem() const { return selectedItem_; }

    int32_t SetCurSel(int32_t index) override;
    void OnUserSelect(int32_t index) override;
    void DrawItem(DeviceContext& dc, const ComboDrawItem& item) const override;
    int32_t MeasureItemHeight() const override;

private:
    // The item of a colour: fixed by the pair rule, else the recent one
    // of exactly that index, else -1.
    int32_t ItemOf(int32_t index) const;

    int32_t selectedItem_ = -1;
};
