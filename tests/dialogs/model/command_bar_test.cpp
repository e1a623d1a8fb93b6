// The command bar without a window: labels and enables per operation, the
// option controls kept or made anew, selections remembered by id, the
// survey entry of the mode combo, the lock and the error tip's texts.
// Expected texts, positions and sizes are worked out by hand from the
// bar's tables.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/model/command_bar.h"
#include "environment/option_values.h"

namespace {

using Kind = OptionControlKind;

// A command line 200 × 20 pixels in a bar 25 pixels high (height class 0).
constexpr int32_t kW = 200, kH = 20, kBarHeight = 25;

CommandBarModel barWithGeometry()
{
    CommandBarModel bar;
    EXPECT_TRUE(bar.RememberGeometry(600, kW, kH));
    return bar;
}

CommandBarOperation op(std::u16string title, std::u16string prompt, std::vector<int32_t> ids,
                       int32_t command = 33457)
{
    CommandBarOperation o;
    o.commandId = command;
    o.title = std::move(title);
    o.keyInPrompt = std::move(prompt);
    o.optionControls = std::move(ids);
    return o;
}

std::vector<int32_t> idsOf(const CommandBarModel& bar)
{
    std::vector<int32_t> ids;
    for (const OptionControl& c : bar.Controls())
        ids.push_back(c.id);
    return ids;
}

TEST(CommandBarModelTest, LabelsAndEnablesFollowTitleAndPrompt)
{
    struct Case {
        bool hasOperation;
        std::u16string title, prompt;
        std::u16string label, mode;
        bool lineEnabled, shown;
    } cases[] = {
        {false, u"", u"", u"コマンドライン", u"D>", false, false},
        {true, u"", u"1点目指定", u"コマンドライン", u"D>", false, false},
        {true, u"オブジェクト選択", u"", u"オブジェクト選択 :", u"A>", false, true},
        {true, u"オブジェクト選択", u"1点目指定", u"オブジェクト選択 : 1点目指定", u"A>", true,
         true},
    };
    for (const Case& c : cases) {
        CommandBarModel bar = barWithGeometry();
        const CommandBarOperation o = op(c.title, c.prompt, {101});
        EXPECT_TRUE(bar.Refresh(c.hasOperation ? &o : nullptr, false, kBarHeight, 1));
        EXPECT_EQ(bar.promptLabel, c.label);
        EXPECT_EQ(bar.modeLabel, c.mode);
        EXPECT_EQ(bar.commandLineEnabled, c.lineEnabled);
        EXPECT_EQ(bar.modeComboEnabled, c.lineEnabled);
        EXPECT_EQ(bar.optionControlsShown, c.shown);
        EXPECT_FALSE(bar.commandLineHidden);
    }
}

TEST(CommandBarModelTest, GeometryIsRememberedAtTheFirstRefreshOnly)
{
    CommandBarModel bar;
    EXPECT_TRUE(bar.RememberGeometry(600, 200, 20));
    EXPECT_FALSE(bar.RememberGeometry(900, 0, 30));
    EXPECT_EQ(bar.BarWidth(), 600);
    EXPECT_EQ(bar.LineWidth(), 200);
    EXPECT_EQ(bar.LineHeight(), 20);
}

TEST(CommandBarModelTest, ControlsAreLaidOutLeftToRightBySizeTable)
{
    struct Expected {
        int32_t id;
        Kind kind;
        int32_t x, width, height;
    };
    struct Case {
        std::vector<int32_t> ids;
        int32_t barHeight;
        std::vector<Expected> controls;
    } cases[] = {
        // 50 % of 200, then 45 %, then a 35 % button H high.
        {{101, 102, 112},
         kBarHeight,
         {{101, Kind::DropList, 0, 100, 300},
          {102, Kind::DropList, 108, 90, 300},
          {112, Kind::PushButton, 206, 70, 20}}},
        // 52.5 % and 67.5 %, the check boxes 300 high; 126 15 %.
        {{126, 127, 128},
         kBarHeight,
         {{126, Kind::CheckLeft, 0, 30, 300},
          {127, Kind::PushButton, 38, 105, 20},
          {128, Kind::CheckBox, 151, 135, 300}}},
        // The four pen tools touch: each after the first starts 8 pixels
        // left of where the gap would put it. Height class 1: 28 square.
        {{119, 120, 121, 122},
         45,
         {{119, Kind::ToolButton, 0, 28, 28},
          {120, Kind::ToolButton, 28, 28, 28},
          {121, Kind::ToolButton, 56, 28, 28},
          {122, Kind::ToolButton, 84, 28, 28}}},
        // Labels by pixels; the layer box 150 wide and H high, the width
        // box 50 % with a list 3·H high; an unknown id makes nothing and
        // takes no room. 123 is S high (52 in class 2).
        {{115, 116, 117, 118, 99, 123},
         70,
         {{115, Kind::Label, 0, 20, 20},
          {116, Kind::LayerBox, 28, 150, 20},
          {117, Kind::Label, 186, 60, 20},
          {118, Kind::WidthBox, 254, 100, 60},
          {123, Kind::PushButton, 362, 80, 52}}},
    };
    for (const Case& c : cases) {
        CommandBarModel bar = barWithGeometry();
        const CommandBarOperation o = op(u"t", u"p", c.ids);
        ASSERT_TRUE(bar.Refresh(&o, false, c.barHeight, 1));
        ASSERT_EQ(bar.Controls().size(), c.controls.size());
        for (size_t i = 0; i < c.controls.size(); ++i) {
            const OptionControl& got = bar.Controls()[i];
            const Expected& want = c.controls[i];
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(got.kind, want.kind) << want.id;
            EXPECT_EQ(got.x, want.x) << want.id;
            EXPECT_EQ(got.width, want.width) << want.id;
            EXPECT_EQ(got.height, want.height) << want.id;
        }
    }
}

TEST(CommandBarModelTest, SameListKeepsControlsAndDifferentListRemembersById)
{
    CommandBarModel bar = barWithGeometry();
    // Initial remembered selections: 106 the single hatch, 110 automatic.
    EXPECT_EQ(bar.RememberedSelection(106), 1);
    EXPECT_EQ(bar.RememberedSelection(110), 2);
    EXPECT_EQ(bar.RememberedSelection(101), 0);

    const CommandBarOperation hatch = op(u"ハッチ", u"点", {101, 106, 114});
    ASSERT_TRUE(bar.Refresh(&hatch, false, kBarHeight, 1));
    EXPECT_TRUE(bar.ControlsChanged());
    EXPECT_EQ(bar.Control(106)->selection, 1);
    EXPECT_EQ(bar.Control(101)->selection, 0);
    EXPECT_TRUE(bar.SelectOption(106, 12));
    EXPECT_EQ(bar.lastOptionId, 106);
    EXPECT_TRUE(bar.SelectOption(101, 1));

    // The same list in the same order: kept, selections and all.
    ASSERT_TRUE(bar.Refresh(&hatch, false, kBarHeight, 1));
    EXPECT_FALSE(bar.ControlsChanged());
    EXPECT_EQ(bar.Control(106)->selection, 12);
    EXPECT_EQ(bar.modeLabel, u"D>");

    // The same ids in another order count as another list.
    const CommandBarOperation reordered = op(u"ハッチ", u"点", {106, 101, 114});
    ASSERT_TRUE(bar.Refresh(&reordered, false, kBarHeight, 1));
    EXPECT_TRUE(bar.ControlsChanged());
    EXPECT_EQ(idsOf(bar), (std::vector<int32_t>{106, 101, 114}));
    EXPECT_EQ(bar.Control(106)->selection, 12);
    EXPECT_EQ(bar.Control(101)->selection, 1);

    // Another operation: the lists go, each selection stays under its id.
    const CommandBarOperation plain = op(u"線", u"始点", {101});
    ASSERT_TRUE(bar.Refresh(&plain, false, kBarHeight, 1));
    EXPECT_TRUE(bar.ControlsChanged());
    EXPECT_EQ(idsOf(bar), (std::vector<int32_t>{101}));
    EXPECT_EQ(bar.RememberedSelection(106), 12);
    EXPECT_EQ(bar.Control(101)->selection, 1);

    ASSERT_TRUE(bar.Refresh(&hatch, false, kBarHeight, 1));
    EXPECT_EQ(bar.Control(106)->selection, 12);

    // A rebuild makes the same list anew, from the remembered selections.
    EXPECT_TRUE(bar.SelectOption(106, 3));
    ASSERT_TRUE(bar.Refresh(&hatch, true, kBarHeight, 1));
    EXPECT_TRUE(bar.ControlsChanged());
    EXPECT_EQ(bar.Control(106)->selection, 3);

    // No operation leaves the controls standing, hidden.
    ASSERT_TRUE(bar.Refresh(nullptr, false, kBarHeight, 1));
    EXPECT_FALSE(bar.ControlsChanged());
    EXPECT_EQ(idsOf(bar), (std::vector<int32_t>{101, 106, 114}));
    EXPECT_FALSE(bar.optionControlsShown);
}

TEST(CommandBarModelTest, ModeComboEntriesAndLabelsBySurveyMode)
{
    struct Case {
        int32_t surveyMode;
        int32_t chosen; // selected before the next refresh
        size_t entries;
        std::u16string label;
        int32_t selection;
    } cases[] = {
        {1, 0, 3, u"A>", 0},
        {1, 1, 3, u"D>", 1},
        {1, 2, 3, u"S>", 2},
        {0, 0, 2, u"A>", 0},
        {0, 1, 2, u"D>", 1},
        // Without survey coordinates there is no third entry to choose.
        {0, 2, 2, u"A>", -1},
    };
    for (const Case& c : cases) {
        CommandBarModel bar = barWithGeometry();
        const CommandBarOperation o = op(u"線", u"始点", {101});
        ASSERT_TRUE(bar.Refresh(&o, false, kBarHeight, c.surveyMode));
        const OptionControl* mode = bar.Control(101);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->items.size(), c.entries);
        EXPECT_EQ(mode->items[0], u"絶対座標");
        EXPECT_EQ(mode->items[1], u"相対座標");
        (void)bar.SelectOption(101, c.chosen);
        ASSERT_TRUE(bar.Refresh(&o, false, kBarHeight, c.surveyMode));
        EXPECT_EQ(bar.modeLabel, c.label) << c.surveyMode << " " << c.chosen;
        EXPECT_EQ(bar.ModeSelection(), c.selection);
    }
    // A survey selection remembered while survey mode was on finds no entry
    // once it is off.
    CommandBarModel bar = barWithGeometry();
    const CommandBarOperation withMode = op(u"線", u"始点", {101});
    const CommandBarOperation other = op(u"円", u"中心", {101, 103});
    ASSERT_TRUE(bar.Refresh(&withMode, false, kBarHeight, 1));
    (void)bar.SelectOption(101, 2);
    ASSERT_TRUE(bar.Refresh(&other, false, kBarHeight, 0));
    EXPECT_EQ(bar.ModeSelection(), -1);
    EXPECT_EQ(bar.modeLabel, u"A>");
    // No mode combo at all.
    const CommandBarOperation none = op(u"円", u"中心", {103});
    ASSERT_TRUE(bar.Refresh(&none, false, kBarHeight, 1));
    EXPECT_EQ(bar.ModeSelection(), -1);
    EXPECT_EQ(bar.modeLabel, u"A>");
}

