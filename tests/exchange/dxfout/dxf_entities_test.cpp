// The entity writer against ezdxf and dxflib: every kind of entity written
// into model space and into a block, in millimetres and in inches at
// another scale, read back and compared with values worked out by hand
// (y flipped about the sheet height 297, angles in degrees, the arc's
// sense, the ellipse's ratio and parameters, the spline's knots, points,
// weights and tangents, the polyline's vertices and closure). Besides: a
// text holding every character that means something to DXF or MTEXT, a
// dimension exploded into lines and one text, and the refusals that stop
// the output.
#include "dxf_entity_harness.h"

#include "entities/arc.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/draw/face_names.h"
#include "entities/draw/font_table.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "entities/trace/sub_term.h"
#include "environment/option_values.h"
#include "tests/support/entity_fixtures.h"

#include <algorithm>
#include <numbers>
#include <set>
#include <tuple>

namespace {

constexpr double kPi = std::numbers::pi;

std::string Hex(const std::u16string& text)
{
    return Hex16(text);
}

class DxfEntityWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        GlobalFontTable.entries.clear();
    }
    void TearDown() override
    {
        ResetOptionValues();
        FontNameList = {};
    }
};

// A cubic spline with stored tangents and two fit points; closed when
// asked (its tangents then come from the control polygon).
std::unique_ptr<CKRVNurbs> MakeSpline(bool closed)
{
    auto s = std::make_unique<CKRVNurbs>();
    s->layer = 2;
    s->pen = 6;
    s->degree = 3;
    s->flags = closed ? 9 : 8;
    s->knots = {0, 0, 0, 0, 1, 1, 1, 1};
    s->controlPoints = {{0, 0}, {3, 4}, {30, 20}, {40, 0}};
    if (closed)
        s->weights = {1, 0.5, 2, 1};
    s->fitPoints = {{0, 0}, {40, 0}, {99, 99}}; // the third is not counted
    s->fitCount = 2;
    s->reservedValues[0] = 1e-10;
    s->reservedValues[1] = 1e-9;
    s->reservedValues[2] = 1e-8;
    s->startTangent = {1, 2};
    s->endTangent = {3, -4};
    return s;
}

struct OutputCase {
    int unit;     // CNVUNIT
    double scale; // the exporter's scale
};

