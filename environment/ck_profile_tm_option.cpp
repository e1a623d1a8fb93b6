/*
 * Moves the general option groups, two text histories and some window and folder positions between
 * memory and the INI file. For most groups a table function lists the keys with pointers to their
 * fields and their limits, and both the reader and the writer hand that table to the shared row
 * routines. A reader usually builds the same table a second time on a freshly constructed
 * OptionValues, which supplies the defaults; line types take theirs from the values already in
 * memory. Groups that pass a null section go to the default section of the profile object, so it
 * must be set beforehand. Checks that a row cannot express, such as a trailing separator, follow
 * after the rows are read.
 */
#include "environment/ck_profile_tm_option.h"

#include <cmath>
#include <cstdio>

#include "environment/active_document.h"
#include "environment/option_keys.h"
#include "platform/c_numbers.h"
#include "platform/text.h"

namespace {

using Keys = std::vector<OptionKey>;

// Serves as a wide limit for reals without a tighter one: hatch values use it on both sides of
// zero, cloud and conversion lengths as the upper end.
constexpr double kHuge = 1e6;

// The number is appended without padding: prefix "LWidth" and 3 give "LWidth3".
std::u16string Numbered(const char16_t* prefix, int n)
{
    return prefix + toUtf16(std::to_string(n));
}

// The rows are built on a record the writers only read through; the cast
// lets one table serve both directions.
OptionValues& Rows(const OptionValues& o)
{
    // Holds only while WriteOptionKeys does nothing but read through the pointers. A write through
    // them into an object defined const would be undefined behaviour, so this must not be used for
    // a table that is read into.
    return const_cast<OptionValues&>(o);
}

// Line widths interleaved with their limits, then the pitches row by row,
// then the two defaults.
Keys LineTypeKeys(LineTypeSettings& s)
{
    Keys k;
    for (int n = 0; n < 16; ++n) {
        k.push_back({Numbered(u"LWidth", n), &s.widths.widths[n], 1e-6, 100});
        k.push_back({Numbered(u"LWidthMax", n), &s.widths.thresholds[n], 1e-6, 1000});
    }
    // Type and element are appended as two digits, so "LPitch23" is pitch[2][3]. Both indexes stay
    // below ten, which keeps the names unambiguous.
    for (int t = 0; t < 5; ++t)
        for (int e = 0; e < 6; ++e)
            k.push_back({u"LPitch" + toUtf16(std::to_string(t) + std::to_string(e)),
                         &s.pitches.pitch[t][e], 1e-6, 1000});
    k.push_back({u"LTypeDef", &s.lineType, 0, 4});
    // The limit 15 matches the sixteen widths above, so the class is a valid index into them.
    k.push_back({u"LWidthDef", &s.widthClass, 0, 15});
    return k;
}

Keys PenSketchKeys(OptionValues& o)
{
    Keys k;
    for (int n = 0; n < 3; ++n) {
        k.push_back({Numbered(u"PenSkWidth", n), &o.PenSketch.width[n], 0, 100});
        k.push_back({Numbered(u"PenSkLayer", n), &o.PenSketch.layer[n], 0, 254});
    }
    return k;
}

Keys HatchKeys(OptionValues& o)
{
    HatchOptions& h = o.Hatch;
    const std::pair<const char16_t*, double*> rows[] = {
        {u"SL_A", &h.SL_A},   {u"SL_S", &h.SL_S},   {u"SC_A0", &h.SC_A0}, {u"SC_A1", &h.SC_A1},
        {u"SC_S0", &h.SC_S0}, {u"SC_S1", &h.SC_S1}, {u"DL_A", &h.DL_A},   {u"DL_G", &h.DL_G},
        {u"DL_S", &h.DL_S},   {u"EA_A", &h.EA_A},   {u"EA_S", &h.EA_S},   {u"CY_A", &h.CY_A},
        {u"CY_S", &h.CY_S},   {u"CY_F", &h.CY_F},   {u"SB_A", &h.SB_A},   {u"SB_H", &h.SB_H},
        {u"SB_W", &h.SB_W},   {u"SB_X", &h.SB_X},   {u"SB_Y", &h.SB_Y},   {u"RB_A", &h.RB_A},
        {u"RB_H", &h.RB_H},   {u"RB_W", &h.RB_W},   {u"RB_X", &h.RB_X},   {u"RB_Y", &h.RB_Y},
        {u"TL_A", &h.TL_A},   {u"TL_G", &h.TL_G},   {u"TL_S", &h.TL_S},   {u"ST_A", &h.ST_A},
    };
    // Each key is "Hatch" plus the name in the row, for example "HatchSL_A". All rows share one
    // wide range that includes zero and negative numbers, so a field with a stricter need has to
    // be checked after reading, as ReadHatch does for two of them.
    Keys k;
    for (const auto& [name, field] : rows)
        k.push_back({std::u16string(u"Hatch") + name, field, -kHuge, kHuge});
    return k;
}

Keys ConvTextKeys(OptionValues& o)
{
    ConvTextOptions& c = o.ConvText;
    return {
        {u"CvTx_Tra", &c.train, 0, 1},         {u"CvTx_Del", &c.deleteRaster, 0, 1},
        {u"CvTx_Ali", &c.alignRatio, 0, 1000}, {u"CvTx_Spc", &c.spaceRatio, 0, 1000},
        {u"CvTx_Min", &c.minSize, 0, 1000},    {u"CvTx_Max", &c.maxSize, 0, 1000},
        {u"CvTx_Mod", &c.mode, 0, 255},        {u"CvTx_Cnf", &c.minConfidence, 0, 100},
    };
}

// "ColorSE" lives in the colour table's selection entry, as a pen number;
// `selection` stands in for it while the rows are read or written.
Keys ColorKeys(OptionValues& o, int32_t& selection)
{
    return {
        {u"ColorR", &o.RasterSystemColor, 0, 1},
        {u"ColorV", &o.DrawColors.fadeOtherLayers, 0, 1},
        {u"ColorSE", &selection, 0, 28},
        {u"ColorG", &o.DrawColors.constructionColorIndex, 0, 28},
        {u"ColorB", &o.DrawColors.printColorMode, 0, 14},
    };
}

Keys CloudKeys(OptionValues& o)
{
    // Kept as a table of its own because WriteCloudSettings stores just these two keys, while the
    // general group uses them between its two halves.
    return {{u"CloudPitch", &o.General.cloudPitch, 1e-3, kHuge},
            {u"CloudMaxlen", &o.General.cloudMaxLength, 1e-3, kHuge}};
}

// Up to "WorkDirectory", and after the cloud keys.
Keys GeneralKeysBefore(OptionValues& o)
{
    GeneralOptions& g = o.General;
    // Not all of these rows belong to GeneralOptions: the unit, resolution, speckle sizes and
    // angle step are fields of OptionValues itself.
    return {
        {u"SurveyMode", &g.surveyMode, 0, 1},
        {u"Unit", &o.DisplayUnit, 0, 4},
        {u"DPI", &o.DefaultDpi, 30, 2000},
        {u"SpeckleX", &o.SpeckleX, 0, 1000},
        {u"SpeckleY", &o.SpeckleY, 0, 1000},
        {u"LineDeg", &o.AngleStep, 1e-3, 360},
        {u"SelTxSzMin", &g.selTextSizeMin, 0, 1000},
        {u"SelTxSzMax", &g.selTextSizeMax, 0, 1000},
        {u"Edge", &g.edge, 0, 1},
        {u"Wheel", &g.wheelScrolls, 0, 1},
        {u"Plot", &g.standardPrinting, 0, 1},
        {u"WorkDirectory", &g.workDirectory, 0, 4095},
    };
}

Keys GeneralKeysAfter(OptionValues& o)
{
    GeneralOptions& g = o.General;
    return {
        {u"AutoSave", &g.autoSave, 0, 1},
        {u"AS_Span", &g.autoSaveMinutes, 1, 1440},
        {u"VFilterSave", &g.keepFilterMarks, 0, 1},
        {u"DynamicDrag", &g.dynamicDrag, 0, 1},
        {u"DragJudgeLen", &g.dragStartDistance, 1, 50},
        {u"DragEntNum", &g.dragEntityMax, 0, 1000},
        {u"DragPntEntNum", &g.dragPointEntityMax, 1, 100},
        {u"PrmChrSz", &o.MparamDrawSettings.charSizeStep, 0, 100},
        {u"PrmPanZoom", &g.panZoomFactor, 1.01, 100},
    };
}

Keys ConvertKeys(OptionValues& o)
{
    ConvertOptions& c = o.Convert;
    return {
        {u"CnvMode", &c.mode, 0, 1},
        {u"CnvSmooth", &c.smooth, 1, 10},
        {u"CnvLWMax", &c.contourWidthMax, 0.3, 10},
        {u"CnvDel", &c.deleteRaster, 0, 1},
        {u"CnvModAng", &c.straightenAngle, 0, 45},
        {u"CnvModLen", &c.straightenMinLen, 0, kHuge},
        {u"CnvModFlg", &c.straighten, 0, 1},
        {u"CnvGapFlg", &c.gapHandling, 0, 1},
    };
}

Keys PointModeKeys(OptionValues& o)
{
    // "LineDeg" also stands in GeneralKeysBefore, with the same field and limits. Writing either
    // group stores the angle step, so the two rows must be changed together. The limit 0x3F leaves
    // six bits for the kinds.
    return {
        {u"PModeAuto", &o.PointMode.on, 0, 1},
        {u"PModeASz", &o.PointMode.area, 0, 2},
        {u"PModeFlg", &o.PointMode.kinds, 0, 0x3F},
        {u"LineDeg", &o.AngleStep, 1e-3, 360},
    };
}

void ReadStack(const CkProfile& p, const char16_t* section, const char16_t* countKey,
               const char16_t* itemPrefix, std::vector<std::u16string>& items)
{
    // The count comes from a file anyone may edit; a history never holds
    // more than a few dozen entries.
    constexpr int kMaxItems = 1000;
    // A missing count gives 0 and nothing is read, even if item keys exist. Items are numbered
    // from 1.
    const int count = p.GetInt(section, countKey, 0);
    for (int i = 1; i <= count && i <= kMaxItems; ++i) {
        std::u16string item = p.GetString(section, Numbered(itemPrefix, i).c_str(), u"");
        // Items are appended, so whatever the caller's list already holds stays in front. Numbers
        // without a text are passed over, which closes the gaps WriteStack leaves.
        if (!item.empty())
            items.push_back(std::move(item));
    }
}

// An item is one settings line: a CR or LF left in it (the dialogs turn
// CR LF pairs into the line-break code U+E084) becomes that code too.
std::u16string OneLine(std::u16string_view item)
{
    std::u16string out;
    for (size_t i = 0; i < item.size(); ++i) {
        // A CR directly followed by LF counts as one break: "A", CR, LF, "B" gives a single code
        // between the letters, while LF followed by CR gives two.
        const bool pair = item[i] == u'\r' && i + 1 < item.size() && item[i + 1] == u'\n';
        if (item[i] == u'\r' || item[i] == u'\n')
            out += u'\uE084';
        else
            out += item[i];
        // Steps over the LF of a pair; without this it would add a second code.
        i += pair ? 1 : 0;
    }
    return out;
}

bool WriteStack(const CkProfile& p, const char16_t* section, const char16_t* countKey,
                const char16_t* itemPrefix, const std::vector<std::u16string>& items)
{
    // The section is removed first because a shorter list would otherwise leave old items with
    // higher numbers in the file.
    bool ok = p.ClearSection(section);
    // The count includes empty items although they are not written, since the numbers follow the
    // position in the list. "A", empty, "C" gives count 3 with items 1 and 3, and is read back as
    // "A", "C".
    ok = p.WriteInt(section, countKey, static_cast<int>(items.size())) && ok;
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].empty())
            ok = p.WriteString(section, Numbered(itemPrefix, static_cast<int>(i + 1)).c_str(),
                               OneLine(items[i])) &&
                 ok;
    return ok;
}

