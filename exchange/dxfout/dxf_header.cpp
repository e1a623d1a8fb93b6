// Header variables and the standard dimension style. The header carries
// the extent and limits in output units and the dimension settings as the
// dimension options give them; the dimension style "STANDARD" carries the
// same settings in millimetres, as the later dimension styles compare them.
#include "exchange/dxfout/dxf_exporter.h"

#include "environment/option_values.h"
#include "exchange/dxfout/dxf_writer.h"
#include "geometry/units.h"

#include <ctime>
#include <functional>
#include <variant>

namespace {

// The dimension options the header and the style read.
struct DimensionOptions {
    double Tmlen, Dist, Span, Offs, TxHeight;
    int32_t Dplce;
    double textGap;
    int32_t ratio; // tolerance text size, percent
    int32_t flags; // bit 3 trailing zeros kept, bit 4 commas, bit 5 blanks
    // Picks one of four sets of text direction and position in WriteHeader, 0 to 3.
    int32_t standard;
    int32_t lengthUnit; // 0 mm, 1 cm, 2 m, 3 inch
};

// Gathers the settings once for both users, so the header and the style start from equal values.
// Lengths are left unconverted: WriteHeader multiplies them by the unit factor, FillDimStyle takes
// them as they are.
DimensionOptions ReadDimensionOptions(double textGap)
{
    const OptionValues& o = Options();
    DimensionOptions d{};
    d.Tmlen = o.DimComm.termSize;
    d.Dist = o.DimComm.gap;
    d.Span = o.DimComm.span;
    d.Offs = o.DimComm.overshoot;
    d.TxHeight = o.DimText.height;
    d.Dplce = o.DimComm.decimals;
    d.textGap = textGap;
    // The percentage is the second byte of the word: 0x4600 gives 0x46, which is 70, and
    // FillDimStyle turns that into a factor of 0.7.
    d.ratio = static_cast<int32_t>((o.RatioWord >> 8) & 0xFF);
    // Kept zeros with digit grouping 1 give 0x18. The two grouping bits exclude each other, and
    // any other grouping value sets neither.
    d.flags = (o.DimText.keepZeros ? 8 : 0) | (o.DimText.digitGroup == 1 ? 0x10 : 0) |
              (o.DimText.digitGroup == 2 ? 0x20 : 0);
    d.standard = static_cast<int32_t>((o.DimSettingsFlags >> 4) & 3);
    d.lengthUnit = GetUnitCode();
    return d;
}

using Value = std::variant<int32_t, double, std::u16string, tagDXFPOINT2, tagDXFPOINT3>;

// The type held by the value selects the writer call, so the literals in the table of WriteHeader
// matter: 0 is written as an integer and 0.0 as a real. The result is the writer's own, with 0
// meaning refused.
int32_t Write(const std::u16string& name, const Value& value)
{
    if (const auto* i = std::get_if<int32_t>(&value))
        return odWriteDxfHeaderIntData(name, *i);
    if (const auto* r = std::get_if<double>(&value))
        return odWriteDxfHeaderFltData(name, *r);
    if (const auto* s = std::get_if<std::u16string>(&value))
        return odWriteDxfHeaderStrData(name, *s);
    if (const auto* p = std::get_if<tagDXFPOINT2>(&value))
        return odWriteDxfHeader2DpntData(name, p->x, p->y);
    const auto& p = std::get<tagDXFPOINT3>(value);
    return odWriteDxfHeader3DpntData(name, p.x, p.y, p.z);
}

} // namespace

// Gives the date as a whole Julian day, without a time of day, on a clock nine hours ahead of UTC.
// For 54000 seconds the local time is 86400, exactly one day, and the result is 2440589.
double DxfExporter::DrawingDate(int64_t utcSeconds)
{
    const int64_t local = utcSeconds + 9 * 3600;
    // Integer division rounds towards zero, so times before 1970 need their own branch to round
    // down: -1 second gives -(86400 / 86400), day -1, and not day 0.
    const int64_t days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
    // 1 January 1970 is Julian day 2440588 (at noon).
    return static_cast<double>(days + 2440588);
}

