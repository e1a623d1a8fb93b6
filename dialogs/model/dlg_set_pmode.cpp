/*
 * Shows the point mode's kind bits as check boxes beside the area and the angle step, and stores
 * them on OK. One table ties field name, member and bit together for the constructor, Kinds and
 * the exchange.
 */
#include "dialogs/model/dlg_set_pmode.h"

#include "dialogs/model/jx_ddx.h"
#include "environment/ck_profile_tm_option.h"

namespace {

struct KindCheck {
    const char* field;
    bool CDlgSetPMode::*value;
    int32_t bit;
};

constexpr KindCheck kChecks[] = {
    {"end", &CDlgSetPMode::end, 0x02},       {"intersection", &CDlgSetPMode::intersection, 0x04},
    {"vertex", &CDlgSetPMode::vertex, 0x08}, {"onElement", &CDlgSetPMode::onElement, 0x10},
    {"free", &CDlgSetPMode::free, 0x01},     {"midpoint", &CDlgSetPMode::midpoint, 0x20},
};

} // namespace

CDlgSetPMode::CDlgSetPMode(const OptionValues& o)
    : CDlgBase(DialogKind::SetPMode), area(o.PointMode.area), angle(o.AngleStep)
{
    for (const KindCheck& c : kChecks)
        this->*c.value = (o.PointMode.kinds & c.bit) != 0;
}

int32_t CDlgSetPMode::Kinds(int32_t kinds) const
{
    // Bits outside the table pass through: 0x42 with only vertex checked becomes 0x48.
    for (const KindCheck& c : kChecks)
        kinds = this->*c.value ? kinds | c.bit : kinds & ~c.bit;
    return kinds;
}

void CDlgSetPMode::DoDataExchange(DataExchange& dx)
{
    for (const KindCheck& c : kChecks)
        dx.Check(c.field, this->*c.value);
    dx.RangeInt("area", area, 0, 2);
    if (!DDX_RangeDouble(dx, "angle", angle, 1, 180, -1, 1) && dx.Saving())
        dx.Fail(); // the field has said why
}

bool ApplySetPMode(const CDlgSetPMode& dialog, int end, OptionValues& o,
                   const std::filesystem::path& optionIni)
{
    // Any other ending leaves the options alone and answers true, as no write has failed.
    if (end != kIdOk)
        return true;
    // The options change before the write, so they keep the new values even when it answers false.
    o.PointMode.kinds = dialog.Kinds(o.PointMode.kinds);
    o.PointMode.area = dialog.area;
    o.AngleStep = dialog.angle;
    return CkProfileTmOption(optionIni).WritePointMode(o);
}
