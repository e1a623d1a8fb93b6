// The shape dialogs of the drawing operations: values of a regular polygon
// and the widths of a pair of parallel lines, lengths in the display unit.
//
//   ShapeLengthUnits  the display unit, the measuring ratio r of the
//                     active drawing (1 without one) and the field limits
//   CDlgInputPolygon  "多角形": radius, corner count, rotation, mode
//   CDlgInputPaLine   "平行線": total width and line width
//
// The operations hold millimetres. SetValues takes millimetres and keeps
// them in the display unit (MmToCurrentUnit); the fields show that value
// divided by r, and OK multiplies what was typed by r again, so the
// caller reads the display unit back and converts it with
// CurrentUnitToMm. The pixel unit counts dots of the sheet and takes no r.
// Cancel puts back the values SetValues gave.
//
// Fields: CDlgInputPolygon "radius", "count" (3 … 360), "rotation"
// (0 … 360 degrees) and "mode" (radios: 0 "内接円(&I)", the radius reaches
// the corners; 1 "外接円(&O)", it reaches the edges); CDlgInputPaLine
// "totalWidth" and "lineWidth". A length lies within one dot of the sheet
// and 10^6 dots over r (CalcPixelSize); a text that is no number reads as
// -1, below the limits, and the field says so.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "dialogs/model/dlg_base.h"

struct ShapeLengthUnits {
    int32_t unit = 0;   // the "Unit" option: 0 mm, 1 cm, 2 m, 3 inch, 4 pixel
    double ratio = 1.0; // numerator / denominator of the measuring scale
    double lower = 0;   // one dot, mm
    double upper = 0;   // 10^6 dots over r, mm

    // The options and the active drawing as they stand.
    static ShapeLengthUnits Current();
    // A length as the field shows it, and a typed one as the caller reads
    // it, both in the display unit.
    double Shown(double value) const;
    double Taken(double typed) const;
    std::u16string_view Label() const;
};

class CDlgInputPolygon : public CDlgInputBase {
public:
    static constexpr int32_t kMinCount = 3, kMaxCount = 360;

    CDlgInputPolygon();

    // The radius in mm; count, rotation (degrees) and mode as they are.
    void SetValues(double radiusMm, int32_t cornerCount, double angle, int32_t shapeMode);

    ShapeLengthUnits units;
    double radius = 0; // display unit; the field shows it over r
    int32_t count = 4;
    double rotation = 0;
    int32_t mode = 0;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgInputPolygon>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool OnOK() override;
    void OnCancel() override;

private:
    double shownRadius_ = 0;
    double keptRadius_ = 0;
    int32_t keptCount_ = 4;
};

class CDlgInputPaLine : public CDlgInputBase {
public:
    CDlgInputPaLine();

    // Both widths in mm.
    void SetValues(double totalMm, double lineMm);

    ShapeLengthUnits units;
    double totalWidth = 0; // display unit
    double lineWidth = 0;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgInputPaLine>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool OnOK() override;
    void OnCancel() override;

private:
    double shownTotal_ = 0;
    double shownLine_ = 0;
    double keptTotal_ = 0;
    double keptLine_ = 0;
};
