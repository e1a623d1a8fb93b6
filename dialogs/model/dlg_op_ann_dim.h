// The dimension line settings ("寸法線設定"): the distances, number format,
// terminators and text font that new dimensions take from the option
// record's dimension groups.
//
//   CDlgOpAnnDim    the model, loaded from an option record
//   ApplyOpAnnDim   an end into the option record and, on save, the
//                   dimension settings file
//
// Fields: "span", "dist", "offs", "termLen", "height", "pitch" (numbers
// with limits), "decimals" (0 … 6), "scale" (the scale text, hidden),
// "font" (position in FontNames()), and the combos "radiusExt" ("なし",
// "あり"), "zeros" ("オン", "オフ"), "grouping" ("非表示", "カンマ",
// "スペース"), "termDir" ("自動判定", "内寸", "外寸"), "termType" ("なし",
// "矢", "スラッシュ", "丸", "塗りつぶし"), "italic" and "bold" ("オン",
// "オフ"). Button "save" takes the fields and ends with kSaveCode.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dlg_base.h"

struct OptionValues;

class CDlgOpAnnDim : public CDlgBase {
public:
    // The end code of "保存(&S)".
    static constexpr int kSaveCode = 3019;

    // `fontNames`: the faces the font combo offers, in order.
    explicit CDlgOpAnnDim(const OptionValues& o, std::vector<std::u16string> fontNames);

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgOpAnnDim>(*this);
    }

    void DoDataExchange(DataExchange& dx) override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override { return button == "save"; }

    const std::vector<std::u16string>& FontNames() const { return fontNames_; }
    // The values into the option record's dimension groups.
    void Store(OptionValues& o) const;

    double span = 0, dist = 0, offs = 0, termLen = 0, height = 0, pitch = 0;
    int32_t decimals = 0;
    int32_t radiusExt = 0, zeros = 0, grouping = 0, termDir = 0, termType = 0;
    int32_t italic = 0, bold = 0;
    int32_t font = 0; // position in FontNames()
    std::u16string scale;

private:
    std::vector<std::u16string> fontNames_;
};

struct OpAnnDimResult {
    bool changed = false;     // the option record took the values
    bool writeFailed = false; // the settings write did not reach the file
};

// OK or save put the values into `o`; save also writes "DimText" and
// "DimComm" to `dimensionIni`, creating the file when missing. Cancel
// changes nothing.
OpAnnDimResult ApplyOpAnnDim(const CDlgOpAnnDim& dialog, int end, OptionValues& o,
                             const std::filesystem::path& dimensionIni);
