// The new-file dialog of New ("新規作成").
//
//   NewFileSettings  the page values the dialog shows and returns
//   CDlgNewFile      the model over them
//   SheetSideInUnit  a side in mm as the margin check measures it
//
// The paper radios, the orientation and the custom size work as in the
// resize dialog: the custom fields serve paper 12 only, and a width or
// height that makes a sheet larger than the program takes is refused as
// its field loses the focus, the field showing the last size it accepted.
// The custom size is in millimetres, as its label says. The margins come
// in the display unit and are only checked: OK refuses a sheet no wider
// (or no higher) than its two margins, the sheet measured in that unit.
//
// Fields: "paper" (0 … 12), "orientation" (0 portrait, 1 landscape),
// "width" and "height" (the custom size, mm), "dpi" (an expression, whole
// 30 … 2000), "scaleNumerator" and "scaleDenominator" (1 … 32000).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "dialogs/model/jx_dialog.h"

struct NewFileSettings {
    double dpi = 200;
    int32_t paperIndex = 2;
    double customWidth = 297; // mm, with paper 12 the landscape width
    double customHeight = 210;
    int32_t orientation = 1;
    double margins[4] = {}; // left, top, right, bottom in the display unit
    int32_t scaleNumerator = 1;
    int32_t scaleDenominator = 1;
};

// `mm` in display unit `unit` for the margin check: cm and m rounded to
// six places, inches and pixels (at `dpi`) cut to whole ones.
double SheetSideInUnit(double mm, int32_t unit, double dpi);

class CDlgNewFile : public CjxDialog {
public:
    static constexpr double kMinDpi = 30, kMaxDpi = 2000;
    static constexpr int32_t kMinScale = 1, kMaxScale = 32000;
    static constexpr double kMinSideMm = 1, kMaxSideMm = 4000;

    // The display unit and the resolution that measures pixels are the
    // running program's: the active drawing's, else the default.
    explicit CDlgNewFile(const NewFileSettings& shown);

    NewFileSettings settings;
    int32_t unit;
    double unitDpi;

    bool CustomFieldsEnabled() const { return settings.paperIndex == kCustomPaper; }
    void ChoosePaper(int32_t index);
    void ChooseOrientation(int32_t value) { settings.orientation = value; }
    // The width field loses the focus with `typed`: false (and the sheet
    // message) when it makes an unsupported sheet with the height; the
    // field then shows the width last accepted.
    bool CommitWidth(double typed);
    bool CommitHeight(double typed);
    // OK after the fields were taken: false keeps the dialog open and has
    // said why.
    bool Ok();
    // The sheet in the display unit, horizontal and vertical.
    double SheetAcross() const;
    double SheetDown() const;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgNewFile>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    bool OnOK() override { return Ok(); }

private:
    static constexpr int32_t kCustomPaper = 12;
    double widthRestore_;
    double heightRestore_;
};
