// The combo boxes without a window: the several-values look and its
// clicks, the check-box mode, the font, on/off, colour, layer, line-type and
// line-width boxes, and the colour dialog's rules. Expected items, indices
// and texts are worked out by hand from the rules; the palette is a made-up
// one so that every colour names its index.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/model/colour_controls.h"
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/jx_combo.h"
#include "dialogs/model/layer_combo.h"
#include "environment/option_values.h"
#include "platform/recording_dc.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace {

// Index i shows (i mod 256, i / 256, 50).
Color MadeUp(int32_t i)
{
    // Indices run past 255, so the high byte goes into green to keep neighbours apart: 278 is 256
    // + 22 and becomes (22, 1, 50), the colour the information line test expects.
    return rgb(uint8_t(i & 0xFF), uint8_t(i >> 8), 50);
}

// The options, the recent colours, the headless messages and the scripted dialog answers are
// shared by the whole process, so each test starts by putting them back to a known state.
class ComboModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset has to come before the palette is filled, since the palette is itself one of
        // the options.
        ResetOptionValues();
        for (size_t i = 0; i < Options().PenColorTable.size(); ++i)
            Options().PenColorTable[i] = MadeUp(int32_t(i));
        // An empty list, not yet initialised: the first use fills it with the user column, 271
        // first and 30 last, which the expected items below rely on.
        SharedRecentColours() = RecentColours{};
        headlessUi().reset();
        // Dialogs recorded by an earlier test would shift the positions, and Shown(..., 0) must
        // mean the first dialog of the running test.
        scriptedDialogHost().shown.clear();
        scriptedDialogHost().Clear(DialogKind::SelColor);
        scriptedDialogHost().Never(DialogKind::SelColor);
    }
    void TearDown() override { ResetOptionValues(); }
};

// Keeps selection changes, command codes, messages and focus moves apart, so a test can check
// which notification was sent as well as that nobody was told.
class Owner : public ComboBoxOwner {
public:
    int selChanges = 0;
    std::vector<int> commands, messages;
    std::vector<bool> moves;
    void OnComboSelChange(ComboBoxModel&) override { ++selChanges; }
    void OnComboCommand(ComboBoxModel&, int code) override { commands.push_back(code); }
    void OnComboMessage(ComboBoxModel&, int message) override { messages.push_back(message); }
    void MoveFocus(bool previous) override { moves.push_back(previous); }
};

// Measures 7 pixels a character, a 17-pixel scroll bar.
class MeasuringFace : public ComboBoxFace {
public:
    void Refresh() override {}
    // Width depends on the number of UTF-16 units alone, which lets a dropped width be worked out
    // by hand: "MS Gothic" has 9 and measures 63.
    int32_t TextWidth(std::u16string_view text) const override { return 7 * int32_t(text.size()); }
    int32_t ScrollBarWidth() const override { return 17; }
    int32_t StandardSelectionHeight() const override { return 21; }
};

// Reads the items in list order, so comparing the result checks the sorting as well as the
// contents.
std::vector<std::u16string> Texts(const ComboBoxModel& box)
{
    std::vector<std::u16string> texts;
    for (const auto& item : box.Items())
        texts.push_back(item.text);
    return texts;
}

} // namespace

// The look is held twice, by the box and as a flag of its inner edit. Clicks and choices move the
// two together until the text has been typed over; from then on they can differ.
TEST_F(ComboModels, SeveralValuesLookOpensNothingUntilClearedAndComesBackOnRightClick)
{
    CjxComboBox box("b", ComboStyle{true});
    box.Subclass();
    // An assertion that stops the test, because the lines below dereference the edit.
    ASSERT_NE(box.Edit(), nullptr);
    box.AddString(u"1");
    box.AddString(u"2");
    box.SetIndeterminate(true);
    EXPECT_TRUE(box.Indeterminate());
    EXPECT_TRUE(box.Edit()->flags & JxEditFlag::kSeveralValues);
    // The first click only clears the look; the second opens the list.
    EXPECT_FALSE(box.OnLButtonDown());
    EXPECT_FALSE(box.Indeterminate());
    EXPECT_FALSE(box.Edit()->flags & JxEditFlag::kSeveralValues);
    EXPECT_TRUE(box.OnLButtonDown());
    // A right click brings it back while the text is unmodified.
    EXPECT_TRUE(box.OnRButtonUp());
    EXPECT_TRUE(box.Indeterminate());
    EXPECT_TRUE(box.Edit()->flags & JxEditFlag::kSeveralValues);
    // A choice clears it, and the right click brings back only the box's.
    box.OnUserSelect(1);
    // Choosing an item counts as giving a single value, so the look goes without a clearing click
    // first.
    EXPECT_FALSE(box.Indeterminate());
    EXPECT_EQ(box.Text(), u"2");
    box.OnEditTextChanged(u"7");
    EXPECT_TRUE(box.OnRButtonUp());
    EXPECT_TRUE(box.Indeterminate());
    EXPECT_FALSE(box.Edit()->flags & JxEditFlag::kSeveralValues);
    // A modified edit keeps the look off.
    box.SetIndeterminate(true);
    // The right click above had just put the look back on, so this call does more than leave
    // things alone: with a modified edit, asking for the look turns it off.
    EXPECT_FALSE(box.Indeterminate());
    // The typed "7" is neither of the two items, and the box ends with no item selected.
    EXPECT_EQ(box.Selected(), -1);
}