// "WorkDirectory" is used with a trailing separator; an empty value stays
// empty: no work folder is set.
void EndWithSeparator(std::u16string& folder)
{
    // The check keeps the step repeatable: a folder that was saved with its separator does not
    // gain a second one on the next read.
    if (!folder.empty() && folder.back() != u'/')
        folder.push_back(u'/');
}

// 8 and 80 pixels in millimetres at `dpi`, rounded through "%.6f".
double PixelsToMm(double pixels, double dpi)
{
    char text[64];
    // At 400 dpi, 8 pixels come to 0.50799998, which the six decimals round to 0.508. `dpi` must
    // not be zero, which ReadConvText sees to for its argument and the document's resolution.
    snprintfC(text, sizeof text, "%.6f", pixels / (dpi / 25.399999));
    return strtodC(text, nullptr);
}

} // namespace

LineTypeSettings LineTypeSettings::From(const OptionValues& o)
{
    // Collects fields from three places in the options into one working record; StoreTo puts the
    // same four back, so a field added to one must be added to the other.
    LineTypeSettings s;
    s.widths = o.CurrentLineWidths;
    s.pitches = o.CurrentLineTypePitches;
    s.lineType = o.MparamDrawSettings.lineType;
    s.widthClass = o.MparamDrawSettings.widthClass;
    return s;
}

