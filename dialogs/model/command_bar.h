// The command bar without a window: what it shows for the current
// operation, which option controls it holds and what they hold, the
// selections that outlive them, the lock and the error tip's texts.
//
//   CommandBarId           the control ids other code reads and sets
//   CommandBarOperation    what the bar asks of the current operation, as
//                          plain values (command id, title, key-in prompt,
//                          option control ids)
//   OptionControlKind      what kind of window an option id gets
//   OptionControl          one option control: kind, place and size in
//                          pixels, texts, selection or check state
//   DescribeOptionControl  the control of an option id for a command line
//                          of W × H pixels and a bar height class
//   CommandBarHeightClass  0, 1 or 2 for a bar under 30, under 60, or
//                          60 pixels or more high
//   CommandBarErrorTip     ErrorTipFor: the tip's two lines for an error
//                          kind, and where it goes
//   CommandBarModel        the bar's state across operations
//   CCmdBarLayerComboBox   option 116: the layers of the pen-sketch
//                          operation's document; a choice goes to the bar
//   CCmdBarWidthComboBox   option 118: the pen width, typed or picked from
//                          the five widths used last
//
// Method. A refresh compares the operation's option ids with the ids shown:
// the same list in the same order keeps the controls (and so what the user
// chose in them); any other list drops them, each drop-down list leaving
// its selection under its id, and makes the new ones, whose lists start at
// the selection left under their id. The face creates, keeps or drops its
// windows as the model says and reports every selection and click back, so
// the model always holds what the controls show.
//
// Sizes: "d %" of the table is d·W/100 pixels, truncated. Controls are laid
// out from x = 0 (the face adds the command line's right edge + 8), each
// 8 pixels right of the one before; the pen tools 120 to 122 start 8
// pixels further left so that the four tools touch.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/model/jx_combo.h"
#include "dialogs/model/layer_combo.h"
#include "resources/command_ids.h"

// Control ids of the bar's template and of its option controls that other
// code reads.
namespace CommandBarId {
inline constexpr int32_t kPromptLabel = 3513;
inline constexpr int32_t kModeLabel = 3514;
inline constexpr int32_t kCommandLine = 3515;
inline constexpr int32_t kModeCombo = 101;
inline constexpr int32_t kHatchPattern = 106;
inline constexpr int32_t kHatchSettings = 114;
inline constexpr int32_t kPenLayer = 116;
inline constexpr int32_t kPenWidth = 118;
inline constexpr int32_t kBallpoint = 119;
inline constexpr int32_t kEraser = 122;
inline constexpr int32_t kClearPenSketches = 123;
inline constexpr int32_t kPenSketchDetail = 124;
inline constexpr int32_t kVectorFilterCheck = 126;
inline constexpr int32_t kVectorFilterButton = 127;
inline constexpr int32_t kExtensionCheck = 128;
} // namespace CommandBarId

struct CommandBarOperation {
    int32_t commandId = 0;
    std::u16string title;
    std::u16string keyInPrompt;
    std::vector<int32_t> optionControls;
    // For the layer box 116: the layers of the operation's document and
    // the operation's layer.
    std::vector<LayerEntry> layers;
    int32_t penLayer = 0;
};

enum class OptionControlKind {
    None,       // the id makes no control
    DropList,   // drop-down list
    PushButton, // reports its click
    CheckBox,   // automatic check box, text right of the box
    CheckLeft,  // automatic check box, text left of the box
    Label,      // right aligned, vertically centred
    ToolButton, // pen-sketch tool: checked stays checked
    LayerBox,   // CCmdBarLayerComboBox, owner-drawn drop-down list
    WidthBox,   // CCmdBarWidthComboBox, editable sorted drop-down
};

struct OptionControl {
    int32_t id = 0;
    OptionControlKind kind = OptionControlKind::None;
    int32_t x = 0; // from the start of the option controls, pixels
    int32_t width = 0;
    int32_t height = 0; // of a drop-down list: with its list
    std::u16string text;
    std::vector<std::u16string> items;
    std::vector<LayerEntry> layers; // of the layer box
    int32_t selection = -1;         // of a list; -1 none
    bool checked = false;
    bool enabled = true; // the operation may grey a control out
};

