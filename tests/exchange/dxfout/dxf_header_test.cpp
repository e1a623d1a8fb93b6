// Header variables and the standard dimension style: the whole HEADER
// section pair by pair against text typed from the output's variable list,
// the unit and the scale, the drawing date across the day line, and the
// style record and its comparison.
#include <gtest/gtest.h>

#include "dxf_driver_fixtures.h"
#include "environment/option_values.h"
#include "exchange/dxfout/dxf_exporter.h"
#include "tests/support/scratch_folder.h"

#include <ctime>

namespace {

// The tests read and change the option values behind Options(), which outlive a single test.
// Resetting them before each test gives the defaults the expected values rest on, and resetting
// them after keeps a changed flag from reaching the next test.
class DxfHeader : public ::testing::Test {
protected:
    void SetUp() override { ResetOptionValues(); }
    void TearDown() override { ResetOptionValues(); }

    // A 420 × 297 sheet whose drawing spans (10, 20) … (110, 220).
    static void Place(DxfExporter& out)
    {
        // The numbers are chosen so the flip of y shows in the output: sheet y runs down and file
        // y runs up, so the extents 20 and 220 come out as 297 − 220 = 77 for the minimum and 297
        // − 20 = 277 for the maximum.
        out.sheetWidth = 420;
        out.sheetHeight = 297;
        out.extentMinX = 10;
        out.extentMaxX = 110;
        out.extentMinY = 20;
        out.extentMaxY = 220;
    }

    static std::vector<DxfPair> HeaderOf(DxfExporter& out, const std::filesystem::path& file)
    {
        // Initialisation has to come before the header on every call, as one test writes the
        // header twice with the same exporter. The checks are EXPECT because ASSERT can only be
        // used in a function returning void; after a failure the pairs are still read and
        // compared.
        EXPECT_EQ(odWriteDxfInit(), 1);
        EXPECT_EQ(out.WriteHeader(), 1);
        return Span(WrittenPairs(file), "SECTION", "HEADER", "ENDSEC");
    }

    // The value pairs that follow variable `name`.
    static std::vector<double> Numbers(const std::vector<DxfPair>& header, const std::string& name)
    {
        // Collects everything between the name and the next pair of code 9 or 0, so a point such
        // as $EXTMIN gives three numbers. A variable that is absent gives an empty list, and one
        // written twice gives both sets, so either fails a comparison. Use it for numeric
        // variables only, since std::stod throws on text.
        std::vector<double> out;
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i].code == 9 && header[i].value == name)
                for (size_t j = i + 1;
                     j < header.size() && header[j].code != 9 && header[j].code != 0; ++j)
                    out.push_back(std::stod(header[j].value));
        return out;
    }
};

// Today's date as the header holds it: the Julian day of Japan's date.
std::string Today()
{
    // Nine hours move UTC to Japan's clock before the whole days are counted, and 2440588 is the
    // Julian day number of 1 January 1970. For 15:00 UTC on 31 December 1989 the division gives
    // 7305 days, hence 2447893.
    const long long local = static_cast<long long>(std::time(nullptr)) + 9 * 3600;
    char text[32];
    std::snprintf(text, sizeof text, "%lld.0", local / 86400 + 2440588);
    return text;
}

