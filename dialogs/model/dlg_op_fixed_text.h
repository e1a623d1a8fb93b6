// Two small option dialogs of fixed sizes.
//
//   CDlgOpFixedText  "文字サイズ固定設定" (template 1104): the five fixed
//                    text sizes the text dialogs start from while sizes
//                    are fixed, kept for the run only where those dialogs
//                    keep them: the text settings' size, the shape-line
//                    and leader texts' sizes (dimnTextSizes) and the
//                    balloon and marker sizes (CDlgMakerTextNew)
//   ApplyOpFixedText what the command does with its end
//   CDlgFltSet       "フィルタサイズの設定" (template 328): the width and
//                    height of the selection filter ("SpeckleX",
//                    "SpeckleY"), as the default values dialog edits them
//   ApplyFltSet      what the command does with its end
//
// Fields of CDlgOpFixedText: "text", "dimShape", "leader", "balloon",
// "marker" (mm, 0 to 10000). Fields of CDlgFltSet: "width", "height" (mm,
// one pixel to 10^6 pixels, so 0 is refused); button "save" ends the
// dialog with 3019 once the fields pass.
#pragma once

#include <array>
#include <filesystem>
#include <memory>

#include "dialogs/model/dlg_base.h"
#include "dialogs/model/text_settings.h"
#include "environment/option_values.h"

class CDlgOpFixedText : public CDlgBase {
public:
    static constexpr double kMaxMm = 10000;

    explicit CDlgOpFixedText(const TextSettings& settings);

    // Texts, dimension shape-line texts, leader-line texts, balloon
    // marks, markers.
    std::array<double, 5> sizes{};

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgOpFixedText>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
};

// OK: the five sizes become the fixed sizes where the text dialogs keep
// them. Cancel changes nothing.
void ApplyOpFixedText(const CDlgOpFixedText& dialog, int end, TextSettings& settings);

class CDlgFltSet : public CDlgBase {
public:
    static constexpr int kSave = 3019;

    explicit CDlgFltSet(const OptionValues& o);

    double width = 5;
    double height = 5;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgFltSet>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    int OnButton(std::string_view button) override { return button == "save" ? kSave : kKeepOpen; }
    bool ButtonTakesFields(std::string_view button) const override { return button == "save"; }
};

struct FltSetResult {
    bool changed = false;     // the filter size changed
    bool writeFailed = false; // the settings write did not reach the file
};

// OK and Save store a changed width or height; Save also writes the whole
// default-values group (with the cloud keys) to `optionIni`. Cancel
// changes nothing.
FltSetResult ApplyFltSet(const CDlgFltSet& dialog, int end, OptionValues& o,
                         const std::filesystem::path& optionIni);
