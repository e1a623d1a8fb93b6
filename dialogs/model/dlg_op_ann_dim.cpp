/*
 * Translates the dimension settings between the option record and the dialog's fields and combo
 * positions. The constructor maps stored codes to positions and bounds them to the lists,
 * DoDataExchange checks what is typed, and Store maps the positions back. ApplyOpAnnDim calls
 * Store for OK and save, and for save then writes the file from the updated record. Store narrows
 * numbers without checking, so the fields must have passed the exchange first.
 */
#include "dialogs/model/dlg_op_ann_dim.h"

#include <algorithm>

#include "dialogs/model/jx_ddx.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/option_values.h"

namespace {

constexpr double kMost = 1e15;

// "オン" (index 0) is the stored value 2.
int32_t onOffIndex(uint8_t value)
{
    // Any other value counts as off, and Store writes off as 1, so a stored 0 comes back as 1.
    return value == 2 ? 0 : 1;
}

bool sameFace(std::u16string_view a, std::u16string_view b)
{
    // Only A to Z are folded: "ARIAL" matches "Arial", while full-width or accented letters must
    // agree exactly.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

} // namespace

CDlgOpAnnDim::CDlgOpAnnDim(const OptionValues& o, std::vector<std::u16string> fontNames)
    : CDlgBase(DialogKind::OpAnnDim), fontNames_(std::move(fontNames))
{
    const DimCommSettings& c = o.DimComm;
    const DimTextSettings& t = o.DimText;
    span = c.span;
    dist = c.gap;
    offs = c.overshoot;
    termLen = c.termSize;
    height = t.height;
    pitch = t.yInc;
    decimals = std::min<int32_t>(c.decimals, 6);
    radiusExt = c.radiusExtLines ? 1 : 0;
    zeros = t.keepZeros ? 0 : 1;
    grouping = t.digitGroup <= 2 ? t.digitGroup : 0;
    // The automatic flag wins over the direction. Without it a nonzero termDir gives position 1
    // and zero gives 2.
    termDir = c.autoReverseTerms ? 0 : c.termDir ? 1 : 2;
    termType = std::min<int32_t>(c.termType, 4);
    italic = onOffIndex(t.italic);
    bold = onOffIndex(t.bold);
    scale = DimScaleText(c);
    // A face the list lacks is offered too, so that OK keeps it.
    const auto it = std::find_if(fontNames_.begin(), fontNames_.end(),
                                 [&](const std::u16string& n) { return sameFace(n, t.fontFace); });
    if (it == fontNames_.end()) {
        fontNames_.push_back(t.fontFace);
        // With three names listed and the face missing, it is appended and selected at position 3.
        font = int32_t(fontNames_.size()) - 1;
    } else {
        font = int32_t(it - fontNames_.begin());
    }
}

void CDlgOpAnnDim::DoDataExchange(DataExchange& dx)
{
    int ok = 1;
    // Using &= instead of && keeps the exchange going after a failure, so the remaining fields are
    // still visited.
    ok &= DDX_RangeDouble(dx, "span", span, 0, kMost, 0, 1);
    ok &= DDX_RangeDouble(dx, "dist", dist, 0, kMost, 0, 1);
    ok &= DDX_RangeDouble(dx, "offs", offs, 0, kMost, 0, 1);
    ok &= DDX_RangeInt(dx, "decimals", decimals, 0, 6, 0);
    ok &= DDX_RangeDouble(dx, "termLen", termLen, 0, kMost, 0, 1);
    // The small positive lower limit refuses a zero height, unlike the distances, which may be 0.
    ok &= DDX_RangeDouble(dx, "height", height, 1e-6, kMost, 1e-6, 1);
    ok &= DDX_RangeDouble(dx, "pitch", pitch, 0, kMost, 0, 1);
    dx.RangeInt("radiusExt", radiusExt, 0, 1);
    dx.RangeInt("zeros", zeros, 0, 1);
    dx.RangeInt("grouping", grouping, 0, 2);
    dx.RangeInt("termDir", termDir, 0, 2);
    dx.RangeInt("termType", termType, 0, 4);
    dx.RangeInt("italic", italic, 0, 1);
    dx.RangeInt("bold", bold, 0, 1);
    dx.RangeInt("font", font, 0, std::max<int32_t>(0, int32_t(fontNames_.size()) - 1));
    std::u16string typed = scale;
    DDX_EditText(dx, "scale", typed);
    if (dx.Saving() && typed != scale) {
        // Tried on a throwaway record first, so a text that does not fit leaves scale as it was.
        DimCommSettings probe;
        if (!SetDimScaleText(probe, typed))
            ok = 0; // longer than the record holds
        else
            scale = typed;
    }
    if (dx.Saving() && !ok)
        dx.Fail(); // the field has said why
}

int CDlgOpAnnDim::OnButton(std::string_view button)
{
    return button == "save" ? kSaveCode : kKeepOpen;
}

void CDlgOpAnnDim::Store(OptionValues& o) const
{
    DimCommSettings& c = o.DimComm;
    DimTextSettings& t = o.DimText;
    c.span = span;
    c.gap = dist;
    c.overshoot = offs;
    c.termSize = termLen;
    c.decimals = uint8_t(decimals);
    c.radiusExtLines = uint8_t(radiusExt);
    c.autoReverseTerms = termDir == 0 ? 1 : 0;
    // Position 0 stores 1 here as well, beside the automatic flag set above.
    c.termDir = termDir == 2 ? 0 : 1;
    c.termType = uint8_t(termType);
    t.keepZeros = zeros == 0 ? 1 : 0;
    t.digitGroup = uint8_t(grouping);
    t.height = height;
    t.yInc = pitch;
    t.italic = italic == 0 ? 2 : 1;
    t.bold = bold == 0 ? 2 : 1;
    if (font >= 0 && size_t(font) < fontNames_.size())
        (void)SetDimTextFontFace(t, fontNames_[size_t(font)]); // a face too long keeps the old one
    (void)SetDimScaleText(c, scale);                           // checked when typed
}

OpAnnDimResult ApplyOpAnnDim(const CDlgOpAnnDim& dialog, int end, OptionValues& o,
                             const std::filesystem::path& dimensionIni)
{
    OpAnnDimResult result;
    if (end != kIdOk && end != CDlgOpAnnDim::kSaveCode)
        return result;
    dialog.Store(o);
    result.changed = true;
    if (end == CDlgOpAnnDim::kSaveCode) {
        const CkProfileTmOption file(dimensionIni);
        // The first failure skips the writes after it, but o keeps the new values and changed
        // stays true.
        bool ok = file.CreateIniFile();
        ok = ok && file.WriteDimText(o);
        ok = ok && file.WriteDimComm(o);
        ok = ok && file.WriteDimCommExt(o);
        result.writeFailed = !ok;
    }
    return result;
}
