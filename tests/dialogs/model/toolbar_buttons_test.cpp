// The customization rules without a window: the drop rules of every button
// kind onto every kind of place (a hand-made table), the group button's
// fall-back text, the group buttons following their groups, the stored
// form read back and refused when damaged, the customization list and the
// export of a group to a menu.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/model/flyout.h"
#include "dialogs/model/toolbar_buttons.h"
#include "platform/profile.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/scratch_folder.h"

namespace {

// Ids of the toolbars the fixture builds. kMissingGroup is the exception: a button on bar 1 refers
// to it, but no toolbar carries that id, which makes it the lost-group case.
constexpr uint32_t kBar = 1;
constexpr uint32_t kOther = 2;
constexpr uint32_t kGroup = 161;      // two commands
constexpr uint32_t kEmptyGroup = 162; // no commands
constexpr uint32_t kMissingGroup = 199;
constexpr uint32_t kUser = kFirstUserToolbarId;

// Bar 1: plain 100; group of 161; group of the empty 162 (showing the
// group default number); group of the
// missing 199; the line-width combo; a separator. Bar 2: plain 200.
ToolbarButtonLayout Fixture()
{
    // The order of the toolbars matters: ApplyTakesKnownToolbarsAndMendsGroups erases the user
    // toolbar as index 4, so a new toolbar has to go after it or that test must change.
    ToolbarButtonLayout l;
    l.toolbars.push_back(
        {kGroup, ToolbarKind::Group, u"直線", {ButtonOf({33522, 0}), ButtonOf({33521, 0})}});
    l.toolbars.push_back({kEmptyGroup, ToolbarKind::Group, u"円弧", {}});
    // The tests address these buttons by index: 0 plain, 1 filled group, 2 empty group, 3 missing
    // group, 4 combo, 5 separator. Inserting one in between shifts the meaning of every drop case.
    l.toolbars.push_back({kBar,
                          ToolbarKind::Ordinary,
                          u"one",
                          {ButtonOf({100, 0}), ButtonOf({33522, GroupButtonFlags(kGroup)}, u"直線"),
                           ButtonOf({kGroupDefaultCommand, GroupButtonFlags(kEmptyGroup)}, u"円弧"),
                           ButtonOf({33580, GroupButtonFlags(kMissingGroup)}, u"楕円"),
                           ButtonOf({33801, 0x00160101}), ButtonOf({0, 0})}});
    l.toolbars.push_back({kOther, ToolbarKind::Ordinary, u"two", {ButtonOf({200, 0})}});
    l.toolbars.push_back({kUser, ToolbarKind::User, u"mine", {}});
    return l;
}

// Reduces a toolbar to its command numbers in button order, so an expected bar can be written as a
// plain list. The id must exist, as the result of Find is used without a null check.
std::vector<uint32_t> Commands(const ToolbarButtonLayout& l, uint32_t id)
{
    std::vector<uint32_t> out;
    for (const ToolbarButton& b : l.Find(id)->buttons)
        out.push_back(b.command);
    return out;
}

// One row of the drop table: which button of bar 1 goes where, and the state expected afterwards.
// Each row is run on a fresh fixture, so rows don't build on each other.
struct DropCase {
    const char* what;
    size_t index; // on bar 1
    uint32_t to;  // 0: off every toolbar
    bool copy;
    // Refused and Unchanged both leave the layout as it was and must also report no changed
    // toolbars.
    DropResult result;
    std::vector<uint32_t> bar;    // bar 1 afterwards
    std::vector<uint32_t> target; // the target afterwards (none for 0 and bar 1)
    // This and groupText are compared only if the drop went through and the last button of the
    // target is a group button. In refused rows they merely describe the dragged button.
    uint32_t groupId;             // of the dropped button
    std::u16string groupText;
};

// Runs the table through Drop and compares the result code, the source bar, the target bar and,
// for group buttons, the group link the dropped button ends up with.
TEST(ToolbarButtonsTest, DropRulesByButtonKindAndPlace)
{
    // Bar 1 untouched, the expectation for copies and refusals. The 3000 is the group default
    // number shown by the button of the empty group.
    const std::vector<uint32_t> all = {100, 33522, 3000, 33580, 33801, 0};
    const DropCase cases[] = {
        {"plain moved to another bar",
         0,
         kOther,
         false,
         DropResult::Moved,
         {33522, 3000, 33580, 33801, 0},
         {200, 100},
         0,
         u""},
        {"plain copied with Ctrl", 0, kOther, true, DropResult::Copied, all, {200, 100}, 0, u""},
        {"plain moved into a group",
         0,
         kGroup,
         false,
         DropResult::Moved,
         {33522, 3000, 33580, 33801, 0},
         {33522, 33521, 100},
         0,
         u""},
        {"plain dropped off every bar goes",
         0,
         0,
         false,
         DropResult::Removed,
         {33522, 3000, 33580, 33801, 0},
         {},
         0,
         u""},
        {"a copy dropped off every bar is nothing",
         0,
         0,
         true,
         DropResult::Unchanged,
         all,
         {},
         0,
         u""},
        {"plain onto a user bar", 0, kUser, true, DropResult::Copied, all, {100}, 0, u""},
        {"group with its group keeps it",
         1,
         kOther,
         false,
         DropResult::Moved,
         {100, 3000, 33580, 33801, 0},
         {200, 33522},
         kGroup,
         u"直線"},
        {"group copied keeps it",
         1,
         kUser,
         true,
         DropResult::Copied,
         all,
         {33522},
         kGroup,
         u"直線"},
        {"group onto a group toolbar is refused",
         1,
         kGroup,
         false,
         DropResult::Refused,
         all,
         {33522, 33521},
         kGroup,
         u"直線"},
        {"group onto its own empty group is refused",
         2,
         kEmptyGroup,
         true,
         DropResult::Refused,
         all,
         {},
         kEmptyGroup,
         u"円弧"},
        {"group whose group is empty falls back",
         2,
         kOther,
         false,
         DropResult::Moved,
         {100, 33522, 33580, 33801, 0},
         {200, 3000},
         0,
         u"Group3000"},
        {"group whose group is gone falls back",
         3,
         kOther,
         true,
         DropResult::Copied,
         all,
         {200, 33580},
         0,
         u"Group33580"},
        {"control moved",
         4,
         kOther,
         false,
         DropResult::Moved,
         {100, 33522, 3000, 33580, 0},
         {200, 33801},
         0,
         u""},
        {"control copied is refused", 4, kOther, true, DropResult::Refused, all, {200}, 0, u""},
        {"control into a group is refused",
         4,
         kGroup,
         false,
         DropResult::Refused,
         all,
         {33522, 33521},
         0,
         u""},
        {"separator is not dragged", 5, kOther, false, DropResult::Refused, all, {200}, 0, u""},
        {"unknown target is refused", 0, 77, false, DropResult::Refused, all, {}, 0, u""},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.what);
        ToolbarButtonLayout l = Fixture();
        // Position 99 lies past the end of every target, so the button is appended: 100 dropped on
        // bar 2 gives {200, 100}. The checks on target.back() below depend on this.
        const DropOutcome out = l.Drop(kBar, c.index, c.to, 99, c.copy);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(Commands(l, kBar), c.bar);
        // Target 0 means off every toolbar and 77 is an id without a toolbar. Neither has buttons
        // to compare, and Commands would dereference null for them.
        if (c.to != 0 && l.Find(c.to)) {
            EXPECT_EQ(Commands(l, c.to), c.target);
            const std::vector<ToolbarButton>& target = l.Find(c.to)->buttons;
            if ((out.result == DropResult::Moved || out.result == DropResult::Copied) &&
                target.back().IsGroup()) {
                EXPECT_EQ(target.back().groupId, c.groupId);
                EXPECT_EQ(target.back().groupText, c.groupText);
                // A dropped group button must never arrive marked as user-defined, whether it was
                // moved or copied.
                EXPECT_FALSE(target.back().userDefined);
            }
        }
        if (out.result == DropResult::Refused || out.result == DropResult::Unchanged)
            EXPECT_TRUE(out.changed.empty());
    }
}

