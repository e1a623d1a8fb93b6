// The dimension groups of CkProfileTmOption: the shape lines in the option
// INI, "DimText", "DimComm" and "DimDef" in the dimension INI. Four keys
// are switches of the dimension format (zeros, digit grouping, arc kind,
// terminator direction) and two fields of the unit word ("Std", "Run");
// they are read as present-or-absent, with their own defaults.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "environment/ck_profile_tm_option.h"
#include "environment/option_keys.h"
#include "platform/text.h"

namespace {

using Keys = std::vector<OptionKey>;

// Counts UTF-16 units, not bytes. It bounds the face rows of both font groups and the two face
// setters below, so a name the setters accept also fits the rows.
constexpr size_t kFaceMax = 31;   // the face name field of a font record
constexpr size_t kScaleMax = 254; // bytes of the scale text, without its end

// Font fields as integers while they pass through the rows.
struct FontRows {
    int32_t italic, underline, strikeOut;
    std::u16string face;

    explicit FontRows(const LogFont& f)
        : italic(f.italic), underline(f.underline), strikeOut(f.strikeOut), face(f.face())
    {}
};

// The rows hold pointers into `s` and `f`, so both must outlive the returned table. The font's
// three style flags and its face go through `f`; the caller has to copy them back into the font
// after a read, as ReadDimLine does.
Keys DimLineKeys(DimLineSettings& s, FontRows& f)
{
    return {
        {u"DimPntSty", &s.termStyle, 0, 255},
        {u"DimPntLen", &s.termLength, 0, 1000},
        {u"DimLen1", &s.distance, -1000, 1000},
        {u"DimLen2", &s.overshoot, -1000, 1000},
        {u"DimMark", &s.markSize, 0, 1000},
        {u"DimArrAng", &s.arrowAngle, 0, 180},
        {u"DimSlaAng", &s.slashAngle, 0, 180},
        {u"DimFontH", &s.font.height, -10000, 10000},
        {u"DimFontW", &s.font.width, -10000, 10000},
        {u"DimFontWt", &s.font.weight, 0, 1000},
        {u"DimFontI", &f.italic, 0, 255},
        {u"DimFontU", &f.underline, 0, 255},
        {u"DimFontS", &f.strikeOut, 0, 255},
        {u"DimFontF", &f.face, 0, kFaceMax},
    };
}

// WriteDimText relies on the order of these rows: it splits the table after the fourth row and
// takes the last one to be the font. A row added or moved here changes where the other keys are
// written.
Keys DimTextKeys(DimTextSettings& t)
{
    return {
        {u"TxPenNo", &t.penNo, 0, 284},        {u"TxBold", &t.bold, 0, 255},
        {u"TxItalic", &t.italic, 0, 255},      {u"TxClip", &t.clip, 0, 255},
        {u"TxHeight", &t.height, 0, 1e4},      {u"TxWidth", &t.width, 0, 1e4},
        {u"TxXInc", &t.xInc, -1e4, 1e4},       {u"TxYInc", &t.yInc, -1e4, 1e4},
        {u"TxFont", &t.fontFace, 0, kFaceMax},
    };
}

// Before the two switches, then after them.
Keys DimCommKeysBefore(DimCommSettings& c)
{
    return {
        {u"PenNo", &c.penNo, 0, 284},          {u"Dplce", &c.decimals, 0, 255},
        {u"Ordpl", &c.ordDecimals, 0, 255},    {u"TmTp", &c.termType, 0, 255},
        {u"LtmTp", &c.leaderTermType, 0, 255},
    };
}

Keys DimCommKeysAfter(DimCommSettings& c)
{
    // The slant names "%.10f" because "%g" keeps only six significant digits: 0.2617993878 would
    // be stored as 0.261799. The lower limit of the scale is above zero, so zero is outside its
    // range.
    return {
        {u"Span", &c.span, -1e4, 1e4},      {u"Dist", &c.gap, -1e4, 1e4},
        {u"Offs", &c.overshoot, -1e4, 1e4}, {u"OverL", &c.outerLineLen, -1e4, 1e4},
        {u"ShiftL", &c.shift, -1e4, 1e4},   {u"Sslt", &c.slantAngle, -10, 10, "%.10f"},
        {u"Tmlen", &c.termSize, 0, 1e4},    {u"LtmLen", &c.leaderTermSize, 0, 1e4},
        {u"Scale", &c.scale, 1e-9, 1e9},
    };
}

Keys DimCommExtKeys(DimCommSettings& c)
{
    // These keys share the section "DimComm" with the two tables above but none of their names, so
    // the two groups can be read and written independently.
    return {
        {u"DimrHLn", &c.radiusExtLines, 0, 255},
        {u"DimTmAutoRev", &c.autoReverseTerms, 0, 255},
        {u"DimTmRevLen", &c.autoReverseLen, 0, 1e4},
        {u"ADimNrTerm", &c.angularTermSwitch, 0, 255},
        {u"DimzLineSw", &c.coordLineSw, 0, 255},
        {u"DimzValTyp", &c.coordValType, 0, 255},
        {u"DimzMark", &c.coordMark, 0, 255},
        {u"DimzMarkH", &c.coordMarkHeight, 0, 1e4},
        {u"ClipR", &c.clipValue, 0, 1e4},
        {u"DimsLnScale", &c.dimsLineScale, 0, 1e6},
        {u"TermClip", &c.termClip, 0, 255},
    };
}

// A switch: the stored number when the key is present, else `absent`.
int32_t ReadSwitch(const CkProfile& p, const char16_t* section, const char16_t* key, int32_t absent)
{
    // The lookup yields 0 for a missing key and for an empty value, and both give `absent`. A
    // value that is present but has no digits, such as "abc", is read as 0 instead.
    std::u16string text;
    if (!p.LookupString(section, key, nullptr, text))
        return absent;
    return p.GetInt(section, key, absent);
}

void ReadDimLine(const CkProfile& p, DimLineSettings& s)
{
    const DimLineSettings d;
    // `f` starts from the font in `s` and `df` from the default font; the rows then point at these
    // integers because the font's own fields are narrower.
    FontRows f(s.font), df(d.font);
    DimLineSettings dcopy = d;
    ReadOptionKeys(p, kOptionSection, DimLineKeys(s, f), DimLineKeys(dcopy, df));
    // The rows limit the three flags to 0 to 255, which is what lets them go back into one byte
    // each without losing bits.
    s.font.italic = static_cast<uint8_t>(f.italic);
    s.font.underline = static_cast<uint8_t>(f.underline);
    s.font.strikeOut = static_cast<uint8_t>(f.strikeOut);
    s.font.setFaceName(f.face);
    // The remaining font fields have no key in the INI. They are set from the default font on each
    // read, so whatever `s` held in them before is replaced.
    const LogFont base = DimLineSettings::DefaultDimLineFont();
    s.font.escapement = base.escapement;
    s.font.orientation = base.orientation;
    s.font.charSet = base.charSet;
    s.font.outPrecision = base.outPrecision;
    s.font.clipPrecision = base.clipPrecision;
    s.font.quality = base.quality;
    s.font.pitchAndFamily = base.pitchAndFamily;
}

bool WriteDimLine(const CkProfile& p, const DimLineSettings& s)
{
    // The table needs non-const fields to point at, so the rows are built on a copy, which must
    // live until the write returns.
    DimLineSettings copy = s;
    FontRows f(s.font);
    return WriteOptionKeys(p, kOptionSection, DimLineKeys(copy, f));
}

} // namespace