// The checked state needs two bits, kCheckBox for the mode and kChecked for the mark. The table
// sets raw flags to cover combinations that clicks alone would not reach.
TEST_F(ComboModels, CheckBoxModeMessagesAndRightClickToggle)
{
    struct Case {
        uint16_t flags;
        int32_t setCheck;
        uint16_t after;
        int32_t getCheck;
    };
    using namespace JxComboFlag;
    // Only 1 sets the mark; 0 and 2 both clear it in check-box mode. Outside that mode the flags
    // stay as they were, even with the checked bit already set.
    const Case cases[] = {
        {kOwnColours, 1, kOwnColours, 0}, // not in check-box mode: ignored
        {kOwnColours | kCheckBox, 1, kOwnColours | kCheckBox | kChecked, 1},
        {kOwnColours | kCheckBox | kChecked, 0, kOwnColours | kCheckBox, 0},
        {kOwnColours | kCheckBox | kChecked, 2, kOwnColours | kCheckBox, 0},
        {kOwnColours | kChecked, 0, kOwnColours | kChecked, 0}, // checked bit alone: 0
    };
    for (const Case& c : cases) {
        CjxComboBox box;
        box.flags = c.flags;
        // The answer is 1 in every row, also where the request is ignored, so a caller cannot tell
        // from it whether the mark changed.
        EXPECT_EQ(box.OnSetCheck(c.setCheck), 1);
        EXPECT_EQ(box.flags, c.after) << c.flags;
        EXPECT_EQ(box.OnGetCheck(), c.getCheck) << c.flags;
    }
    CjxComboBox box;
    Owner owner;
    box.SetOwner(&owner);
    box.flags |= kCheckBox;
    EXPECT_TRUE(box.OnRButtonUp());
    EXPECT_EQ(box.OnGetCheck(), 1);
    EXPECT_TRUE(box.OnRButtonUp());
    EXPECT_EQ(box.OnGetCheck(), 0);
    // Each right click sends one command with code 0, for checking and unchecking alike; the owner
    // has to ask the box for the new state.
    EXPECT_EQ(owner.commands, (std::vector<int>{0, 0}));
    // A left click unchecks and opens.
    box.OnSetCheck(1);
    EXPECT_TRUE(box.OnLButtonDown());
    EXPECT_EQ(box.OnGetCheck(), 0);
    // Read-only: the list stays shut.
    box.readOnly = 1;
    EXPECT_FALSE(box.OnLButtonDown());
    EXPECT_FALSE(box.OnLButtonDblClk());
}

// StateColoursFor takes "enabled" and "list open", and answers false when the box has no special
// look to paint, leaving the normal colours in force.
TEST_F(ComboModels, StateColoursOfTheSeveralValuesAndCheckedLooks)
{
    CjxComboBox box;
    StateColours colours;
    EXPECT_FALSE(box.StateColoursFor(true, false, colours));
    box.SetIndeterminate(true);
    ASSERT_TRUE(box.StateColoursFor(true, false, colours));
    // Grey 128's inverse is 127 in every channel: white text.
    EXPECT_EQ(colours.background, rgb(128, 128, 128));
    EXPECT_EQ(colours.text, rgb(255, 255, 255));
    EXPECT_FALSE(box.StateColoursFor(false, false, colours)); // disabled
    EXPECT_FALSE(box.StateColoursFor(true, true, colours));   // list open
    box.SetIndeterminate(false);
    box.flags |= JxComboFlag::kCheckBox | JxComboFlag::kChecked;
    ASSERT_TRUE(box.StateColoursFor(true, false, colours));
    EXPECT_EQ(colours.background, rgb(0, 0, 0));
    // Here the plain inverse is used: black turned over is white.
    EXPECT_EQ(colours.text, rgb(255, 255, 255));
    EXPECT_EQ(ContrastText(rgb(10, 200, 126)), rgb(245, 55, 129));
    EXPECT_EQ(ContrastText(rgb(127, 128, 126)), rgb(128, 127, 129)); // blue 3 apart
    // A channel c differs from its inverse by |255 − 2c|, which is odd: 126 gives 3, 127 and 128
    // give 1. One channel 3 apart is enough to keep the inverse; here all three are 1 apart, the
    // text would be unreadable, and white is taken.
    EXPECT_EQ(ContrastText(rgb(127, 128, 128)), rgb(255, 255, 255));
}