// Tests the two checks behind a drop on their own. They differ for a null target: CanBeDropped
// accepts it for a group button, while OnBeforeDrop refuses it.
TEST(ToolbarButtonsTest, CanBeDroppedAndOnBeforeDrop)
{
    const ToolbarButtonLayout l = Fixture();
    const ToolbarButton group = l.Find(kBar)->buttons[1];
    EXPECT_FALSE(l.CanBeDropped(group, l.Find(kGroup)));
    EXPECT_TRUE(l.CanBeDropped(group, l.Find(kOther)));
    EXPECT_TRUE(l.CanBeDropped(group, nullptr));
    ToolbarButton copy = group;
    EXPECT_FALSE(l.OnBeforeDrop(copy, nullptr)); // not one of the program's toolbars
    EXPECT_FALSE(l.OnBeforeDrop(copy, l.Find(kEmptyGroup)));
    EXPECT_TRUE(l.OnBeforeDrop(copy, l.Find(kOther)));
    // Group 161 exists and has commands, so nothing falls back: the button still equals the
    // original after two refusals and one acceptance.
    EXPECT_EQ(copy, group);
    ToolbarButton plain = ButtonOf({100, 0});
    // The refusal of a null target concerns group buttons; a plain button passes.
    EXPECT_TRUE(l.OnBeforeDrop(plain, nullptr));
    // A user-defined group button's copy is not user-defined.
    ToolbarButton user = group;
    user.userDefined = true;
    EXPECT_FALSE(l.CopyFrom(user).userDefined);
    ToolbarButton userPlain = plain;
    userPlain.userDefined = true;
    // Plain buttons keep the mark when copied; only the group button above loses it.
    EXPECT_TRUE(l.CopyFrom(userPlain).userDefined);
}

