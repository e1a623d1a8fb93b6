/*
 * Moves the conversion settings between a parameter file and memory, and converts lengths between
 * pixels and millimetres or inches. A read fills the record key by key and then runs the clamp,
 * where the range rules are kept. A write stores the record as it stands, so values changed in
 * memory need a separate clamp call. The length conversions take the resolution as an argument and
 * do not look at the shared record.
 */
#include "environment/cnv_settings.h"

#include "environment/ck_profile.h"
#include "platform/c_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr const char16_t* kParam = u"CNVPARAM";
constexpr const char16_t* kSingle = u"CNVSINGLE";
constexpr const char16_t* kMulti = u"CNVMULTI";
constexpr double kMmPerInch = 25.399999;
constexpr int32_t kMaxVertices = 134217727;

// Copies the key byte by byte, which suits plain ASCII names. Indexes count from 0 and keys from
// 1: index 0 gives LAYERWIDTH1, index 15 gives LAYERWIDTH16.
std::u16string numbered(const char* key, size_t n)
{
    const std::string text = key + std::to_string(n + 1);
    return std::u16string(text.begin(), text.end());
}

double roundSix(double value)
{
    char text[64];
    snprintfC(text, sizeof text, "%.6f", value);
    return strtodC(text, nullptr);
}

int32_t within(int32_t value, int32_t low, int32_t high)
{
    return std::clamp(value, low, high);
}

// NaN and infinities give `fallback`; the rest is held to [low, high].
double within(double value, double low, double high, double fallback)
{
    // std::clamp would hand a NaN straight back, since comparisons with NaN are false. Infinity
    // also takes the fallback, not the upper limit.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

} // namespace

CnvSettings::CnvSettings()
{
    // The member initialiser leaves the widths at 0, below the clamp's one-pixel minimum. With 1.0
    // a new record passes ClampCnvSettings unchanged.
    LAYERWIDTH.fill(1.0);
}

CnvSettings& ConversionSettings()
{
    static CnvSettings settings;
    return settings;
}

bool ReadCnvParamFile(const std::filesystem::path& path, CnvSettings& s)
{
    // The profile would make a missing file: a reader must not.
    std::error_code ec;
    // These checks come before the first assignment, which keeps the record untouched when the
    // result is false.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec) ||
        !std::ifstream(path, std::ios::binary))
        return false;
    const CkProfile p(path);
    // Passing the present value as the default lets an absent key keep it. Keys with a literal
    // default below are reset instead, whatever the record held.
    s.SEPLAYER = p.GetInt(kParam, u"SEPLAYER", s.SEPLAYER);
    s.CNVTYPE = p.GetInt(kParam, u"CNVTYPE", s.CNVTYPE);
    s.ENABLELAYER = p.GetInt(kParam, u"ENABLELAYER", s.ENABLELAYER);
    s.CNVUNIT = p.GetInt(kParam, u"CNVUNIT", s.CNVUNIT);
    for (size_t n = 0; n < s.LAYERWIDTH.size(); ++n) {
        // A missing width enters as 1.0, and the clamp then raises it to the width before it:
        // after a width of 5 it becomes 5.
        s.LAYERWIDTH[n] = p.GetDouble(kParam, numbered("LAYERWIDTH", n).c_str(), 1.0);
        s.LAYERCOL[n] = p.GetInt(kParam, numbered("LAYERCOL", n).c_str(), 0);
    }
    s.SEPARC = p.GetInt(kParam, u"SEPARC", s.SEPARC);
    s.SEPARROW = p.GetInt(kParam, u"SEPARROW", s.SEPARROW);
    s.POLYCUT = p.GetInt(kParam, u"POLYCUT", 0);
    s.POLYCUTNUM = p.GetInt(kParam, u"POLYCUTNUM", 2);
    s.OUTRASTIMAGE = p.GetInt(kParam, u"OUTRASTIMAGE", 0);
    s.OUTBLOCK = p.GetInt(kParam, u"OUTBLOCK", 0);
    s.DIMANALYZE = p.GetInt(kParam, u"DIMANALYZE", 0);
    s.VECTONLY = p.GetInt(kSingle, u"VECTONLY", s.VECTONLY);
    s.USEFILLTER = p.GetInt(kMulti, u"USEFILLTER", s.USEFILLTER);
    s.FILLTERHEIGHT = p.GetDouble(kMulti, u"FILLTERHEIGHT", 0);
    s.FILLTERWIDTH = p.GetDouble(kMulti, u"FILLTERWIDTH", 0);
    s.CNVMODE = p.GetInt(kMulti, u"CNVMODE", s.CNVMODE);
    s.CNVSMOOTH = p.GetInt(kMulti, u"CNVSMOOTH", s.CNVSMOOTH);
    s.MAXLINEWIDTH = p.GetDouble(kMulti, u"MAXLINEWIDTH", 0);
    s.OUTTYPE = p.GetInt(kMulti, u"OUTTYPE", 0);
    ClampCnvSettings(s);
    return true;
}

