/*
 * Holds the state of a command bar without its window: the option controls an operation asks for,
 * the prompt and mode labels, the pen tools, and the layer and width boxes. Refresh is the centre:
 * it compares the operation's control ids with those already built, and on a difference saves the
 * drop-list selections, describes and places new controls, then sets the labels. User actions
 * change a control and report what the caller has to do next. The pen width box turns typed text
 * into a list item and passes the width on through callbacks, with a shared guard that stops its
 * own changes from being committed as typing.
 */
#include "dialogs/model/command_bar.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "environment/option_values.h"
#include "platform/c_numbers.h"

namespace {

using Kind = OptionControlKind;

// The list height of every drop-down list and the height check boxes are
// made with (their glyph centred in it), pixels.
constexpr int32_t kListHeight = 300;
// Between one option control and the next, pixels.
constexpr int32_t kControlGap = 8;

// d·W/100 with d in tenths of a percent, truncated.
int32_t percentOf(int32_t lineWidth, int32_t tenthsOfPercent)
{
    // The product is formed in 64 bits so that a wide line cannot overflow. 450 of a 333-pixel
    // line is 149.85 and gives 149.
    return static_cast<int32_t>(static_cast<int64_t>(lineWidth) * tenthsOfPercent / 1000);
}

// The pen tools' square side and the height of their two push buttons.
int32_t toolSide(int heightClass)
{
    return heightClass <= 0 ? 20 : heightClass == 1 ? 28 : 52;
}

// A drop-down list described by data alone: its control id, its width in tenths of a percent of
// the line, and its items.
struct ListRow {
    int32_t id;
    int32_t tenthsOfPercent;
    std::vector<std::u16string> items;
};

// Built once, on the first call. The position of an item is the selection value that is remembered
// and restored, so reordering items changes what a kept selection means.
const std::vector<ListRow>& listRows()
{
    static const std::vector<ListRow> rows = {
        {102, 450, {u"単一", u"固定基準", u"移動基準"}},
        {103, 300, {u"開", u"閉"}},
        {104, 700, {u"自動閉ループ", u"任意トレース", u"点リスト", u"ポリラインと点リスト"}},
        {105, 600, {u"自動トレース", u"任意トレース"}},
        {106,
         600,
         {u"塗りつぶし", u"シングル", u"クロス", u"ダブル", u"細い砂", u"粗い砂",
          u"細いコンクリート", u"粗いコンクリート", u"地面", u"木目", u"円柱", u"水", u"イモメジ",
          u"ウマメジ", u"トリプル"}},
        {107, 900, {u"ガイドライン含む", u"ガイドライン含まない"}},
        {108, 600, {u"起点非表示", u"起点表示"}},
        {109, 400, {u"連続", u"単独"}},
        {110, 400, {u"要素", u"３点", u"自動"}},
        {111,
         650,
         {u"自動認識", u"水平方向", u"垂直方向", u"測定点に平行", u"基準に平行", u"基準に垂直"}},
    };
    return rows;
}

// A typed width's bounds when no item matches it, mm.
constexpr double kTypedWidthMin = 0.1;

std::u16string twoDecimals(double value)
{
    return PenWidthText(value);
}

// The leading number of a typed text, as the C library reads it (nothing
// readable gives 0); `overflowed` when it is too large for a double.
double readNumber(std::u16string_view text, bool& overflowed)
{
    std::string narrow;
    for (char16_t c : text) {
        // Stops at the first non-ASCII character, so a full-width digit ends the number just as a
        // letter does.
        if (c > 0x7F)
            break;
        narrow.push_back(char(c));
    }
    // The C library sets errno on failure but does not clear it on success, so an old ERANGE would
    // look like an overflow. The HUGE_VAL test leaves out underflow, which can report ERANGE too.
    errno = 0;
    const double value = strtodC(narrow.c_str(), nullptr);
    overflowed = errno == ERANGE && (value == HUGE_VAL || value == -HUGE_VAL);
    return value;
}

// Sets the width boxes' guard for a scope.
struct WidthGuard {
    // Read before the constructor body sets the flag. Restoring the old value instead of false
    // lets scopes nest: SetCurSel inside a guarded CommitText leaves the guard on.
    bool was = CCmdBarWidthComboBox::guard;
    WidthGuard() { CCmdBarWidthComboBox::guard = true; }
    ~WidthGuard() { CCmdBarWidthComboBox::guard = was; }
    WidthGuard(const WidthGuard&) = delete;
    WidthGuard& operator=(const WidthGuard&) = delete;
};

// A range test, so the pen tool ids have to stay contiguous from ballpoint to eraser.
bool isPenTool(int32_t id)
{
    return id >= CommandBarId::kBallpoint && id <= CommandBarId::kEraser;
}

} // namespace

