// The DXF writer's R12 form against two outside readers: a drawing with a
// record of every kind, its header saying AC1009, is written; ezdxf reads
// an R12 file that its audit finds nothing in, and ezdxf and dxflib read
// the R12 entities the records become. Curves made into polylines are
// checked against the curve's own formula (the ellipse's equation, a
// cubic Bézier's Bernstein form), fills by area and by where their pieces
// lie, texts by what they show.
#include <gtest/gtest.h>

#include "dxf_oracles.h"
#include "dxf_record_makers.h"
#include "exchange/dxfout/dxf_writer.h"
#include "tests/support/scratch_folder.h"

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>

namespace {

double F(const Fields& f, size_t i)
{
    double v = NAN;
    EXPECT_TRUE(i < f.size() && NumberField(f[i], v)) << "field " << i;
    return v;
}

// Each record kind once (the hatch twice: a pattern and a solid fill).
bool WriteR12Drawing(const std::filesystem::path& file)
{
    int ok = LoadDxfWriter() & odWriteDxfInit();
    ok &= odWriteDxfHeaderStrData(u"$ACADVER", u"AC1009");
    ok &= odWriteDxfHeaderStrData(u"$DWGCODEPAGE", u"ANSI_932");
    // A variable R12 has and two it has not.
    ok &= odWriteDxfHeaderFltData(u"$DIMASZ", 3.0);
    ok &= odWriteDxfHeaderIntData(u"$DIMDEC", 2);
    ok &= odWriteDxfHeaderStrData(u"$DIMTXSTY", u"DIMSTANDARD");

    tagDXFLTYPE lt;
    SetLineType(lt, u"DASHED", u"Dashed __ __", 2);
    lt.dashes = {5, -2.5};
    ok &= odWriteDxfTableLtypeData(lt);
    tagDXFLAYER layer;
    layer.name = u"図面";
    layer.colour = 3;
    layer.lineType = u"DASHED";
    ok &= odWriteDxfTableLayerData(layer);
    tagDXFSTYLE st;
    st.name = u"WINFONT1";
    st.widthFactor = 0.8;
    st.trueTypeFace = u"MS Gothic";
    ok &= odWriteDxfTableStyleData(st);

    ok &= DefineOpenArrowBlock();
    tagDXFBLOCK b;
    b.layer = u"0";
    tagDXFDIMSTYLE ds;
    ds.name = u"DIMSTYEX_1";
    ds.DIMSCALE = ds.DIMLFAC = 1;
    ds.DIMASZ = 3;
    ds.DIMTXT = 2.5;
    ds.DIMSAH = 1;
    ds.DIMBLK1 = ds.DIMBLK2 = u"_OPEN30";
    ds.laterDIMBLK = u"_NONE"; // no such block: not named in R12
    ds.DIMTXSTY = u"WINFONT1";
    ok &= odWriteDxfTableDimStyleData(ds);

    b.name = u"*D1";
    b.flags = 1;
    ok &= odWriteDxfBlockData(b);
    tagDXFLINE dimLine = On<tagDXFLINE>(u"0", 256);
    dimLine.end = {40, 0, 0};
    ok &= odWriteDxfBlockLineData(u"*D1", dimLine);
    tagDXFMTEXT dimText = On<tagDXFMTEXT>(u"0", 256);
    dimText.insertion = {15, 1, 0};
    dimText.height = 2.5;
    dimText.contents = u"{\\fMS Gothic|b0|i0|c128|p0;\\W1.0;40\\H0.50x;\\A2\\S+0.1^-0.2;}";
    dimText.directionX = 1;
    ok &= odWriteDxfBlockMtextData(u"*D1", dimText);
    tagDXFDIMENSION dim = On<tagDXFDIMENSION>(u"0", 256);
    dim.blockName = u"*D1";
    dim.type = 32; // rotated, its own block
    dim.definition = {40, 0, 0};
    dim.textMiddle = {20, 2, 0};
    dim.extension2 = {40, 0, 0};
    dim.measurement = 40;
    dim.styleName = u"DIMSTYEX_1";
    ok &= odWriteDxfDimlData(dim);

    tagDXFLINE line = On<tagDXFLINE>(u"図面", 1);
    line.lineType = u"DASHED";
    line.start = {10, 20, 0};
    line.end = {110, 20.5, 0};
    ok &= odWriteDxfLineData(line);
    tagDXFCIRCLE circle = On<tagDXFCIRCLE>(u"0", 256);
    circle.centre = {50, 50, 0};
    circle.radius = 12.5;
    ok &= odWriteDxfCircData(circle);
    tagDXFARC arc = On<tagDXFARC>(u"0", 256);
    arc.centre = {80, 40, 0};
    arc.radius = 7;
    arc.startAngle = 30;
    arc.endAngle = 210;
    ok &= odWriteDxfArcData(arc);

    tagDXFMTEXT text = On<tagDXFMTEXT>(u"0", 7);
    text.insertion = {10, 100, 0};
    text.height = 3.5;
    // Formatting, a literal backslash and brace, a source "%%d" parted by
    // an empty group, a lone percent, over- and underline.
    text.contents =
        u"{\\fMS Mincho|b1|i0|c128|p49;\\W1.0;寸法 \\\\\\{%{}%d 50% \\Lab\\l\\Ocd\\o\\U+2300}";
    text.styleName = u"STANDARD";
    text.directionX = 0;
    text.directionY = 1;
    ok &= odWriteDxfMtextData(text);

    tagDXFPOLYLINE light = On<tagDXFPOLYLINE>(u"0", 2);
    light.flags = 1;
    light.vertices = {Vertex(0, 0, 1), Vertex(10, 0)};
    ok &= odWriteDxfLWPolylineData(light);
    tagDXFPOLYLINE heavy = On<tagDXFPOLYLINE>(u"0", 2);
    heavy.vertices = {Vertex(0, 0), Vertex(10, 0), Vertex(10, 10)};
    ok &= odWriteDxfSplnPolylineData(heavy);

    tagDXFELLIPSE ellipse = On<tagDXFELLIPSE>(u"0", 4);
    ellipse.centre = {200, 100, 0};
    ellipse.majorAxis = {24, 18, 0}; // length 30, turned
    ellipse.ratio = 0.5;
    ellipse.endParameter = 2 * std::numbers::pi;
    ok &= odWriteDxfEllipseData(ellipse);
    ellipse.startParameter = 0.5;
    ellipse.endParameter = 2.5;
    ok &= odWriteDxfEllipseData(ellipse);

    tagDXFSPLINE spline = On<tagDXFSPLINE>(u"0", 6);
    spline.degree = 3;
    spline.controlPoints = {{0, 0, 0}, {10, 30, 0}, {30, 30, 0}, {40, 0, 0}};
    spline.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    ok &= odWriteDxfSplineData(spline);
    // A quarter of the unit circle about (300, 0): a rational quadratic.
    spline.degree = 2;
    spline.controlPoints = {{301, 0, 0}, {301, 1, 0}, {300, 1, 0}};
    spline.knots = {0, 0, 0, 1, 1, 1};
    spline.weights = {1, std::sqrt(0.5), 1};
    ok &= odWriteDxfSplineData(spline);

    tagDXFHATCH hatch = On<tagDXFHATCH>(u"0", 8);
    hatch.patternName = u"ANSI31";
    hatch.loops = {Polygon({{0, 0}, {20, 0}, {20, 20}, {0, 20}}),
                   Polygon({{5, 5}, {15, 5}, {10, 15}})};
    tagDXFPATTERNLINE pl;
    pl.angle = 45;
    pl.offsetX = -2;
    pl.offsetY = 2; // lines 2·√2 apart
    pl.dashes = {u"3.0000000000", u"-1.0000000000", u"0.0000000000", u"-1.0000000000"};
    hatch.patternLines = {pl};
    ok &= odWriteDxfHatchData(hatch);

    tagDXFHATCH fill = On<tagDXFHATCH>(u"0", 9);
    fill.solid = 1;
    // An L of area 400.
    fill.loops = {Polygon({{100, 0}, {130, 0}, {130, 10}, {110, 10}, {110, 20}, {100, 20}})};
    ok &= odWriteDxfHatchData(fill);

    tagDXFINSERT insert;
    SetInsert(insert, u"_OPEN30", 300, 200);
    insert.layer = u"0";
    ok &= odWriteDxfInsertData(insert);
    tagDXFSOLID solid = On<tagDXFSOLID>(u"0", 10);
    solid.corners = {{{0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, -1, 0}}};
    ok &= odWriteDxfSolidData(solid);
    tagDXFIMAGE image = On<tagDXFIMAGE>(u"0", 0);
    image.filePath = u"/drawings/scan.tif";
    image.u = {254, 0, 0};
    image.v = {0, 127, 0};
    image.pixelsWide = 2000;
    image.pixelsHigh = 1000;
    ok &= odWriteDxfImageData(image);

    ok &= odWriteDxfFile(file.u16string(), u"/tmp", u"/tmp", 0, 3);
    return ok == 1;
}

class DxfR12 : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new ScratchFolder;
        file_ = *folder_ / "r12.dxf";
        written_ = WriteR12Drawing(file_);
        ezdxf_ = new OracleReport(ReadWithEzdxf(file_));
        dxflib_ = new OracleReport(ReadWithDxflib(file_));
    }
    static void TearDownTestSuite()
    {
        delete dxflib_;
        delete ezdxf_;
        delete folder_;
    }
    void SetUp() override
    {
        ASSERT_TRUE(written_);
        ASSERT_TRUE(ezdxf_->ran) << ezdxf_->detail;
        ASSERT_TRUE(dxflib_->ran);
    }
    static std::map<std::string, int> Kinds(const std::vector<Fields>& entities)
    {
        std::map<std::string, int> kinds;
        for (const Fields& f : entities)
            ++kinds[f[0]];
        return kinds;
    }
    static std::vector<Fields> OfKind(const std::vector<Fields>& entities, const std::string& kind)
    {
        std::vector<Fields> out;
        for (const Fields& f : entities)
            if (f[0] == kind)
                out.push_back(f);
        return out;
    }

    static inline ScratchFolder* folder_ = nullptr;
    static inline std::filesystem::path file_;
    static inline bool written_ = false;
    static inline OracleReport* ezdxf_ = nullptr;
    static inline OracleReport* dxflib_ = nullptr;
};