// The sample entities of entity_fixtures.h and two splines as ezdxf must
// read them: type and fields, coordinates multiplied by k = unit factor ×
// scale after the flip y → 297 − y.
std::vector<Fields> ExpectedSamples(const OutputCase& c, const std::u16string& face)
{
    const double u = c.unit ? 1 / 25.4 : 1.0, k = u * c.scale;
    auto P = [k](double x, double y) { return Fields{N(k * x), N(k * (297 - y))}; };
    auto cat = [](Fields a, const Fields& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<Fields> out;
    out.push_back(cat(cat({"LINE"}, P(1.25, -2.5)), P(100.125, 42.0)));
    // Centre (10, 20), start (15, 20) to the right, end (10, 15) above it
    // once flipped: 0° to 90° counter-clockwise.
    out.push_back(cat(cat({"ARC"}, P(10, 20)), {N(k * 5), "0", "90"}));
    out.push_back(cat(cat({"CIRCLE"}, P(-7.5, 3)), {N(k * 2.25)}));
    out.push_back(cat(cat({"LINE"}, P(0, 1)), P(2, 3)));
    out.push_back(cat(cat({"LINE"}, P(2, 3)), P(4, 5)));
    // Text "A1 寸法" CR LF "B" at (30, 40), direction (0.6, 0.8), height
    // 3.5: the baseline runs at −53.13° once flipped, so the first line
    // stands 3.5 above the second along (0.8, 0.6).
    const std::u16string open = u"{\\f" + face + u"|b0|i0|c128|p0;\\W1.0;";
    const std::u16string first = u"A1 寸法", second = u"B";
    out.push_back({"MTEXT", N(k * (30 + 2.8)), N(k * (297 - 40 + 2.1)), N(k * 3.5), "7", "0.6",
                   "-0.8", "STANDARD", Hex(open + first + u"}"), Hex(first), Hex(first)});
    out.push_back({"MTEXT", N(k * 30), N(k * 257), N(k * 3.5), "7", "0.6", "-0.8", "STANDARD",
                   Hex(open + second + u"}"), Hex(second), Hex(second)});
    // Closed square at elevation 125.5 (unit factor only).
    Fields poly = {"POLYLINE", "1", "4"};
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
        poly = cat(cat(poly, P(x, y)), {N(u * 125.5)});
    out.push_back(poly);
    // Ellipse a 8, b 3 at 0.5 rad: major axis (8 cos 0.5, −8 sin 0.5).
    out.push_back(
        cat(cat({"ELLIPSE"}, P(50, 60)),
            {N(k * 8 * std::cos(0.5)), N(-k * 8 * std::sin(0.5)), "0.375", "0", N(2 * kPi)}));
    // Elliptic arc a 2, b 1 from (2, 0) to (0, 1), below the centre on the
    // sheet: once flipped it runs from parameter 0 round to 3π/2.
    out.push_back(cat(cat({"ELLIPSE"}, P(0, 0)), {N(k * 2), "0", "0.5", "0", N(1.5 * kPi)}));
    // Fill: two boundaries of codes 2 and 5, each the square (0,0)–(5,5)
    // with its first point repeated; the first code (ANSI37) rules, with
    // its own angles 0.5° and 1° and spacings 1.5 and 2 mm (ANSI37's 3.175
    // at scale 1), spaced as the drawing is.
    Fields hatch = {"HATCH", "ANSI37", "0", N(1.5 * k / (3.175 * u)), "2"};
    for (int loop = 0; loop < 2; ++loop) {
        hatch.push_back("E5");
        const double pts[6][2] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}, {0, 0}};
        for (int i = 0; i < 5; ++i)
            hatch = cat(cat(cat(hatch, {"L"}), P(pts[i][0], pts[i][1])),
                        P(pts[i + 1][0], pts[i + 1][1]));
    }
    // The definition lines run through the corner (5, 5) the screen starts
    // from, one every spacing across them.
    const double a1 = 0.5 * kPi / 180, a2 = kPi / 180;
    hatch = cat(cat(cat(hatch, {"2", "0.5"}), P(5, 5)),
                {N(-std::sin(a1) * 1.5 * k), N(std::cos(a1) * 1.5 * k), "0", "1"});
    hatch = cat(cat(hatch, P(5, 5)), {N(-std::sin(a2) * 2 * k), N(std::cos(a2) * 2 * k), "0"});
    out.push_back(hatch);
    // Splines: knots as stored, points converted, weights 1 when the curve
    // has none (a file leaves out weights that are all 1 and marks a curve
    // with others rational); tangents with y negated, from the control
    // polygon when closed ((0,0)→(3,4) and (30,20)→(40,0), both unit
    // vectors).
    for (bool closed : {false, true}) {
        Fields s = {"SPLINE", closed ? "13" : "8", "3", "8", "0", "0", "0", "0", "1", "1", "1", "1",
                    "4"};
        for (auto [x, y] : {std::pair{0.0, 0.0}, {3.0, 4.0}, {30.0, 20.0}, {40.0, 0.0}})
            s = cat(s, P(x, y));
        s = cat(s, closed ? Fields{"4", "1", "0.5", "2", "1"} : Fields{"0"});
        s = cat(cat(cat(s, {"2"}), P(0, 0)), P(40, 0));
        const double r = std::sqrt(500.0);
        s = cat(s,
                closed ? Fields{"0.6", "-0.8", N(10 / r), N(20 / r)} : Fields{"1", "-2", "3", "4"});
        out.push_back(s);
    }
    return out;
}