// The limits belong to the upper class: 29 gives 0, 30 gives 1 and 60 gives 2.
int CommandBarHeightClass(int32_t barHeight)
{
    return barHeight < 30 ? 0 : barHeight < 60 ? 1 : 2;
}

// Looks for the id first as the mode list, then in the table of lists, then in the switch. An id
// found nowhere comes back with its kind unset, and Refresh leaves such a control out. Selections
// of drop lists are not filled in here; Refresh restores them.
OptionControl DescribeOptionControl(int32_t id, int32_t lineWidth, int32_t lineHeight,
                                    int heightClass, int32_t surveyMode, int32_t vectorFilter,
                                    int32_t extension, const CommandBarOperation* operation)
{
    OptionControl c;
    c.id = id;
    const int32_t w = lineWidth;
    const int32_t h = lineHeight;
    const auto set = [&c](Kind kind, int32_t width, int32_t height, std::u16string text = {}) {
        c.kind = kind;
        c.width = width;
        c.height = height;
        c.text = std::move(text);
    };
    if (id == CommandBarId::kModeCombo) {
        set(Kind::DropList, percentOf(w, 500), kListHeight);
        c.items = {u"絶対座標", u"相対座標"};
        // The survey item comes last, so the first two keep their positions whether it is there or
        // not.
        if (surveyMode != 0)
            c.items.emplace_back(u"測量座標");
        return c;
    }
    for (const ListRow& row : listRows())
        if (row.id == id) {
            set(Kind::DropList, percentOf(w, row.tenthsOfPercent), kListHeight);
            c.items = row.items;
            return c;
        }
    const int32_t side = toolSide(heightClass);
    switch (id) {
    case 112: set(Kind::PushButton, percentOf(w, 350), h, u"終了"); break;
    case 113: set(Kind::PushButton, percentOf(w, 350), h, u"配置"); break;
    case CommandBarId::kHatchSettings: set(Kind::PushButton, percentOf(w, 350), h, u"設定"); break;
    case CommandBarId::kVectorFilterButton:
        set(Kind::PushButton, percentOf(w, 525), h, u"フィルタ");
        break;
    case CommandBarId::kClearPenSketches:
        set(Kind::PushButton, percentOf(w, 400), side, u"全消去");
        break;
    case CommandBarId::kPenSketchDetail:
        set(Kind::PushButton, percentOf(w, 400), side, u"詳細");
        break;
    case CommandBarId::kVectorFilterCheck:
        set(Kind::CheckLeft, percentOf(w, 150), kListHeight);
        // Takes the state kept in the model, so that a rebuilt check box comes back as the user
        // left it.
        c.checked = vectorFilter == 1;
        break;
    case CommandBarId::kExtensionCheck:
        set(Kind::CheckBox, percentOf(w, 675), kListHeight, u"拡張切替");
        c.checked = extension == 1;
        break;
    case 115: set(Kind::Label, 20, h, u"色:"); break;
    case 117: set(Kind::Label, 60, h, u"ペン幅:"); break;
    case 119:
        set(Kind::ToolButton, side, side, u"ボールペン");
        // The ballpoint is the tool that starts out checked whenever the pen controls are built.
        c.checked = true;
        break;
    case 120: set(Kind::ToolButton, side, side, u"鉛筆"); break;
    case 121: set(Kind::ToolButton, side, side, u"蛍光ペン"); break;
    case 122: set(Kind::ToolButton, side, side, u"消しゴム"); break;
    case CommandBarId::kPenLayer:
        set(Kind::LayerBox, 150, h);
        if (operation) {
            c.layers = operation->layers;
            // Layer names double as items, so a selection is a layer position. A pen layer outside
            // the list shows as no selection.
            for (const LayerEntry& layer : c.layers)
                c.items.push_back(layer.name);
            c.selection = operation->penLayer >= 0 && size_t(operation->penLayer) < c.items.size()
                              ? operation->penLayer
                              : -1;
        }
        break;
    case CommandBarId::kPenWidth: {
        set(Kind::WidthBox, percentOf(w, 500), 3 * h);
        // The list comes from the options in their stored order and the text shows the first. Both
        // go through the same two-decimal format, which is how widths are compared later.
        const PenSketchOptions& pens = Options().PenSketch;
        for (double width : pens.width)
            c.items.push_back(twoDecimals(width));
        c.text = twoDecimals(pens.width[0]);
        break;
    }
    default: break;
    }
    return c;
}

