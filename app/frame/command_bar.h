// The command bar: the one-line bar along the top of the main frame through
// which the current operation shows its title and key-in prompt, takes
// typed values in the command line and offers its option controls.
//
//   CCommandBar    the bar: prompt label 3513, mode label 3514, command
//                  line 3515 and the option controls, shown as its
//                  CommandBarModel says; refresh, lock and error tip
//   CDlgCmdBarErr  the error tip: a frameless tool-tip window with two
//                  lines of text that hides itself after 4 seconds or at
//                  a click
//
// The bar does not read typed input itself: Enter in the command line is
// the frame's accelerator (ID_ENTERKEY_DOWN), which the active view hands
// to the current operation; the operation reads the line and the mode
// combo and refreshes the bar, which empties the line. An option the bar
// does not handle itself is posted to the main window as
// CMD_COMMAND_BAR_OPTION with the control's id kept as the last option id.
//
// Sizes: the template's dialog units are turned into pixels with the bar's
// font (x·average character width/4, y·character height/8); the option
// controls follow the command line 8 pixels apart and are centred
// vertically in the bar. The filter button (127) opens the vector element
// filter of the active drawing and, on OK, checks box 126; box 126 is the
// selections' filter switch (SelectionFilterSwitch). The hatch button
// (114) opens the hatch parameters of the current fill operation. The pen controls go to
// the active document's pen-sketch operation, which sets them in turn
// through the PenSketchBar the bar installs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QFont>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/frame/ck_ex_bars.h"
#include "dialogs/model/command_bar.h"

class PenSketchBar;
class QLabel;
class QLineEdit;

class CDlgCmdBarErr : public QWidget {
public:
    static constexpr int kSecondsShown = 4;

    explicit CDlgCmdBarErr(QWidget* owner);

    // Shows the tip's lines with its top-left corner at `globalTopLeft`
    // and (re)starts its 4 seconds.
    void ShowTip(const CommandBarErrorTip& tip, QPoint globalTopLeft);
    bool TimerRunning() const { return timer_.isActive(); }
    int TimerInterval() const { return timer_.interval(); }
    QString FirstLine() const;
    QString SecondLine() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void close();

    QLabel* icon_ = nullptr;
    QLabel* first_ = nullptr;
    QLabel* second_ = nullptr;
    QTimer timer_;
};

class CCommandBar : public CkExMFCToolBar {
public:
    explicit CCommandBar(QWidget* parent);
    ~CCommandBar() override;

    // The current operation's answers; none without an operation. Set by
    // the main frame.
    std::function<std::optional<CommandBarOperation>()> currentOperation;
    // Posts a command to the main window (after the current event).
    std::function<void(uint32_t command)> postCommand;
    // The main frame's status bar message.
    std::function<void(std::u16string_view text)> showMessage;

    // Rebuilds the bar for the current operation; a locked bar stays as
    // it is. Focus gives the command line the focus.
    void RefreshForOperation(bool focus, bool rebuild);
    // A message locks the bar (shown in the status bar when not empty).
    void LockInput(std::u16string_view message);
    // Unlocks and refreshes with the focus on the command line.
    void UnlockInput();
    // The tip of an error kind, then a refresh with focus; 1, or 0 when
    // the tip could not be made.
    int ShowInputError(int kind);
    void SelectPenSketchTool(int32_t id, bool notify);
    // Show a layer in box 116 or a width in box 118.
    void SetPenSketchLayer(int32_t index, bool notify);
    void SetPenSketchWidth(double width, bool notify);

    // The operation's own changes of what an option control shows; nothing
    // is posted back to it.
    void SetOptionSelection(int32_t id, int32_t index);
    void SetOptionCheck(int32_t id, bool checked);
    void EnableOption(int32_t id, bool enabled);

    const CommandBarModel& Model() const { return model_; }
    QLineEdit& CommandLine() { return *line_; }
    QLabel& PromptLabel() { return *prompt_; }
    QLabel& ModeLabel() { return *mode_; }
    // The option control of an id; null when it is not shown.
    QWidget* OptionWidget(int32_t id) const;
    // Null until the first error.
    CDlgCmdBarErr* ErrorTip() const { return tip_; }

private:
    void placeTemplate();
    void createOptionWidgets();
    void destroyOptionWidgets();
    void centreOptionWidgets();
    void syncOptionWidgets();
    // The bar not locked, and the operation has not greyed the control out.
    bool takesInput(int32_t id) const;
    void fitSheet();
    void onOptionClicked(int32_t id, bool checked);
    // The current pen-sketch operation takes the tool of button 119-122,
    // or shows or hides its palette as button 124 goes down or up.
    void usePenSketchTool(int32_t id);
    void togglePenSketchDetail();
    // Button 114 of the hatch operation: the hatch parameter dialog on the
    // operation's values; the pattern chosen there takes combo 106.
    void openHatchDialog();
    // Button 127: the element filter dialog on the active drawing's filter.
    void openVectorFilterDialog();
    void post(uint32_t command);
    bool eventFilter(QObject* watched, QEvent* event) override;

    CommandBarModel model_;
    QWidget* sheet_ = nullptr; // holds the template's controls and the options
    QLabel* prompt_ = nullptr;
    QLabel* mode_ = nullptr;
    int promptExtra_ = 0; // pixels the prompt is wider than its template
    QLineEdit* line_ = nullptr;
    std::map<int32_t, QPointer<QWidget>> options_;
    CDlgCmdBarErr* tip_ = nullptr;      // owned through the bar
    std::optional<QFont> layerBoxFont_; // made at the first layer box
    // Set while the bar itself sets a control's state, so that the control's
    // change signal is not taken as the user's.
    bool syncing_ = false;
    class PenSketchHooks;
    std::unique_ptr<PenSketchHooks> penSketchHooks_; // installed while the bar lives
    PenSketchBar* previousPenSketchBar_ = nullptr;
    bool penSketchDetailChecked_ = false;
};
