// The line-type settings dialog ("線種の設定", template 358) of the Options
// menu and its pitch dialog ("ピッチの設定", template 380).
//
//   CDlgOptLT       the model: the width table (each width number's width
//                   and the upper bound of its class), the default line
//                   type and width number, the dash pitches of each type
//   CDlgLinePitch   the six pitch values P1 … P6 of one line type
//   PitchSampleDashes  the dashes of a pitch sample line
//   ApplyOptLT      what the command does with the dialog's end
//
// A class runs from the maximum of the class before it (0 for the first)
// to its own maximum; the last class has no editable maximum and shows
// 10000. A minimum that is not below the maximum is refused (message
// 50002, the focus to the maximum) by OK, save, export and the selection
// changes, which keep the previous selection. OK without any change ends
// as Cancel. OK changes the values of the running program only; "保存(&S)"
// is hidden. "書出し(&W)..." and "読込み(&R)..." exchange the group with a
// settings file the user names (settings_group_file.h).
//
// Fields of CDlgOptLT: "widthNo" and "defaultWidthNo" (combos, 0 … 15),
// "lineType" (list, 0 … 4), "width", "maximum" (mm, one pixel to 10^6
// pixels), "minimum" (disabled) and "defaultWidth" (read only). Buttons:
// "widthNo", "lineType", "defaultWidthNo" (the selection changes), "pitch"
// (enabled for types other than solid), "export", "import", "save".
// Fields of CDlgLinePitch: "p1" … "p6" (mm, 0 to 10^6 pixels); P3 and P4
// take input from type 3 on, P5 and P6 from type 4 on.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/model/dlg_base.h"
#include "dialogs/model/settings_group_file.h"
#include "environment/ck_profile_tm_option.h"

inline constexpr char16_t kMaxNotAboveMin[] = u"最大値は最小値より大きくなければなりません";

class CDlgLinePitch : public CDlgBase {
public:
    // `row` the type's six values; one outside 0 … `limit` mm becomes 1.
    CDlgLinePitch(int32_t lineType, const double (&row)[6], double limit);

    int32_t lineType = 1;
    std::array<double, 6> pitch{};  // P1 … P6
    std::array<double, 6> before{}; // the values as the dialog opened
    double limit = 0;               // mm, 10^6 pixels

    // A text typed into Pk (k 0 … 5): "-" is the start of a number and
    // waits; a number in 0 … limit becomes Pk (true: the after sample is
    // drawn again); anything else leaves Pk as it was.
    bool TypePitch(int k, std::u16string_view text);

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgLinePitch>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
};

// The dashes of a sample line of `lineType` with the values `p` (mm) at
// `pixelsPerMm`, over x = `left` … `right`: the pairs [from, to) that are
// drawn. Even values are dashes, odd ones gaps, cycling over two values
// for types 1 and 2, four for type 3 and six for type 4; each step is
// rounded to whole pixels. Nothing is drawn for a negative value, or when
// every value of the cycle is under half a pixel.
std::vector<std::pair<int, int>> PitchSampleDashes(int32_t lineType, const std::array<double, 6>& p,
                                                   double pixelsPerMm, int left, int right);

class CDlgOptLT : public CDlgBase {
public:
    static constexpr int kSave = 3019;
    static constexpr int32_t kLastMaximumShown = 10000;

    // `working` the group as it stands, `optionIni` the settings file.
    CDlgOptLT(const LineTypeSettings& working, std::filesystem::path optionIni);

    LineTypeSettings values;   // the working copies
    LineTypeSettings original; // as the dialog opened
    std::filesystem::path ini;
    SettingsFileChooser chooseFile;
    bool exportFailed = false;
    // The field that takes the focus after a refusal; empty for none.
    std::string focus;

    int32_t widthNo = 0;        // "widthNo"
    int32_t lineType = 0;       // "lineType"
    int32_t defaultWidthNo = 0; // "defaultWidthNo"
    double width = 0;           // of the width number on display
    double maximum = 0;
    double minimum = 0;
    double defaultWidth = 0;

    // The width number the fields "width" … "maximum" belong to.
    int32_t ShownWidthNo() const { return shownNo_; }
    int32_t LastNo() const { return values.widths.count - 1; }
    // One pixel and 10^6 pixels in mm, as the limits of the lengths.
    double PixelMm() const { return pixelMm_; }
    double MostMm() const { return mostMm_; }

    std::unique_ptr<CjxDialog> Clone() const override { return std::make_unique<CDlgOptLT>(*this); }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    bool OnOK() override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override
    {
        return button != "pitch" && button != "import";
    }

private:
    // False, after the message, when the minimum is not below the maximum.
    bool OrderHolds();
    // The fields of width number `n` from the working table.
    void ShowWidthNo(int32_t n);
    bool Changed() const;
    void EditPitch();
    void Export();
    void Import();

    int32_t shownNo_ = 0;
    int32_t keptLineType_ = 0;
    int32_t keptDefaultNo_ = 0;
    double pixelMm_ = 0;
    double mostMm_ = 0;
};

// OK and Save make the working values the options' (Save also writes the
// line-type group to the settings file); Cancel changes nothing. True when
// the widths or pitches changed, so that the windows are drawn again.
struct OptLTResult {
    bool redraw = false;
    bool writeFailed = false;
};
OptLTResult ApplyOptLT(const CDlgOptLT& dialog, int end, OptionValues& o);
