/*
 * Reads groups of options from an older settings file into OptionValues. Each method splits a
 * key's comma list into integers and checks that enough of them were read; lengths, angles and
 * similar values are stored as thousandths. What happens to a missing key, a short list or a value
 * out of range is decided method by method: keep what the options held, set defaults, or stop. The
 * methods share no state but the options passed in. The fallback sizes for text conversion use the
 * resolution that the general settings read, so those must be read first for the file's value to
 * count.
 */
#include "environment/old_settings.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "environment/ck_profile_tm_option.h"
#include "platform/c_numbers.h"
#include "platform/text.h"

namespace {

// The comma list of a key: nothing when the key is empty, else the leading
// integers that read (a list that stops early is shorter).
std::optional<std::vector<long long>> List(const CkProfile& p, const char16_t* key)
{
    const std::u16string text = p.GetString(nullptr, key, u"");
    // Nothing and an empty vector differ: a text without a leading number gives an empty vector,
    // which ReadHatchSettings, ReadColors and ReadConvert treat as a short list, not as a missing
    // key.
    if (text.empty())
        return std::nullopt;
    std::vector<long long> values;
    const std::string ascii = toUtf8(text);
    const char* at = ascii.c_str();
    while (values.size() < 64) {
        char* end = nullptr;
        const long long v = std::strtoll(at, &end, 10);
        if (end == at)
            break;
        values.push_back(v);
        at = end;
        // Anything but a comma after a number ends the list: "1.5,2" gives just 1, and "12,,5"
        // just 12, since no number follows the first comma.
        if (*at != ',')
            break;
        ++at;
    }
    return values;
}

double Thousandths(long long v)
{
    return static_cast<double>(v) / 1000.0;
}

// Presence is tested before size, so callers may index the first n values once this holds; further
// values are ignored.
bool Complete(const std::optional<std::vector<long long>>& list, size_t n)
{
    return list && list->size() >= n;
}

} // namespace

bool CkProfileTmOptionOld::ReadLineTypes(OptionValues& o) const
{
    // Widths and thresholds are filled in a copy that reaches the options only after LWidth,
    // LWidthMax and LType have all passed. The pitches go straight into the options, even when the
    // method returns false.
    LineWidthTable widths = o.CurrentLineWidths;
    bool ok = true;
    const auto w = List(*this, u"LWidth");
    if (Complete(w, 16))
        for (int n = 0; n < 16; ++n)
            widths.widths[n] = Thousandths((*w)[static_cast<size_t>(n)]);
    else
        ok = false;
    const auto m = List(*this, u"LWidthMax");
    if (ok && Complete(m, 15))
        for (int n = 0; n < 15; ++n)
            widths.thresholds[n] = Thousandths((*m)[static_cast<size_t>(n)]);
    else
        ok = false;

    static constexpr int kPitchDefaults[5][6] = {{300, 300, 300, 300, 300, 300},
                                                 {5000, 2000, 300, 300, 300, 300},
                                                 {1000, 1000, 300, 300, 300, 300},
                                                 {4000, 1000, 1000, 1000, 300, 300},
                                                 {4000, 1000, 1000, 1000, 1000, 1000}};
    for (int t = 0; t < 5; ++t) {
        const auto pitch = List(*this, (u"LPitch" + toUtf16(std::to_string(t))).c_str());
        // A dash or gap of no length would never advance along the line.
        bool usable = Complete(pitch, 6);
        // One value of zero or less makes the whole row fall back, so read and default lengths
        // never mix within a line type. For type 1 the defaults 5000 and 2000 become 5 and 2.
        for (int e = 0; usable && e < 6; ++e)
            usable = (*pitch)[static_cast<size_t>(e)] > 0;
        for (int e = 0; e < 6; ++e)
            o.CurrentLineTypePitches.pitch[t][e] =
                Thousandths(usable ? (*pitch)[static_cast<size_t>(e)] : kPitchDefaults[t][e]);
    }

    const auto type = List(*this, u"LType");
    // Complete must come before the indexing it guards. Line types run from 0 to 4, the rows of
    // the pitch table, and width classes from 0 to 7.
    if (!ok || !Complete(type, 2) || (*type)[0] < 0 || (*type)[0] > 4 || (*type)[1] < 0 ||
        (*type)[1] > 7)
        return false;
    o.CurrentLineWidths = widths;
    o.MparamDrawSettings.lineType = static_cast<int32_t>((*type)[0]);
    o.MparamDrawSettings.widthClass = static_cast<int32_t>((*type)[1]);
    return true;
}