TEST_F(ComboModels, ArrowKeysOnTheBoxOnlyCloseItsList)
{
    CjxComboBox box;
    box.AddString(u"a");
    box.AddString(u"b");
    box.SetCurSel(0);
    // With two items and the first selected there is room to step down, so the unchanged index
    // shows that the key was taken without moving the selection.
    EXPECT_TRUE(box.OnKeyDown());
    EXPECT_EQ(box.GetCurSel(), 0);
}

// Two numberings meet here: positions in the font list, which callers use, and positions in the
// sorted box. The list {Times, "", Arial, MS Gothic, Courier} appears in the box as font indices
// 2, 4, 3, 0.
TEST_F(ComboModels, FontBoxListsTheFontListSortedAndTranslatesSelections)
{
    FontChoices fonts;
    fonts.list = {u"Times", u"", u"Arial", u"MS Gothic", u"Courier"};
    // Declared before the box, which is given its address, so that the face outlives it.
    MeasuringFace face;
    CkFontComboBox box("font", fonts);
    box.SetFace(&face);
    // Empty names are left out, so the count differs and the box refills.
    box.FillFonts(0);
    EXPECT_EQ(Texts(box),
              (std::vector<std::u16string>{u"Arial", u"Courier", u"MS Gothic", u"Times"}));
    // Widest "MS Gothic": 9 × 7 + 17 + 4.
    EXPECT_EQ(box.droppedWidth, 84);
    EXPECT_FALSE(box.Indeterminate());
    // Outside code speaks in font-list indices.
    EXPECT_EQ(box.SetCurSel(3), 2); // "MS Gothic" is item 2
    // SetCurSel answers with the item position, 2, but GetCurSel translates back to the font
    // index, 3. Mixing them up picks another font: item 3 is "Times", font 0.
    EXPECT_EQ(box.GetCurSel(), 3);
    EXPECT_EQ(box.Text(), u"MS Gothic");
    // Index 9 lies beyond the five list entries and selects nothing.
    EXPECT_EQ(box.SetCurSel(9), -1);
    box.FillFonts(1);
    EXPECT_TRUE(box.Indeterminate());
    EXPECT_TRUE(box.flags & JxComboFlag::kTabMoves);
}

TEST_F(ComboModels, FontBoxWithAMapOffersItsNamesAndAddsOnesSelected)
{
    FontChoices fonts;
    fonts.list = {u"Times", u"Arial", u"Courier"};
    fonts.map = {u"Courier", u"Times"};
    // The box works on the caller's FontChoices and later adds a name to its map, so fonts must
    // live as long as the box.
    CkFontComboBox box("font", fonts);
    EXPECT_EQ(Texts(box), (std::vector<std::u16string>{u"Courier", u"Times"}));
    // Font 1 is "Arial", which the map does not offer. Selecting it adds the name to both the map
    // and the box, and the answer is its place after sorting.
    EXPECT_EQ(box.SetCurSel(1), 0); // "Arial" added, sorted first
    EXPECT_EQ(Texts(box), (std::vector<std::u16string>{u"Arial", u"Courier", u"Times"}));
    EXPECT_TRUE(fonts.map.contains(u"Arial"));
    EXPECT_EQ(box.GetCurSel(), 1);
}