// The drop position counts the buttons as they stand before the move and means "in front of".
// Dropping index 0 at 3 puts 100 in front of 33580, so it ends at index 2 once its old place has
// closed up.
TEST(ToolbarButtonsTest, MovingWithinOneBarReorders)
{
    ToolbarButtonLayout l = Fixture();
    EXPECT_EQ(l.Drop(kBar, 0, kBar, 3, false).result, DropResult::Moved);
    EXPECT_EQ(Commands(l, kBar), (std::vector<uint32_t>{33522, 3000, 100, 33580, 33801, 0}));
    // With 100 at index 2, positions 2 and 3 are its own front and back edge. Both leave the order
    // alone and must give Unchanged, not Moved.
    EXPECT_EQ(l.Drop(kBar, 2, kBar, 2, false).result, DropResult::Unchanged);
    EXPECT_EQ(l.Drop(kBar, 2, kBar, 3, false).result, DropResult::Unchanged);
    EXPECT_EQ(l.Drop(kBar, 2, kBar, 0, false).result, DropResult::Moved);
    EXPECT_EQ(Commands(l, kBar), (std::vector<uint32_t>{100, 33522, 3000, 33580, 33801, 0}));
}

// Changes group 161 step by step and watches the button on bar 1 that shows it: 33522 at first,
// then 33521, then the default number once the group is empty. The steps build on each other, so
// their order can't be changed.
TEST(ToolbarButtonsTest, GroupButtonsFollowTheirGroup)
{
    ToolbarButtonLayout l = Fixture();
    // The group button shows 33522; taking it out of the group gives the
    // button the group's next first command.
    const DropOutcome out = l.Drop(kGroup, 0, kOther, 0, false);
    EXPECT_EQ(out.result, DropResult::Moved);
    EXPECT_EQ(l.Find(kBar)->buttons[1].command, 33521u);
    // Bar 1 is neither source nor target of this drop, yet it must be reported as changed because
    // its group button now shows another command.
    EXPECT_NE(std::ranges::find(out.changed, kBar), out.changed.end());
    // Emptied: the group default number.
    EXPECT_EQ(l.Drop(kGroup, 0, 0, 0, false).result, DropResult::Removed);
    EXPECT_EQ(l.Find(kBar)->buttons[1].command, kGroupDefaultCommand);
    // ... and the button dropped now forgets the empty group.
    EXPECT_EQ(l.Drop(kBar, 1, kOther, 0, true).result, DropResult::Copied);
    // Position 0 puts the copy in front of the buttons already on bar 2. With its group empty it
    // loses the link, and its text is made from the command it shows, 3000.
    EXPECT_EQ(l.Find(kOther)->buttons[0].groupId, 0u);
    EXPECT_EQ(l.Find(kOther)->buttons[0].groupText, u"Group3000");
}

