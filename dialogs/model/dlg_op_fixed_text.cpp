#include "dialogs/model/dlg_op_fixed_text.h"

#include "dialogs/model/jx_ddx.h"
#include "environment/ck_profile_tm_option.h"
#include "geometry/units.h"

namespace {

constexpr double TextSettings::*kFixedSizes[5] = {
    &TextSettings::fixedSizeMm,    &TextSettings::fixedDimShapeMm, &TextSettings::fixedLeaderMm,
    &TextSettings::fixedBalloonMm, &TextSettings::fixedMarkerMm,
};
constexpr const char* kSizeFields[5] = {"text", "dimShape", "leader", "balloon", "marker"};

} // namespace

CDlgOpFixedText::CDlgOpFixedText(const TextSettings& settings) : CjxDialog(DialogKind::OpFixedText)
{
    for (size_t i = 0; i < sizes.size(); ++i)
        sizes[i] = settings.*kFixedSizes[i];
}

void CDlgOpFixedText::DoDataExchange(DataExchange& dx)
{
    for (size_t i = 0; i < sizes.size(); ++i)
        if (!DDX_RangeDouble(dx, kSizeFields[i], sizes[i], 0, kMaxMm, -1, 1) && dx.Saving())
            dx.Fail(); // the field has said why
}

void ApplyOpFixedText(const CDlgOpFixedText& dialog, int end, TextSettings& settings)
{
    if (end != kIdOk)
        return;
    for (size_t i = 0; i < dialog.sizes.size(); ++i)
        settings.*kFixedSizes[i] = dialog.sizes[i];
}

CDlgFltSet::CDlgFltSet(const OptionValues& o)
    : CjxDialog(DialogKind::FltSet), width(o.SpeckleX), height(o.SpeckleY)
{}

void CDlgFltSet::DoDataExchange(DataExchange& dx)
{
    double pixel = 0, most = 0;
    CalcPixelSize(pixel, most, Options().DefaultDpi);
    if (!DDX_RangeDouble(dx, "width", width, pixel, most, -1, 1) && dx.Saving())
        dx.Fail();
    if (!DDX_RangeDouble(dx, "height", height, pixel, most, -1, 1) && dx.Saving())
        dx.Fail();
}

FltSetResult ApplyFltSet(const CDlgFltSet& dialog, int end, OptionValues& o,
                         const std::filesystem::path& optionIni)
{
    FltSetResult result;
    if (end != kIdOk && end != CDlgFltSet::kSave)
        return result;
    if (dialog.width != o.SpeckleX || dialog.height != o.SpeckleY) {
        o.SpeckleX = dialog.width;
        o.SpeckleY = dialog.height;
        result.changed = true;
    }
    if (end == CDlgFltSet::kSave)
        result.writeFailed = !CkProfileTmOption(optionIni).WriteGeneral(o);
    return result;
}