TEST(CommandBarModelTest, PenSketchHidesTheCommandLine)
{
    CommandBarModel bar = barWithGeometry();
    const CommandBarOperation sketch = op(u"ペンスケッチ", u"", {119, 120, 121, 122}, 33614);
    ASSERT_TRUE(bar.Refresh(&sketch, false, kBarHeight, 1));
    EXPECT_TRUE(bar.commandLineHidden);
    EXPECT_FALSE(bar.modeLabelShown);
    EXPECT_FALSE(bar.commandLineEnabled);
    const CommandBarOperation line = op(u"線", u"始点", {101});
    ASSERT_TRUE(bar.Refresh(&line, false, kBarHeight, 1));
    EXPECT_FALSE(bar.commandLineHidden);
    EXPECT_TRUE(bar.modeLabelShown);
}

TEST(CommandBarModelTest, LockedBarIgnoresRefreshesUntilUnlocked)
{
    CommandBarModel bar = barWithGeometry();
    const CommandBarOperation first = op(u"線", u"始点", {101});
    ASSERT_TRUE(bar.Refresh(&first, false, kBarHeight, 1));
    EXPECT_TRUE(bar.CommandLineTakesInput());

    bar.LockInput(u"ダイアログからサイズ、解像度を選択してください。");
    EXPECT_TRUE(bar.Locked());
    EXPECT_EQ(bar.LockMessage(), u"ダイアログからサイズ、解像度を選択してください。");
    EXPECT_FALSE(bar.CommandLineTakesInput());
    EXPECT_FALSE(bar.ModeComboTakesInput());
    EXPECT_FALSE(bar.OptionControlsTakeInput());
    const CommandBarOperation second = op(u"円", u"中心", {101, 103});
    EXPECT_FALSE(bar.Refresh(&second, true, kBarHeight, 1));
    EXPECT_FALSE(bar.ControlsChanged());
    EXPECT_EQ(bar.promptLabel, u"線 : 始点");
    EXPECT_EQ(idsOf(bar), (std::vector<int32_t>{101}));

    // An empty message locks all the same.
    bar.UnlockInput();
    bar.LockInput(u"");
    EXPECT_TRUE(bar.Locked());
    bar.UnlockInput();
    EXPECT_FALSE(bar.Locked());
    EXPECT_TRUE(bar.LockMessage().empty());
    EXPECT_TRUE(bar.OptionControlsTakeInput());
    ASSERT_TRUE(bar.Refresh(&second, false, kBarHeight, 1));
    EXPECT_EQ(bar.promptLabel, u"円 : 中心");
    EXPECT_EQ(idsOf(bar), (std::vector<int32_t>{101, 103}));
}