// Kinds 0 and 1 give a tip that is not shown, and unknown higher kinds get a general message. Kind
// 6 points at the pen width box, the others at the command line. Its limits are formatted from the
// constants, so the text follows them.
CommandBarErrorTip ErrorTipFor(int kind)
{
    CommandBarErrorTip tip;
    tip.anchor = kind == 6 ? CommandBarId::kPenWidth : CommandBarId::kCommandLine;
    tip.shown = kind >= 2;
    switch (kind) {
    case 0:
    case 1: break;
    case 2: tip.first = u"数式エラー"; break;
    case 3:
        tip.first = u"点入力フォーマットエラー";
        tip.second = u"点入力 x,y";
        break;
    case 4:
        tip.first = u"半径入力エラー";
        tip.second = u"1e-06≦Ｒ≦1e+15";
        break;
    case 5:
        tip.first = u"角度入力エラー";
        tip.second = u"-360≦Ａ≦360";
        break;
    case 6:
        tip.first = u"ペン幅入力エラー";
        tip.second = twoDecimals(kPenWidthMin) + u"≦Ｗ≦" + twoDecimals(kPenWidthMax);
        break;
    default: tip.first = u"入力エラー"; break;
    }
    return tip;
}

CommandBarModel::CommandBarModel()
{
    // Starting selections for the first time these lists appear: the second hatch pattern and, for
    // 110, the third item, 自動.
    remembered_[size_t(CommandBarId::kHatchPattern)] = 1;
    remembered_[110] = 2;
}

// The first call with a width of at least 1 settles the geometry. Later calls return false and
// change nothing, so control widths stay based on that first line width.
bool CommandBarModel::RememberGeometry(int32_t barWidth, int32_t lineWidth, int32_t lineHeight)
{
    if (barWidth_ >= 1)
        return false;
    barWidth_ = barWidth;
    lineWidth_ = lineWidth;
    lineHeight_ = lineHeight;
    return true;
}

// Saves the selection of each drop list, "none" included, before the controls go; this is the one
// place where selections are remembered. Pointers obtained from control() or Control() are invalid
// afterwards.
void CommandBarModel::DestroyOptionControls()
{
    for (const OptionControl& c : controls_)
        if (c.kind == Kind::DropList && c.id >= 0 && size_t(c.id) < kRememberedIds)
            remembered_[size_t(c.id)] = c.selection;
    if (!controls_.empty())
        controlsChanged_ = true;
    controls_.clear();
}