void LineTypeSettings::StoreTo(OptionValues& o) const
{
    o.CurrentLineWidths = widths;
    o.CurrentLineTypePitches = pitches;
    o.MparamDrawSettings.lineType = lineType;
    o.MparamDrawSettings.widthClass = widthClass;
}

int CkProfileTmOption::ReadWindowPos(WindowPlacement& out) const
{
    const std::string text = toUtf8(GetString(u"Settings", u"WindowPos", u""));
    WindowPlacement p;
    char tail = 0;
    const int n = std::sscanf(text.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d%c", &p.flags,
                              &p.showCommand, &p.minX, &p.minY, &p.maxX, &p.maxY, &p.left, &p.top,
                              &p.right, &p.bottom, &tail);
    // Fewer than ten numbers reject the whole text, including the empty one of a missing key.
    // Parsing into a local record leaves `out` untouched in that case.
    if (n < 10)
        return 0;
    out = p;
    return 1;
}

bool CkProfileTmOption::WriteWindowPos(const WindowPlacement& p) const
{
    // Ten 32-bit numbers with nine commas and the end need at most 118 characters, so the buffer
    // holds any placement.
    char text[160];
    std::snprintf(text, sizeof text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCommand,
                  p.minX, p.minY, p.maxX, p.maxY, p.left, p.top, p.right, p.bottom);
    return WriteString(u"Settings", u"WindowPos", toUtf16(text));
}