// CommitText judges what was typed. A refused name brings one message and the selection held
// before; an accepted one reaches the owner.
TEST_F(ComboModels, FontBoxRefusesANameThatDiffersOnlyInCaseAndAnEmptyOne)
{
    FontChoices fonts;
    fonts.list = {u"Times", u"Arial"};
    Owner owner;
    CkFontComboBox box("font", fonts);
    box.SetOwner(&owner);
    box.SetCurSel(0); // "Times", item 1
    box.OnFocusOrDrop();
    // Remembers the selection as an item position, 1 for "Times", not as the font index 0 that
    // GetCurSel gives. This is what the box stood at before anything was typed.
    EXPECT_EQ(box.LastSelection(), 1);

    for (const std::u16string typed : {u"arial", u""}) {
        // Clears the message of the previous round, so that exactly one message per refused name
        // can be asserted.
        headlessUi().reset();
        box.OnEditTextChanged(typed);
        box.CommitText();
        ASSERT_EQ(headlessUi().messages().size(), 1u) << toUtf8(typed);
        EXPECT_EQ(headlessUi().messages()[0].text, CkFontComboBox::kBadName);
        EXPECT_EQ(box.GetCurSel(), 0);
        EXPECT_EQ(box.Text(), u"Times");
    }
    // Neither the program's own SetCurSel nor the two refused texts count as a change.
    EXPECT_EQ(owner.selChanges, 0);
    // The exact name is taken and the owner told.
    headlessUi().reset();
    box.OnEditTextChanged(u"Arial");
    box.CommitText();
    EXPECT_TRUE(headlessUi().messages().empty());
    EXPECT_EQ(box.GetCurSel(), 1);
    EXPECT_EQ(owner.selChanges, 1);
    // Tab moves on, backwards with Shift.
    box.OnTabKey(true);
    EXPECT_EQ(owner.moves, (std::vector<bool>{true}));
}

TEST_F(ComboModels, OnOffBoxHoldsOffThenOn)
{
    CkOnoffComboBox box("italic");
    EXPECT_EQ(Texts(box), (std::vector<std::u16string>{u"オフ", u"オン"}));
    box.SetCurSel(1);
    EXPECT_EQ(box.WindowText(), u"オン");
    box.SetIndeterminate(true);
    EXPECT_FALSE(box.OnLButtonDown());
    box.OnUserSelect(0);
    EXPECT_FALSE(box.Indeterminate());
    EXPECT_EQ(box.GetCurSel(), 0);
    // Destroying the box empties its list as well.
    box.Destroy();
    EXPECT_EQ(box.GetCount(), 0);
}

// Items 0 to 15 are the fixed colours, 16 to 22 the seven recent ones and 23 the entry that opens
// the dialog.
TEST_F(ComboModels, ColourBoxSelectsFixedColoursByThePairRule)
{
    CkColorComboBox box("colour");
    box.FillColours(0, 0, false);
    ASSERT_EQ(box.GetCount(), 16 + 7 + 1);
    EXPECT_EQ(box.GetItemData(23), CkColorComboBox::kChooseItem);
    // Recent items carry 403 plus their slot as item data, so the first slot at item 16 holds 403.
    EXPECT_EQ(box.GetItemData(16), 403u);
    const RecentColours before = SharedRecentColours();
    // An odd index shares the item of the even one below it: 3 goes to 2 / 2 = 1. Grey 16 follows
    // 12 at item 7, and the user colours 277 to 284 fill items 8 to 15. 271 and 30 are found in
    // the recent list, at its first and last slots.
    struct Case {
        int32_t index, item;
    };
    // 3 pairs with red (2) at item 1; 17 with grey 16 at item 7; 277 is Y1.
    for (const Case c : {Case{3, 1}, Case{2, 1}, Case{0, 0}, Case{1, 0}, Case{17, 7}, Case{277, 8},
                         Case{284, 15}, Case{271, 16}, Case{30, 22}}) {
        box.SelectColour(c.index);
        EXPECT_EQ(box.Selected(), c.item) << c.index;
    }
    // Every colour tried so far was already in the box, so none of them was added to the recent
    // list.
    EXPECT_EQ(SharedRecentColours().entries, before.entries);
    // A grid colour joins the recent list as its newest entry.
    box.SelectColour(100);
    // The newest entry takes the last slot, item 16 + 6 = 22, and the oldest, 271, drops out,
    // which leaves 272 in front.
    EXPECT_EQ(box.Selected(), 22);
    EXPECT_EQ(SharedRecentColours().entries[6], (ColourEntry{100, 0}));
    EXPECT_EQ(SharedRecentColours().entries[0], (ColourEntry{272, 0}));
    EXPECT_EQ(box.CurrentColour(), 100);
}