std::vector<std::unique_ptr<CKRsVt>> AllSamples()
{
    std::vector<std::unique_ptr<CKRsVt>> all = MakeSampleEntities();
    all.push_back(MakeSpline(false));
    all.push_back(MakeSpline(true));
    return all;
}

} // namespace

// Every kind into model space and into a block, for millimetres at scale 1
// and inches at scale 2: ezdxf's audit is clean and both spaces hold what
// the hand-worked table says; pen sketches and construction lines give
// nothing and do not stop the output.
TEST_F(DxfEntityWriter, EveryKindReadsBackAsWorkedOutByHand)
{
    for (const OutputCase& c : {OutputCase{0, 1.0}, OutputCase{1, 2.0}}) {
        SCOPED_TRACE("unit " + std::to_string(c.unit) + " scale " + N(c.scale));
        EntityOutput out;
        out.exporter.settings.CNVUNIT = c.unit;
        out.exporter.scale = c.scale;
        tagDXFBLOCK block;
        block.layer = u"0";
        block.name = u"G0";
        ASSERT_EQ(odWriteDxfBlockData(block), 1);

        const auto samples = AllSamples();
        std::vector<std::string> before;
        for (const auto& e : samples)
            before.push_back(Describe(*e));
        for (const auto& e : samples) {
            EXPECT_EQ(out.Write(*e), 1) << e->GetType();
            EXPECT_EQ(out.Write(*e, u"G0"), 1) << e->GetType();
        }
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_EQ(Describe(*samples[i]), before[i]) << "the entity is left as it was";

        const OracleReport ezdxf = out.Read();
        ExpectCleanAudit(ezdxf);
        const std::u16string face(CurrentTextFont.face());
        const std::vector<Fields> expected = ExpectedSamples(c, face);
        ExpectSameLines(expected, SpaceOf(ezdxf, "MODEL"), "model space");
        ExpectSameLines(expected, SpaceOf(ezdxf, "G0"), "block G0");

        // dxflib reads the same geometry (its hatch and spline lines carry
        // counts only; its texts are the raw contents).
        const OracleReport dxflib = ReadWithDxflib(out.dxf);
        ASSERT_TRUE(dxflib.ran);
        std::vector<Fields> plain;
        for (const Fields& f : dxflib.Of("ENTITY"))
            if (f[0] == "MODEL" && (f[1] == "LINE" || f[1] == "ARC" || f[1] == "CIRCLE")) {
                Fields line = {f[1]};
                line.insert(line.end(), f.begin() + 5, f.end());
                plain.push_back(std::move(line));
            }
        const std::vector<Fields> geometry(expected.begin(), expected.begin() + 5);
        ExpectSameLines(geometry, plain, "dxflib lines, arc and circle");
    }
}

// The layer assignment gives every record its header, and the layer and
// colour come from the exporter's state, as for any entity: split by
// document layer, the layer is the entity's layer number and the colour
// the full map of colour number 4.
TEST_F(DxfEntityWriter, RecordsTakeTheLayerAndColourOfTheState)
{
    EntityOutput out;
    out.exporter.settings.CNVTYPE = 1;
    CKRVLine line;
    line.layer = 12;
    line.pen = 9; // colour number 4
    line.end = {10, 0};
    ASSERT_EQ(out.Write(line), 1);
    const OracleReport ezdxf = out.Read();
    ExpectCleanAudit(ezdxf);
    ExpectSameLines({{"LINE", "12", "2", "0", "297", "10", "297"}}, SpaceOf(ezdxf, "MODEL", true),
                    "line");
}

