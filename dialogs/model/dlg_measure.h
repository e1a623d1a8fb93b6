// The scale and coordinate-management dialogs.
//
//   CDlgMeasure2P    "尺度の設定" after two points: the measured length
//                    shown, the real length it stands for typed, both in
//                    the display unit
//   CDlgSetMeasure   "尺度の設定": the measuring scale numerator / denominator;
//                    "測定" measures it on the drawing instead
//   CoordinateValues the measuring scale, display unit, survey origin offsets
//                    and survey frame the coordinate management works on
//   CDlgSetMeasure2  "座標管理": those values; "測定", "ピック" and "３点指示"
//                    hand over to pointing at the drawing
//   SimplestScaleRatio  a ratio in the smallest whole terms within a
//                    relative tolerance
//
// Fields: CDlgMeasure2P "measured" (shown) and "real"; CDlgSetMeasure
// "numerator" and "denominator"; CDlgSetMeasure2 "numerator",
// "denominator", "unit", "offsetX", "offsetY". Buttons: CDlgSetMeasure
// "measure"; CDlgSetMeasure2 "measure", "pick", "threePoints" (ending with
// kMeasureCode, kPickCode, kThreePointsCode) and "resetOrigin".
//
// A scale term the range check refuses (text that does not evaluate counts
// as -1, below every limit) is put back with the range message and keeps
// the dialog open, for OK and for the buttons that take the fields alike.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "dialogs/model/dlg_base.h"

// The largest term a measuring scale takes.
inline constexpr int32_t kMaxScaleTerm = 32000;

// numerator : denominator as a : b in whole numbers of at most
// kMaxScaleTerm: the simplest ratio (smallest terms) within `tolerance`
// (relative) of the given one, else the nearest those terms reach: 3 : 7
// stays 3/7, 1 : 1.5 is 2/3, 1000 : 10 is 100/1, 50000 : 1 is 32000/1.
// False, a and b untouched, when either is not a positive finite number.
bool SimplestScaleRatio(double numerator, double denominator, double tolerance, int32_t& a,
                        int32_t& b);

inline constexpr char16_t kInvalidValue[] = u"値が無効です";

// The measured length is given in mm and shown in the display unit as
// "%.6f <unit>", and kept as shown (to 6 decimals). The real length starts
// as the one given, or when none is given (0 or less) as the measured one
// at the drawing's measuring ratio r (÷ r, to 6 decimals), so that taking
// it keeps the scale. OK wants a positive number, read as a plain number:
// an empty field keeps the dialog open without a word, a text that reads
// as none or as 0 or less says kInvalidValue.
class CDlgMeasure2P : public CDlgBase {
public:
    static constexpr double kMinReal = 1e-6, kMaxReal = 3.4e35;

    CDlgMeasure2P(double measuredMm, double realGiven);

    int32_t unit;    // the display unit (DisplayUnitCode)
    double ratio;    // the active drawing's measuring ratio r
    double measured; // in the display unit, as shown
    double real;     // in the display unit, the answer after OK

    std::u16string_view UnitText() const;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgMeasure2P>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
};

class CDlgSetMeasure : public CjxDialog {
public:
    CDlgSetMeasure(double a, double b)
        : CjxDialog(DialogKind::SetMeasure), numerator(a), denominator(b)
    {}

    double numerator;
    double denominator;
    bool measure = false; // closed through "測定"

    // The scale OK stores: the ratio in its smallest whole terms.
    void StoredScale(int32_t& a, int32_t& b) const;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgSetMeasure>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    int OnButton(std::string_view button) override;
};

struct CoordinateValues {
    int32_t denominator = 1;
    int32_t numerator = 1;
    int32_t unit = 2;    // 0 mm, 1 cm, 2 m, 3 inch, 4 pixel
    int32_t offsetX = 0; // survey origin offsets, whole metres
    int32_t offsetY = 0;
    double originX = 0; // survey frame origin on the sheet, mm
    double originY = 0;
    double rotation = 0; // radians
    int32_t flip = 0;
};

class CDlgSetMeasure2 : public CjxDialog {
public:
    static constexpr int kMeasureCode = 3, kPickCode = 4, kThreePointsCode = 5;

    explicit CDlgSetMeasure2(const CoordinateValues& start)
        : CjxDialog(DialogKind::SetMeasure2), values(start)
    {}

    CoordinateValues values;
    // The active raster layer's height in mm, the origin "原点初期化" puts
    // at the sheet's bottom left.
    double layerHeightMm = 0;
    // Stores the offsets and origin in the document at once ("原点初期化").
    std::function<void(const CoordinateValues&)> storeOrigin;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgSetMeasure2>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override;

private:
    // What the showing after "原点初期化" loads: the reset offsets, or
    // nothing when it was declined. The scale fields keep what is typed in
    // them, as the button does not take them.
    enum class Reload { All, Offsets, None };
    Reload reload_ = Reload::All;
};
