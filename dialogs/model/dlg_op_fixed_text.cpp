/*
 * Edits two small sets of sizes in millimetres on a copy that reaches the program only when the
 * dialog ends with acceptance. Each constructor loads the current values, DoDataExchange moves
 * them to and from range-checked fields, and the matching Apply function writes them back
 * depending on the end code. The five text sizes have no common home: the first lives in
 * TextSettings, the others behind keptSize, which the constructor and ApplyOpFixedText share.
 */
#include "dialogs/model/dlg_op_fixed_text.h"

#include "dialogs/model/dlg_in_dimn_text.h"
#include "dialogs/model/dlg_maker_text_new.h"
#include "dialogs/model/jx_ddx.h"
#include "environment/ck_profile_tm_option.h"
#include "geometry/units.h"

namespace {

constexpr const char* kSizeFields[5] = {"text", "dimShape", "leader", "balloon", "marker"};

// The sizes after the first, where their dialogs keep them.
double* keptSize(size_t i)
{
    DimnTextSizes& dims = dimnTextSizes();
    // Index 0 does not get here: both loops start at 1, because sizes[0] belongs to TextSettings.
    // The default case therefore stands for 4, the marker.
    switch (i) {
    case 1: return &dims.sizeMm[DimnTextSizes::kDimension];
    case 2: return &dims.sizeMm[DimnTextSizes::kLeader];
    case 3: return &CDlgMakerTextNew::Remembered(CDlgMakerTextNew::kBalloonKind).sizeMm;
    default: return &CDlgMakerTextNew::Remembered(CDlgMakerTextNew::kMarkerKind).sizeMm;
    }
}

} // namespace

CDlgOpFixedText::CDlgOpFixedText(const TextSettings& settings) : CDlgBase(DialogKind::OpFixedText)
{
    sizes[0] = settings.fixedSizeMm;
    for (size_t i = 1; i < sizes.size(); ++i)
        sizes[i] = *keptSize(i);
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
    settings.fixedSizeMm = dialog.sizes[0];
    for (size_t i = 1; i < dialog.sizes.size(); ++i)
        *keptSize(i) = dialog.sizes[i];
}

CDlgFltSet::CDlgFltSet(const OptionValues& o)
    : CDlgBase(DialogKind::FltSet), width(o.SpeckleX), height(o.SpeckleY)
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
    // Save writes the group even when neither size changed, and only after `o` has taken the new
    // sizes, since the writer is handed `o`.
    if (end == CDlgFltSet::kSave)
        result.writeFailed = !CkProfileTmOption(optionIni).WriteGeneral(o);
    return result;
}