// Builds the whole table of variables first and then writes it in order. The scale must not be
// zero, since $LTSCALE and $DIMSCALE are its reciprocal.
int DxfExporter::WriteHeader()
{
    const double u = UnitFactor();
    const double s = scale;
    const double H = sheetHeight;
    const DimensionOptions d = ReadDimensionOptions(settings.dimTextGap);
    // Both tables are indexed by the dimension standard; the mask below keeps the index within
    // their four entries.
    static const int32_t tih[] = {0, 0, 1, 1}, tad[] = {1, 0, 0, 1};
    const int r = d.standard & 3;
    // The sheet's y runs down and the output's runs up, so the lower corner comes from the largest
    // sheet y. With a height of 297, extents from 50 to 200 and unit and scale 1, low.y is 97 and
    // high.y is 247.
    const tagDXFPOINT3 low{u * extentMinX * s, u * (H - extentMaxY) * s, 0};
    const tagDXFPOINT3 high{u * extentMaxX * s, u * (H - extentMinY) * s, 0};
    const double date = DrawingDate(static_cast<int64_t>(std::time(nullptr)));

    struct Variable {
        const char16_t* name;
        Value value;
        // False lets the header go on when the writer refuses the variable, as for the current
        // layer and line type.
        bool checked = true;
    };
    // Positions such as the extents take both unit and scale, while dimension sizes take the unit
    // alone and leave the scale to $DIMSCALE: at scale 0.5 that is 2. For $DIMTZIN, flag 8 shifted
    // right by two is bit 2, which the inversion clears, so kept zeros give 0 and dropped zeros
    // give 2.
    const Variable variables[] = {
        {u"$ACADVER",
         std::u16string(settings.OUTTYPE == 2 || settings.OUTTYPE == 3 ? u"AC1009" : u"AC1015")},
        {u"$INSBASE", low},
        {u"$DWGCODEPAGE", std::u16string(u"ANSI_932")},
        {u"$EXTMIN", low},
        {u"$EXTMAX", high},
        {u"$LIMMIN", tagDXFPOINT2{0, 0}},
        {u"$LIMMAX", tagDXFPOINT2{u * sheetWidth * s, u * H * s}},
        {u"$ORTHOMODE", 0},
        {u"$REGENMODE", 0},
        {u"$FILLMODE", 1},
        {u"$QTEXTMODE", 0},
        {u"$DRAGMODE", 2},
        {u"$LTSCALE", 1 / s},
        {u"$OSMODE", 0},
        {u"$ATTMODE", 1},
        {u"$TEXTSIZE", 5.0 * u},
        {u"$TRACEWID", 0.05},
        {u"$TEXTSTYLE", std::u16string(u"STANDARD")},
        {u"$CLAYER", std::u16string(u"1"), false},
        {u"$CELTYPE", std::u16string(u"BYLAYER"), false},
        {u"$CECOLOR", 7},
        {u"$DIMSCALE", 1 / s},
        {u"$DIMASZ", u * d.Tmlen},
        {u"$DIMEXO", u * d.Dist},
        {u"$DIMDLI", u * d.Span},
        {u"$DIMRND", 0.0},
        {u"$DIMDLE", u * d.Offs},
        {u"$DIMDLE", u * d.Offs},
        {u"$DIMDEC", d.Dplce}, // an integer variable (group 70)
        {u"$DIMGAP", u * d.textGap},
        {u"$DIMJUST", 0},
        {u"$DIMTP", 0.0},
        {u"$DIMTXT", u * d.TxHeight},
        {u"$DIMCEN", 0.09},
        {u"$DIMTSZ", 0.0},
        {u"$DIMTOL", 0},
        {u"$DIMLIM", 0},
        {u"$DIMTOLJ", 1},
        {u"$DIMTDEC", 2},
        {u"$DIMTIH", tih[r]},
        {u"$DIMTOH", tih[r]},
        {u"$DIMTFAC", u * d.ratio / 100.0},
        {u"$DIMSD1", 0},
        {u"$DIMSD2", 0},
        {u"$DIMSE1", 0},
        {u"$DIMSE2", 0},
        {u"$DIMTAD", tad[r]},
        // Flag 8 of the settings keeps trailing zeros; DXF's 8 drops them.
        {u"$DIMZIN", (d.flags & 8) ? 0 : 8},
        {u"$DIMTZIN", (~(d.flags >> 2)) & 2},
        {u"$DIMBLK", std::u16string(u"OPEN30")},
        {u"$DIMBLK1", std::u16string(u"OPEN30")},
        {u"$DIMBLK2", std::u16string(u"OPEN30")},
        {u"$DIMASO", 1},
        {u"$DIMSHO", 0},
        {u"$DIMUPT", 0},
        {u"$DIMPOST", std::u16string()}, // a text: the suffix after every value, none
        {u"$DIMAPOST", std::u16string()},
        {u"$DIMALT", 0},
        {u"$DIMALTD", d.Dplce},
        {u"$DIMALTD", 1},
        {u"$DIMALTE", 1},
        {u"$DIMCLRT", 1},
        {u"$DIMALTTZ", 0},
        {u"$DIMALTU", 0},
        {u"$DIMALTZ", 0},
        {u"$DIMSTYLE", std::u16string(u"STANDARD")},
        {u"$DIMTXSTY", std::u16string(u"DIMSTANDARD")},
        {u"$DIMALTF", 25.4},
        {u"$DIMLFAC", 1.0},
        {u"$DIMTOFL", 0},
        {u"$DIMTVP", 0.0},
        {u"$DIMTIX", 0},
        {u"$DIMSOXD", 0},
        {u"$DIMSAH", 0},
        {u"$LUNITS", 2},
        {u"$LUPREC", 4},
        {u"$AXISMODE", 0},
        {u"$AXISUNIT", tagDXFPOINT3{0, 0, 0}},
        {u"$SKETCHINC", 0.1},
        {u"$FILLETRAD", 0.0},
        {u"$AUNITS", 0},
        {u"$AUPREC", 0},
        {u"$MENU", std::u16string(u"ACAD")},
        {u"$ELEVATION", 0.0},
        {u"$THICKNESS", 0.0},
        {u"$VIEWDIR", tagDXFPOINT3{0, 0, 1.0}},
        {u"$LIMCHECK", 0},
        {u"$BLIPMODE", 1},
        {u"$CHAMFERA", 0.0},
        {u"$CHAMFERB", 0.0},
        {u"$FASTZOOM", 1},
        {u"$SKPOLY", 1},
        {u"$TDCREATE", date},
        {u"$TDUPDATE", date},
        {u"$TDINDWG", 0.0},
        {u"$TDUSRTIMER", 0.0},
        {u"$USRTIMER", 1},
        {u"$ANGBASE", 0.0},
        {u"$ANGDIR", 0},
        {u"$PDMODE", 65},
        {u"$PDSIZE", 0.2},
        {u"$PLINEWID", 0.0},
        {u"$COORDS", 2},
        {u"$USERI1", 0},
        {u"$USERI2", 0},
        {u"$USERI3", 0},
        {u"$USERI4", 0},
        {u"$USERI5", 0},
        {u"$USERR1", 0.0},
        {u"$USERR2", 0.0},
        {u"$USERR3", 0.0},
        {u"$USERR4", 0.0},
        {u"$USERR5", 0.0},
        // The unit of the drawing, for readers that scale by it: without it
        // an inch drawing reads as unitless (millimetres 4 and metric 1,
        // inches 1 and imperial 0). R12 has neither; its file leaves them out.
        {u"$INSUNITS", settings.CNVUNIT == 0 ? 4 : 1},
        {u"$MEASUREMENT", settings.CNVUNIT == 0 ? 1 : 0},
    };
    // The first refusal of a checked variable ends the header with 0; the variables before it have
    // already been passed to the writer.
    for (const Variable& v : variables) {
        const int32_t accepted = Write(v.name, v.value);
        if (!accepted && v.checked)
            return 0;
    }
    return 1;
}