bool WriteCnvParamFile(const std::filesystem::path& path, const CnvSettings& s)
{
    const CkProfile p(path);
    bool ok = p.CreateIniFile();
    // Once ok is false the && skips the write, so after the first failure no further keys are
    // written.
    const auto integer = [&](const char16_t* section, const char16_t* key, int32_t value) {
        ok = ok && p.WriteInt(section, key, value);
    };
    const auto real = [&](const char16_t* section, const char16_t* key, double value) {
        ok = ok && p.WriteDouble(section, key, value);
    };
    integer(kParam, u"SEPLAYER", s.SEPLAYER);
    integer(kParam, u"CNVTYPE", s.CNVTYPE);
    integer(kParam, u"ENABLELAYER", s.ENABLELAYER);
    integer(kParam, u"CNVUNIT", s.CNVUNIT);
    for (size_t n = 0; n < s.LAYERWIDTH.size(); ++n) {
        real(kParam, numbered("LAYERWIDTH", n).c_str(), s.LAYERWIDTH[n]);
        integer(kParam, numbered("LAYERCOL", n).c_str(), s.LAYERCOL[n]);
    }
    integer(kParam, u"SEPARC", s.SEPARC);
    integer(kParam, u"SEPARROW", s.SEPARROW);
    integer(kParam, u"POLYCUT", s.POLYCUT);
    integer(kParam, u"POLYCUTNUM", s.POLYCUTNUM);
    integer(kParam, u"OUTRASTIMAGE", s.OUTRASTIMAGE);
    integer(kParam, u"OUTBLOCK", s.OUTBLOCK);
    integer(kParam, u"DIMANALYZE", s.DIMANALYZE);
    integer(kSingle, u"VECTONLY", s.VECTONLY);
    integer(kMulti, u"USEFILLTER", s.USEFILLTER);
    real(kMulti, u"FILLTERHEIGHT", s.FILLTERHEIGHT);
    real(kMulti, u"FILLTERWIDTH", s.FILLTERWIDTH);
    integer(kMulti, u"CNVMODE", s.CNVMODE);
    integer(kMulti, u"CNVSMOOTH", s.CNVSMOOTH);
    real(kMulti, u"MAXLINEWIDTH", s.MAXLINEWIDTH);
    integer(kMulti, u"OUTTYPE", s.OUTTYPE);
    return ok;
}

void ClampCnvSettings(CnvSettings& s)
{
    const auto flag = [](int32_t& v) { v = v != 0 ? 1 : 0; };
    s.CNVTYPE = within(s.CNVTYPE, 0, 3);
    s.CNVUNIT = within(s.CNVUNIT, 0, 1);
    s.CNVMODE = within(s.CNVMODE, 0, 1);
    s.CNVSMOOTH = within(s.CNVSMOOTH, 1, 9);
    s.OUTTYPE = within(s.OUTTYPE, 0, kCnvOutputTypes - 1);
    s.POLYCUTNUM = within(s.POLYCUTNUM, 2, kMaxVertices);
    for (int32_t* f : {&s.SEPLAYER, &s.ENABLELAYER, &s.SEPARC, &s.SEPARROW, &s.POLYCUT,
                       &s.OUTRASTIMAGE, &s.OUTBLOCK, &s.DIMANALYZE, &s.VECTONLY, &s.USEFILLTER})
        flag(*f);
    s.FILLTERHEIGHT = within(s.FILLTERHEIGHT, 0.0, kCnvMaxPixels, 0.0);
    s.FILLTERWIDTH = within(s.FILLTERWIDTH, 0.0, kCnvMaxPixels, 0.0);
    s.MAXLINEWIDTH = within(s.MAXLINEWIDTH, 0.0, kCnvMaxPixels, 0.0);
    // The contour conversion takes the widths as rising thresholds of at
    // least one pixel.
    double lowest = 1.0;
    for (size_t n = 0; n < s.LAYERWIDTH.size(); ++n) {
        // The lower limit is the result for the entry before, so 3, 2, 5 becomes 3, 3, 5. Equal
        // neighbours are allowed.
        s.LAYERWIDTH[n] = within(s.LAYERWIDTH[n], lowest, kCnvMaxPixels, lowest);
        lowest = s.LAYERWIDTH[n];
        s.LAYERCOL[n] = within(s.LAYERCOL[n], 0, 6);
    }
    // CnvPixelsToUnit divides by the resolution, so a zero, negative or non-finite value is
    // replaced.
    if (!std::isfinite(s.dpi) || s.dpi <= 0)
        s.dpi = 200.0;
}

void ResetLineWidths(CnvSettings& settings, double dpi)
{
    // Unit 0 selects millimetres: at 200 dpi the first width, 0.15 mm, becomes 1.181102 pixels.
    for (size_t n = 0; n < settings.LAYERWIDTH.size(); ++n)
        settings.LAYERWIDTH[n] = CnvUnitToPixels(kBuiltInLineWidthsMm[n], 0, dpi);
}

double CnvPixelsToUnit(double pixels, int32_t unit, double dpi)
{
    // Units other than 1 count as millimetres. At 200 dpi, 100 pixels are 0.5 inch or about 12.7
    // mm. The caller must pass a non-zero dpi.
    return roundSix(unit == 1 ? pixels / dpi : pixels / (dpi / kMmPerInch));
}

double CnvUnitToPixels(double value, int32_t unit, double dpi)
{
    return roundSix(unit == 1 ? value * dpi : value * dpi / kMmPerInch);
}