TEST_F(DxfR12, EzdxfReadsAnR12FileItsAuditFindsNothingIn)
{
    ExpectCleanAudit(*ezdxf_);
    ASSERT_FALSE(ezdxf_->Of("VERSION").empty());
    EXPECT_EQ(ezdxf_->Of("VERSION")[0], (Fields{"AC1009", "cp932"}));
}

// What R12 has not is nowhere in the file, in name or in form.
TEST_F(DxfR12, TheFileHoldsNothingLaterThanR12)
{
    std::vector<DxfPair> pairs;
    ASSERT_TRUE(ReadPairs(file_, pairs));
    std::string object;
    for (const DxfPair& p : pairs) {
        if (p.code == 0)
            object = p.value;
        EXPECT_NE(p.code, 100) << "subclass marker " << p.value;
        if (object != "DIMSTYLE") // where 5 is DIMBLK
            EXPECT_NE(p.code, 5) << "handle " << p.value;
        EXPECT_NE(p.code, 330) << "owner " << p.value;
        if (p.code == 0)
            for (const char* later : {"LWPOLYLINE", "MTEXT", "ELLIPSE", "SPLINE", "HATCH", "IMAGE",
                                      "CLASS", "BLOCK_RECORD", "DICTIONARY", "LAYOUT"})
                EXPECT_NE(p.value, later);
        if (p.code == 2)
            for (const char* later : {"CLASSES", "OBJECTS", "BLOCK_RECORD", "*Model_Space"})
                EXPECT_NE(p.value, later);
        if (p.code == 9)
            for (const char* later : {"$DIMDEC", "$DIMTXSTY", "$HANDSEED"})
                EXPECT_NE(p.value, later);
    }
    bool asz = false;
    for (const DxfPair& p : pairs)
        asz = asz || (p.code == 9 && p.value == "$DIMASZ");
    EXPECT_TRUE(asz) << "an R12 variable is kept";
}