int CommandBarHeightClass(int32_t barHeight);

// `lineWidth` and `lineHeight` are the command line's remembered size W and
// H; `surveyMode` the option SurveyMode (the mode combo offers survey
// coordinates when non-zero). Lists come without selection, check boxes
// with the switches' states. The layer box takes `operation`'s layers and
// layer, the width box the pen tools' widths (Options().PenSketch).
OptionControl DescribeOptionControl(int32_t id, int32_t lineWidth, int32_t lineHeight,
                                    int heightClass, int32_t surveyMode, int32_t vectorFilter,
                                    int32_t extension,
                                    const CommandBarOperation* operation = nullptr);

struct CommandBarErrorTip {
    bool shown = false; // kind 1 shows nothing
    std::u16string first;
    std::u16string second;
    // The tip's top-left goes to the bottom-left of this control.
    int32_t anchor = CommandBarId::kCommandLine;
};
CommandBarErrorTip ErrorTipFor(int kind);

class CommandBarModel {
public:
    // What a click asks of the bar's face beyond the model's own change.
    enum class ClickAction {
        PostOptionCommand,  // CMD_COMMAND_BAR_OPTION to the main window
        VectorFilterDialog, // on OK: VectorFilterChosen
        HatchDialog,
        Extension,        // the operation's extension flag takes `extension`
        PenTool,          // SelectPenSketchTool(id, notify on)
        ClearPenSketches, // the pen-sketch operation clears the drawing's
        PenSketchDetail,  // the pen-sketch operation shows its detail
        Nothing,          // the model's change is all
    };

    CommandBarModel();

    // --- Refresh -------------------------------------------------------------------
    // The command line's size W × H and the bar's width, remembered at the
    // first refresh only; true when they were taken now.
    bool RememberGeometry(int32_t barWidth, int32_t lineWidth, int32_t lineHeight);
    int32_t BarWidth() const { return barWidth_; }
    int32_t LineWidth() const { return lineWidth_; }
    int32_t LineHeight() const { return lineHeight_; }

    // Steps of the refresh that decide what is shown, for `operation` (null:
    // none) in a bar `barHeight` pixels high. A locked bar changes nothing
    // and gives false. `surveyMode` is the option's value.
    bool Refresh(const CommandBarOperation* operation, bool rebuild, int32_t barHeight,
                 int32_t surveyMode);
    // Set by the last Refresh when the controls were dropped or made anew
    // (the face's windows must follow), clear when they were kept.
    bool ControlsChanged() const { return controlsChanged_; }
    // Drops every option control, each list's selection remembered.
    void DestroyOptionControls();

    const std::vector<OptionControl>& Controls() const { return controls_; }
    // Null when the id is not shown.
    const OptionControl* Control(int32_t id) const;
    // The mode combo's selection; -1 without the combo.
    int32_t ModeSelection() const;
    // The remembered selection of a list id (0 to 124), -1 outside.
    int32_t RememberedSelection(int32_t id) const;

    // --- What the refresh shows ---------------------------------------------------
    std::u16string promptLabel = u"コマンド";
    std::u16string modeLabel = u"A>";
    bool commandLineEnabled = true;
    bool modeComboEnabled = true;
    bool modeLabelShown = true;
    bool optionControlsShown = true;
    // The pen-sketch operation shrinks the command line to nothing.
    bool commandLineHidden = false;

    // --- The user's acts ----------------------------------------------------------
    // A list's selection changed; true when the bar then posts the option
    // command (always, for a shown list).
    bool SelectOption(int32_t id, int32_t index);
    // A button or check box was clicked; `checked` is its state after the
    // click. A greyed-out control takes no click (Nothing).
    ClickAction OptionClicked(int32_t id, bool checked);
    // The operation's own changes of what a control shows; nothing is
    // posted back and the last option used stays. False when the id is
    // not shown (or, for a selection, is not a list).
    bool SetSelection(int32_t id, int32_t index);
    // A check box's mark, and the switch the bar keeps for it (126, 128).
    bool SetChecked(int32_t id, bool checked);
    bool SetEnabled(int32_t id, bool enabled);
    // The check mark of a shown check box: 1 or 0; -1 otherwise.
    int32_t CheckState(int32_t id) const;