TEST(CommandBarModelTest, ErrorKindsGiveTheTipTexts)
{
    struct Case {
        int kind;
        bool shown;
        std::u16string first, second;
        int32_t anchor;
    } cases[] = {
        {1, false, u"", u"", 3515},
        {2, true, u"数式エラー", u"", 3515},
        {3, true, u"点入力フォーマットエラー", u"点入力 x,y", 3515},
        {4, true, u"半径入力エラー", u"1e-06≦Ｒ≦1e+15", 3515},
        {5, true, u"角度入力エラー", u"-360≦Ａ≦360", 3515},
        {6, true, u"ペン幅入力エラー", u"0.01≦Ｗ≦10.00", 118},
        {7, true, u"入力エラー", u"", 3515},
        {99, true, u"入力エラー", u"", 3515},
    };
    for (const Case& c : cases) {
        const CommandBarErrorTip tip = ErrorTipFor(c.kind);
        EXPECT_EQ(tip.shown, c.shown) << c.kind;
        EXPECT_EQ(tip.first, c.first) << c.kind;
        EXPECT_EQ(tip.second, c.second) << c.kind;
        EXPECT_EQ(tip.anchor, c.anchor) << c.kind;
    }
}

TEST(CommandBarModelTest, ClicksSetSwitchesAndSayWhatFollows)
{
    using Action = CommandBarModel::ClickAction;
    CommandBarModel bar = barWithGeometry();
    const CommandBarOperation o =
        op(u"寸法", u"点", {101, 112, 114, 126, 127, 128, 119, 120, 121, 122, 123, 124});
    ASSERT_TRUE(bar.Refresh(&o, false, kBarHeight, 1));

    struct Case {
        int32_t id;
        bool checked;
        Action action;
        int32_t vectorFilter, extension;
    } cases[] = {
        {112, false, Action::PostOptionCommand, 0, 0},
        {126, true, Action::Nothing, 1, 0},
        {126, false, Action::Nothing, 0, 0},
        {128, true, Action::Extension, 0, 1},
        {127, false, Action::VectorFilterDialog, 0, 1},
        {114, false, Action::HatchDialog, 0, 1},
        {123, false, Action::ClearPenSketches, 0, 1},
        {124, false, Action::PenSketchDetail, 0, 1},
        {121, false, Action::PenTool, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bar.OptionClicked(c.id, c.checked), c.action) << c.id;
        EXPECT_EQ(bar.lastOptionId, c.id);
        EXPECT_EQ(bar.vectorFilter, c.vectorFilter) << c.id;
        EXPECT_EQ(bar.extension, c.extension) << c.id;
    }
    EXPECT_EQ(bar.Control(128)->checked, true);
    // The tool clicked is the one checked; 119 started checked.
    EXPECT_FALSE(bar.Control(119)->checked);
    EXPECT_TRUE(bar.Control(121)->checked);
    // A checked tool clicked again stays checked.
    EXPECT_EQ(bar.OptionClicked(121, false), Action::PenTool);
    EXPECT_TRUE(bar.Control(121)->checked);

    bar.VectorFilterChosen();
    EXPECT_EQ(bar.vectorFilter, 1);
    EXPECT_TRUE(bar.Control(126)->checked);

    // The operation chooses a tool: notify off checks it.
    bar.SelectPenSketchTool(122, false);
    EXPECT_TRUE(bar.Control(122)->checked);
    EXPECT_FALSE(bar.Control(121)->checked);
    // Notify on for an unchecked tool changes nothing.
    bar.SelectPenSketchTool(119, true);
    EXPECT_FALSE(bar.Control(119)->checked);
    EXPECT_TRUE(bar.Control(122)->checked);

    // Check boxes are made with the switches' states.
    const CommandBarOperation again = op(u"寸法", u"点", {126, 128});
    ASSERT_TRUE(bar.Refresh(&again, false, kBarHeight, 1));
    EXPECT_TRUE(bar.Control(126)->checked);
    EXPECT_TRUE(bar.Control(128)->checked);
}