void DxfExporter::FillDimStyle(tagDXFDIMSTYLE& style) const
{
    const DimensionOptions d = ReadDimensionOptions(settings.dimTextGap);
    // Resets whatever the caller's record held, so a field not assigned below has its default and
    // nothing is left over from an earlier use.
    style = tagDXFDIMSTYLE{};
    style.name = u"STANDARD";
    style.flags = 0;
    style.DIMBLK = u"_OPEN30";
    style.DIMSCALE = 1.0;
    style.DIMASZ = d.Tmlen;
    style.DIMEXO = d.Dist;
    style.DIMDLI = d.Span;
    style.DIMEXE = d.Offs;
    style.DIMTXT = d.TxHeight;
    style.DIMALTF = 25.4;
    style.DIMLFAC = 1.0;
    style.DIMTFAC = d.ratio / 100.0;
    style.DIMGAP = d.textGap;
    style.DIMTAD = 3;
    // As the header: the dimensions the settings make keep their zeros
    // when flag 8 is set.
    style.DIMZIN = (d.flags & 8) ? 0 : 8;
    style.DIMALTD = 2;
    style.DIMCLRD = style.DIMCLRE = style.DIMCLRT = 7;
    style.DIMUNIT = 2;
    style.DIMDEC = d.Dplce;
    style.DIMTDEC = 4;
    style.DIMALTU = 2;
    style.DIMALTTD = 2;
    style.DIMTXSTY = u"DIMSTANDARD";
    style.DIMTOLJ = 1;
    style.DIMFIT = 5;
    // These are the output types whose header names AC1015; for the AC1009 types 2 and 3 the
    // fields keep their defaults.
    if (settings.OUTTYPE == 0 || settings.OUTTYPE == 1) {
        style.DIMADEC = d.Dplce;
        style.DIMALTRND = 0;
        style.DIMAZIN = (d.flags & 8) ? 0 : 2;
        style.DIMATFIT = 3;
        style.DIMDSEP = 46;
        style.DIMFRAC = 0;
        // Inches are tested first and win over digit grouping: inch with commas gives 3,
        // millimetres with commas or blanks 6, and millimetres without grouping 2.
        style.DIMLUNIT = d.lengthUnit == 3 ? 3 : (d.flags & 0x30) ? 6 : 2;
        style.DIMLWD = style.DIMLWE = -3;
        style.DIMTMOVE = 0;
    }
}