void CkProfileTmOption::ImportLineTypes(LineTypeSettings& working) const
{
    // The working copy's values are the defaults.
    LineTypeSettings before = working;
    ReadOptionKeys(*this, nullptr, LineTypeKeys(working), LineTypeKeys(before));
}

bool CkProfileTmOption::ExportLineTypes(const LineTypeSettings& working) const
{
    LineTypeSettings copy = working;
    return WriteOptionKeys(*this, nullptr, LineTypeKeys(copy));
}

void CkProfileTmOption::ReadLineTypes(OptionValues& o) const
{
    // The values in `o` on entry act as the defaults here, so they must be filled in before the
    // call. The pass through the working record lets this share ImportLineTypes.
    LineTypeSettings s = LineTypeSettings::From(o);
    ImportLineTypes(s);
    s.StoreTo(o);
}

bool CkProfileTmOption::WriteLineTypes(const OptionValues& o) const
{
    return ExportLineTypes(LineTypeSettings::From(o));
}

void CkProfileTmOption::ReadPenSketch(OptionValues& o) const
{
    OptionValues d;
    ReadOptionKeys(*this, nullptr, PenSketchKeys(o), PenSketchKeys(d));
}

bool CkProfileTmOption::WritePenSketch(const OptionValues& o) const
{
    return WriteOptionKeys(*this, nullptr, PenSketchKeys(Rows(o)));
}