void CkProfileTmOptionOld::ReadDimLineSettings(OptionValues& o) const
{
    DimLineSettings& d = o.DimLine;
    const auto style = List(*this, u"DimnStyle");
    // The first value is taken whole and the other six are thousandths: an arrow angle stored as
    // 15000 is 15.
    if (Complete(style, 7)) {
        const auto& v = *style;
        d.termStyle = static_cast<int32_t>(v[0]);
        d.termLength = Thousandths(v[1]);
        d.distance = Thousandths(v[2]);
        d.overshoot = Thousandths(v[3]);
        d.markSize = Thousandths(v[4]);
        d.arrowAngle = Thousandths(v[5]);
        d.slashAngle = Thousandths(v[6]);
    } else {
        const DimLineSettings fresh;
        const LogFont font = d.font;
        d = fresh;
        d.font = font;
    }

    const auto font = List(*this, u"DimnFont");
    // List keeps integers only, so the text is read again for the face. "300,0,400,0,0,0,Arial"
    // gives six numbers, where List stops, and the face after the last comma. These numbers are
    // taken whole, not as thousandths.
    const std::u16string text = GetString(nullptr, u"DimnFont", u"");
    const size_t lastComma = text.rfind(u',');
    LogFont f = DimLineSettings::DefaultDimLineFont();
    if (Complete(font, 6) && lastComma != std::u16string::npos) {
        const auto& v = *font;
        f.height = static_cast<int32_t>(v[0]);
        f.width = static_cast<int32_t>(v[1]);
        f.weight = static_cast<int32_t>(v[2]);
        f.italic = static_cast<uint8_t>(v[3]);
        f.underline = static_cast<uint8_t>(v[4]);
        f.strikeOut = static_cast<uint8_t>(v[5]);
        // A face too long for the record keeps the default face.
        (void)SetDimFontFace(f, std::u16string_view(text).substr(lastComma + 1));
    }
    d.font = f;
}

void CkProfileTmOptionOld::ReadHatchSettings(OptionValues& o) const
{
    HatchOptions& h = o.Hatch;
    // The array order is the order of the values in the key; moving an entry would send a stored
    // value to another field.
    double* fields[28] = {&h.SL_A, &h.SL_S, &h.SC_A0, &h.SC_A1, &h.SC_S0, &h.SC_S1, &h.DL_A,
                          &h.DL_G, &h.DL_S, &h.EA_A,  &h.EA_S,  &h.CY_A,  &h.CY_S,  &h.CY_F,
                          &h.SB_A, &h.SB_H, &h.SB_W,  &h.SB_X,  &h.SB_Y,  &h.RB_A,  &h.RB_H,
                          &h.RB_W, &h.RB_X, &h.RB_Y,  &h.TL_A,  &h.TL_G,  &h.TL_S,  &h.ST_A};
    const auto list = List(*this, u"HatchStyle");
    if (Complete(list, 28)) {
        for (size_t i = 0; i < 28; ++i)
            *fields[i] = Thousandths((*list)[i]);
        // The cylinder pattern needs a spacing and a factor of at least 1.
        if (h.CY_S < 1e-6)
            h.CY_S = 1.6;
        // A stored 999 is 0.999, below 1, and becomes 1.6; 1000 gives 1 and stays.
        if (h.CY_F < 1)
            h.CY_F = 1.6;
        return;
    }
    h = HatchOptions();
    // The old version's defaults for a list that did not read.
    if (list)
        h.SC_A1 = 45;
}

void CkProfileTmOptionOld::ReadColors(OptionValues& o) const
{
    const auto list = List(*this, u"Colors");
    if (!list) {
        o.RasterSystemColor = 0;
        o.DrawColors.fadeOtherLayers = 0;
        o.PenColorTable[kEntrySelectionIndex] = 4;
        o.DrawColors.constructionColorIndex = 12;
        o.DrawColors.printColorMode = 0;
    } else {
        if (!Complete(list, 5))
            return;
        // The checks come before the first store, so a list that fails them changes nothing, not
        // even the two table entries set at the end.
        for (size_t i = 0; i < 4; ++i)
            if ((*list)[i] < 0 || (*list)[i] > 14)
                return;
        o.RasterSystemColor = static_cast<int32_t>((*list)[0]);
        o.DrawColors.fadeOtherLayers = static_cast<int32_t>((*list)[1]);
        o.PenColorTable[kEntrySelectionIndex] = static_cast<Color>((*list)[2]);
        o.DrawColors.constructionColorIndex = static_cast<int32_t>((*list)[3]);
        o.DrawColors.printColorMode = static_cast<int32_t>((*list)[4]);
    }
    o.PenColorTable[kEntrySelectionIndex - 1] = 0;
    o.PenColorTable[kEntryDefaultIndex] = 10;
}

void CkProfileTmOptionOld::ReadConvertText(OptionValues& o) const
{
    ConvTextOptions& c = o.ConvText;
    const auto list = List(*this, u"ConvertText");
    if (Complete(list, 8)) {
        const auto& v = *list;
        c.train = static_cast<int32_t>(v[0]);
        c.deleteRaster = static_cast<int32_t>(v[1]);
        c.alignRatio = Thousandths(v[2]);
        c.spaceRatio = Thousandths(v[3]);
        c.minSize = Thousandths(v[4]);
        c.maxSize = Thousandths(v[5]);
        c.mode = static_cast<int32_t>(v[6]);
        c.minConfidence = static_cast<int32_t>(v[7]);
        return;
    }
    // The pixel sizes at the default resolution ("DPI"; no document is
    // open while settings migrate).
    auto mm = [&](double pixels) {
        char text[64];
        // The divisor is pixels per millimetre: at 400 dpi, 8 pixels give 0.508. Going through
        // "%.6f" text rounds the size to six decimals. DefaultDpi must already be set and not
        // zero.
        snprintfC(text, sizeof text, "%.6f", pixels / (o.DefaultDpi / 25.399999));
        return strtodC(text, nullptr);
    };
    c = ConvTextOptions();
    c.minSize = mm(8);
    c.maxSize = mm(80);
}