bool SetDimFontFace(LogFont& font, std::u16string_view face)
{
    // A name that is too long is refused, not cut, and the font keeps its old face. 31 characters
    // pass, 32 do not.
    if (face.size() > kFaceMax)
        return false;
    font.setFaceName(face);
    return true;
}

bool SetDimTextFontFace(DimTextSettings& text, std::u16string_view face)
{
    if (face.size() > kFaceMax)
        return false;
    text.fontFace = face;
    return true;
}

bool SetDimScaleText(DimCommSettings& comm, std::u16string_view text)
{
    std::string bytes;
    // The limit applies to the converted bytes: 127 two-byte characters make 254 and fit, 128 make
    // 256 and are refused. An embedded NUL is refused because DimScaleText stops at the first one.
    // The field is still untouched on each of these failures.
    if (!utf16ToCp932(text, bytes) || bytes.size() > kScaleMax ||
        bytes.find('\0') != std::string::npos)
        return false;
    // Clearing the whole field first removes the tail of a longer earlier text and leaves the new
    // one terminated.
    std::fill(std::begin(comm.scaleText), std::end(comm.scaleText), '\0');
    std::copy(bytes.begin(), bytes.end(), comm.scaleText);
    return true;
}

std::u16string DimScaleText(const DimCommSettings& comm)
{
    // The search stops after 254 bytes, so a field without a NUL in that range yields all 254
    // bytes and nothing past them is read.
    const std::string_view bytes(comm.scaleText,
                                 std::find(comm.scaleText, comm.scaleText + kScaleMax, '\0') -
                                     comm.scaleText);
    std::u16string text;
    (void)cp932ToUtf16(bytes, text, Unconvertible::Replace); // entered through SetDimScaleText
    return text;
}