TEST(CommandBarModelTest, SelectingNeedsAShownList)
{
    CommandBarModel bar = barWithGeometry();
    const CommandBarOperation o = op(u"線", u"始点", {101, 112});
    ASSERT_TRUE(bar.Refresh(&o, false, kBarHeight, 1));
    EXPECT_FALSE(bar.SelectOption(103, 1));
    EXPECT_FALSE(bar.SelectOption(112, 0));
    EXPECT_EQ(bar.lastOptionId, 0);
    EXPECT_TRUE(bar.SelectOption(101, 1));
    EXPECT_EQ(bar.lastOptionId, 101);
}

// The operation's own changes show in the controls and the switches the
// bar keeps, without counting as the user's last option; a greyed-out
// control takes no click. Ids not shown are refused.
TEST(CommandBarModelTest, OperationSetsWhatControlsShow)
{
    using Action = CommandBarModel::ClickAction;
    CommandBarModel bar = barWithGeometry();
    const CommandBarOperation o = op(u"角度寸法", u"点", {101, 110, 109, 128});
    ASSERT_TRUE(bar.Refresh(&o, false, kBarHeight, 1));
    ASSERT_TRUE(bar.SelectOption(110, 1));
    EXPECT_EQ(bar.CheckState(128), 0);

    EXPECT_TRUE(bar.SetSelection(109, 1));
    EXPECT_EQ(bar.Control(109)->selection, 1);
    EXPECT_TRUE(bar.SetSelection(109, 7));
    EXPECT_EQ(bar.Control(109)->selection, -1) << "past the items: no selection";
    EXPECT_TRUE(bar.SetChecked(128, true));
    EXPECT_EQ(bar.CheckState(128), 1);
    EXPECT_EQ(bar.extension, 1);
    EXPECT_EQ(bar.lastOptionId, 110) << "still the user's last";

    struct Case {
        const char* name;
        int32_t id;
        bool selection, check, enable;
    } refused[] = {
        {"not shown", 126, false, false, false},
        {"a list has no check", 109, true, false, true},
        {"a check box has no selection", 128, false, true, true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bar.SetSelection(c.id, 0), c.selection);
        EXPECT_EQ(bar.SetChecked(c.id, false), c.check);
        EXPECT_EQ(bar.SetEnabled(c.id, true), c.enable);
        if (c.check)
            ASSERT_TRUE(bar.SetChecked(c.id, true));
    }
    EXPECT_EQ(bar.CheckState(126), -1);
    EXPECT_EQ(bar.CheckState(109), -1);

    ASSERT_TRUE(bar.SetEnabled(128, false));
    EXPECT_EQ(bar.OptionClicked(128, false), Action::Nothing);
    EXPECT_EQ(bar.CheckState(128), 1);
    EXPECT_EQ(bar.extension, 1);
    EXPECT_EQ(bar.lastOptionId, 110);
    ASSERT_TRUE(bar.SetEnabled(128, true));
    EXPECT_EQ(bar.OptionClicked(128, false), Action::Extension);
    EXPECT_EQ(bar.extension, 0);
}