void CkProfileTmOptionOld::ReadGeneral(OptionValues& o) const
{
    GeneralOptions& g = o.General;
    auto one = [this](const char16_t* key) -> std::optional<long long> {
        const auto list = List(*this, key);
        return Complete(list, 1) ? std::optional<long long>((*list)[0]) : std::nullopt;
    };
    if (const auto unit = one(u"Unit"); unit && *unit >= 0 && *unit <= 4)
        o.DisplayUnit = static_cast<int32_t>(*unit);
    // The limits are thousandths, so 30 to 2000 dpi pass; any other value leaves DefaultDpi as it
    // was.
    if (const auto dpi = one(u"DPI"); dpi && *dpi >= 30000 && *dpi <= 2000000)
        o.DefaultDpi = Thousandths(*dpi);
    const auto speckle = List(*this, u"Speckle");
    // Returning here leaves the options below untouched, while unit and resolution are already
    // stored. The limit is 1000 after division.
    if (!Complete(speckle, 2) || (*speckle)[0] > 1000000 || (*speckle)[1] > 1000000)
        return; // the old reader stopped here
    o.SpeckleX = Thousandths((*speckle)[0]);
    o.SpeckleY = Thousandths((*speckle)[1]);
    if (const auto deg = one(u"LineDeg");
        deg && Thousandths(*deg) >= kMinAngleStep && Thousandths(*deg) <= kMaxAngleStep)
        o.AngleStep = Thousandths(*deg);
    const auto size = List(*this, u"SelTextSize");
    if (Complete(size, 2)) {
        const double lo = Thousandths((*size)[0]), hi = Thousandths((*size)[1]);
        // Each bound is checked alone: 5000 and 90000 give 5, replaced by 8, and 90, which is
        // kept.
        g.selTextSizeMin = lo >= 8 && lo <= 400 ? lo : 8;
        g.selTextSizeMax = hi >= 8 && hi <= 400 ? hi : 80;
    } else {
        g.selTextSizeMax = 80;
    }
    auto flag = [&](const char16_t* key, int32_t otherwise) {
        // Only 0 and 1 count; a 2 gives the default just as a missing key does. `plain` below
        // takes whatever number reads.
        const auto v = one(key);
        return v && (*v == 0 || *v == 1) ? static_cast<int32_t>(*v) : otherwise;
    };
    g.edge = flag(u"Edge", 0);
    g.wheelScrolls = flag(u"Wheel", 0);
    g.standardPrinting = flag(u"Plot", 1);
    if (const auto v = one(u"CloudPitch"))
        g.cloudPitch = Thousandths(*v);
    if (const auto v = one(u"CloudMaxlen"))
        g.cloudMaxLength = Thousandths(*v);
    auto plain = [&](const char16_t* key, int32_t otherwise) {
        const auto v = one(key);
        return v ? static_cast<int32_t>(*v) : otherwise;
    };
    g.autoSave = plain(u"AutoSave", 0);
    g.autoSaveMinutes = plain(u"AS_Span", 5);
    g.dynamicDrag = plain(u"DynamicDrag", 1);
    g.dragStartDistance = plain(u"DragJudgeLen", 10);
    if (g.dragStartDistance < 1 || g.dragStartDistance > 50) // what the new file keeps
        g.dragStartDistance = 10;
    g.dragEntityMax = plain(u"DragEntNum", 100);
    g.dragPointEntityMax = plain(u"DragPntEntNum", 5);
}

void CkProfileTmOptionOld::ReadConvert(OptionValues& o) const
{
    const auto list = List(*this, u"Convert");
    if (!list)
        return;
    ConvertOptions& c = o.Convert;
    // A missing key has kept the options as they were; a short list resets them all, and a full
    // one is repaired value by value below.
    if (!Complete(list, 8)) {
        c = ConvertOptions();
        return;
    }
    const auto& v = *list;
    c.mode = v[0] == 0 || v[0] == 1 ? static_cast<int32_t>(v[0]) : 0;
    c.smooth = v[1] >= 1 && v[1] <= 10 ? static_cast<int32_t>(v[1]) : 5;
    const double width = Thousandths(v[2]);
    // A stored 12000 is 12, above the limit of 10, and becomes 5.0; 300 gives 0.3 and stays.
    c.contourWidthMax = width >= 0.3 && width <= 10 ? width : 5.0;
    c.deleteRaster = static_cast<int32_t>(v[3]);
    c.straightenAngle = Thousandths(v[4]);
    c.straightenMinLen = Thousandths(v[5]);
    c.straighten = v[6] == 0 || v[6] == 1 ? static_cast<int32_t>(v[6]) : 0;
    c.gapHandling = v[7] == 0 || v[7] == 1 ? static_cast<int32_t>(v[7]) : 0;
}