bool CommandBarModel::Refresh(const CommandBarOperation* operation, bool rebuild, int32_t barHeight,
                              int32_t surveyMode)
{
    // Cleared before the lock test, so a locked Refresh also reports unchanged controls.
    // Everything else keeps its state while locked.
    controlsChanged_ = false;
    if (locked_)
        return false;
    // With the controls gone, a non-empty id list differs from them and is built again. Without
    // `rebuild`, the same ids keep the existing controls even if barHeight or surveyMode has
    // changed.
    if (rebuild)
        DestroyOptionControls();
    commandLineHidden = false;
    commandLineEnabled = true;
    modeLabelShown = true;

    if (operation) {
        if (operation->commandId == ID_INPUT_PENSKETCH) {
            commandLineHidden = true;
            commandLineEnabled = false;
            modeLabelShown = false;
        }
        const std::vector<int32_t>& ids = operation->optionControls;
        // Compares ids in order, so the same controls in a different order are rebuilt too.
        const bool same = std::ranges::equal(
            ids, controls_, [](int32_t id, const OptionControl& c) { return id == c.id; });
        if (!same) {
            DestroyOptionControls();
            controlsChanged_ = true;
            heightClass = CommandBarHeightClass(barHeight);
            int32_t next = 0;
            for (int32_t id : ids) {
                OptionControl c =
                    DescribeOptionControl(id, lineWidth_, lineHeight_, heightClass, surveyMode,
                                          vectorFilter, extension, operation);
                if (c.kind == Kind::None)
                    continue;
                if (c.kind == Kind::DropList && id >= 0 && size_t(id) < kRememberedIds) {
                    // The kept selection may no longer fit: 2 in the mode list means survey
                    // coordinates, and once that item is gone the list has two items and the
                    // selection becomes -1.
                    const int32_t kept = remembered_[size_t(id)];
                    c.selection = kept >= 0 && size_t(kept) < c.items.size() ? kept : -1;
                }
                // Pen tools after the ballpoint take back the gap so that the buttons touch. At
                // side 28 the ballpoint at 0 sets next to 36, and the tool after it lands at 28.
                c.x = isPenTool(id) && id != CommandBarId::kBallpoint ? next - kControlGap : next;
                next = c.x + c.width + kControlGap;
                controls_.push_back(std::move(c));
            }
        }
    }

    // An operation without a title is treated like none. Controls already built are then hidden,
    // not destroyed, and can be shown again without losing their state.
    if (operation && !operation->title.empty()) {
        optionControlsShown = true;
        static constexpr std::u16string_view kModeLabels[] = {u"A>", u"D>", u"S>"};
        const int32_t mode = ModeSelection();
        // Follows the items of the mode list: absolute A>, relative D>, survey S>. With no mode
        // list or no selection it falls back to A>.
        modeLabel = mode >= 0 && mode <= 2 ? kModeLabels[mode] : kModeLabels[0];
        // Without a key-in prompt there is nothing to type, so the command line and the mode list
        // are disabled together.
        const bool prompted = !operation->keyInPrompt.empty();
        commandLineEnabled = prompted;
        modeComboEnabled = prompted;
        promptLabel = prompted ? operation->title + u" : " + operation->keyInPrompt
                               : operation->title + u" :";
    } else {
        optionControlsShown = false;
        commandLineEnabled = false;
        modeComboEnabled = false;
        promptLabel = u"コマンドライン";
        modeLabel = u"D>";
    }
    return true;
}

// The pointer leads into controls_ and holds until the next rebuild or DestroyOptionControls.
OptionControl* CommandBarModel::control(int32_t id)
{
    for (OptionControl& c : controls_)
        if (c.id == id)
            return &c;
    return nullptr;
}

const OptionControl* CommandBarModel::Control(int32_t id) const
{
    // Borrows the non-const search, which changes nothing, and hands the result out as const.
    return const_cast<CommandBarModel*>(this)->control(id);
}

int32_t CommandBarModel::ModeSelection() const
{
    const OptionControl* mode = Control(CommandBarId::kModeCombo);
    return mode ? mode->selection : -1;
}

// Gives the selection saved when the list was last destroyed. A selection made since then shows in
// the control but not here.
int32_t CommandBarModel::RememberedSelection(int32_t id) const
{
    return id >= 0 && size_t(id) < kRememberedIds ? remembered_[size_t(id)] : -1;
}

// Differs from SetSelection in recording the id as the last option used. An index outside the
// items clears the selection and still counts as success.
bool CommandBarModel::SelectOption(int32_t id, int32_t index)
{
    OptionControl* c = control(id);
    if (!c || c->kind != Kind::DropList)
        return false;
    c->selection = index >= 0 && size_t(index) < c->items.size() ? index : -1;
    lastOptionId = id;
    return true;
}

bool CommandBarModel::SetSelection(int32_t id, int32_t index)
{
    OptionControl* c = control(id);
    if (!c || c->kind != Kind::DropList)
        return false;
    c->selection = index >= 0 && size_t(index) < c->items.size() ? index : -1;
    return true;
}

bool CommandBarModel::SetChecked(int32_t id, bool checked)
{
    OptionControl* c = control(id);
    if (!c || (c->kind != Kind::CheckBox && c->kind != Kind::CheckLeft))
        return false;
    c->checked = checked;
    // The two model flags outlive the control and set its check mark when it is built again, so
    // they have to follow it.
    if (id == CommandBarId::kVectorFilterCheck)
        vectorFilter = checked ? 1 : 0;
    else if (id == CommandBarId::kExtensionCheck)
        extension = checked ? 1 : 0;
    return true;
}

bool CommandBarModel::SetEnabled(int32_t id, bool enabled)
{
    OptionControl* c = control(id);
    if (!c)
        return false;
    c->enabled = enabled;
    return true;
}