TEST_F(DxfR12, BothReadersFindTheR12FormOfEveryRecord)
{
    // The pattern's pieces are many; every other record is one entity
    // (the solid fill two trapezoids, the image nothing).
    for (const OracleReport* r : {ezdxf_, dxflib_}) {
        std::map<std::string, int> kinds = Kinds(r->Space("MODEL"));
        EXPECT_GT(kinds["LINE"], 20) << "pattern lines";
        EXPECT_GT(kinds["POINT"], 5) << "pattern dots";
        kinds.erase("LINE");
        kinds.erase("POINT");
        const std::map<std::string, int> expected = {
            {"ARC", 1},      {"CIRCLE", 1}, {"DIMENSION", 1}, {"INSERT", 1},
            {"POLYLINE", 6}, {"SOLID", 3},  {"TEXT", 1}};
        EXPECT_EQ(kinds, expected) << (r == ezdxf_ ? "ezdxf" : "dxflib");
    }
    const std::vector<Fields> dimBlock = ezdxf_->Space("*D1");
    ASSERT_EQ(dimBlock.size(), 2u);
    EXPECT_EQ(dimBlock[1][0], "TEXT");
    EXPECT_EQ(dimBlock[1][7], Hex16(u"40+0.1 -0.2")) << "a stack shows both its parts";
    auto dims = OfKind(ezdxf_->Space("MODEL"), "DIMENSION");
    ASSERT_EQ(dims.size(), 1u);
    EXPECT_EQ(dims[0][4], "0");
    EXPECT_EQ(dims[0][5], "*D1");
    EXPECT_EQ(dims[0][7], "DIMSTYEX_1");
    auto dimStyles = ezdxf_->Of("DIMSTYLE");
    ASSERT_FALSE(dimStyles.empty());
    EXPECT_EQ(dimStyles.back()[0], "DIMSTYEX_1");
    EXPECT_EQ(dimStyles.back()[4], "_OPEN30");
}

