#include "dialogs/model/dlg_input_length.h"

#include <limits>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/display_units.h"
#include "dialogs/model/jx_ddx.h"
#include "environment/option_values.h"
#include "geometry/units.h"

// ------------------------------------------------------------ CDlgInputRad

CDlgInputRad::CDlgInputRad()
    : CDlgBase(DialogKind::InputRad), unit(Options().DisplayUnit), ratio(ActiveMeasureRatio()),
      radius(MmToCurrentUnit(kDefaultRadiusMm))
{}

void CDlgInputRad::SetRadius(double mm)
{
    radius = MmToCurrentUnit(mm);
}

void CDlgInputRad::OnInitDialog()
{
    kept_ = radius;
    radius = ShownAtScale(radius, unit, ratio);
}

int CDlgInputRad::DoModal()
{
    OnInitDialog();
    return dialogHost().Show(*this);
}

double CDlgInputRad::RadiusMm() const
{
    return CurrentUnitToMm(radius);
}

std::u16string_view CDlgInputRad::UnitText() const
{
    return UnitLabel(unit);
}

// The limits in the unit the field shows, so that both the check and the
// range it reports read as the field does (in inches a radius of 0.1 is
// 2.54 mm, well above one dot).
double CDlgInputRad::Lower() const
{
    double pixel = 0, most = 0;
    CalcPixelSize(pixel, most, Options().DefaultDpi);
    return MmToCurrentUnit(pixel);
}

double CDlgInputRad::Upper() const
{
    double pixel = 0, most = 0;
    CalcPixelSize(pixel, most, Options().DefaultDpi);
    return MmToCurrentUnit(most);
}

void CDlgInputRad::DoDataExchange(DataExchange& dx)
{
    if (!DDX_RangeDouble(dx, "radius", radius, Lower(), Upper(), -1, 1) && dx.Saving())
        dx.Fail(); // the field has said why
}

bool CDlgInputRad::OnOK()
{
    radius = TakenAtScale(radius, unit, ratio);
    return true;
}

void CDlgInputRad::OnCancel()
{
    radius = kept_;
}

// ------------------------------------------------------- CDlgInputInterval

CDlgInputInterval::CDlgInputInterval()
    : CDlgBase(DialogKind::InputInterval), unit(Options().DisplayUnit), ratio(ActiveMeasureRatio()),
      interval(ShownAtScale(1, unit, ratio))
{}

int CDlgInputInterval::DoModal()
{
    return dialogHost().Show(*this);
}

std::u16string_view CDlgInputInterval::UnitText() const
{
    return UnitLabel(unit);
}

void CDlgInputInterval::DoDataExchange(DataExchange& dx)
{
    // Anything that is no number reads as the largest double, beyond the
    // limits, so the field reports it.
    if (!DDX_RangeDouble(dx, "interval", interval, -kLimit, kLimit,
                         std::numeric_limits<double>::max(), 1) &&
        dx.Saving())
        dx.Fail();
}

bool CDlgInputInterval::OnOK()
{
    result = CurrentUnitToMm(TakenAtScale(interval, unit, ratio));
    return true;
}