TEST(CommandBarModelTest, HatchPatternsAndOtherListsInTheirOrder)
{
    const OptionControl hatch = DescribeOptionControl(106, kW, kH, 0, 1, 0, 0);
    ASSERT_EQ(hatch.items.size(), 15u);
    EXPECT_EQ(hatch.items[0], u"塗りつぶし");
    EXPECT_EQ(hatch.items[8], u"地面");
    EXPECT_EQ(hatch.items[14], u"トリプル");
    EXPECT_EQ(hatch.width, 120);
    const OptionControl dims = DescribeOptionControl(110, kW, kH, 0, 1, 0, 0);
    EXPECT_EQ(dims.items, (std::vector<std::u16string>{u"要素", u"３点", u"自動"}));
    const OptionControl direction = DescribeOptionControl(111, kW, kH, 0, 1, 0, 0);
    EXPECT_EQ(direction.width, 130);
    EXPECT_EQ(direction.items.back(), u"基準に垂直");
}

// The pen-sketch boxes take the operation's layers and layer and the pen
// tools' widths, the ballpoint's as the text.
TEST(CommandBarModelTest, PenBoxesShowLayersAndToolWidths)
{
    const PenSketchOptions saved = Options().PenSketch;
    Options().PenSketch.width[0] = 0.5;
    Options().PenSketch.width[1] = 1.25;
    Options().PenSketch.width[2] = 3;
    CommandBarModel bar = barWithGeometry();
    CommandBarOperation o = op(u"ペンスケッチ", u"", {116, 118}, 33614);
    o.layers = {{u"下図", 14}, {u"寸法", 2}, {u"文字", 6}};
    o.penLayer = 2;
    ASSERT_TRUE(bar.Refresh(&o, false, kBarHeight, 1));
    Options().PenSketch = saved;
    const OptionControl* layers = bar.Control(116);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->items, (std::vector<std::u16string>{u"下図", u"寸法", u"文字"}));
    EXPECT_EQ(layers->layers.size(), 3u);
    EXPECT_EQ(layers->selection, 2);
    const OptionControl* width = bar.Control(118);
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->items, (std::vector<std::u16string>{u"0.50", u"1.25", u"3.00"}));
    EXPECT_EQ(width->text, u"0.50");
}