// TEXT shows what the formatted text showed: formatting gone, literal
// characters as they were, over- and underline as TEXT's own codes.
TEST_F(DxfR12, TextShowsTheCharactersOfTheFormattedText)
{
    const auto ez = OfKind(ezdxf_->Space("MODEL"), "TEXT");
    ASSERT_EQ(ez.size(), 1u);
    EXPECT_EQ(F(ez[0], 4), 10);
    EXPECT_EQ(F(ez[0], 5), 100);
    EXPECT_EQ(F(ez[0], 6), 3.5);
    EXPECT_EQ(ez[0][7], Hex16(u"寸法 \\{%%%%%%d 50% %%uab%%u%%ocd%%o\u2300"));
    EXPECT_EQ(ez[0][8], "STANDARD");
    EXPECT_NEAR(F(ez[0], 9), 90, 1e-9);
    const auto dl = OfKind(dxflib_->Space("MODEL"), "TEXT");
    ASSERT_EQ(dl.size(), 1u);
    EXPECT_EQ(F(dl[0], 4), 10);
    EXPECT_EQ(F(dl[0], 5), 100);
}

// Ellipse polylines: every vertex on the ellipse, the whole one closed,
// the arc from its start parameter's point to its end's.
TEST_F(DxfR12, EllipsesBecomePolylinesOnTheCurve)
{
    const auto polylines = OfKind(ezdxf_->Space("MODEL"), "POLYLINE");
    ASSERT_EQ(polylines.size(), 6u);
    const double cx = 200, cy = 100, a = 30, b = 15, c = 0.8, s = 0.6;
    auto onEllipse = [&](double x, double y) {
        const double u = (x - cx) * c + (y - cy) * s, v = -(x - cx) * s + (y - cy) * c;
        return u * u / (a * a) + v * v / (b * b);
    };
    auto point = [&](double t) {
        return std::pair{cx + a * std::cos(t) * c - b * std::sin(t) * s,
                         cy + a * std::cos(t) * s + b * std::sin(t) * c};
    };
    for (int which : {2, 3}) {
        const Fields& p = polylines[size_t(which)];
        EXPECT_EQ(p[4], which == 2 ? "1" : "0") << "closed when whole";
        const int n = std::stoi(p[5]);
        EXPECT_GE(n, which == 2 ? 64 : 16);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(onEllipse(F(p, 6 + 3 * size_t(i)), F(p, 7 + 3 * size_t(i))), 1.0, 1e-9);
        if (which == 3) {
            EXPECT_NEAR(F(p, 6), point(0.5).first, 1e-9);
            EXPECT_NEAR(F(p, 7), point(0.5).second, 1e-9);
            EXPECT_NEAR(F(p, 6 + 3 * size_t(n - 1)), point(2.5).first, 1e-9);
            EXPECT_NEAR(F(p, 7 + 3 * size_t(n - 1)), point(2.5).second, 1e-9);
        }
    }
}

// A clamped cubic of one span is a Bézier curve: its polyline's vertices
// lie on the Bernstein form and run from the first control point to the
// last. A rational quadratic that is a quarter circle stays on it.
TEST_F(DxfR12, SplinesBecomePolylinesOnTheCurve)
{
    const Fields p = OfKind(ezdxf_->Space("MODEL"), "POLYLINE")[4];
    const int n = std::stoi(p[5]);
    ASSERT_GE(n, 8);
    const double px[] = {0, 10, 30, 40}, py[] = {0, 30, 30, 0};
    for (int i = 0; i < n; ++i) {
        const double x = F(p, 6 + 3 * size_t(i)), y = F(p, 7 + 3 * size_t(i));
        // The Bézier's x is monotone here: find t by bisection on x.
        double lo = 0, hi = 1;
        auto bx = [&](double t) {
            const double m = 1 - t;
            return m * m * m * px[0] + 3 * m * m * t * px[1] + 3 * m * t * t * px[2] +
                   t * t * t * px[3];
        };
        for (int k = 0; k < 60; ++k)
            (bx((lo + hi) / 2) < x ? lo : hi) = (lo + hi) / 2;
        const double t = (lo + hi) / 2, m = 1 - t;
        const double by =
            m * m * m * py[0] + 3 * m * m * t * py[1] + 3 * m * t * t * py[2] + t * t * t * py[3];
        EXPECT_NEAR(y, by, 1e-7) << "vertex " << i;
    }
    EXPECT_NEAR(F(p, 6), 0, 1e-12);
    EXPECT_NEAR(F(p, 6 + 3 * size_t(n - 1)), 40, 1e-12);

    // The weights count: the rational quadratic's vertices lie on its
    // circle, from (301, 0) to (300, 1).
    const Fields q = OfKind(ezdxf_->Space("MODEL"), "POLYLINE")[5];
    const int m = std::stoi(q[5]);
    ASSERT_GE(m, 8);
    for (int i = 0; i < m; ++i)
        EXPECT_NEAR(std::hypot(F(q, 6 + 3 * size_t(i)) - 300, F(q, 7 + 3 * size_t(i))), 1, 1e-12)
            << "vertex " << i;
    EXPECT_NEAR(F(q, 6 + 3 * size_t(m - 1)), 300, 1e-12);
    EXPECT_NEAR(F(q, 7 + 3 * size_t(m - 1)), 1, 1e-12);
}

