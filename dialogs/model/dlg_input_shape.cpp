/*
 * Keeps each length twice: the value in the display unit, which the caller reads, and a shown one
 * divided by the measuring ratio, which the fields edit. SetValues fills both along with the
 * copies for Cancel, the exchange touches only the shown lengths, and OnOK turns them back into
 * the caller's values. The unit, ratio and limits are taken when a dialog is constructed.
 */
#include "dialogs/model/dlg_input_shape.h"

#include "dialogs/model/display_units.h"
#include "dialogs/model/jx_ddx.h"
#include "environment/active_document.h"
#include "environment/option_values.h"
#include "geometry/units.h"

namespace {

// What a length field reads when its text is no number: below every limit.
constexpr double kUnusableLength = -1;
// Lies below the rotation's lower limit of 0, so a text that is no number fails the range check.
constexpr double kUnusableAngle = -1;
constexpr double kMaxRotation = 360;

// A length field; a save outside the limits fails the exchange (the field
// has said why).
void lengthField(DataExchange& dx, std::string_view field, double& value,
                 const ShapeLengthUnits& units)
{
    // The limits in the unit the field shows, as the check and its message
    // read them.
    if (!DDX_RangeDouble(dx, field, value, MmToCurrentUnit(units.lower),
                         MmToCurrentUnit(units.upper), kUnusableLength, 1) &&
        dx.Saving())
        dx.Fail();
}

} // namespace

ShapeLengthUnits ShapeLengthUnits::Current()
{
    ShapeLengthUnits units;
    units.unit = Options().DisplayUnit;
    if (const DocumentServices* doc = ActiveDocumentServices()) {
        int32_t numerator = 1, denominator = 1;
        doc->GetMeasureScale(numerator, denominator);
        // A scale with a zero or negative part is ignored and the ratio stays 1.0, which keeps
        // Shown from dividing by zero. The cast avoids integer division: 1 over 50 gives 0.02, not
        // 0.
        if (numerator > 0 && denominator > 0)
            units.ratio = double(numerator) / denominator;
    }
    CalcPixelSize(units.lower, units.upper, Options().DefaultDpi);
    return units;
}

// Inverse of Taken: with ratio 2 a length of 100 shows as 50, and a typed 50 is taken as 100. In
// the pixel unit both return their argument unchanged.
double ShapeLengthUnits::Shown(double value) const
{
    return unit == kUnitPixel ? value : value / ratio;
}

double ShapeLengthUnits::Taken(double typed) const
{
    return unit == kUnitPixel ? typed : typed * ratio;
}

std::u16string_view ShapeLengthUnits::Label() const
{
    return UnitLabel(unit);
}

// --- Regular polygon ---

CDlgInputPolygon::CDlgInputPolygon()
    : CDlgInputBase(DialogKind::InputPolygon), units(ShapeLengthUnits::Current())
{
    SetValues(100, 4, 0, 0);
}

// Also sets what Cancel returns to, so a later call replaces the earlier copies. Only the radius
// and count are copied, as OnCancel treats the angle and mode differently.
void CDlgInputPolygon::SetValues(double radiusMm, int32_t cornerCount, double angle,
                                 int32_t shapeMode)
{
    radius = MmToCurrentUnit(radiusMm);
    count = cornerCount;
    rotation = angle;
    mode = shapeMode;
    keptRadius_ = radius;
    keptCount_ = count;
    shownRadius_ = units.Shown(radius);
}

void CDlgInputPolygon::DoDataExchange(DataExchange& dx)
{
    lengthField(dx, "radius", shownRadius_, units);
    if (!DDX_RangeInt(dx, "count", count, kMinCount, kMaxCount, kMinCount) && dx.Saving())
        dx.Fail();
    if (!DDX_RangeDouble(dx, "rotation", rotation, 0, kMaxRotation, kUnusableAngle, 1) &&
        dx.Saving())
        dx.Fail();
    // Either radio: the second means the edges.
    int32_t choice = mode == 0 ? 0 : 1;
    dx.Choice("mode", choice);
    // The mode is rewritten only on saving; merely showing the dialog leaves it as the caller set
    // it.
    if (dx.Saving())
        mode = choice == 0 ? 0 : 1;
}

bool CDlgInputPolygon::OnOK()
{
    // Computed from the shown radius and not from radius itself, so a second OK would not apply
    // the ratio twice.
    radius = units.Taken(shownRadius_);
    return true;
}

void CDlgInputPolygon::OnCancel()
{
    // The rotation stays as typed; the mode falls back to the corners.
    radius = keptRadius_;
    count = keptCount_;
    mode = 0;
    // Derived again from the restored radius; otherwise the field would still hold the typed value
    // at the next showing.
    shownRadius_ = units.Shown(radius);
}

// --- Parallel lines ---

CDlgInputPaLine::CDlgInputPaLine()
    : CDlgInputBase(DialogKind::InputPaLine), units(ShapeLengthUnits::Current())
{
    SetValues(10, 5);
}

// With millimetres as the unit and ratio 2, a total of 10 is kept as 10 and shown as 5.
void CDlgInputPaLine::SetValues(double totalMm, double lineMm)
{
    totalWidth = MmToCurrentUnit(totalMm);
    lineWidth = MmToCurrentUnit(lineMm);
    keptTotal_ = totalWidth;
    keptLine_ = lineWidth;
    shownTotal_ = units.Shown(totalWidth);
    shownLine_ = units.Shown(lineWidth);
}

void CDlgInputPaLine::DoDataExchange(DataExchange& dx)
{
    // Both fields are exchanged even if the first is refused, since lengthField reports a failure
    // only through dx.
    lengthField(dx, "totalWidth", shownTotal_, units);
    lengthField(dx, "lineWidth", shownLine_, units);
}

bool CDlgInputPaLine::OnOK()
{
    totalWidth = units.Taken(shownTotal_);
    lineWidth = units.Taken(shownLine_);
    return true;
}

void CDlgInputPaLine::OnCancel()
{
    totalWidth = keptTotal_;
    lineWidth = keptLine_;
    // The shown widths follow the restored ones, so this has to come after the two assignments
    // above.
    shownTotal_ = units.Shown(totalWidth);
    shownLine_ = units.Shown(lineWidth);
}