// A text holding every character that means something to the file or to
// MTEXT: it cannot break the file's lines nor the text's formatting, and
// ezdxf reads back the formatting the writer meant and, as plain text, the
// characters as typed.
TEST_F(DxfEntityWriter, TextWithEverySpecialCharacterRoundTrips)
{
    const std::u16string emoji = u"\U0001F600";
    // Backslashes (one before "U+", one before "P", one at the end), braces,
    // a caret, "%%" before special-character letters, a lone percent,
    // characters code page 932 lacks and one outside the basic plane.
    const std::u16string line1 =
        u"a\\b{c}d^e %%d %%p 100% \\P \\U+0041 \\M+1234 €½" + emoji + u" end\\";
    // Overline on and off, and the glyph marker, which stays.
    const std::u16string line2 = u"x\uE089over\uE08C\uE08Dy";
    // A lone CR is a paragraph break inside its line.
    const std::u16string line3 = u"lone\rCR";
    CKRVText text;
    text.height = 2;
    text.insert = {10, 20};
    text.text = line1 + u"\uE084" + line2 + u"\r\n" + line3;

    EntityOutput out;
    out.exporter.facePitchAndFamily = [](std::u16string_view face) {
        return face == CurrentTextFont.face() ? 49 : 0;
    };
    ASSERT_EQ(out.Write(text), 1);
    const OracleReport ezdxf = out.Read();
    ExpectCleanAudit(ezdxf);

    const std::u16string open =
        u"{\\f" + std::u16string(CurrentTextFont.face()) + u"|b0|i0|c128|p49;\\W1.0;";
    const std::u16string raw1 =
        u"a\\\\b\\{c\\}d^e %{}%d %{}%p 100% \\\\P \\\\U+0041 \\\\M+1234 €½" + emoji + u" end\\\\";
    const std::u16string raw2 = u"x\\Oover\\o\uE08Dy";
    const std::u16string raw3 = u"lone\\PCR";
    const std::u16string plain2 = u"xover\uE08Dy", plain3 = u"lone\nCR";
    // Three lines, each 2 mm above the next from the origin (10, 277) up.
    const std::vector<Fields> want = {
        {"MTEXT", "10", "281", "2", "7", "1", "0", "STANDARD", Hex(open + raw1 + u"}"), Hex(line1),
         Hex(line1)},
        {"MTEXT", "10", "279", "2", "7", "1", "0", "STANDARD", Hex(open + raw2 + u"}"), Hex(plain2),
         Hex(plain2)},
        {"MTEXT", "10", "277", "2", "7", "1", "0", "STANDARD", Hex(open + raw3 + u"}"), Hex(plain3),
         Hex(plain3)},
    };
    ExpectSameLines(want, SpaceOf(ezdxf, "MODEL"), "texts");

    // Every group code of the file is still a number on its own line, and
    // dxflib finds the three texts.
    std::vector<DxfPair> pairs;
    EXPECT_TRUE(ReadPairs(out.dxf, pairs));
    const OracleReport dxflib = ReadWithDxflib(out.dxf);
    ASSERT_TRUE(dxflib.ran);
    EXPECT_EQ(dxflib.Of("ENTITY").size(), 3u);
}

