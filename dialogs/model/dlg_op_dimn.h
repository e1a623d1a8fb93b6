// The shape-line settings dialog ("形状線設定", template 362) of the
// Options menu: the terminal symbol, its length, the dimension distance,
// the extension length, the marker size, the arrow and slash angles and
// the font of dimensions drawn as plain lines and text.
//
//   CDlgOpDimn        the model
//   ApplyOpDimn       what the command does with the dialog's end
//
// OK changes the values of the running program only; "保存(&S)" is hidden.
// "書出し(&W)..." writes the group into a settings file the user names
// (under the settings file's own name: that file), "読込み(&R)..." reads
// one back into the dialog; missing keys take their defaults.
//
// Fields: "termStyle" (0 矢, 1 スラッシュ, 2 丸), "termLength", "distance",
// "overshoot", "markSize" (mm; 0 to 10^6 pixels, the marker one pixel to
// 10^6 pixels, at the resolution given), "arrowAngle", "slashAngle"
// (degrees, 0 to 180). Buttons: "font", "export", "import", "save".
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "dialogs/model/dlg_base.h"
#include "dialogs/model/settings_group_file.h"
#include "environment/option_values.h"

class CDlgOpDimn : public CDlgBase {
public:
    static constexpr int kSave = 3019;

    // `values` the group as it stands, `optionIni` the settings file,
    // `dpi` the resolution the pixel limits are taken at.
    CDlgOpDimn(const DimLineSettings& values, std::filesystem::path optionIni, double dpi);

    DimLineSettings values;
    std::filesystem::path ini;
    double dpi = 200;
    SettingsFileChooser chooseFile;
    bool exportFailed = false;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgOpDimn>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override
    {
        return button == "export" || button == "save";
    }

private:
    void ChooseFont();
    void Export();
    void Import();
};

// OK and Save store the values as the options; Save also writes them to
// the settings file. False when that write failed.
bool ApplyOpDimn(const CDlgOpDimn& dialog, int end, OptionValues& o);