void CkProfileTmOption::ReadDimLineSettings(OptionValues& o) const
{
    ReadDimLine(*this, o.DimLine);
}

bool CkProfileTmOption::WriteDimLineSettings(const OptionValues& o) const
{
    return WriteDimLine(*this, o.DimLine);
}

void CkProfileTmOption::ImportDimLineSettings(DimLineSettings& working) const
{
    ReadDimLine(*this, working);
}

bool CkProfileTmOption::ExportDimLineSettings(const DimLineSettings& working) const
{
    return WriteDimLine(*this, working);
}

void CkProfileTmOption::ReadDimText(OptionValues& o) const
{
    DimTextSettings d;
    ReadOptionKeys(*this, u"DimText", DimTextKeys(o.DimText), DimTextKeys(d));
    // The key has the opposite sense of the field: a missing key or 0 keeps the zeros, any other
    // number drops them.
    o.DimText.keepZeros = ReadSwitch(*this, u"DimText", u"ZOmit", 0) == 0 ? 1 : 0;
    // A missing key means grouping 1, while a present number other than 1 or 2 means 0; "5"
    // therefore turns grouping off. The key is spelled with three m's here and in WriteDimText,
    // and both must match to find stored values.
    const int32_t group = ReadSwitch(*this, u"DimText", u"Commma", 1);
    o.DimText.digitGroup = static_cast<uint8_t>(group == 1 || group == 2 ? group : 0);
    std::u16string slant;
    if (LookupString(u"DimText", u"TxSlan", nullptr, slant)) {
        const double v = ParseLeadingReal(slant);
        // A slant beyond 10 either way, or one that is not finite, falls back to the default: "12"
        // does, "-0.25" is kept. Text without a number parses as 0.0 and is accepted as such.
        o.DimText.slant = std::isfinite(v) && std::fabs(v) <= 10 ? v : d.slant;
    } else {
        o.DimText.slant = d.slant;
    }
}

bool CkProfileTmOption::WriteDimText(const OptionValues& o) const
{
    DimTextSettings t = o.DimText;
    Keys keys = DimTextKeys(t);
    // The font row is taken off the table so that it can be written last, after the slant. Its
    // pointer still leads into `t`.
    const OptionKey font = keys.back();
    keys.pop_back();
    // Pen, bold, italic and clip come first, then the two switches, then height, width and the two
    // increments. In each line below the write stands before `&& ok`, so a failed key does not
    // stop the later ones.
    bool ok = WriteOptionKeys(*this, u"DimText", Keys(keys.begin(), keys.begin() + 4));
    ok = WriteInt(u"DimText", u"ZOmit", t.keepZeros ? 0 : 1) && ok;
    ok = WriteInt(u"DimText", u"Commma", t.digitGroup == 2 ? 2 : t.digitGroup == 1 ? 1 : 0) && ok;
    ok = WriteOptionKeys(*this, u"DimText", Keys(keys.begin() + 4, keys.end())) && ok;
    ok = WriteDouble(u"DimText", u"TxSlan", t.slant, "%.10f") && ok;
    return WriteOptionKeys(*this, u"DimText", {font}) && ok;
}