// What the width box asked of the bar.
struct WidthBoxCalls {
    std::vector<int> tips;
    std::vector<double> widths;
    std::vector<std::u16string> notices;

    void attach(CCmdBarWidthComboBox& box)
    {
        box.showInputError = [this](int kind) { tips.push_back(kind); };
        box.widthChosen = [this](double width) { widths.push_back(width); };
        box.showNotice = [this](std::u16string_view text) { notices.emplace_back(text); };
    }
};

std::vector<std::u16string> itemsOf(const ComboBoxModel& box)
{
    std::vector<std::u16string> items;
    for (const ComboBoxModel::Item& item : box.Items())
        items.push_back(item.text);
    return items;
}

// The list against a naive most-recent-first list of at most five texts.
TEST(CmdBarWidthComboBoxTest, ListKeepsFiveWidthsNewestFirst)
{
    CCmdBarWidthComboBox box;
    EXPECT_TRUE(box.Style().editable);
    EXPECT_TRUE(box.Style().sorted);
    EXPECT_TRUE(box.flags & JxComboFlag::kTabMoves);
    EXPECT_FALSE(box.Indeterminate());
    struct Step {
        double width;
        std::vector<std::u16string> items;
        int32_t selected;
    } steps[] = {
        {1, {u"1.00"}, 0},
        {2, {u"2.00", u"1.00"}, 0},
        // An existing width is selected where it is, not added again.
        {1.001, {u"2.00", u"1.00"}, 1},
        {3, {u"3.00", u"2.00", u"1.00"}, 0},
        {0.5, {u"0.50", u"3.00", u"2.00", u"1.00"}, 0},
        {10, {u"10.00", u"0.50", u"3.00", u"2.00", u"1.00"}, 0},
        // The sixth drops the oldest.
        {2.25, {u"2.25", u"10.00", u"0.50", u"3.00", u"2.00"}, 0},
        {3, {u"2.25", u"10.00", u"0.50", u"3.00", u"2.00"}, 3},
    };
    for (const Step& step : steps) {
        box.SetPenWidthComboValue(step.width);
        EXPECT_EQ(itemsOf(box), step.items) << step.width;
        EXPECT_EQ(box.Selected(), step.selected) << step.width;
        EXPECT_EQ(box.Text(), step.items[size_t(step.selected)]) << step.width;
    }
}