// -1 tells a missing control, or one that is not a check box, from an unchecked one.
int32_t CommandBarModel::CheckState(int32_t id) const
{
    const OptionControl* c = Control(id);
    if (!c || (c->kind != Kind::CheckBox && c->kind != Kind::CheckLeft))
        return -1;
    return c->checked ? 1 : 0;
}

// A disabled control is ignored before lastOptionId changes. An id with no control still goes
// through, as callers may report ids that are not built. Known buttons return their own action,
// pen tools switch over, and the rest are left to the caller as an option command.
CommandBarModel::ClickAction CommandBarModel::OptionClicked(int32_t id, bool checked)
{
    if (const OptionControl* c = control(id); c && !c->enabled)
        return ClickAction::Nothing;
    lastOptionId = id;
    if (OptionControl* c = control(id);
        c && (c->kind == Kind::CheckBox || c->kind == Kind::CheckLeft))
        c->checked = checked;
    switch (id) {
    case CommandBarId::kVectorFilterButton: return ClickAction::VectorFilterDialog;
    case CommandBarId::kVectorFilterCheck:
        vectorFilter = checked ? 1 : 0;
        return ClickAction::Nothing;
    case CommandBarId::kHatchSettings: return ClickAction::HatchDialog;
    case CommandBarId::kExtensionCheck: extension = checked ? 1 : 0; return ClickAction::Extension;
    case CommandBarId::kClearPenSketches: return ClickAction::ClearPenSketches;
    case CommandBarId::kPenSketchDetail: return ClickAction::PenSketchDetail;
    default: break;
    }
    if (isPenTool(id)) {
        // A click checks an unchecked tool and leaves a checked one so.
        if (OptionControl* c = control(id))
            c->checked = true;
        SelectPenSketchTool(id, true);
        return ClickAction::PenTool;
    }
    return ClickAction::PostOptionCommand;
}

void CommandBarModel::VectorFilterChosen()
{
    // The flag is set even when the check box is not on the bar, so that it appears checked once
    // it is built.
    vectorFilter = 1;
    if (OptionControl* c = control(CommandBarId::kVectorFilterCheck))
        c->checked = true;
}

// Keeps one pen tool checked at a time. Without `notify` it checks the tool itself; with it, it
// acts on a tool that the click has already checked. The loop then clears the other pen tools and
// leaves other controls alone.
void CommandBarModel::SelectPenSketchTool(int32_t id, bool notify)
{
    OptionControl* chosen = control(id);
    if (!notify && chosen)
        chosen->checked = true;
    if (notify && !(chosen && chosen->checked))
        return;
    for (OptionControl& c : controls_)
        if (isPenTool(c.id) && c.id != id)
            c.checked = false;
}

void CommandBarModel::SetPenSketchLayer(int32_t index)
{
    if (OptionControl* c = control(CommandBarId::kPenLayer))
        c->selection = index >= 0 && size_t(index) < c->items.size() ? index : -1;
}

void CommandBarModel::SetPenSketchWidth(double width)
{
    if (OptionControl* c = control(CommandBarId::kPenWidth))
        c->text = twoDecimals(width);
}

// While locked, Refresh returns false and leaves the bar as it stands. UnlockInput does not
// refresh, so the caller has to do that to catch up.
void CommandBarModel::LockInput(std::u16string_view message)
{
    locked_ = true;
    lockMessage_ = message;
}

void CommandBarModel::UnlockInput()
{
    locked_ = false;
    lockMessage_.clear();
}

std::u16string PenWidthText(double width)
{
    char text[48];
    const int n = snprintfC(text, sizeof text, "%.2f", width);
    // snprintf returns the length the full text would need, which can exceed the buffer, or a
    // negative value on failure. Clamping gives at most 47 characters, or an empty text.
    return std::u16string(text, text + std::clamp(n, 0, int(sizeof text) - 1));
}

// ---------------------------------------------------------------- layer box

CCmdBarLayerComboBox::CCmdBarLayerComboBox(std::string name, int32_t monitorScalePercent,
                                           int32_t lineHeight)
    : CLayerComboBox(std::move(name), monitorScalePercent), itemHeight_(lineHeight)
{
    selectionFieldHeight = lineHeight - 3;
}

void CCmdBarLayerComboBox::OnUserSelect(int32_t index)
{
    CLayerComboBox::OnUserSelect(index);
    // Called after the base has handled the selection, and for valid items alone.
    if (index >= 0 && index < GetCount() && layerChosen)
        layerChosen(index);
}

// ---------------------------------------------------------------- width box