// AddRecentColour answers whether the list changed. An entry is compared as a whole, index and
// explicit colour together.
TEST_F(ComboModels, RecentListKeepsTheLastSevenOldestFirst)
{
    RecentColours recent;
    EXPECT_TRUE(AddRecentColour({40, 0}, 0, recent));
    // Initialised with the user column, so 40 pushed out 271.
    ASSERT_EQ(recent.count, 7);
    EXPECT_EQ(recent.entries[0].index, 272);
    EXPECT_EQ(recent.entries[6].index, 40);
    // Seven additions replace everything held before, 40 included.
    for (int16_t i = 41; i < 48; ++i)
        EXPECT_TRUE(AddRecentColour({i, 0}, 0, recent));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(recent.entries[size_t(i)].index, 41 + i);
    EXPECT_FALSE(AddRecentColour({45, 0}, 0, recent)); // held
    EXPECT_FALSE(AddRecentColour({5, 0}, 0, recent));  // fixed, mode 0
    EXPECT_TRUE(AddRecentColour({45, kExplicitRgb | 0x123456}, 0, recent));
    EXPECT_TRUE(AddRecentColour({5, 0}, 1, recent)); // mode 1 keeps fixed ones
    // The two refused calls changed nothing, not even the order. From 41 … 47 the two accepted
    // ones pushed out 41 and 42, so 43 is now the oldest.
    EXPECT_EQ(recent.entries[0].index, 43);
    EXPECT_EQ(recent.indices[6], 5);
}

// Item 23 is a command rather than a colour: picking it runs the dialog, and the box then has to
// land on a real item, either the colour chosen or the one selected before.
TEST_F(ComboModels, ChooseItemRunsTheDialogAndCancelKeepsTheSelection)
{
    Owner owner;
    CkColorComboBox box("colour");
    box.SetOwner(&owner);
    box.FillColours(0, 0, false);
    box.SelectColour(4); // green, item 2
    // Eight grid colours through the dialog: the last seven stay.
    for (int c = 0; c < 8; ++c) {
        // The answer is queued before the selection, because OnUserSelect runs the dialog and
        // reads the answer within the call.
        scriptedDialogHost().Queue(DialogKind::SelColor, {{{"colour", double(40 + c)}}, kIdOk});
        box.OnUserSelect(23);
        EXPECT_EQ(box.CurrentColour(), 40 + c);
        EXPECT_EQ(box.Selected(), 22);
    }
    EXPECT_EQ(owner.selChanges, 8);
    // Each accepted dialog sends this message besides the selection change counted above.
    EXPECT_EQ(owner.messages, std::vector<int>(8, ComboMessage::kColourChosen));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(SharedRecentColours().entries[size_t(i)].index, 41 + i);
    // The dialog was preset with the colour selected before.
    const auto& first = scriptedDialogHost().Shown<CDlgSelColor>(DialogKind::SelColor, 0);
    // The script answered 40, yet 4 is found here: the host's record shows the dialog as it was
    // opened, not as it was closed.
    EXPECT_EQ(first.chosen, 4);
    // Choosing one already held changes nothing but the selection.
    scriptedDialogHost().Queue(DialogKind::SelColor, {{{"colour", 44.0}}, kIdOk});
    box.OnUserSelect(23);
    // 44 sits in slot 3 of 41 … 47, so its item is 16 + 3 = 19. It is not moved to the newest
    // slot.
    EXPECT_EQ(box.Selected(), 19);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(SharedRecentColours().entries[size_t(i)].index, 41 + i);
    // Cancel: the item selected before stays, nobody is told.
    scriptedDialogHost().Queue(DialogKind::SelColor, {{}, kIdCancel});
    box.OnUserSelect(23);
    EXPECT_EQ(box.Selected(), 19);
    EXPECT_EQ(box.CurrentColour(), 44);
    // Eight new colours and the one already held make nine; the cancelled dialog adds nothing.
    EXPECT_EQ(owner.selChanges, 9);
    // A recent item picked from the list.
    box.OnUserSelect(16);
    // Item 16 is slot 0, the oldest entry, and is taken directly without a dialog.
    EXPECT_EQ(box.CurrentColour(), 41);
    EXPECT_EQ(owner.selChanges, 10);
}