// A commit clamps to 0.01 … 10 with error tip 6 and passes a changed width
// on once; a typed text that still matches no item is then validated.
TEST(CmdBarWidthComboBoxTest, CommitClampsWithTipSix)
{
    struct Case {
        std::u16string typed;
        std::vector<int> tips;
        std::vector<double> widths;
        std::u16string shown;
        std::vector<std::u16string> notices;
    } cases[] = {
        {u"2.5", {}, {2.5}, u"2.50", {}},
        {u"12", {6}, {10}, u"10.00", {}},
        {u"-3", {6}, {0.01}, u"0.01", {}},
        {u"0.001", {6}, {0.01}, u"0.01", {}},
        // Nothing readable is 0, and so the lower bound.
        {u"abc", {6}, {0.01}, u"0.01", {}},
        // Too large for a double: clamped like any other.
        {u"1e999", {6}, {10}, u"10.00", {}},
        // Empty: 0, the width committed last (none), so only the check.
        {u"", {}, {}, u"", {std::u16string(CCmdBarWidthComboBox::kNoWidth)}},
    };
    for (const Case& c : cases) {
        CCmdBarWidthComboBox box;
        WidthBoxCalls calls;
        calls.attach(box);
        box.OnEditTextChanged(c.typed);
        box.CommitText();
        const std::string label(c.typed.begin(), c.typed.end());
        EXPECT_EQ(calls.tips, c.tips) << label;
        EXPECT_EQ(calls.widths, c.widths) << label;
        EXPECT_EQ(calls.notices, c.notices) << label;
        EXPECT_EQ(box.Text(), c.shown) << label;
        // The same text again changes nothing.
        box.CommitText();
        EXPECT_EQ(calls.widths, c.widths) << label;
    }
}