TEST_F(DxfHeader, EveryVariableInOrder)
{
    ScratchFolder folder;
    DxfExporter out;
    Place(out);
    // Written again should Japan's day turn meanwhile.
    std::string today = Today();
    auto header = HeaderOf(out, folder / "header.dxf");
    // The clock is read again after writing: if the day is still the same, the header cannot hold
    // another date than the one expected.
    if (Today() != today) {
        today = Today();
        header = HeaderOf(out, folder / "header.dxf");
    }
    // Default dimension options: arrows 3, gap 1, spacing 10, overshoot 1,
    // text 5, 3 decimals, stack ratio 50 %, trailing zeros kept, commas.
    // "$DIMPOST" is a text (no suffix), "$DIMDEC" an integer, and the
    // chamfer and zoom variables carry their "$"; a repeated variable
    // keeps its place and its last value.
    std::string text = R"(0 SECTION
2 HEADER
9 $ACADVER
1 AC1015
9 $DWGCODEPAGE
3 ANSI_932
9 $INSBASE
10 10.0
20 77.0
30 0.0
9 $EXTMIN
10 10.0
20 77.0
30 0.0
9 $EXTMAX
10 110.0
20 277.0
30 0.0
9 $LIMMIN
10 0.0
20 0.0
9 $LIMMAX
10 420.0
20 297.0
9 $ORTHOMODE
70 0
9 $REGENMODE
70 0
9 $FILLMODE
70 1
9 $QTEXTMODE
70 0
9 $DRAGMODE
70 2
9 $LTSCALE
40 1.0
9 $OSMODE
70 0
9 $ATTMODE
70 1
9 $TEXTSIZE
40 5.0
9 $TRACEWID
40 0.05
9 $TEXTSTYLE
7 STANDARD
9 $CLAYER
8 1
9 $CELTYPE
6 BYLAYER
9 $CECOLOR
62 7
9 $DIMSCALE
40 1.0
9 $DIMASZ
40 3.0
9 $DIMEXO
40 1.0
9 $DIMDLI
40 10.0
9 $DIMRND
40 0.0
9 $DIMDLE
40 1.0
9 $DIMDEC
70 3
9 $DIMGAP
40 0.0
9 $DIMJUST
70 0
9 $DIMTP
40 0.0
9 $DIMTXT
40 5.0
9 $DIMCEN
40 0.09
9 $DIMTSZ
40 0.0
9 $DIMTOL
70 0
9 $DIMLIM
70 0
9 $DIMTOLJ
70 1
9 $DIMTDEC
70 2
9 $DIMTIH
70 0
9 $DIMTOH
70 0
9 $DIMTFAC
40 0.5
9 $DIMSD1
70 0
9 $DIMSD2
70 0
9 $DIMSE1
70 0
9 $DIMSE2
70 0
9 $DIMTAD
70 1
9 $DIMZIN
70 0
9 $DIMTZIN
70 0
9 $DIMBLK
1 OPEN30
9 $DIMBLK1
1 OPEN30
9 $DIMBLK2
1 OPEN30
9 $DIMASO
70 1
9 $DIMSHO
70 0
9 $DIMUPT
70 0
9 $DIMPOST
1
9 $DIMAPOST
1
9 $DIMALT
70 0
9 $DIMALTD
70 1
9 $DIMALTE
70 1
9 $DIMCLRT
70 1
9 $DIMALTTZ
70 0
9 $DIMALTU
70 0
9 $DIMALTZ
70 0
9 $DIMSTYLE
2 STANDARD
9 $DIMTXSTY
7 DIMSTANDARD
9 $DIMALTF
40 25.4
9 $DIMLFAC
40 1.0
9 $DIMTOFL
70 0
9 $DIMTVP
40 0.0
9 $DIMTIX
70 0
9 $DIMSOXD
70 0
9 $DIMSAH
70 0
9 $LUNITS
70 2
9 $LUPREC
70 4
9 $AXISMODE
70 0
9 $AXISUNIT
10 0.0
20 0.0
9 $SKETCHINC
40 0.1
9 $FILLETRAD
40 0.0
9 $AUNITS
70 0
9 $AUPREC
70 0
9 $MENU
1 ACAD
9 $ELEVATION
40 0.0
9 $THICKNESS
40 0.0
9 $VIEWDIR
10 0.0
20 0.0
30 1.0
9 $LIMCHECK
70 0
9 $BLIPMODE
70 1
9 $CHAMFERA
40 0.0
9 $CHAMFERB
40 0.0
9 $FASTZOOM
70 1
9 $SKPOLY
70 1
9 $TDCREATE
40 TODAY
9 $TDUPDATE
40 TODAY
9 $TDINDWG
40 0.0
9 $TDUSRTIMER
40 0.0
9 $USRTIMER
70 1
9 $ANGBASE
50 0.0
9 $ANGDIR
70 0
9 $PDMODE
70 65
9 $PDSIZE
40 0.2
9 $PLINEWID
40 0.0
9 $COORDS
70 2
9 $USERI1
70 0
9 $USERI2
70 0
9 $USERI3
70 0
9 $USERI4
70 0
9 $USERI5
70 0
9 $USERR1
40 0.0
9 $USERR2
40 0.0
9 $USERR3
40 0.0
9 $USERR4
40 0.0
9 $USERR5
40 0.0
9 $INSUNITS
70 4
9 $MEASUREMENT
70 1
9 $HANDSEED
5 *
0 ENDSEC
)";
    // TODAY stands in the text twice, for $TDCREATE and $TDUPDATE. The loop ends because the
    // digits put in never contain the word again.
    for (size_t at; (at = text.find("TODAY")) != std::string::npos;)
        text.replace(at, 5, today);
    ExpectSamePairs(Pairs(text), header, "HEADER");
}