// Takes one plain and one group entry from the customization list and inserts them, checking that
// Insert keeps the same rules as a drop.
TEST(ToolbarButtonsTest, InsertFromTheCustomizationList)
{
    ToolbarButtonLayout l = Fixture();
    const std::vector<CustomizeListEntry> list = CustomizeList(l);
    ASSERT_FALSE(list.empty());
    const CustomizeListEntry* plain = nullptr;
    const CustomizeListEntry* group = nullptr;
    for (const CustomizeListEntry& e : list) {
        if (!plain && e.button.command == 57600)
            plain = &e;
        if (e.arrow && e.button.groupId == kGroup)
            group = &e;
        EXPECT_EQ(e.arrow, e.button.IsGroup()) << e.button.command;
        EXPECT_FALSE(e.text.empty());
        // List texts are for display, so the tab and the ampersand used in menu texts must not be
        // left in them.
        EXPECT_EQ(e.text.find_first_of(u"\t&"), std::u16string::npos) << e.button.command;
    }
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(group, nullptr);
    // The commands without an image come as user-defined buttons.
    const auto bare = std::ranges::find_if(
        list, [](const CustomizeListEntry& e) { return e.button.userDefined; });
    ASSERT_NE(bare, list.end());
    // A negative image index stands for a command without an image. Only the first user-defined
    // entry is looked at here.
    EXPECT_LT(CommandImageIndex(bare->button.command), 0);
    EXPECT_FALSE(plain->button.userDefined);
    EXPECT_EQ(group->text, u"直線");
    EXPECT_EQ(group->button.command, 33522u);
    EXPECT_EQ(l.Insert(plain->button, kUser, 0).result, DropResult::Copied);
    EXPECT_EQ(l.Insert(group->button, kUser, 0).result, DropResult::Copied);
    // Both were inserted at position 0, so the later one, the group button, stands first.
    EXPECT_EQ(Commands(l, kUser), (std::vector<uint32_t>{33522, 57600}));
    EXPECT_EQ(l.Insert(group->button, kGroup, 0).result, DropResult::Refused);
    // The combo exists already.
    EXPECT_EQ(l.Insert(ButtonOf({33801, 0x00160101}), kUser, 0).result, DropResult::Refused);
}

// Arranges a layout with moved, copied and restyled buttons, stores it and expects an equal one
// back. Damaged forms of the same bytes must then give no layout at all.
TEST(ToolbarButtonsTest, StoredLayoutReadsBackAndDamageIsRefused)
{
    ToolbarButtonLayout l = Fixture();
    (void)l.Drop(kBar, 0, kOther, 0, false);
    (void)l.Drop(kBar, 0, kUser, 0, true);
    // This is the 100 just moved to the front of bar 2. It gets a look, a text and an image of its
    // own so that the comparison after reading covers these fields too.
    l.Find(kOther)->buttons[0].look = ButtonLook::ImageAndText;
    l.Find(kOther)->buttons[0].text = u"新規";
    l.Find(kOther)->buttons[0].userImage = 3;
    const uint32_t second = l.AddUserToolbar(u"ユーザー 2");
    // The fixture already uses the first user id, so the new toolbar gets the next one.
    EXPECT_EQ(second, kUser + 1);
    const std::vector<uint8_t> bytes = l.Serialize();
    writeFuzzSeed("toolbar_buttons", "arranged", std::string(bytes.begin(), bytes.end()));
    const std::vector<uint8_t> defaults = ToolbarButtonLayout::Defaults().Serialize();
    writeFuzzSeed("toolbar_buttons", "defaults", std::string(defaults.begin(), defaults.end()));
    const std::optional<ToolbarButtonLayout> back = ToolbarButtonLayout::LoadState(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toolbars, l.toolbars);

    // Every shortened form, and a byte changed in the header or a count,
    // is refused rather than read in part.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(ToolbarButtonLayout::LoadState(std::span(bytes).first(n))) << n;
    // One extra byte at the end is refused as well: the stored form has to be used up exactly.
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(ToolbarButtonLayout::LoadState(longer));
    for (size_t at : {size_t(0), size_t(4), size_t(8)}) {
        std::vector<uint8_t> bad = bytes;
        // XOR with a nonzero value changes the byte whatever it held, so the test can't pass on an
        // unaltered copy.
        bad[at] ^= 0x55;
        EXPECT_FALSE(ToolbarButtonLayout::LoadState(bad)) << at;
    }
}