void CkProfileTmOption::ReadDimComm(OptionValues& o) const
{
    DimCommSettings d;
    DimCommSettings& c = o.DimComm;
    ReadOptionKeys(*this, u"DimComm", DimCommKeysBefore(c), DimCommKeysBefore(d));
    // The two switches differ in their defaults: a missing "ArcTp" gives 0, a missing "TmDir"
    // gives 1. Any nonzero number becomes 1.
    c.arcType = ReadSwitch(*this, u"DimComm", u"ArcTp", 0) != 0 ? 1 : 0;
    c.termDir = ReadSwitch(*this, u"DimComm", u"TmDir", 1) != 0 ? 1 : 0;
    ReadOptionKeys(*this, u"DimComm", DimCommKeysAfter(c), DimCommKeysAfter(d));
    std::u16string scale;
    // SetDimScaleText leaves the field as it was when it refuses a text, so the fallback has to be
    // stored explicitly for a missing, overlong or unconvertible value.
    if (!LookupString(u"DimComm", u"ScaleS", nullptr, scale) || !SetDimScaleText(c, scale))
        (void)SetDimScaleText(c, u"1/1"); // always fits
    const Keys last = {{u"TmTpNr", &c.termTypeNr, 0, 255}};
    const Keys lastDefault = {{u"TmTpNr", &d.termTypeNr, 0, 255}};
    ReadOptionKeys(*this, u"DimComm", last, lastDefault);
}

bool CkProfileTmOption::WriteDimComm(const OptionValues& o) const
{
    DimCommSettings c = o.DimComm;
    bool ok = WriteOptionKeys(*this, u"DimComm", DimCommKeysBefore(c));
    // Both switches are reduced to 0 or 1, the same two values ReadDimComm produces.
    ok = WriteInt(u"DimComm", u"ArcTp", c.arcType ? 1 : 0) && ok;
    ok = WriteInt(u"DimComm", u"TmDir", c.termDir ? 1 : 0) && ok;
    ok = WriteOptionKeys(*this, u"DimComm", DimCommKeysAfter(c)) && ok;
    ok = WriteString(u"DimComm", u"ScaleS", DimScaleText(c)) && ok;
    return WriteInt(u"DimComm", u"TmTpNr", c.termTypeNr) && ok;
}

void CkProfileTmOption::ReadDimCommExt(OptionValues& o) const
{
    DimCommSettings d;
    ReadOptionKeys(*this, u"DimComm", DimCommExtKeys(o.DimComm), DimCommExtKeys(d));
}

bool CkProfileTmOption::WriteDimCommExt(const OptionValues& o) const
{
    DimCommSettings c = o.DimComm;
    return WriteOptionKeys(*this, u"DimComm", DimCommExtKeys(c));
}

void CkProfileTmOption::ReadDimDef(OptionValues& o) const
{
    const int rate = GetInt(u"DimDef", u"DeciRate", 100);
    // Only the low byte of the word is replaced; the upper bits belong to other settings and stay.
    // A rate outside 1 to 255 counts as 100, so "300" gives 100.
    o.RatioWord =
        (o.RatioWord & ~0xFFu) | static_cast<uint32_t>(rate >= 1 && rate <= 255 ? rate : 100);
    const int style = GetInt(u"DimDef", u"Std", 0);
    // The style occupies bits 4 and 5, which are cleared first so that an old style cannot mix
    // with the new one. Style 2 sets 0x20; 0 or a number above 3 leaves both bits clear.
    o.DimSettingsFlags &= ~0x30u;
    if (style >= 1 && style <= 3)
        o.DimSettingsFlags |= static_cast<uint32_t>(style) << 4;
    // Bit 6 is set when the key is missing or exactly 1; any other number, 2 included, clears it.
    if (GetInt(u"DimDef", u"Run", 1) == 1)
        o.DimSettingsFlags |= 0x40u;
    else
        o.DimSettingsFlags &= ~0x40u;
}

bool CkProfileTmOption::WriteDimDef(const OptionValues& o) const
{
    // This is the inverse of ReadDimDef: flags of 0x60 are written as Std 2 and Run 1. A low byte
    // of 0 is written as 0 but comes back as 100.
    bool ok = WriteInt(u"DimDef", u"DeciRate", static_cast<int>(o.RatioWord & 0xFF));
    ok = WriteInt(u"DimDef", u"Std", static_cast<int>((o.DimSettingsFlags >> 4) & 3)) && ok;
    return WriteInt(u"DimDef", u"Run", static_cast<int>((o.DimSettingsFlags >> 6) & 1)) && ok;
}
