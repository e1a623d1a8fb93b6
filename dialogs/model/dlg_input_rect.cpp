#include "dialogs/model/dlg_input_rect.h"

#include "dialogs/model/display_units.h"
#include "dialogs/model/jx_ddx.h"
#include "environment/option_values.h"
#include "geometry/units.h"

namespace {

constexpr double kMmPerInch = 25.399999;
constexpr double kMostDots = 1e6;
constexpr double kNoNumber = -1;
// The rectangle's sides take any number the edit reads; OnOK judges them.
constexpr double kAnySide = 3.4e38;

} // namespace

// --- Rectangle --------------------------------------------------------------------

void CDlgInputRectWH::DoDataExchange(DataExchange& dx)
{
    // Width and height have no range of their own: OnOK is their check.
    (void)DDX_RangeDouble(dx, "width", width, -kAnySide, kAnySide, 0, 0);
    (void)DDX_RangeDouble(dx, "height", height, -kAnySide, kAnySide, 0, 0);
    if (!DDX_RangeDouble(dx, "angle", angle, -360, 360, -361, 1) && dx.Saving())
        dx.Fail(); // the field has said why
    bool checked = lowerLeft != 0;
    dx.Check("lowerLeft", checked);
    lowerLeft = checked ? 1 : 0;
}

bool CDlgInputRectWH::OnOK()
{
    return width >= kLeastSide && height >= kLeastSide;
}

// --- Cloud ------------------------------------------------------------------------

int32_t& CloudReverseMode()
{
    static int32_t reverse = 0;
    return reverse;
}

CDlgInputPitch::CDlgInputPitch(double ratio_)
    : CDlgBase(DialogKind::InputPitch), ratio(ratio_ > 0 ? ratio_ : 1),
      pitch(MmToCurrentUnit(kDefaultPitchMm)), maxLength(MmToCurrentUnit(kDefaultMaxLengthMm)),
      reverse(CloudReverseMode())
{}

void CDlgInputPitch::SetPitch(double mm)
{
    pitch = MmToCurrentUnit(mm);
}

void CDlgInputPitch::SetMaxLength(double mm)
{
    maxLength = MmToCurrentUnit(mm);
}

double CDlgInputPitch::shownRatio() const
{
    return Options().DisplayUnit == kUnitPixel ? 1.0 : ratio;
}

void CDlgInputPitch::DoDataExchange(DataExchange& dx)
{
    if (!shown_) {
        // The first showing: what Cancel puts back.
        shown_ = true;
        keptPitch_ = pitch;
        keptMax_ = maxLength;
        keptReverse_ = reverse;
    }
    // One dot of the sheet in the display unit, at the shown scale.
    DisplayConversion unit;
    unit.unit = Options().DisplayUnit;
    unit.dpiX = unit.dpiY = Options().DefaultDpi;
    unit.mmPerInch = kMmPerInch;
    const double dot = unit.ToDisplay(unit.PixelMm()) / shownRatio();
    if (!dx.Saving()) {
        pitchShown_ = pitch / shownRatio();
        maxShown_ = maxLength / shownRatio();
    }
    bool ok = DDX_RangeDouble(dx, "pitch", pitchShown_, dot, kMostDots * dot, kNoNumber, 1) != 0;
    ok = DDX_RangeDouble(dx, "maxLength", maxShown_, dot, kMostDots * dot, kNoNumber, 1) != 0 && ok;
    bool checked = reverse != 0;
    dx.Check("reverse", checked);
    if (dx.Saving()) {
        reverse = checked ? 1 : 0;
        if (!ok)
            dx.Fail(); // the field has said why
    }
}

bool CDlgInputPitch::OnOK()
{
    pitch = pitchShown_ * shownRatio();
    maxLength = maxShown_ * shownRatio();
    CloudReverseMode() = reverse;
    return true;
}

void CDlgInputPitch::OnCancel()
{
    if (!shown_)
        return;
    pitch = keptPitch_;
    maxLength = keptMax_;
    reverse = keptReverse_;
}