// A dimension without its pieces builds them and goes out as seven lines
// (dimension line, two extension lines, two open arrows of two strokes)
// and one text in the dimension's face, bold and italic from its flags.
TEST_F(DxfEntityWriter, DimensionExplodesIntoLinesAndOneText)
{
    FontNameList.names = {u"Face0", u"Dim Face"};
    FontNameList.flags = {1, 1};
    CKRsVtGrp root;
    auto made = std::make_unique<CKRVDiml>();
    CKRVDiml& dim = *made;
    dim.m_bDimFlags = kDimExtLine1 | kDimExtLine2 | kDimTermDir;
    dim.m_dSpan = 10;
    dim.m_dGap = 1;
    dim.m_dOverrun = 2;
    dim.m_nTerm1 = dim.m_nTerm2 = 1;
    dim.m_dTermSize1 = dim.m_dTermSize2 = 3;
    dim.m_nLineWidth = 5;
    dim.m_dHeight = 3;
    dim.m_nFontIndex = 1;
    dim.m_bFontFlags = 3;
    dim.layer = 4;
    tagDVT2D s[12] = {};
    s[1] = {30, 5};
    s[3] = {30, 0};
    s[5] = s[11] = {15, 12};
    dim.SetDefiningPoints(&root, s, 1);
    ASSERT_GT(root.AppendEntity(std::move(made), 1), 0);
    dim.m_pSubEnts.reset();

    EntityOutput out;
    out.Current(dim);
    out.exporter.lineTypeIndex = 2;
    ASSERT_EQ(out.exporter.WriteDimension(root, u""), 1);
    EXPECT_EQ(out.exporter.typeCode, kTypeDimLinear);
    EXPECT_EQ(out.exporter.lineTypeIndex, 2);
    ASSERT_NE(dim.m_pSubEnts, nullptr);

    CKRVText shown;
    dim.MakeLeaderTextEntity(&root, shown);
    ASSERT_FALSE(shown.text.empty());
    const OracleReport ezdxf = out.Read();
    ExpectCleanAudit(ezdxf);
    const std::vector<Fields> read = SpaceOf(ezdxf, "MODEL");
    ASSERT_EQ(read.size(), 8u);

    using Segment = std::tuple<double, double, double, double>;
    auto normal = [](double ax, double ay, double bx, double by) {
        auto r = [](double v) { return std::round(v * 1e9) / 1e9; };
        if (std::tie(bx, by) < std::tie(ax, ay))
            std::swap(ax, bx), std::swap(ay, by);
        return Segment{r(ax), r(ay), r(bx), r(by)};
    };
    const double c = 3 * std::cos(kPi / 18), sn = 3 * std::sin(kPi / 18);
    // The sheet strokes with y flipped to 297 − y.
    std::multiset<Segment> want = {
        normal(0, 287, 30, 287),           normal(0, 296, 0, 285),
        normal(30, 291, 30, 285),          normal(0, 287, c, 287 - sn),
        normal(0, 287, c, 287 + sn),       normal(30, 287, 30 - c, 287 - sn),
        normal(30, 287, 30 - c, 287 + sn),
    };
    std::multiset<Segment> got;
    for (size_t i = 0; i < 7; ++i) {
        ASSERT_EQ(read[i][0], "LINE") << i;
        double v[4];
        for (int j = 0; j < 4; ++j)
            ASSERT_TRUE(NumberField(read[i][1 + j], v[j]));
        got.insert(normal(v[0], v[1], v[2], v[3]));
    }
    EXPECT_EQ(got, want);

    const double a = std::atan2(-shown.dir.y, shown.dir.x);
    ASSERT_EQ(read[7][0], "MTEXT");
    ExpectSameFields({"MTEXT", N(shown.insert.x), N(297 - shown.insert.y), N(shown.height), "7",
                      N(std::cos(a)), N(std::sin(a)), "STANDARD"},
                     Fields(read[7].begin(), read[7].begin() + 8), "text");
    EXPECT_EQ(read[7][8].substr(0, Hex(u"{\\fDim Face|b1|i1|c128|p0;").size()),
              Hex(u"{\\fDim Face|b1|i1|c128|p0;"));
}