// Matches the exact name and returns the first hit, or null when there is none. The block still
// belongs to terminatorBlocks, so the pointer must not be deleted or kept after its entry is
// removed.
const DxfTerminatorBlock* DxfExporter::FindTerminatorBlock(const std::u16string& name) const
{
    for (const auto& block : terminatorBlocks)
        if (block->name == name)
            return block.get();
    return nullptr;
}

// Tells whether two styles agree in the fields compared here. The name is left out, so styles with
// different names can be equal, and so are others such as DIMTAD. A field that starts to vary
// between styles has to be added, or differing styles will count as the same. Reals are compared
// exactly, so both sides must come from the same calculation to match.
bool DxfExporter::SameDimStyle(const tagDXFDIMSTYLE& a, const tagDXFDIMSTYLE& b)
{
    if (!(a.DIMASZ == b.DIMASZ && a.DIMEXE == b.DIMEXE && a.DIMEXO == b.DIMEXO &&
          a.DIMGAP == b.DIMGAP && a.DIMDEC == b.DIMDEC && a.DIMADEC == b.DIMADEC &&
          a.DIMZIN == b.DIMZIN && a.DIMAZIN == b.DIMAZIN && a.DIMLUNIT == b.DIMLUNIT &&
          a.DIMCLRD == b.DIMCLRD && a.DIMCLRE == b.DIMCLRE && a.DIMLWD == b.DIMLWD &&
          a.DIMLWE == b.DIMLWE && a.DIMCLRT == b.DIMCLRT && a.DIMSAH == b.DIMSAH &&
          a.laterDIMLDRBLK == b.laterDIMLDRBLK))
        return false;
    // DIMSAH is already known to be equal, so testing one side is enough. At 0 both ends share
    // DIMBLK and the separate blocks are ignored; otherwise only DIMBLK1 and DIMBLK2 count.
    if (a.DIMSAH == 0) {
        if (a.DIMBLK != b.DIMBLK || a.laterDIMBLK != b.laterDIMBLK)
            return false;
    } else if (a.DIMBLK1 != b.DIMBLK1 || a.DIMBLK2 != b.DIMBLK2 ||
               a.laterDIMBLK1 != b.laterDIMBLK1 || a.laterDIMBLK2 != b.laterDIMBLK2) {
        return false;
    }
    return a.DIMSE1 == b.DIMSE1 && a.DIMSE2 == b.DIMSE2 && a.DIMDLI == b.DIMDLI &&
           a.DIMTXT == b.DIMTXT && a.DIMTXSTY == b.DIMTXSTY && a.DIMLFAC == b.DIMLFAC &&
           a.DIMTP == b.DIMTP && a.DIMTM == b.DIMTM && a.DIMPOST == b.DIMPOST &&
           a.DIMTIH == b.DIMTIH && a.DIMTMOVE == b.DIMTMOVE && a.DIMTOH == b.DIMTOH &&
           a.DIMUPT == b.DIMUPT && a.DIMTOFL == b.DIMTOFL && a.DIMSCALE == b.DIMSCALE;
}