void CkProfileTmOption::ReadHatch(OptionValues& o) const
{
    OptionValues d;
    // The common hatch range lets zero and negative numbers through, hence the two checks below. A
    // CY_S of 0.5 is kept, whereas a CY_F of 0.5 becomes 1.6, not 1.
    ReadOptionKeys(*this, nullptr, HatchKeys(o), HatchKeys(d));
    // The cylinder pattern needs a spacing and a factor of at least 1.
    if (o.Hatch.CY_S < 1e-6)
        o.Hatch.CY_S = 1.6;
    if (o.Hatch.CY_F < 1)
        o.Hatch.CY_F = 1.6;
}

bool CkProfileTmOption::WriteHatch(const OptionValues& o) const
{
    return WriteOptionKeys(*this, nullptr, HatchKeys(Rows(o)));
}

void CkProfileTmOption::ReadConvText(OptionValues& o, double dpi) const
{
    // Without a positive argument the active document's resolution is used, and failing that
    // DefaultDpi from `o`. ReadGeneral fills that last field, so it has to run first if the stored
    // resolution is to count.
    if (dpi <= 0) {
        const DocumentServices* doc = ActiveDocumentServices();
        dpi = doc && doc->Resolution() > 0 ? doc->Resolution() : o.DefaultDpi;
    }
    OptionValues d;
    // The resolution affects only the defaults: at 400 dpi a missing minimum becomes 0.508 and a
    // missing maximum 5.08. Sizes found in the file are taken as they stand.
    d.ConvText.minSize = PixelsToMm(8, dpi);
    d.ConvText.maxSize = PixelsToMm(80, dpi);
    ReadOptionKeys(*this, nullptr, ConvTextKeys(o), ConvTextKeys(d));
}

bool CkProfileTmOption::WriteConvText(const OptionValues& o) const
{
    return WriteOptionKeys(*this, nullptr, ConvTextKeys(Rows(o)));
}

void CkProfileTmOption::ReadColors(OptionValues& o) const
{
    int32_t selection = 0, defaultSelection = 0;
    OptionValues d;
    // The default selection colour is the number a new colour table holds in that entry, carried
    // in an integer because the row needs one to point at.
    defaultSelection = static_cast<int32_t>(d.PenColorTable[kEntrySelectionIndex]);
    ReadOptionKeys(*this, nullptr, ColorKeys(o, selection), ColorKeys(d, defaultSelection));
    o.PenColorTable[kEntrySelectionIndex] = static_cast<Color>(selection);
    // Two further indexes kept beside the selection colour.
    o.PenColorTable[kEntrySelectionIndex - 1] = 0;
    // This entry and the one before the selection get fixed numbers on each read, whatever the
    // table held, and WriteColors stores neither of them.
    o.PenColorTable[kEntryDefaultIndex] = 10;
}

bool CkProfileTmOption::WriteColors(const OptionValues& o) const
{
    // The row points at this local copy, since the colour table entry is not an integer field the
    // table can use directly.
    int32_t selection = static_cast<int32_t>(o.PenColorTable[kEntrySelectionIndex]);
    return WriteOptionKeys(*this, nullptr, ColorKeys(Rows(o), selection));
}

void CkProfileTmOption::ReadGeneral(OptionValues& o) const
{
    OptionValues d;
    // The three tables are read in the order WriteGeneral stores them, all with defaults from the
    // same new record.
    ReadOptionKeys(*this, nullptr, GeneralKeysBefore(o), GeneralKeysBefore(d));
    ReadOptionKeys(*this, nullptr, CloudKeys(o), CloudKeys(d));
    ReadOptionKeys(*this, nullptr, GeneralKeysAfter(o), GeneralKeysAfter(d));
    EndWithSeparator(o.General.workDirectory);
}

bool CkProfileTmOption::WriteGeneral(const OptionValues& o) const
{
    bool ok = WriteOptionKeys(*this, nullptr, GeneralKeysBefore(Rows(o)));
    // As elsewhere in this file, the call stands before `&& ok`, so later keys are still written
    // after a failure and the result is true only if every part succeeded.
    ok = WriteCloudSettings(o) && ok;
    return WriteOptionKeys(*this, nullptr, GeneralKeysAfter(Rows(o))) && ok;
}