// What stops the output and what does not: no output file, a record the
// library refuses (a text at a non-finite point, a polyline with a
// non-finite vertex, a spline whose counts disagree, a degenerate
// ellipse); a text of height 0 is named and left out. R12 outputs hand
// every kind over and the writer gives each its R12 form: nothing is left
// out and nothing later than R12 is in the file.
TEST_F(DxfEntityWriter, RefusalsStopAndR12KeepsEveryKindInItsR12Form)
{
    const auto samples = MakeSampleEntities();
    {
        EntityOutput out;
        std::fclose(out.exporter.outputFile);
        out.exporter.outputFile = nullptr;
        EXPECT_EQ(out.Write(*samples[0]), 0) << "no output file";
    }
    EntityOutput out;
    CKRVText lost;
    lost.text = u"x";
    lost.height = 3;
    lost.insert = {std::nan(""), 0};
    EXPECT_EQ(out.Write(lost), 0);
    CKRVText flat;
    flat.text = u"x";
    flat.layer = 6;
    EXPECT_EQ(out.Write(flat), 1);
    ASSERT_EQ(out.exporter.unwritten.size(), 1u);
    EXPECT_EQ(out.exporter.unwritten[0].type, kTypeText);
    EXPECT_EQ(out.exporter.unwritten[0].layer, 6);
    CKRVPolyLine poly;
    poly.vertices = {{0, 0}, {std::nan(""), 1}};
    EXPECT_EQ(out.Write(poly), 0);
    auto spline = MakeSpline(false);
    spline->knots.pop_back();
    EXPECT_EQ(out.Write(*spline), 0);
    CKRVOval flatOval;
    flatOval.a = 0;
    flatOval.b = 0;
    EXPECT_EQ(out.Write(flatOval), 0);

    // As the header of an R12 output says.
    ASSERT_EQ(odWriteDxfHeaderStrData(u"$ACADVER", u"AC1009"), 1);
    for (int type : {2, 3}) {
        out.exporter.settings.OUTTYPE = type;
        for (const auto& e : samples)
            EXPECT_EQ(out.Write(*e), 1) << e->GetType();
    }
    const OracleReport ezdxf = out.Read();
    ExpectCleanAudit(ezdxf);
    std::map<std::string, int> kinds;
    for (const Fields& f : SpaceOf(ezdxf, "MODEL"))
        ++kinds[f[0]];
    ASSERT_FALSE(ezdxf.Of("VERSION").empty());
    EXPECT_EQ(ezdxf.Of("VERSION")[0][0], "AC1009");
    // Twice each: the line, the arrow's two legs, the arc, the circle, the
    // text's two lines, and the polyline, ellipse and elliptic arc as
    // polylines. The fill's two boundaries are the same square, which
    // even-odd leaves empty, as the R2000 hatch of it is.
    const std::map<std::string, int> expected = {
        {"ARC", 2}, {"CIRCLE", 2}, {"LINE", 6}, {"POLYLINE", 6}, {"TEXT", 4}};
    EXPECT_EQ(kinds, expected);
}

// An ellipse stored with b > a goes out with ratio a/b and its axis turned
// by 90°; the entity keeps its values.
TEST_F(DxfEntityWriter, EllipseWithLongerSecondAxisTurnsItsAxis)
{
    CKRVOval oval;
    oval.centre = {20, 30};
    oval.a = 3;
    oval.b = 8;
    oval.rot = 0.25;
    EntityOutput out;
    ASSERT_EQ(out.Write(oval), 1);
    EXPECT_EQ(oval.a, 3);
    EXPECT_EQ(oval.b, 8);
    EXPECT_EQ(oval.rot, 0.25);
    const OracleReport ezdxf = out.Read();
    ExpectCleanAudit(ezdxf);
    const double t = 0.25 + kPi / 2;
    ExpectSameLines({{"ELLIPSE", "20", "267", N(8 * std::cos(t)), N(-8 * std::sin(t)), "0.375", "0",
                      N(2 * kPi)}},
                    SpaceOf(ezdxf, "MODEL"), "ellipse");
}

// An open polyline gets flags 0, a closed one 1; an arc whose direction
// flag is set runs the other way round, so its ends exchange angles.
TEST_F(DxfEntityWriter, ClosureAndSenseFollowTheirFlags)
{
    EntityOutput out;
    for (int open : {1, 0}) {
        CKRVPolyLine poly;
        poly.open = open;
        poly.vertices = {{0, 0}, {4, 0}, {4, 3}};
        ASSERT_EQ(out.Write(poly), 1);
    }
    CKRVArc arc;
    arc.centre = {10, 20};
    arc.radius = 5;
    arc.start = {15, 20};
    arc.end = {10, 15};
    arc.direction = 1;
    ASSERT_EQ(out.Write(arc), 1);
    const OracleReport ezdxf = out.Read();
    ExpectCleanAudit(ezdxf);
    const Fields vertices = {"0", "297", "0", "4", "297", "0", "4", "294", "0"};
    Fields open = {"POLYLINE", "0", "3"}, closed = {"POLYLINE", "1", "3"};
    open.insert(open.end(), vertices.begin(), vertices.end());
    closed.insert(closed.end(), vertices.begin(), vertices.end());
    ExpectSameLines({open, closed, {"ARC", "10", "277", "5", "90", "0"}}, SpaceOf(ezdxf, "MODEL"),
                    "polylines and arc");
}

