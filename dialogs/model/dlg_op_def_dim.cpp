/*
 * Edits the decimal digit size and two dimension styles, which the options keep packed in two
 * words. The constructor unpacks them and Store packs them again, so both must agree on the bits.
 * A change in either combo passes through OnButton to ShowPreview, which has the painter draw the
 * picture. ApplyOpDefDim calls Store after OK or save, and writes the file after save only.
 */
#include "dialogs/model/dlg_op_def_dim.h"

#include <algorithm>

#include "dialogs/model/jx_ddx.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/option_values.h"

CDlgOpDefDim::CDlgOpDefDim(const OptionValues& o, Painter painter)
    : CDlgBase(DialogKind::OpDefDim), painter_(std::move(painter))
{
    // The rate is the low byte of the word; one outside 50 to 100, such as 0, is read as 100.
    const int32_t rate = int32_t(o.RatioWord & 0xFF);
    deciRate = rate >= 50 && rate <= 100 ? rate : 100;
    normal = int32_t((o.DimSettingsFlags >> 4) & 3);
    progressive = (o.DimSettingsFlags & 0x40) ? 1 : 0;
    ShowPreview(normal);
}

void CDlgOpDefDim::DoDataExchange(DataExchange& dx)
{
    const int ok = DDX_RangeInt(dx, "deciRate", deciRate, 50, 100, 100);
    dx.RangeInt("normal", normal, 0, 3);
    dx.RangeInt("progressive", progressive, 0, 1);
    if (dx.Saving() && !ok)
        dx.Fail();
}

bool CDlgOpDefDim::ButtonTakesFields(std::string_view button) const
{
    return button == "normal" || button == "progressive" || button == "save";
}

int CDlgOpDefDim::OnButton(std::string_view button)
{
    if (button == "save")
        return kSaveCode;
    if (button == "normal")
        ShowPreview(normal);
    else if (button == "progressive")
        ShowPreview(4 + progressive);
    return kKeepOpen;
}

void CDlgOpDefDim::ShowPreview(int32_t index)
{
    // An index outside 0 to 5 means no preview. Without a painter the index is still kept, but the
    // picture is empty.
    previewIndex_ = index >= 0 && index <= 5 ? index : -1;
    preview_ = previewIndex_ >= 0 && painter_ ? painter_(previewIndex_) : DialogPicture{};
}

void CDlgOpDefDim::Store(OptionValues& o) const
{
    // The bits outside the two masks belong to other settings and are preserved. Style 2 with
    // progressive 1 gives 0x20 | 0x40 = 0x60.
    o.RatioWord = (o.RatioWord & ~0xFFu) | uint32_t(std::clamp(deciRate, 50, 100));
    o.DimSettingsFlags = (o.DimSettingsFlags & ~0x70u) | (uint32_t(normal & 3) << 4) |
                         (progressive == 1 ? 0x40u : 0u);
}

OpDefDimResult ApplyOpDefDim(const CDlgOpDefDim& dialog, int end, OptionValues& o,
                             const std::filesystem::path& dimensionIni)
{
    OpDefDimResult result;
    if (end != kIdOk && end != CDlgOpDefDim::kSaveCode)
        return result;
    dialog.Store(o);
    result.changed = true;
    if (end == CDlgOpDefDim::kSaveCode) {
        const CkProfileTmOption file(dimensionIni);
        // If the file cannot be created, the write is not tried and the result is a failure.
        result.writeFailed = !(file.CreateIniFile() && file.WriteDimDef(o));
    }
    return result;
}