// Applies a stored layout with deliberate faults to a live one. Toolbars the program knows and
// genuine user toolbars are taken over, the rest is dropped, and group buttons are brought into
// line with their groups.
TEST(ToolbarButtonsTest, ApplyTakesKnownToolbarsAndMendsGroups)
{
    ToolbarButtonLayout stored = Fixture();
    stored.toolbars.push_back({kUser + 5, ToolbarKind::User, u"five", {ButtonOf({100, 0})}});
    stored.toolbars.push_back({4711, ToolbarKind::Ordinary, u"unknown", {ButtonOf({100, 0})}});
    stored.toolbars.push_back({kUser + 6, ToolbarKind::Ordinary, u"not a user bar", {}});
    // A group button stored showing another command shows its group's first.
    stored.Find(kBar)->buttons[1].command = 33521;
    // The combo twice, and a group button in a group.
    stored.Find(kOther)->buttons.push_back(ButtonOf({33801, 0x00160101}));
    stored.Find(kGroup)->buttons.push_back(ButtonOf({33522, GroupButtonFlags(kGroup)}));

    ToolbarButtonLayout l = Fixture();
    // Both bars are emptied first, so the buttons found on them after Apply can only come from the
    // stored layout.
    l.Find(kBar)->buttons.clear();
    l.Find(kOther)->buttons.clear();
    l.toolbars.erase(l.toolbars.begin() + 4); // the user toolbar is made by the stored one
    (void)l.Apply(stored);
    EXPECT_EQ(Commands(l, kBar), (std::vector<uint32_t>{100, 33522, 3000, 33580, 33801, 0}));
    // The combo may exist once. Bar 1 comes first in the stored order and keeps it, so the second
    // one on bar 2 is left out.
    EXPECT_EQ(Commands(l, kOther), (std::vector<uint32_t>{200}));
    EXPECT_EQ(Commands(l, kGroup), (std::vector<uint32_t>{33522, 33521}));
    ASSERT_NE(l.Find(kUser + 5), nullptr);
    EXPECT_EQ(l.Find(kUser + 5)->title, u"five");
    EXPECT_EQ(l.Find(4711), nullptr);
    // An id in the user range isn't enough: this toolbar was stored as Ordinary, not User, and is
    // not created.
    EXPECT_EQ(l.Find(kUser + 6), nullptr);
    // The empty group's button shows the default number; the missing
    // group's forgets its group.
    EXPECT_EQ(l.Find(kBar)->buttons[2].command, kGroupDefaultCommand);
    EXPECT_EQ(l.Find(kBar)->buttons[3].groupId, 0u);
    EXPECT_EQ(l.Find(kBar)->buttons[3].groupText, u"Group33580");
}

TEST(ToolbarButtonsTest, StoredInTheProfileOnlyWithTheLayoutVersion)
{
    ScratchFolder folder;
    const ProfileStore profile{folder / "Tessmarline.ini"};
    ToolbarButtonLayout l = ToolbarButtonLayout::Defaults();
    EXPECT_EQ(l.toolbars.size(), 24u);
    (void)l.Drop(140, 0, 141, 0, false);
    ASSERT_TRUE(SaveToolbarButtons(profile, l));
    std::optional<ToolbarButtonLayout> back = LoadToolbarButtons(profile);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toolbars, l.toolbars);
    // The stored parts are still intact here; the foreign version number alone must make the load
    // fail.
    ASSERT_TRUE(profile.writeInt(kLastStateSection, kVersionKey, 20000101));
    EXPECT_FALSE(LoadToolbarButtons(profile));
    // The right version is put back first, so that the next refusal can only come from the damaged
    // part.
    ASSERT_TRUE(profile.writeInt(kLastStateSection, kVersionKey, kToolbarLayoutVersion));
    ASSERT_TRUE(profile.writeString(kToolbarButtonsSection, u"Part1", u"54"));
    EXPECT_FALSE(LoadToolbarButtons(profile));
}