// The pieces of a dimension one by one: arcs each way round (their ends
// exchanged when the piece runs through increasing sheet angles), an arc
// of radius 0 left out, an oblique tick as one line, a dot and a whole
// circle as circles, a terminator kind without strokes left out, and a
// leader as one line per edge; the dimension's text comes last.
TEST_F(DxfEntityWriter, DimensionPiecesOneByOne)
{
    CKRsVtGrp root;
    auto made = std::make_unique<CKRVDiml>();
    CKRVDiml& dim = *made;
    dim.m_dHeight = 3;
    tagDVT2D s[12] = {};
    s[1] = {30, 5};
    s[3] = {30, 0};
    s[5] = s[11] = {15, 12};
    dim.SetDefiningPoints(&root, s, 1);
    ASSERT_GT(root.AppendEntity(std::move(made), 1), 0);
    auto list = std::make_unique<CMxSubEntList>();
    ASSERT_EQ(list->AddArc(0, {0, 0}, {5, 0}, {0, 5}, 5), 1);
    ASSERT_EQ(list->AddArcEx(1, {0, 0}, {5, 0}, {0, 5}, 5, 0), 1);
    ASSERT_EQ(list->AddArcEx(2, {0, 0}, {0, 0}, {0, 0}, 0, 0), 1);
    ASSERT_EQ(list->AddTerm(3, 2, {10, 0}, {0, 0}, 2), 1);
    ASSERT_EQ(list->AddTerm(4, 3, {10, 0}, {0, 0}, 6), 1);
    ASSERT_EQ(list->AddTerm(5, 5, {10, 0}, {0, 0}, 6), 1);
    const tagDVT2D leader[3] = {{0, 0}, {1, 1}, {2, 0}};
    ASSERT_EQ(list->AddPoly(6, leader), 1);
    ASSERT_EQ(list->AddCircle(7, {20, 20}, 4, 0), 1);
    const auto& tick = static_cast<const CKMxSubTerm&>(*list->At(3));
    const tagDVT2D t0 = tick.points[0], t1 = tick.points[1];
    dim.m_pSubEnts = std::move(list);

    EntityOutput out;
    out.Current(dim);
    out.exporter.settings.DIMANALYZE = 0; // exploded
    ASSERT_EQ(out.exporter.WriteDimension(root, u""), 1);
    const OracleReport ezdxf = out.Read();
    ExpectCleanAudit(ezdxf);
    std::vector<Fields> read = SpaceOf(ezdxf, "MODEL");
    ASSERT_EQ(read.size(), 8u);
    EXPECT_EQ(read[7][0], "MTEXT");
    read.pop_back();
    // On the flipped sheet (5, 0) lies at 0° and (0, 5) at 270° about the
    // centre (0, 297).
    ExpectSameLines({{"ARC", "0", "297", "5", "270", "0"},
                     {"ARC", "0", "297", "5", "0", "270"},
                     {"LINE", N(t0.x), N(297 - t0.y), N(t1.x), N(297 - t1.y)},
                     {"CIRCLE", "10", "297", "1"},
                     {"LINE", "0", "297", "1", "296"},
                     {"LINE", "1", "296", "2", "297"},
                     {"CIRCLE", "20", "277", "4"}},
                    read, "pieces");
}