// The expected values are the millimetre ones of the full header test divided by 25.4, with the y
// flip done first, so $EXTMIN has 77 / 25.4.
TEST_F(DxfHeader, InchesDivideLengthsButNotTheAlternateFactor)
{
    ScratchFolder folder;
    DxfExporter out;
    Place(out);
    out.settings.CNVUNIT = 1;
    const auto header = HeaderOf(out, folder / "inch.dxf");
    // The ASSERT on the count leaves only this lambda, so a missing variable is reported without
    // an index past the end and the remaining variables are still checked.
    auto expect = [&](const char* name, std::vector<double> values) {
        const auto got = Numbers(header, name);
        ASSERT_EQ(got.size(), values.size()) << name;
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(got[i], values[i], 1e-12) << name << " " << i;
    };
    expect("$TEXTSIZE", {5 / 25.4});
    // $DIMALTF is a conversion factor, not a length, so it stays 25.4 in either unit.
    expect("$DIMALTF", {25.4});
    expect("$EXTMIN", {10 / 25.4, 77 / 25.4, 0});
    expect("$LIMMAX", {420 / 25.4, 297 / 25.4});
    expect("$DIMASZ", {3 / 25.4});
    expect("$DIMTXT", {5 / 25.4});
    expect("$DIMTFAC", {0.5 / 25.4});
    // The line type scale follows the drawing scale, which is 1 here, and not the unit.
    expect("$LTSCALE", {1.0});
}

// Lengths are multiplied by the scale while the two scale variables take its reciprocal, 1 / 0.5 =
// 2. The top extent is flipped and then halved: (297 − 20) × 0.5 = 138.5. Halving is exact in
// binary, so the values can be compared without a tolerance.
TEST_F(DxfHeader, HalfScaleDoublesTheLineTypeAndDimensionScales)
{
    ScratchFolder folder;
    DxfExporter out;
    Place(out);
    out.scale = 0.5;
    const auto header = HeaderOf(out, folder / "half.dxf");
    EXPECT_EQ(Numbers(header, "$LTSCALE"), std::vector<double>{2.0});
    EXPECT_EQ(Numbers(header, "$DIMSCALE"), std::vector<double>{2.0});
    EXPECT_EQ(Numbers(header, "$LIMMAX"), (std::vector<double>{210.0, 148.5}));
    EXPECT_EQ(Numbers(header, "$EXTMAX"), (std::vector<double>{55.0, 138.5, 0.0}));
}

TEST_F(DxfHeader, DimensionStandardGivesTheTextPlacement)
{
    // r = 0 … 3 in bits 4 and 5 of the unit word: DIMTIH, DIMTOH, DIMTAD.
    const int expected[4][3] = {{0, 0, 1}, {0, 0, 0}, {1, 1, 0}, {1, 1, 1}};
    for (uint32_t r = 0; r < 4; ++r) {
        ScratchFolder folder;
        // Only bits 4 and 5 are replaced, r = 2 giving 0x20. The other bits of the word hold
        // further settings, among them the dimension unit in bits 10 to 12, and must stay as they
        // were.
        Options().DimSettingsFlags = (Options().DimSettingsFlags & ~0x30u) | (r << 4);
        DxfExporter out;
        Place(out);
        const auto header = HeaderOf(out, folder / "std.dxf");
        EXPECT_EQ(Numbers(header, "$DIMTIH"), std::vector<double>{double(expected[r][0])}) << r;
        EXPECT_EQ(Numbers(header, "$DIMTOH"), std::vector<double>{double(expected[r][1])}) << r;
        EXPECT_EQ(Numbers(header, "$DIMTAD"), std::vector<double>{double(expected[r][2])}) << r;
    }
}

TEST(DxfDrawingDate, JapansCalendarDayAsAJulianDay)
{
    // Builds a UTC instant from a calendar date; tm counts years from 1900 and months from 0.
    // timegm ignores the machine's time zone, where mktime would make the expected days depend on
    // it. Japan's day turns at 15:00 UTC, which is why the cases sit on either side of that
    // minute.
    auto at = [](int y, int m, int d, int h, int min) {
        std::tm t{};
        t.tm_year = y - 1900;
        t.tm_mon = m - 1;
        t.tm_mday = d;
        t.tm_hour = h;
        t.tm_min = min;
        return static_cast<int64_t>(timegm(&t));
    };
    struct Case {
        int64_t utc;
        double julian;
    } cases[] = {
        {at(1990, 1, 1, 0, 0), 2447893},    // the day's own number
        {at(1989, 12, 31, 15, 0), 2447893}, // 00:00 in Japan already
        {at(1989, 12, 31, 14, 59), 2447892},
        {at(2025, 12, 31, 20, 0), 2461042}, // into the next year
        {at(2024, 2, 28, 15, 0), 2460370},  // onto the leap day
        {at(2024, 2, 29, 15, 0), 2460371},  // and off it into March
    };
    for (const Case& c : cases)
        EXPECT_EQ(DxfExporter::DrawingDate(c.utc), c.julian) << c.utc;
}