// The solid fill's trapezoids cover the L exactly (shoelace area); the
// pattern's dashes and dots lie inside the square and outside the hole,
// each dash on one line of the family.
TEST_F(DxfR12, FillsBecomeSolidsAndPatternPieces)
{
    const auto model = ezdxf_->Space("MODEL");
    double area = 0;
    for (const Fields& f : OfKind(model, "SOLID")) {
        if (F(f, 4) < 100)
            continue; // the solid record of its own
        // Corners 1, 2, 4, 3 go round the trapezoid.
        const double x[] = {F(f, 4), F(f, 6), F(f, 10), F(f, 8)};
        const double y[] = {F(f, 5), F(f, 7), F(f, 11), F(f, 9)};
        double twice = 0;
        for (int i = 0; i < 4; ++i)
            twice += x[i] * y[(i + 1) % 4] - x[(i + 1) % 4] * y[i];
        area += std::fabs(twice) / 2;
    }
    EXPECT_NEAR(area, 400, 1e-9);

    auto inHole = [](double x, double y) {
        // Inside the triangle (5,5) (15,5) (10,15), by edge sides.
        auto side = [&](double ax, double ay, double bx, double by) {
            return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
        };
        return side(5, 5, 15, 5) > 1e-9 && side(15, 5, 10, 15) > 1e-9 && side(10, 15, 5, 5) > 1e-9;
    };
    double length = 0;
    for (const Fields& f : OfKind(model, "LINE")) {
        const double x1 = F(f, 4), y1 = F(f, 5), x2 = F(f, 6), y2 = F(f, 7);
        if (f[1] != "0")
            continue; // the drawing's own line
        EXPECT_NEAR(x2 - x1, y2 - y1, 1e-9) << "at 45 degrees";
        EXPECT_LE(std::hypot(x2 - x1, y2 - y1), 3 + 1e-9) << "no longer than a dash";
        const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
        EXPECT_TRUE(mx > 0 && mx < 20 && my > 0 && my < 20);
        EXPECT_FALSE(inHole(mx, my));
        // On a line of the family: y − x a multiple of 4 (offset (−2, 2)).
        const double k = (y1 - x1) / 4;
        EXPECT_NEAR(k, std::round(k), 1e-9);
        length += std::hypot(x2 - x1, y2 - y1);
    }
    // The pattern covers 3/5 of its lines' length inside the region:
    // region area 400 − 50 over line spacing 2·√2.
    const double inside = 350 / (2 * std::sqrt(2.0));
    EXPECT_NEAR(length / inside, 0.6, 0.08);
    for (const Fields& f : OfKind(model, "POINT"))
        EXPECT_FALSE(inHole(F(f, 4), F(f, 5)));
}

TEST_F(DxfR12, TablesKeepWhatR12Has)
{
    auto ltypes = ezdxf_->Of("LTYPE");
    bool dashed = false;
    for (const Fields& l : ltypes)
        dashed = dashed || (l[0] == "DASHED" && l[2] == "2");
    EXPECT_TRUE(dashed);
    auto layers = dxflib_->Of("LAYER");
    EXPECT_NE(std::find(layers.begin(), layers.end(), Fields{"\x90\x7d\x96\xca", "3", "DASHED"}),
              layers.end());
    bool style = false;
    for (const Fields& s : ezdxf_->Of("STYLE"))
        style = style || s[0] == "WINFONT1";
    EXPECT_TRUE(style);
}

} // namespace