// A count of parts that no settings file could hold (16 MiB of UTF-16 in
// parts of 4000 characters: 2097) is no stored state: both sections are
// refused at once, whatever their first part holds, instead of reading
// the count's worth of keys.
TEST(ToolbarButtonsTest, APartCountBeyondAnySettingsFileRefusesTheLayout)
{
    // Builds the stored form by hand: two hex digits per byte, the high half first, cut into parts
    // of 4000 digits, which is 2000 bytes each.
    std::string hex;
    for (uint8_t b : ToolbarButtonLayout::Defaults().Serialize()) {
        hex += "0123456789ABCDEF"[b >> 4];
        hex += "0123456789ABCDEF"[b & 15];
    }
    std::string parts;
    int count = 0;
    for (size_t at = 0; at < hex.size(); at += 4000)
        parts += "Part" + std::to_string(++count) + "=" + hex.substr(at, 4000) + "\r\n";
    // The first case below claims exactly this many parts. Four parts mean 6001 to 8000 bytes of
    // defaults; if they outgrow that, the count in the table has to follow.
    ASSERT_EQ(count, 4);
    struct Case {
        const char* parts;
        // The limit works out as 16 MiB / 2 = 8388608 characters, divided by 4000 = 2097.15, so
        // 2097 still loads and 2098 doesn't. Only four parts are present in the file, so a count
        // of 2097 also shows that absent parts don't make the load fail.
        bool read;
    } cases[] = {{"4", true}, {"2097", true}, {"2098", false}, {"2147483647", false}};
    for (const Case& c : cases) {
        ScratchFolder folder;
        // The version has to be the one the loader accepts; otherwise the button layout would be
        // refused in every case, whatever the count.
        const std::string text = std::string("[LastState]\r\nVersion=20130610\r\n") +
                                 "[TmToolBar]\r\n" + parts + "Parts=" + c.parts +
                                 "\r\n[MFCToolBars]\r\nPart1=0102\r\nParts=" + c.parts + "\r\n";
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the profile reads it.
        std::ofstream(folder / "Tessmarline.ini", std::ios::binary) << text;
        writeFuzzSeed("toolbar_buttons", std::string("settings-parts-") + c.parts, text);
        const ProfileStore profile{folder / "Tessmarline.ini"};
        EXPECT_EQ(LoadToolbarButtons(profile).has_value(), c.read) << c.parts;
        EXPECT_EQ(LoadToolbarState(profile).has_value(), c.read) << c.parts;
        if (c.read)
            EXPECT_EQ(LoadToolbarState(profile), (std::vector<uint8_t>{1, 2}));
    }
}

// Exports group buttons as menus, with a separator put between the two commands of the group, then
// checks which customization commands are greyed for each kind of button.
TEST(ToolbarButtonsTest, ExportToMenuAndGreyedItems)
{
    ToolbarButtonLayout l = Fixture();
    l.Find(kGroup)->buttons.insert(l.Find(kGroup)->buttons.begin() + 1, ButtonOf({0, 0}));
    l.Find(kGroup)->buttons[0].text = u"自分の名前";
    const std::optional<MenuExport> menu = ExportToMenuButton(l, l.Find(kBar)->buttons[1]);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->text, u"直線");
    ASSERT_EQ(menu->items.size(), 3u);
    // A text set on the button itself wins. The third item has none of its own and must still come
    // out with some text.
    EXPECT_EQ(menu->items[0], (MenuExportItem{33522, u"自分の名前"}));
    EXPECT_EQ(menu->items[1], (MenuExportItem{0, u""}));
    EXPECT_EQ(menu->items[2].command, 33521u);
    EXPECT_FALSE(menu->items[2].text.empty());
    EXPECT_FALSE(ExportToMenuButton(l, l.Find(kBar)->buttons[0])); // plain
    EXPECT_FALSE(ExportToMenuButton(l, l.Find(kBar)->buttons[3])); // group gone
    // An empty group still gives a menu, whereas a group that doesn't exist gives none.
    EXPECT_TRUE(ExportToMenuButton(l, l.Find(kBar)->buttons[2]));  // empty: a bare menu
    using namespace CustomizeMenu;
    const std::vector<uint32_t> greyed = {16911, 16913, 16914, 16915, 16916};
    // Compared as vectors, so the order of the greyed commands counts too.
    EXPECT_EQ(CustomizeMenuGreyed(l.Find(kBar)->buttons[1]), greyed);
    EXPECT_EQ(CustomizeMenuGreyed(l.Find(kBar)->buttons[4]), greyed); // the combo
    EXPECT_TRUE(CustomizeMenuGreyed(l.Find(kBar)->buttons[0]).empty());
}

} // namespace