// The style record is not a copy of the header's variables: DIMTAD is 3 here and 1 in the header,
// DIMDLE 0 against 1, and the arrow block has a leading underscore. A change to one table
// therefore need not be carried to the other.
TEST_F(DxfHeader, StandardDimensionStyle)
{
    DxfExporter out;
    out.settings.dimTextGap = 0.75;
    tagDXFDIMSTYLE s;
    s.DIMTM = 9; // every field is set anew
    out.FillDimStyle(s);
    EXPECT_EQ(s.name, u"STANDARD");
    EXPECT_EQ(s.DIMBLK, u"_OPEN30");
    EXPECT_EQ(s.DIMTXSTY, u"DIMSTANDARD");
    // Values and expectations are matched by position alone, and a failure names only the index,
    // so a field added here needs its value at the same place in the second array.
    const double reals[] = {s.DIMSCALE, s.DIMASZ,  s.DIMEXO,  s.DIMDLI,  s.DIMEXE,
                            s.DIMRND,   s.DIMDLE,  s.DIMTP,   s.DIMTM,   s.DIMTXT,
                            s.DIMCEN,   s.DIMALTF, s.DIMLFAC, s.DIMTFAC, s.DIMGAP};
    const double realsExpected[] = {1, 3, 1, 10, 1, 0, 0, 0, 0, 5, 0, 25.4, 1, 0.5, 0.75};
    for (size_t i = 0; i < std::size(reals); ++i)
        EXPECT_EQ(reals[i], realsExpected[i]) << "real " << i;
    const int ints[] = {s.DIMTOL,  s.DIMLIM,   s.DIMTIH,  s.DIMTOH,   s.DIMSE1,   s.DIMSE2,
                        s.DIMTAD,  s.DIMZIN,   s.DIMALT,  s.DIMALTD,  s.DIMTOFL,  s.DIMSAH,
                        s.DIMTIX,  s.DIMSOXD,  s.DIMCLRD, s.DIMCLRE,  s.DIMCLRT,  s.DIMUNIT,
                        s.DIMDEC,  s.DIMTDEC,  s.DIMALTU, s.DIMALTTD, s.DIMAUNIT, s.DIMJUST,
                        s.DIMSD1,  s.DIMSD2,   s.DIMTOLJ, s.DIMTZIN,  s.DIMALTZ,  s.DIMALTTZ,
                        s.DIMFIT,  s.DIMUPT,   s.DIMADEC, s.DIMAZIN,  s.DIMATFIT, s.DIMDSEP,
                        s.DIMFRAC, s.DIMLUNIT, s.DIMLWD,  s.DIMLWE,   s.DIMTMOVE};
    // The settings' default keeps trailing zeros, as the dimensions they
    // make show them: DIMZIN and DIMAZIN suppress none.
    const int intsExpected[] = {0, 0, 0, 0, 0, 0, 3, 0, 0, 2, 0, 0, 0, 0, 7,  7, 7, 2,  3,  4, 2,
                                2, 0, 0, 0, 0, 1, 0, 0, 0, 5, 0, 3, 0, 3, 46, 0, 6, -3, -3, 0};
    // Unequal lengths would let the loop read past the shorter table. This checks the number of
    // entries, not their order.
    static_assert(std::size(ints) == std::size(intsExpected));
    for (size_t i = 0; i < std::size(ints); ++i)
        EXPECT_EQ(ints[i], intsExpected[i]) << "integer " << i;

    // The later-version fields only for the later outputs; inches as the
    // dimension unit, or no digit grouping, change the length unit.
    out.settings.OUTTYPE = 2;
    // The same record is filled again, so the zeros prove that the fields are cleared and not left
    // at the 3, 6 and −3 of the first filling.
    out.FillDimStyle(s);
    EXPECT_EQ(s.DIMADEC, 0);
    EXPECT_EQ(s.DIMLUNIT, 0);
    EXPECT_EQ(s.DIMLWD, 0);
    out.settings.OUTTYPE = 1;
    Options().DimText.digitGroup = 0;
    Options().DimText.keepZeros = 0;
    // Without digit grouping DIMLUNIT falls from 6 to 2, and without kept zeros DIMZIN goes from 0
    // to 8 and DIMAZIN from 0 to 2.
    out.FillDimStyle(s);
    EXPECT_EQ(s.DIMLUNIT, 2);
    EXPECT_EQ(s.DIMZIN, 8);
    EXPECT_EQ(s.DIMAZIN, 2);
    Options().DimSettingsFlags = (Options().DimSettingsFlags & ~0x1C00u) | 0x0C00u; // inch
    // Digit grouping is still off at this point, so the 3 also shows that the inch unit takes
    // precedence over the 2 that grouping alone would give.
    out.FillDimStyle(s);
    EXPECT_EQ(s.DIMLUNIT, 3);
}