bool CkProfileTmOption::WriteCloudSettings(const OptionValues& o) const
{
    return WriteOptionKeys(*this, nullptr, CloudKeys(Rows(o)));
}

void CkProfileTmOption::ReadConvert(OptionValues& o) const
{
    OptionValues d;
    ReadOptionKeys(*this, nullptr, ConvertKeys(o), ConvertKeys(d));
}

bool CkProfileTmOption::WriteConvert(const OptionValues& o) const
{
    return WriteOptionKeys(*this, nullptr, ConvertKeys(Rows(o)));
}

void CkProfileTmOption::ReadPointMode(OptionValues& o) const
{
    OptionValues d;
    // A missing "PModeFlg" takes this constant in place of the value a new OptionValues starts
    // with.
    d.PointMode.kinds = kPointKindsWhenMissing;
    ReadOptionKeys(*this, nullptr, PointModeKeys(o), PointModeKeys(d));
}

bool CkProfileTmOption::WritePointMode(const OptionValues& o) const
{
    return WriteOptionKeys(*this, nullptr, PointModeKeys(Rows(o)));
}

void CkProfileTmOption::ReadTextStack(std::vector<std::u16string>& items) const
{
    // Appends to `items` without clearing it, so a caller that wants only the stored history
    // passes an empty list.
    ReadStack(*this, u"TextStack", u"TStackCount", u"TStackItem", items);
}

bool CkProfileTmOption::WriteTextStack(const std::vector<std::u16string>& items) const
{
    return WriteStack(*this, u"TextStack", u"TStackCount", u"TStackItem", items);
}

void CkProfileTmOption::ReadDimTextStack(std::vector<std::u16string>& items) const
{
    ReadStack(*this, u"DimTextStack", u"DTStackCount", u"DTStackItem", items);
}

bool CkProfileTmOption::WriteDimTextStack(const std::vector<std::u16string>& items) const
{
    return WriteStack(*this, u"DimTextStack", u"DTStackCount", u"DTStackItem", items);
}

int CkProfileTmOption::ReadDialogPos(int32_t& x, int32_t& y) const
{
    // A missing coordinate reads as 0 and the result is 1 in either case, so the caller cannot
    // tell an unsaved position from one saved at 0, 0.
    x = GetInt(u"States", u"DialogPos0X", 0);
    y = GetInt(u"States", u"DialogPos0Y", 0);
    return 1;
}

bool CkProfileTmOption::WriteDialogPos(int32_t x, int32_t y) const
{
    const bool ok = WriteInt(u"States", u"DialogPos0X", x);
    return WriteInt(u"States", u"DialogPos0Y", y) && ok;
}

bool CkProfileTmOption::ReadUserFolder(int n, std::u16string& folder, std::u16string& label,
                                       std::u16string& picture) const
{
    // Folder slots are numbered 1 to 5. For another number the three output texts stay unchanged;
    // for a valid one, missing keys give empty texts and still return true.
    if (n < 1 || n > 5)
        return false;
    folder = GetString(nullptr, Numbered(u"UserFolder", n).c_str(), u"");
    label = GetString(nullptr, Numbered(u"UserName", n).c_str(), u"");
    picture = GetString(nullptr, Numbered(u"ImgFolder", n).c_str(), u"");
    return true;
}

bool CkProfileTmOption::WriteUserFolder(int n, std::u16string_view folder,
                                        std::u16string_view label,
                                        std::u16string_view picture) const
{
    if (n < 1 || n > 5)
        return false;
    // All three keys are attempted even if one fails, so a false result can leave the slot partly
    // updated. An invalid number also returns false, but writes nothing.
    bool ok = WriteString(nullptr, Numbered(u"UserFolder", n).c_str(), folder);
    ok = WriteString(nullptr, Numbered(u"UserName", n).c_str(), label) && ok;
    return WriteString(nullptr, Numbered(u"ImgFolder", n).c_str(), picture) && ok;
}