TEST_F(ComboModels, ColourEntriesOfItemData)
{
    CkColorComboBox box;
    box.FillColours(0, 0, false);
    // Written after the box was filled: the box looks up the shared list when asked, so the change
    // shows without refilling. Item data 405 means slot 405 − 403 = 2.
    SharedRecentColours().entries[2] = {99, kExplicitRgb | int32_t(rgb(1, 2, 3))};
    EXPECT_EQ(box.GetColourEntry(405), (ColourEntry{99, kExplicitRgb | int32_t(rgb(1, 2, 3))}));
    // With the kExplicitRgb bit set the colour comes from the entry itself, and index 99 is not
    // looked up in the palette.
    EXPECT_EQ(EntryColour(box.GetColourEntry(405)), rgb(1, 2, 3));
    EXPECT_EQ(box.GetColourEntry(401), (ColourEntry{0, 0}));
    EXPECT_EQ(box.GetColourEntry(7), (ColourEntry{16, 0}));
    // An index beyond the palette falls back to colour 0, while 285 still has a colour of its own.
    EXPECT_EQ(EntryColour({300, 0}), MadeUp(0));
    EXPECT_EQ(EntryColour({285, 0}), MadeUp(285));
}

TEST_F(ComboModels, DialogEntryFieldForms)
{
    // A fresh dialog is used for each row, so −1 and an empty text mean that the entry was refused
    // and nothing was touched.
    struct Case {
        std::u16string typed;
        int32_t chosen; // -1: nothing
        std::u16string shown;
        bool ends;
    };
    // Typed numbers are palette indices and end the dialog; "Y" names and colour names only
    // choose. The text shown is the fixed row's numbering from 1, so 16 comes back as "8". 276 is
    // the last number taken, since 277 to 284 go by Y1 to Y8. "00015" is refused although 15
    // itself lies in the range.
    const Case cases[] = {
        {u"Y1", 277, u"Y1", false}, {u"y8", 284, u"Y8", false}, {u"Y9", -1, u"", false},
        {u"Y0", -1, u"", false},    {u"0", -1, u"", false},     {u"277", -1, u"", false},
        {u"16", 16, u"8", true},    {u"1", 1, u"1", true},      {u"276", 276, u"276", true},
        {u"12a", -1, u"", false},   {u"", -1, u"", false},      {u"白", -1, u"", false},
        {u"黒", -1, u"", false},    {u"赤", 2, u"2", false},    {u"緑", 4, u"3", false},
        {u"灰", 16, u"8", false},   {u"水", 12, u"7", false},   {u"00015", -1, u"", false},
    };
    for (const Case& c : cases) {
        CDlgSelColor dialog;
        dialog.OnEntryEnter(c.typed);
        EXPECT_EQ(dialog.chosen, c.chosen) << toUtf8(c.typed);
        EXPECT_EQ(dialog.entryText, c.shown) << toUtf8(c.typed);
        EXPECT_EQ(dialog.endedOk, c.ends) << toUtf8(c.typed);
    }
}

TEST_F(ComboModels, DialogInformationLineAndMarkers)
{
    EXPECT_EQ(CDlgSelColor::InfoLineFor(16), u"ｼｽﾃﾑ色,  ｲﾝﾃﾞｯｸｽ: 8,  RGB: 16,0,50");
    // Index 3 shares the number of its pair partner 2, but the RGB shown is its own.
    EXPECT_EQ(CDlgSelColor::InfoLineFor(3), u"ｼｽﾃﾑ色,  ｲﾝﾃﾞｯｸｽ: 2,  RGB: 3,0,50");
    // 278 − 276 gives Y2.
    EXPECT_EQ(CDlgSelColor::InfoLineFor(278), u"ﾕｰｻﾞｰ色,  ｲﾝﾃﾞｯｸｽ: Y2,  RGB: 22,1,50");
    EXPECT_EQ(CDlgSelColor::InfoLineFor(260), u"ｲﾝﾃﾞｯｸｽ: 260,  RGB: 4,1,50");

    CDlgSelColor dialog;
    EXPECT_EQ(dialog.OnInitDialog({508, 112}, {240, 18}, {240, 18}), 0);
    dialog.Choose(4);
    // The fixed row is marked by position, 4 / 2 = 2, whereas the user row and the grid below hold
    // the colour index itself.
    EXPECT_EQ(dialog.fixedRow.selected, 2);
    EXPECT_EQ(dialog.grid.selected, -1);
    dialog.Choose(3); // basic, but not in the row
    // Here the pairing does not apply: 3 is not drawn in the row, and marking 2 would show a
    // colour that was not chosen.
    EXPECT_EQ(dialog.fixedRow.selected, -1);
    dialog.Choose(280);
    EXPECT_EQ(dialog.userRow.selected, 280);
    dialog.Choose(30); // a grey of the user column
    EXPECT_EQ(dialog.grid.selected, 30);
    // At most one of the three palettes carries the mark, so choosing in the grid clears the one
    // left at 280.
    EXPECT_EQ(dialog.userRow.selected, -1);
    dialog.Choose(286);
    // 286 is past the colours on offer and is ignored; the earlier choice stands.
    EXPECT_EQ(dialog.chosen, 30);
}