TEST(DxfDimStyle, ComparisonLooksAtTheFieldsThatShowOnly)
{
    DxfExporter out;
    tagDXFDIMSTYLE base;
    out.FillDimStyle(base);
    EXPECT_TRUE(DxfExporter::SameDimStyle(base, base));
    // Each change to a copy, with the arrows alike (DIMSAH 0) or apart.
    struct Change {
        // The text is printed on failure, apart becomes DIMSAH on both sides, and same is the
        // expected answer. The lambdas capture nothing, which lets them convert to the plain
        // function pointer. Adding 1e-12 to DIMASZ must already count as a difference, so reals
        // are compared exactly.
        const char* what;
        int apart;
        void (*apply)(tagDXFDIMSTYLE&);
        bool same;
    } changes[] = {
        {"DIMASZ", 0, [](tagDXFDIMSTYLE& s) { s.DIMASZ += 1e-12; }, false},
        {"DIMGAP", 0, [](tagDXFDIMSTYLE& s) { s.DIMGAP = 1; }, false},
        {"DIMTXSTY case", 0, [](tagDXFDIMSTYLE& s) { s.DIMTXSTY = u"dimstandard"; }, false},
        {"DIMBLK, alike", 0, [](tagDXFDIMSTYLE& s) { s.DIMBLK = u"_DOT"; }, false},
        {"DIMBLK1, alike", 0, [](tagDXFDIMSTYLE& s) { s.DIMBLK1 = u"_DOT"; }, true},
        {"DIMBLK, apart", 1, [](tagDXFDIMSTYLE& s) { s.DIMBLK = u"_DOT"; }, true},
        {"DIMBLK1, apart", 1, [](tagDXFDIMSTYLE& s) { s.DIMBLK1 = u"_DOT"; }, false},
        {"later DIMBLK2, apart", 1, [](tagDXFDIMSTYLE& s) { s.laterDIMBLK2 = u"_DOT"; }, false},
        {"DIMSCALE", 0, [](tagDXFDIMSTYLE& s) { s.DIMSCALE = 2; }, false},
        {"DIMTOFL", 0, [](tagDXFDIMSTYLE& s) { s.DIMTOFL = 1; }, false},
        {"DIMTOL", 0, [](tagDXFDIMSTYLE& s) { s.DIMTOL = 1; }, true},
        {"DIMTAD", 0, [](tagDXFDIMSTYLE& s) { s.DIMTAD = 0; }, true},
        {"name", 0, [](tagDXFDIMSTYLE& s) { s.name = u"OTHER"; }, true},
    };
    for (const Change& c : changes) {
        tagDXFDIMSTYLE left = base;
        left.DIMSAH = c.apart;
        // The copy is taken after DIMSAH is set, so both sides agree on it and the applied change
        // is the only difference. DIMSAH decides which arrow names count: DIMBLK when it is 0,
        // DIMBLK1 and its companions when it is 1.
        tagDXFDIMSTYLE right = left;
        c.apply(right);
        EXPECT_EQ(DxfExporter::SameDimStyle(left, right), c.same) << c.what;
    }
}

TEST(DxfDimStyle, TerminatorBlockByExactName)
{
    DxfExporter out;
    // Two names differ only in case, so a search that ignored case would return the first block
    // for both. Comparing addresses shows which entry was found; the list keeps ownership, and a
    // name without an exact match gives null.
    for (const char16_t* name : {u"_OPEN30", u"_SMALL", u"_open30"})
        out.terminatorBlocks.push_back(
            std::make_unique<DxfTerminatorBlock>(DxfTerminatorBlock{0, name}));
    EXPECT_EQ(out.FindTerminatorBlock(u"_OPEN30"), out.terminatorBlocks[0].get());
    EXPECT_EQ(out.FindTerminatorBlock(u"_open30"), out.terminatorBlocks[2].get());
    EXPECT_EQ(out.FindTerminatorBlock(u"_Small"), nullptr);
}

} // namespace