bool CCmdBarWidthComboBox::guard = false;

CCmdBarWidthComboBox::CCmdBarWidthComboBox(std::string name)
    : CjxComboBox(std::move(name), ComboStyle{true, true, OwnerDraw::None, true})
{
    Subclass();
    flags |= JxComboFlag::kTabMoves;
    SetIndeterminate(false);
}

// Widths are compared as two-decimal text, so 0.5 and 0.501 are both the item "0.50". A new width
// goes in at the front and, once the list exceeds kKeptWidths, the last item drops out. A width
// found is selected where it stands.
void CCmdBarWidthComboBox::SetPenWidthComboValue(double width)
{
    const std::u16string text = twoDecimals(width);
    const int32_t found = FindStringExact(-1, text);
    if (found >= 0) {
        SetCurSel(found);
        return;
    }
    InsertString(0, text);
    SetCurSel(0);
    if (size_t(GetCount()) > kKeptWidths)
        DeleteString(GetCount() - 1);
}

int32_t CCmdBarWidthComboBox::SetCurSel(int32_t index)
{
    // Selecting the current item again returns before the edit field is touched, so text being
    // typed is not replaced.
    if (index >= 0 && index == Selected())
        return index;
    // Changing the selection also changes the edit text; if that leads to CommitText, the guard
    // makes it return at once.
    WidthGuard on;
    const int32_t at = CjxComboBox::SetCurSel(index);
    // The base shows the box before its edit field takes the item's text.
    Refresh();
    return at;
}

// Reads the typed width, brings it into range with an error tip, and if it differs from the last
// one committed, makes it the selected item and reports it. ValidateText then deals with text that
// still matches no selected item.
void CCmdBarWidthComboBox::CommitText()
{
    if (guard)
        return;
    // A width is typed in digits: what the input method composed ends here.
    if (ComboBoxFace* face = Face())
        face->CloseInputMethod();
    const std::u16string text = Text();
    double width = 0;
    if (!text.empty()) {
        bool overflowed = false;
        width = readNumber(text, overflowed);
        if (width < kPenWidthMin || width > kPenWidthMax) {
            width = std::clamp(width, kPenWidthMin, kPenWidthMax);
            if (showInputError)
                showInputError(6);
        }
    }
    if (width != lastWidth_) {
        {
            // The inner block ends the guard before passSelection, so the callback runs with the
            // guard back at its earlier value.
            WidthGuard on;
            SetPenWidthComboValue(width);
        }
        lastWidth_ = width;
        // The selection-change notice that the bar reflects back to the box.
        passSelection();
    }
    ValidateText();
}

int32_t CCmdBarWidthComboBox::ValidateText()
{
    if (Selected() >= 0)
        return 0;
    bool overflowed = false;
    double width = readNumber(Text(), overflowed);
    if (width == 0) {
        ShowError(kNoWidth);
        return 1;
    }
    int32_t result = 0;
    if (width < kTypedWidthMin || width > kPenWidthMax) {
        ShowError(kOutOfRange);
        width = std::clamp(width, kTypedWidthMin, kPenWidthMax);
        result = 1;
    }
    {
        WidthGuard on;
        SetPenWidthComboValue(width);
    }
    // Passes the number as typed, not the item's rounding: 0.126 is listed as "0.13" but reported
    // as 0.126. passSelection reads the item and so reports 0.13.
    if (widthChosen)
        widthChosen(width);
    return result;
}

void CCmdBarWidthComboBox::ShowError(std::u16string_view text)
{
    if (showNotice)
        showNotice(text);
}

void CCmdBarWidthComboBox::Destroy()
{
    ResetContent();
    // Forgetting the last width makes the next non-zero one count as a change, even if it equals
    // the one before.
    lastWidth_ = 0;
    CjxComboBox::Destroy();
}

// A pick from the list is reported without updating lastWidth_, so a later CommitText can report
// the same width once more.
void CCmdBarWidthComboBox::OnUserSelect(int32_t index)
{
    CjxComboBox::OnUserSelect(index);
    if (index >= 0 && index < GetCount())
        passSelection();
}

void CCmdBarWidthComboBox::passSelection()
{
    bool overflowed = false;
    // Takes the width from the item's text, so what is reported agrees with what the list shows. A
    // number too large for a double is not passed on.
    const double width = readNumber(GetLBText(Selected()), overflowed);
    if (!overflowed && widthChosen)
        widthChosen(width);
}