TEST_F(ComboModels, PaletteGridLayoutAndHitTest)
{
    CBtnColorPal grid(CBtnColorPal::kGrid);
    // (530 - 8) / 25 = 20, (125 - 12) / 10 = 11: resized to 508 × 122.
    EXPECT_EQ(grid.Layout({530, 125}), (DcSize{508, 122}));
    EXPECT_EQ(grid.cellWidth, 20);
    EXPECT_EQ(grid.cellHeight, 11);
    // The width is 24 grid columns of 20, a gap of 8 and the user column from x = 488. The height
    // is two blocks of five rows of 11 with a gap of 12 between them, from y = 55 to 66.
    const DcSize client{508, 122};
    struct Case {
        DcPoint p;
        int32_t index;
    };
    // A column holds ten shades from 31 + 10 × column. Going down, the upper block shows shades 8,
    // 6, 4, 2, 0 and the lower one 1, 3, 5, 7, 9. Column 23, row 9 is therefore 270, and the user
    // column carries on with 271 at row 3, ending with 30 at row 9.
    const Case cases[] = {
        {{0, 0}, 31 + 8},           // column 0, row 0: shade 8
        {{19, 10}, 39},             // the cell's last pixel
        {{20, 0}, 41 + 8},          // column 1
        {{0, 54}, 31},              // row 4: shade 0
        {{0, 55}, -1},              // the gap between the blocks
        {{0, 66}, -1},              // still the gap
        {{0, 67}, 32},              // row 5: shade 1
        {{479, 121}, 31 + 230 + 9}, // column 23, row 9
        {{485, 100}, -1},           // between the grid and the user column
        {{490, 10}, -1},            // above the user column's cells
        {{490, 33}, 271},           // user column row 3
        {{507, 121}, 30},           // user column row 9
        {{508, 0}, -1},             // outside
        {{-1, 5}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.HitTest(c.p, client), c.index) << c.p.x << "," << c.p.y;

    CBtnColorPal row(CBtnColorPal::kFixedRow);
    row.Layout({243, 18});
    // 243 / 8 is 30 with 3 pixels left over. A point at x = 242 would fall in a ninth cell and is
    // held to the eighth; x = 185 is cell 6, colour 12.
    EXPECT_EQ(row.cellWidth, 30);
    EXPECT_EQ(row.HitTest({0, 0}, {243, 18}), 0);
    EXPECT_EQ(row.HitTest({185, 5}, {243, 18}), 12);
    EXPECT_EQ(row.HitTest({242, 5}, {243, 18}), 16); // the slack counts as the last
    CBtnColorPal user(CBtnColorPal::kUserRow);
    user.Layout({240, 18});
    EXPECT_EQ(user.HitTest({30, 0}, {240, 18}), 278);
    // Mark answers whether the colour belongs to this palette. The user row holds 277 to 284, so
    // 30 is refused.
    EXPECT_FALSE(user.Mark(30));
    EXPECT_TRUE(user.Mark(284));
    EXPECT_EQ(user.selected, 284);
}

TEST_F(ComboModels, LayerBoxListsTheDocumentsLayers)
{
    CLayerComboBox box("layer");
    // No layer list at all, as opposed to an empty one: the box is emptied and disabled, and a
    // later fill has to enable it again.
    box.FillLayers(nullptr);
    EXPECT_EQ(box.GetCount(), 0);
    EXPECT_FALSE(box.Enabled());
    const std::vector<LayerEntry> layers = {{u"下図", 14}, {u"寸法", 2}, {u"文字", 6}};
    box.FillLayers(&layers);
    EXPECT_TRUE(box.Enabled());
    EXPECT_EQ(Texts(box), (std::vector<std::u16string>{u"下図", u"寸法", u"文字"}));
    // The item data is the layer's position in the document's list, not its colour.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(box.GetItemData(i), uint32_t(i));
    EXPECT_EQ(box.GetCurSel(), 0);
    Owner owner;
    box.SetOwner(&owner);
    box.OnUserSelect(2);
    EXPECT_EQ(box.GetCurSel(), 2);
    EXPECT_EQ(owner.selChanges, 1);
    box.FillLayers(nullptr);
    EXPECT_EQ(box.GetCount(), 0);
    EXPECT_FALSE(box.Enabled());
}

TEST_F(ComboModels, ItemHeightsFollowTheMonitorUntilAButtonSizesItself)
{
    struct Case {
        int32_t scale, height;
    };
    // From 150 per cent on the height is 30, also at 200, and below it the selection field's own
    // height is used.
    for (const Case c : {Case{100, 21}, Case{149, 21}, Case{150, 30}, Case{200, 30}}) {
        CLayerComboBox box("layer", c.scale);
        box.selectionFieldHeight = 21;
        EXPECT_EQ(box.MeasureItemHeight(), c.height) << c.scale;
    }
    CLayerComboBox box("layer", 150);
    // A static shared by all layer boxes. Once set it outranks the monitor rule, which would give
    // 30 here, so this step has to follow the loop above.
    CLayerComboBox::itemHeight = 20; // the toolbar button's size calculation
    EXPECT_EQ(box.MeasureItemHeight(), 20);
    CLTypeComboBox types;
    types.selectionFieldHeight = 18;
    CLTypeComboBox::itemHeight = 20;
    types.FillLineTypes(5, 3);
    // The line-type box differs from the layer box: its selection field's 18 wins although its own
    // itemHeight is set to 20.
    EXPECT_EQ(types.MeasureItemHeight(), 18);
    EXPECT_EQ(types.GetCount(), 5);
    EXPECT_EQ(types.GetItemData(4), 4u);
    EXPECT_EQ(types.GetCurSel(), 3);
}

TEST_F(ComboModels, WidthBoxAlwaysListsW01ToW16)
{
    // Three widths in use must not shorten the list, which stays at sixteen.
    Options().CurrentLineWidths.count = 3;
    CLWidthComboBox box;
    box.FillWidths(4);
    ASSERT_EQ(box.GetCount(), 16);
    EXPECT_EQ(box.GetLBText(0), u"W01");
    EXPECT_EQ(box.GetLBText(8), u"W09");
    EXPECT_EQ(box.GetLBText(9), u"W10");
    EXPECT_EQ(box.GetLBText(15), u"W16");
    // The selection is an item position counted from 0, so 4 stands on "W05".
    EXPECT_EQ(box.GetCurSel(), 4);
}

TEST_F(ComboModels, LayerItemDrawsSquareNameAndFramesUnlessTheButtonTurnsThemOff)
{
    const std::vector<LayerEntry> layers = {{u"A", 14}, {u"B", 100}};
    CLayerComboBox box("layer");
    box.FillLayers(&layers);
    RecordingDC dc;
    // The item is 20 high, which leaves (20 − 16) / 2 = 2 pixels above and below the square.
    const DcRect item{0, 0, 100, 20};
    // Draws item 1 as both selected and focused, so the frames of both states are recorded in one
    // pass.
    box.DrawItem(dc, {1, item, ComboDrawItem::Action::Entire, true, true});
    const auto& r = dc.records();
    // Square: black 16 × 16 at (2, 2), the layer colour 1 pixel in.
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(r[0].kind, DcRecord::Kind::FillRect);
    EXPECT_EQ(r[0].points, (std::vector<DcPoint>{{2, 2}, {18, 18}}));
    EXPECT_EQ(r[0].brush.color, rgb(0, 0, 0));
    EXPECT_EQ(r[1].points, (std::vector<DcPoint>{{3, 3}, {17, 17}}));
    EXPECT_EQ(r[1].brush.color, MadeUp(100));
    EXPECT_EQ(r[2].kind, DcRecord::Kind::Text);
    EXPECT_EQ(r[2].text, u"B");
    // The name starts 5 pixels after the square's right edge at 18.
    EXPECT_EQ(r[2].points[0].x, 18 + 5);
    // Selection ring (4 fills) and the two focus rings (8), all blue.
    ASSERT_EQ(r.size(), 3u + 12u);
    // Each ring is drawn as four filled edges: one for the selection and two for the focus make
    // the twelve records after the square and the name.
    for (size_t i = 3; i < r.size(); ++i)
        EXPECT_EQ(r[i].brush.color, kFrameBlue);
    dc.clear();
    // Static as well, so it acts on all layer boxes until it is put back at the end of the test.
    CLayerComboBox::noFrames = true;
    box.DrawItem(dc, {1, item, ComboDrawItem::Action::Entire, true, true});
    // The two fills of the square and the name remain; the twelve frame fills are gone although
    // the item is still selected and focused.
    EXPECT_EQ(dc.records().size(), 3u);
    CLayerComboBox::noFrames = false;
}
