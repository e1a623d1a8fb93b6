// The default values dialog ("デフォルト値の設定") of the Options menu:
// resolution, display unit, work folder, filter and character selection
// sizes, the general switches, automatic backup, dynamic drag, and the
// toolbar icon size and display style, which the dialog applies while it
// is open and puts back when it is cancelled.
//
//   CDlgOpDefNew     the model
//   ApplyOpDefNew    what the command does with the dialog's end
//
// Fields: "dpi" (30 to 2000), "unit" (0 mm … 4 pixel), "workDirectory",
// "speckleX", "speckleY", "selTextMin", "selTextMax" (mm, 0 to 10^6
// pixels at the resolution the field "dpi" holds), "edge", "plot",
// "wheel" (0 zoom, 1 scroll), "panZoom" (1 to 5), "iconSize" (0 small,
// 1 large, 2 extra large), "style" (the row of DisplayStyles), "autoSave",
// "autoSaveInterval" (row of kAutoSaveMinutes; only with "autoSave"),
// "keepFilterMarks", "dynamicDrag", "dragStartDistance" (1 to 50),
// "dragEntityMax" (0 to 1000), "dragPointEntityMax" (0 to 100; the three
// only with "dynamicDrag"), "charSize" (0 small … 2 large).
// Buttons, each after the fields are taken: "browse" (the folder picker),
// "iconSize" and "style" (their selection changed: applied at once),
// "autoSave" and "dynamicDrag" (checked or unchecked), "save" (ends with
// 3019 after the checks of OK).
//
// OK and Save refuse a work folder that is empty or no folder (string
// 50000) and a smallest character size not below the largest (50002).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dialogs/model/jx_dialog.h"
#include "environment/option_values.h"

struct DisplayStyle {
    const char16_t* name;
    int32_t look; // the main frame's look number
};
const std::array<DisplayStyle, 10>& DisplayStyles();

inline constexpr std::array<int32_t, 6> kAutoSaveMinutes = {5, 10, 15, 30, 45, 60};
// The interval row of `minutes`: 5, 10 and 15 by fives, then by fifteens.
int32_t AutoSaveIndex(int32_t minutes);

inline constexpr char16_t kInvalidPathMessage[] = u"パスが無効です";

class CDlgOpDefNew : public CjxDialog {
public:
    static constexpr int kSave = 3019;

    // What the dialog applies while it is open.
    struct LiveDisplay {
        std::function<void(int32_t iconSize)> setIconSize;
        std::function<void(int32_t look)> setLook;
    };
    // The folder picker: the folder chosen, none when cancelled.
    using FolderChooser = std::function<std::optional<std::u16string>(const std::u16string& start)>;

    // `o` the options as they stand; `charDpi` the resolution the
    // character selection sizes are shown at (the active drawing's, else
    // the option); `iconSize` and `look` as the main window has them.
    CDlgOpDefNew(const OptionValues& o, double charDpi, int32_t iconSize, int32_t look);

    double dpi;
    int32_t unit;
    std::u16string workDirectory;
    double speckleX, speckleY;
    double selTextMin, selTextMax; // mm at charDpi
    int32_t edge, plot, wheel;
    double panZoom;
    int32_t iconSize;
    int32_t style;
    int32_t autoSave, autoSaveInterval;
    int32_t keepFilterMarks;
    int32_t dynamicDrag, dragStartDistance, dragEntityMax, dragPointEntityMax;
    int32_t charSize;
    int32_t surveyMode; // kept; the template hides its box
    int32_t taskbar;    // kept; the template hides its box
    double angleStep;   // kept, written with the group
    double charDpi;
    LiveDisplay display;
    FolderChooser chooseFolder;
    // The field a refused end left the focus on; empty when none.
    std::string focusField;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgOpDefNew>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    bool OnOK() override;
    void OnCancel() override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view /*button*/) const override { return true; }

private:
    int32_t iconAtOpen_, styleAtOpen_;
    int32_t iconShown_, styleShown_; // as the main window has them now
};

struct OpDefNewResult {
    bool applied = false;      // OK or Save
    bool viewsChanged = false; // the unit or the survey mode changed
    bool filterChanged = false;
    bool autoBackupWasOn = false;
    bool writeFailed = false;
};

// OK and 3019 put the dialog's values into `o` (the character sizes back
// in pixels at the dialog's charDpi, the work folder with a trailing
// separator); 3019 also writes the general group to `optionIni`. Cancel
// changes nothing.
OpDefNewResult ApplyOpDefNew(const CDlgOpDefNew& dialog, int end, OptionValues& o,
                             const std::filesystem::path& optionIni);