    // The vector filter dialog ended with OK: check box 126 and its switch.
    void VectorFilterChosen();
    // With notify off the tool is checked; with notify on only a checked
    // tool stays so. Every other tool is unchecked.
    void SelectPenSketchTool(int32_t id, bool notify);
    // The layer box's selection and the width box's text, as shown.
    void SetPenSketchLayer(int32_t index);
    void SetPenSketchWidth(double width);

    int32_t lastOptionId = 0;
    int32_t vectorFilter = 0; // check box 126
    int32_t extension = 0;    // check box 128
    int heightClass = 0;

    // --- Lock ----------------------------------------------------------------------
    void LockInput(std::u16string_view message);
    void UnlockInput();
    bool Locked() const { return locked_; }
    const std::u16string& LockMessage() const { return lockMessage_; }
    // The option controls take input only while the bar is not locked; the
    // command line and the mode combo also by the operation.
    bool CommandLineTakesInput() const { return !locked_ && commandLineEnabled; }
    bool ModeComboTakesInput() const { return !locked_ && modeComboEnabled; }
    bool OptionControlsTakeInput() const { return !locked_; }

private:
    OptionControl* control(int32_t id);

    static constexpr size_t kRememberedIds = 125;
    std::array<int32_t, kRememberedIds> remembered_{};
    std::vector<OptionControl> controls_;
    bool controlsChanged_ = false;
    int32_t barWidth_ = 0;
    int32_t lineWidth_ = 0;
    int32_t lineHeight_ = 0;
    bool locked_ = false;
    std::u16string lockMessage_;
};

// The pen-width box's bounds for a commit (the error tip's), mm.
inline constexpr double kPenWidthMin = 0.01;
inline constexpr double kPenWidthMax = 10.0;
// "%.2f", as the width box shows a width.
std::u16string PenWidthText(double width);

// The layer box of the pen-sketch tools. Its item height is the command
// line's height H, its selection field H - 3.
class CCmdBarLayerComboBox : public CLayerComboBox {
public:
    CCmdBarLayerComboBox(std::string name, int32_t monitorScalePercent, int32_t lineHeight);

    int32_t MeasureItemHeight() const override { return itemHeight_; }
    // The user's choice: SetPenSketchLayer(index, notify on) of the bar.
    void OnUserSelect(int32_t index) override;

    std::function<void(int32_t index)> layerChosen;

private:
    int32_t itemHeight_;
};

// The pen-width box. The list keeps the five widths used last, newest
// first. A commit (focus leaving the box, Enter in its edit) clamps to
// 0.01 … 10 with error tip 6; a typed text that matches no item is then
// checked against 0.1 … 10 with a message. What the box asks of the bar
// goes through its three hooks.
class CCmdBarWidthComboBox : public CjxComboBox {
public:
    static constexpr std::u16string_view kNoWidth = u"ペン幅が正しくありません";
    static constexpr std::u16string_view kOutOfRange = u"範囲が正しくありません\n 0.1 ≦ n ≦ 10.0";
    static constexpr size_t kKeptWidths = 5;

    explicit CCmdBarWidthComboBox(std::string name = "118");

    // Selects the item "%.2f" of `width`, or inserts it first and drops
    // the sixth.
    void SetPenWidthComboValue(double width);
    double LastCommittedWidth() const { return lastWidth_; }

    void CommitText() override;
    int32_t ValidateText() override;
    void ShowError(std::u16string_view text) override;
    void Destroy() override;
    // The program's changes pass with the guard set; the index already
    // selected changes nothing.
    int32_t SetCurSel(int32_t index) override;
    // A width picked from the list.
    void OnUserSelect(int32_t index) override;

    // ShowInputError(kind) of the bar.
    std::function<void(int kind)> showInputError;
    // SetPenSketchWidth(width, notify on) of the bar.
    std::function<void(double width)> widthChosen;
    // The notice pop-up at the box.
    std::function<void(std::u16string_view text)> showNotice;

    // Set while the program itself changes a width box's selection.
    static bool guard;

private:
    // The selected item's width to the bar, as a selection change does.
    void passSelection();

    double lastWidth_ = 0;
};