TEST(CmdBarWidthComboBoxTest, CommittedThenValidatedAgainstTheNarrowerRange)
{
    CCmdBarWidthComboBox box;
    WidthBoxCalls calls;
    calls.attach(box);
    box.OnEditTextChanged(u"0.05");
    box.CommitText();
    EXPECT_TRUE(calls.tips.empty());
    EXPECT_TRUE(calls.notices.empty());
    EXPECT_EQ(calls.widths, std::vector<double>{0.05});
    EXPECT_DOUBLE_EQ(box.LastCommittedWidth(), 0.05);
    EXPECT_EQ(itemsOf(box), std::vector<std::u16string>{u"0.05"});

    // Typed again, no item is selected: 0.1 … 10 applies.
    box.OnEditTextChanged(u"0.05");
    ASSERT_EQ(box.Selected(), -1);
    EXPECT_EQ(box.ValidateText(), 1);
    EXPECT_EQ(calls.notices, std::vector<std::u16string>{
                                 std::u16string(u"範囲が正しくありません\n 0.1 ≦ n ≦ 10.0")});
    ASSERT_EQ(calls.widths.size(), 2u);
    EXPECT_DOUBLE_EQ(calls.widths[1], 0.1);
    EXPECT_EQ(itemsOf(box), (std::vector<std::u16string>{u"0.10", u"0.05"}));
    EXPECT_EQ(box.Text(), u"0.10");
    EXPECT_TRUE(calls.tips.empty());

    // A value of 0 is refused without a change.
    box.OnEditTextChanged(u"0");
    EXPECT_EQ(box.ValidateText(), 1);
    EXPECT_EQ(calls.notices.back(), CCmdBarWidthComboBox::kNoWidth);
    EXPECT_EQ(calls.widths.size(), 2u);
}

TEST(CmdBarWidthComboBoxTest, GuardAndListChoices)
{
    CCmdBarWidthComboBox box;
    WidthBoxCalls calls;
    calls.attach(box);
    for (double width : {1.0, 2.0, 3.0})
        box.SetPenWidthComboValue(width);
    EXPECT_TRUE(calls.widths.empty()); // the program's own changes
    // While the program changes a box, commits pass through.
    box.OnEditTextChanged(u"20");
    CCmdBarWidthComboBox::guard = true;
    box.CommitText();
    CCmdBarWidthComboBox::guard = false;
    EXPECT_TRUE(calls.tips.empty());
    EXPECT_TRUE(calls.widths.empty());
    // A pick from the list passes its width.
    box.OnUserSelect(2);
    EXPECT_EQ(calls.widths, std::vector<double>{1.0});
    EXPECT_EQ(box.Text(), u"1.00");
}

// Each commit switches the box's input method off first, even one that
// changes nothing; a commit the guard lets through does not.
TEST(CmdBarWidthComboBoxTest, CommitSwitchesTheInputMethodOff)
{
    struct Face : ComboBoxFace {
        int closed = 0;
        // What the box had committed when its input method closed.
        std::vector<double> committedAtClose;
        const CCmdBarWidthComboBox* box = nullptr;
        void Refresh() override {}
        void CloseInputMethod() override
        {
            ++closed;
            committedAtClose.push_back(box->LastCommittedWidth());
        }
    } face;
    CCmdBarWidthComboBox box;
    face.box = &box;
    box.SetFace(&face);
    WidthBoxCalls calls;
    calls.attach(box);
    box.OnEditTextChanged(u"2.5");
    box.CommitText();
    EXPECT_EQ(face.closed, 1);
    box.CommitText();
    EXPECT_EQ(face.closed, 2);
    // Before the text is read: the first close saw no width committed.
    EXPECT_EQ(face.committedAtClose, (std::vector<double>{0, 2.5}));
    CCmdBarWidthComboBox::guard = true;
    box.CommitText();
    CCmdBarWidthComboBox::guard = false;
    EXPECT_EQ(face.closed, 2);
    box.SetFace(nullptr);
}

TEST(CmdBarLayerComboBoxTest, HeightsAndChoice)
{
    CCmdBarLayerComboBox box("116", 100, 22);
    EXPECT_EQ(box.MeasureItemHeight(), 22);
    EXPECT_EQ(box.selectionFieldHeight, 19);
    const std::vector<LayerEntry> layers = {{u"A", 1}, {u"B", 2}};
    box.FillLayers(&layers);
    std::vector<int32_t> chosen;
    box.layerChosen = [&chosen](int32_t index) { chosen.push_back(index); };
    box.OnUserSelect(1);
    box.OnUserSelect(5); // no such item
    EXPECT_EQ(chosen, std::vector<int32_t>{1});
    EXPECT_EQ(box.Selected(), 1);
}

} // namespace
