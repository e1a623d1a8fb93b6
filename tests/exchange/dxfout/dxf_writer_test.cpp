// The DXF writer against two outside readers: a drawing with a record of
// every kind is written, ezdxf's audit finds nothing to report or mend, and
// ezdxf and dxflib read back the entities, tables, colours, texts and hatch
// boundaries of hand-made tables of expected values. Besides: the file's
// handles and owners as a plain reading of its pairs sees them, header
// variables, refused targets and refused records.
#include <gtest/gtest.h>

#include "dxf_oracles.h"
#include "dxf_record_makers.h"
#include "exchange/dxfout/dxf_writer.h"
#include "tests/support/scratch_folder.h"

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <sys/stat.h>

namespace {

// The drawing with one record of every kind, and what each reader must
// report for it (entity lines without the leading "ENTITY").
struct EveryKind {
    // Expected model-space rows, one per record in the order of writing. WriteEveryKind fills both
    // lists together, so the same index means the same record in each, even where the two readers
    // name or describe it differently.
    std::vector<Fields> ezdxf;
    std::vector<Fields> dxflib;
    // True only when each call, the writing of the file included, returned 1.
    bool written = false;
};

// "\u56f3\u9762" is how read_dxf.py prints the layer name 図面.
const std::string kDrawingLayerEz = "\\u56f3\\u9762";
// dxflib's rows carry the name as the file's ANSI_932 bytes, two to a character, where ezdxf's
// carry escapes. A row with this layer therefore needs a spelling for each reader.
const std::string kDrawingLayerCp932 = "\x90\x7d\x96\xca";

// Hands over line types, layers, styles, blocks and entities, then writes the file. The order
// matters: the writer refuses an entity for a block it has not been given, and inserts and
// dimensions of an unknown block, so each block comes before its contents and its users. The
// expected rows are added beside each write, which keeps the lists in file order.
EveryKind WriteEveryKind(const std::filesystem::path& file)
{
    EveryKind k;
    auto both = [&](Fields ez, Fields dl) {
        k.ezdxf.push_back(std::move(ez));
        k.dxflib.push_back(std::move(dl));
    };
    // A refused call returns 0, and &= then holds ok at 0 to the end, while the later calls still
    // run. Using && with early exit would leave the expected rows incomplete.
    int ok = LoadDxfWriter() & odWriteDxfInit();
    ok &= odWriteDxfHeaderStrData(u"$ACADVER", u"AC1015");
    ok &= odWriteDxfHeaderStrData(u"$DWGCODEPAGE", u"ANSI_932");

    tagDXFLTYPE lt;
    SetLineType(lt, u"DASHED", u"Dashed __ __", 2);
    lt.dashes = {5, -2.5};
    // Dashes and gaps both count by size: 5 + 2.5 = 7.5.
    lt.patternLength = 7.5;
    ok &= odWriteDxfTableLtypeData(lt);
    SetLineType(lt, u"CENTER", u"Center ____ _ ____", 4);
    // Here 12.7 + 2.54 + 2.54 + 2.54 = 20.32, the length BothReadTheTables expects for CENTER. The
    // 7.5 of DASHED must not carry over in the reused record.
    lt.dashes = {12.7, -2.54, 2.54, -2.54}; // length left 0: the sum
    ok &= odWriteDxfTableLtypeData(lt);
    SetLineType(lt, u"DOT", u"", 2);
    // A dash of length 0 is a dot in DXF, so the length of the pattern is the gap alone, 1.5.
    lt.dashes = {0, -1.5};
    lt.patternLength = 1.5;
    ok &= odWriteDxfTableLtypeData(lt);

    // The line types named here were handed over just above. LAYER1, which the image uses further
    // down, has no entry, so its row in BothReadTheTables can only come from the writer.
    const std::tuple<const char16_t*, int, const char16_t*> layers[] = {
        {u"0", 7, u"CONTINUOUS"},
        {u"WALLS", 1, u"CONTINUOUS"},
        {u"TEXT", 5, u"CENTER"},
        {u"図面", 3, u"DASHED"}};
    for (const auto& [name, colour, type] : layers) {
        tagDXFLAYER l;
        l.name = name;
        l.colour = colour;
        l.lineType = type;
        ok &= odWriteDxfTableLayerData(l);
    }

    tagDXFSTYLE st;
    st.name = u"STANDARD";
    st.widthFactor = 1;
    st.fontFile = u"txt";
    ok &= odWriteDxfTableStyleData(st);
    // The record is reused, so MINCHO keeps the width factor 1. ezdxf's STYLE row is expected to
    // show the font file, not the typeface name.
    st.name = u"MINCHO";
    st.fontFile = u"msmincho.ttc";
    st.trueTypeFace = u"ＭＳ 明朝";
    ok &= odWriteDxfTableStyleData(st);

    // Defines _OPEN30, which the dimension style below names for both of its arrowheads.
    ok &= DefineOpenArrowBlock();
    tagDXFBLOCK b;
    b.layer = u"0";

    b.name = u"MARK";
    // The base point is also the circle's centre, so an insert puts that centre on its insertion
    // point. The insert below, at scale 2, shows a circle of radius 4 about (300, 200).
    b.base = {1, 1, 0};
    ok &= odWriteDxfBlockData(b);
    tagDXFCIRCLE markCircle = On<tagDXFCIRCLE>(u"WALLS", 0);
    markCircle.centre = {1, 1, 0};
    markCircle.radius = 2;
    ok &= odWriteDxfBlockCircData(u"MARK", markCircle);

    tagDXFDIMSTYLE ds;
    ds.name = u"DIMSTYEX_1";
    ds.DIMSCALE = 1;
    ds.DIMASZ = 3;
    ds.DIMTXT = 2.5;
    ds.DIMLFAC = 1;
    // With DIMSAH on, DXF takes the two arrowheads from DIMBLK1 and DIMBLK2 instead of the common
    // DIMBLK, so both names are set.
    ds.DIMSAH = 1;
    ds.DIMBLK1 = u"_OPEN30";
    ds.DIMBLK2 = u"_OPEN30";
    ds.DIMTXSTY = u"MINCHO";
    // In DXF colour 256 means by layer, and line weight -3 means the default weight.
    ds.DIMCLRD = ds.DIMCLRE = ds.DIMCLRT = 256;
    ds.DIMLWD = ds.DIMLWE = -3;
    ok &= odWriteDxfTableDimStyleData(ds);

    // Model space.
    tagDXFLINE line = On<tagDXFLINE>(u"WALLS", 1, u"DASHED");
    line.start = {10, 20, 0};
    line.end = {110, 20.5, 0};
    ok &= odWriteDxfLineData(line);
    both({"LINE", "WALLS", "1", "DASHED", "10", "20", "110", "20.5"},
         {"LINE", "WALLS", "1", "DASHED", "10", "20", "110", "20.5"});

    // 256 is DXF's by-layer colour. With no third argument to On, the line type is expected back
    // as BYLAYER.
    tagDXFCIRCLE circle = On<tagDXFCIRCLE>(u"WALLS", 256);
    circle.centre = {50, 50, 0};
    circle.radius = 12.5;
    ok &= odWriteDxfCircData(circle);
    both({"CIRCLE", "WALLS", "256", "BYLAYER", "50", "50", "12.5"},
         {"CIRCLE", "WALLS", "256", "BYLAYER", "50", "50", "12.5"});

    tagDXFARC arc = On<tagDXFARC>(u"図面", 3);
    arc.centre = {80, 40, 0};
    arc.radius = 7;
    arc.startAngle = 30;
    arc.endAngle = 210;
    ok &= odWriteDxfArcData(arc);
    both({"ARC", kDrawingLayerEz, "3", "BYLAYER", "80", "40", "7", "30", "210"},
         {"ARC", kDrawingLayerCp932, "3", "BYLAYER", "80", "40", "7", "30", "210"});

    tagDXFMTEXT text = On<tagDXFMTEXT>(u"TEXT", 7, u"CONTINUOUS");
    text.insertion = {10, 100, 0};
    text.height = 3.5;
    text.contents = u"寸法 ABC ±0.1";
    text.styleName = u"MINCHO";
    text.directionX = 1;
    ok &= odWriteDxfMtextData(text);
    both({"MTEXT", "TEXT", "7", "CONTINUOUS", "10", "100", "3.5", Hex16(text.contents), "MINCHO",
          "7"},
         {"MTEXT", "TEXT", "7", "CONTINUOUS", "10", "100", "3.5", Hex16(text.contents), "MINCHO"});

    // ezdxf's row gives the closed flag, the vertex count 4, then three numbers for each vertex:
    // x, y and bulge. dxflib's row has no count, so its vertices start one field earlier.
    tagDXFPOLYLINE heavy = On<tagDXFPOLYLINE>(u"WALLS", 2);
    heavy.flags = 1;
    heavy.vertices = {Vertex(0, 0), Vertex(10, 0), Vertex(10, 10), Vertex(0, 10)};
    ok &= odWriteDxfSplnPolylineData(heavy);
    both({"POLYLINE", "WALLS", "2", "BYLAYER", "1", "4", "0", "0", "0", "10", "0", "0", "10", "10",
          "0", "0", "10", "0"},
         {"POLYLINE", "WALLS", "2", "BYLAYER", "1", "0", "0", "0", "10", "0", "0", "10", "10", "0",
          "0", "10", "0"});

    // The start parameter is not set, and both rows expect it as 0. With the end at 2π this is a
    // whole ellipse; N gives the expected text for that end value.
    tagDXFELLIPSE ellipse = On<tagDXFELLIPSE>(u"WALLS", 4);
    ellipse.centre = {200, 100, 0};
    ellipse.majorAxis = {30, 0, 0};
    ellipse.ratio = 0.5;
    ellipse.endParameter = 2 * std::numbers::pi;
    ok &= odWriteDxfEllipseData(ellipse);
    both({"ELLIPSE", "WALLS", "4", "BYLAYER", "200", "100", "30", "0", "0.5", "0",
          N(2 * std::numbers::pi)},
         {"ELLIPSE", "WALLS", "4", "BYLAYER", "200", "100", "30", "0", "0.5", "0",
          N(2 * std::numbers::pi)});
    // The same record again, now turned a quarter round: the major axis runs 20 up, and the ratio
    // 0.25 makes the minor half-axis 5. The parameters are radians counted from the major axis, so
    // 0.5 to 2.5 is an open arc.
    ellipse.centre = {200, 150, 0};
    ellipse.majorAxis = {0, 20, 0};
    ellipse.ratio = 0.25;
    ellipse.startParameter = 0.5;
    ellipse.endParameter = 2.5;
    ok &= odWriteDxfEllipseData(ellipse);
    both({"ELLIPSE", "WALLS", "4", "BYLAYER", "200", "150", "0", "20", "0.25", "0.5", "2.5"},
         {"ELLIPSE", "WALLS", "4", "BYLAYER", "200", "150", "0", "20", "0.25", "0.5", "2.5"});

    tagDXFSPLINE spline = On<tagDXFSPLINE>(u"WALLS", 6);
    spline.degree = 3;
    spline.controlPoints = {{0, 0, 0}, {10, 10, 0}, {20, 0, 0}, {30, 10, 0}, {40, 0, 0}};
    // A spline needs control points + degree + 1 knots: 5 + 3 + 1 = 9, and both numbers appear in
    // the rows. Four equal knots at each end make the curve begin and end on its outer control
    // points.
    spline.knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    spline.weights = {1, 1, 1, 1, 1};
    ok &= odWriteDxfSplineData(spline);
    both({"SPLINE", "WALLS", "6", "BYLAYER", "3", "5", "9", "0", "0", "0", "10", "10", "20", "0",
          "30", "10", "40", "0"},
         {"SPLINE", "WALLS", "6", "BYLAYER", "3", "5", "9", "0", "0", "0", "10", "10", "20", "0",
          "30", "10", "40", "0"});

    tagDXFHATCH hatch = On<tagDXFHATCH>(u"WALLS", 8);
    hatch.patternName = u"ANSI31";
    hatch.patternScale = 3;
    // The square is the outer boundary and the triangle a hole in it.
    hatch.loops = {Polygon({{0, 0}, {20, 0}, {20, 20}, {0, 20}}),
                   Polygon({{5, 5}, {15, 5}, {10, 15}})};
    tagDXFPATTERNLINE pl;
    pl.angle = 45;
    // The offset is 9.525 long and at right angles to the 45 degree lines. That is ANSI31's metric
    // spacing of 3.175 times the scale 3, so the scale is already in it and must not be applied
    // again. The two values differ in their last digit, so the expected text holds only if the
    // file keeps nearly full double precision.
    pl.offsetX = -6.735192090801863;
    pl.offsetY = 6.735192090801865;
    hatch.patternLines = {pl};
    ok &= odWriteDxfHatchData(hatch);
    // For each loop an E with its edge count, then each edge as L with start x, y and end x, y.
    // The last edge runs back to the first vertex, so closing a polygon costs an edge: three
    // corners give E3.
    const Fields hatchEdges = {"E4", "L",  "0",  "0",  "20", "0",  "L", "20", "0",  "20",
                               "20", "L",  "20", "20", "0",  "20", "L", "0",  "20", "0",
                               "0",  "E3", "L",  "5",  "5",  "15", "5", "L",  "15", "5",
                               "10", "15", "L",  "10", "15", "5",  "5"};
    Fields ezHatch = {"HATCH", "WALLS", "8", "BYLAYER", "ANSI31", "0", "2"};
    // Copied before the pattern is added below, because dxflib's row ends with the boundary edges.
    Fields dlHatch = ezHatch;
    ezHatch.insert(ezHatch.end(), hatchEdges.begin(), hatchEdges.end());
    // One pattern line: angle 45, base point (0, 0), the offset, and no dashes, which means a
    // continuous line.
    ezHatch.insert(ezHatch.end(),
                   {"1", "45", "0", "0", "-6.735192090801863", "6.735192090801865", "0"});
    dlHatch.insert(dlHatch.end(), hatchEdges.begin(), hatchEdges.end());
    both(ezHatch, dlHatch);

    tagDXFHATCH fill = On<tagDXFHATCH>(u"図面", 9);
    fill.patternName = u"SOLID";
    fill.solid = 1;
    fill.loops = {Polygon({{30, 0}, {40, 0}, {35, 8}})};
    ok &= odWriteDxfHatchData(fill);
    const Fields fillEdges = {"E3", "L",  "30", "0", "40", "0", "L",  "40",
                              "0",  "35", "8",  "L", "35", "8", "30", "0"};
    // The two heads are spelt out separately because the layer name differs by reader. After the
    // pattern name come the solid flag 1 and the loop count 1.
    Fields ezFill = {"HATCH", kDrawingLayerEz, "9", "BYLAYER", "SOLID", "1", "1"};
    Fields dlFill = {"HATCH", kDrawingLayerCp932, "9", "BYLAYER", "SOLID", "1", "1"};
    ezFill.insert(ezFill.end(), fillEdges.begin(), fillEdges.end());
    // A solid fill has no pattern lines, and ezdxf's row ends with that count.
    ezFill.push_back("0");
    dlFill.insert(dlFill.end(), fillEdges.begin(), fillEdges.end());
    both(ezFill, dlFill);

    tagDXFINSERT insert;
    SetInsert(insert, u"MARK", 300, 200);
    insert.layer = u"WALLS";
    // Colour 0 is by block in DXF; both readers return it as the plain number.
    insert.colour = 0;
    insert.scale = {2, 2, 1};
    ok &= odWriteDxfInsertData(insert);
    both({"INSERT", "WALLS", "0", "BYLAYER", "MARK", "300", "200", "2", "2"},
         {"INSERT", "WALLS", "0", "BYLAYER", "MARK", "300", "200", "2", "2"});

    tagDXFSOLID solid = On<tagDXFSOLID>(u"WALLS", 10);
    // The third and fourth corners are equal, which makes the solid a triangle. Its tip is at (-1,
    // 0) and its half height at distance 1 is 0.57735027 = tan 30°, so the tip opens 60 degrees.
    solid.corners = {{{0, 0.57735027, 0}, {-1, 0, 0}, {0, -0.57735027, 0}, {0, -0.57735027, 0}}};
    ok &= odWriteDxfSolidData(solid);
    both({"SOLID", "WALLS", "10", "BYLAYER", "0", "0.57735027", "-1", "0", "0", "-0.57735027", "0",
          "-0.57735027"},
         {"SOLID", "WALLS", "10", "BYLAYER", "0", "0.57735027", "-1", "0", "0", "-0.57735027", "0",
          "-0.57735027"});

    // A filled dot made of a closed polyline. Bulge 1 is a half circle (tan of a quarter of 180
    // degrees), so the two vertices give a circle of radius 0.25; the width 0.5 spreads it from
    // the centre out to radius 0.5. dxflib reports it as POLYLINE, so only ezdxf's row shows the
    // lightweight form.
    tagDXFPOLYLINE light = On<tagDXFPOLYLINE>(u"WALLS", 256, u"BYBLOCK");
    light.flags = 1;
    light.startWidth = light.endWidth = 0.5;
    light.vertices = {Vertex(-0.25, 0, 1), Vertex(0.25, 0, 1)};
    ok &= odWriteDxfLWPolylineData(light);
    both({"LWPOLYLINE", "WALLS", "256", "BYBLOCK", "1", "2", "-0.25", "0", "1", "0.25", "0", "1"},
         {"POLYLINE", "WALLS", "256", "BYBLOCK", "1", "-0.25", "0", "1", "0.25", "0", "1"});

    // Dimensions: each kind with its own anonymous block.
    struct DimCase {
        // DXF's dimension type: the low values choose the kind (0 rotated, 1 aligned, 2 angular, 3
        // diameter, 4 radius, 5 angular by three points), 32 says the block belongs to this
        // dimension alone, and 128 that its text was placed by hand. The radius case is 4 + 32 +
        // 128 = 164, and ezdxf's row must show that sum.
        int type;
        int (*write)(const tagDXFDIMENSION&);
        const char* dxflibKind;
    };
    // Six kinds go through four calls: rotated and aligned share one, and so do the two angular
    // kinds. The call must suit the type, since the writer refuses a rotated dimension handed to
    // the radius call. Lambdas without captures convert to the plain function pointer in DimCase.
    const DimCase dims[] = {
        {0 + 32, [](const tagDXFDIMENSION& r) { return odWriteDxfDimlData(r); }, "LINEAR"},
        {1 + 32, [](const tagDXFDIMENSION& r) { return odWriteDxfDimlData(r); }, "ALIGNED"},
        {3 + 32, [](const tagDXFDIMENSION& r) { return odWriteDxfDimdData(r); }, "DIAMETRIC"},
        {4 + 32 + 128, [](const tagDXFDIMENSION& r) { return odWriteDxfDimrData(r); }, "RADIAL"},
        {2 + 32, [](const tagDXFDIMENSION& r) { return odWriteDxfDimaData(r); }, "ANGULAR2L"},
        {5 + 32, [](const tagDXFDIMENSION& r) { return odWriteDxfDimaData(r); }, "ANGULAR3P"},
    };
    int n = 1;
    for (const DimCase& c : dims) {
        tagDXFBLOCK db;
        db.layer = u"WALLS";
        // One digit is appended, so this naming holds for at most nine cases. The names run from
        // *D1 to *D6, and EzdxfReadsEveryEntity repeats that bound in its own loop; a new case has
        // to be added there too.
        db.name = u"*D" + std::u16string(1, char16_t(u'0' + n));
        db.flags = 1;
        ok &= odWriteDxfBlockData(db);
        tagDXFLINE dl = On<tagDXFLINE>(u"WALLS", 256);
        // The height 10n differs from block to block, so a block with another's contents is
        // noticed when ezdxf's rows are compared: *D3 must hold a line at y = 30.
        dl.start = {0, 10.0 * n, 0};
        dl.end = {40, 10.0 * n, 0};
        ok &= odWriteDxfBlockLineData(db.name, dl);
        tagDXFDIMENSION d = On<tagDXFDIMENSION>(u"WALLS", 256);
        d.blockName = db.name;
        d.type = c.type;
        d.definition = {40, 10.0 * n, 0};
        d.textMiddle = {20, 10.0 * n + 2, 0};
        d.extension1 = {0, 0, 0};
        d.extension2 = {40, 0, 0};
        d.definition2 = {10, 5, 0};
        d.arcPoint = {5, 5, 0};
        d.measurement = 40;
        // Only the first dimension uses the style handed over above. STANDARD has no dimension
        // style record here, and the writer must still accept the name.
        d.styleName = n == 1 ? u"DIMSTYEX_1" : u"STANDARD";
        // The fourth case is the radius. In DXF <> in the text stands for the measured value, so
        // it shows R40. ezdxf's row has the raw text in hex, or "-" where there is none; dxflib's
        // row has no such field.
        if (n == 4) {
            d.textOverride = u"R<>";
            d.hasTextOverride = 1;
        }
        ok &= c.write(d);
        const std::string style = n == 1 ? "DIMSTYEX_1" : "STANDARD";
        const std::string block = "*D" + std::to_string(n);
        both({"DIMENSION", "WALLS", "256", "BYLAYER", std::to_string(c.type), block, "40", style,
              n == 4 ? Hex16(u"R<>") : "-", "40", N(10.0 * n), "20", N(10.0 * n + 2)},
             {"DIMENSION", "WALLS", "256", "BYLAYER", c.dxflibKind, style, "40", N(10.0 * n), "20",
              N(10.0 * n + 2)});
        ++n;
    }

    tagDXFIMAGE image = On<tagDXFIMAGE>(u"LAYER1", 0);
    image.filePath = u"/drawings/scan_0.tif";
    // u and v span the whole picture, while the file stores the size of one pixel: 254 / 2000 =
    // 0.127 and 127 / 1000 = 0.127, the values both rows expect.
    image.u = {254, 0, 0};
    image.v = {0, 127, 0};
    image.pixelsWide = 2000;
    image.pixelsHigh = 1000;
    // Two opposite corners describe a rectangle in pixel coordinates. Pixel centres lie on whole
    // numbers, so the full picture runs from -0.5 to 1999.5 and 999.5, that is 2000 by 1000.
    image.clipVertices = {{-0.5, -0.5}, {1999.5, 999.5}};
    ok &= odWriteDxfImageData(image);
    both({"IMAGE", "LAYER1", "0", "BYLAYER", "0", "0", "0.127", "0", "0", "0.127", "2000", "1000",
          Hex16(image.filePath)},
         {"IMAGE", "LAYER1", "0", "BYLAYER", "0", "0", "0.127", "0", "0", "0.127", "2000", "1000"});

    ok &= odWriteDxfFile(file.u16string(), u"/tmp", u"/tmp", 0, 3);
    // One refusal above makes this false, and SetUp then stops each test of the suite before any
    // row is compared.
    k.written = ok == 1;
    return k;
}

// The drawing is written once and read once by each reader, and the tests share the results. They
// may only look at them: a test that changed the file or a report would affect those after it.
class DxfEveryKind : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new ScratchFolder;
        file_ = *folder_ / "every_kind.dxf";
        kinds_ = new EveryKind(WriteEveryKind(file_));
        ezdxf_ = new OracleReport(ReadWithEzdxf(file_));
        dxflib_ = new OracleReport(ReadWithDxflib(file_));
    }
    static void TearDownTestSuite()
    {
        delete dxflib_;
        delete ezdxf_;
        delete kinds_;
        delete folder_;
    }
    // A fatal failure here keeps the test body from running. The check of ran matters because a
    // reader that did not run could leave an empty report, which must not pass for an audit
    // without findings.
    void SetUp() override
    {
        ASSERT_TRUE(kinds_->written);
        ASSERT_TRUE(ezdxf_->ran) << ezdxf_->detail;
        ASSERT_TRUE(dxflib_->ran);
    }

    static inline ScratchFolder* folder_ = nullptr;
    static inline std::filesystem::path file_;
    static inline EveryKind* kinds_ = nullptr;
    static inline OracleReport* ezdxf_ = nullptr;
    static inline OracleReport* dxflib_ = nullptr;
};

TEST_F(DxfEveryKind, EzdxfAuditFindsNothing)
{
    ExpectCleanAudit(*ezdxf_);
    // Guards the [0] below, which has no defined result on an empty list.
    ASSERT_FALSE(ezdxf_->Of("VERSION").empty());
    ExpectSameFields({"AC1015", "cp932"}, ezdxf_->Of("VERSION")[0], "version");
}

TEST_F(DxfEveryKind, EzdxfReadsEveryEntity)
{
    ExpectSameLines(kinds_->ezdxf, ezdxf_->Space("MODEL"), "model space");
    // The line ends 0.26794919 = tan 15° below the axis at distance 1, half of the arrowhead's 30
    // degree opening.
    ExpectSameLines({{"LINE", "0", "0", "BYLAYER", "-1", "-0.26794919", "0", "0"}},
                    ezdxf_->Space("_OPEN30"), "block _OPEN30");
    ExpectSameLines({{"CIRCLE", "WALLS", "0", "BYLAYER", "1", "1", "2"}}, ezdxf_->Space("MARK"),
                    "block MARK");
    // Six is the number of dimension cases in WriteEveryKind, each with one line in its block.
    for (int n = 1; n <= 6; ++n)
        ExpectSameLines({{"LINE", "WALLS", "256", "BYLAYER", "0", N(10.0 * n), "40", N(10.0 * n)}},
                        ezdxf_->Space("*D" + std::to_string(n)), "dimension block");
}

TEST_F(DxfEveryKind, DxflibReadsEveryEntity)
{
    ExpectSameLines(kinds_->dxflib, dxflib_->Space("MODEL"), "model space");
    ExpectSameLines({{"CIRCLE", "WALLS", "0", "BYLAYER", "1", "1", "2"}}, dxflib_->Space("MARK"),
                    "block MARK");
}

TEST_F(DxfEveryKind, BothReadTheTables)
{
    // Layers an entity names without a record (LAYER1) are made with colour 7.
    const std::vector<Fields> layers = {{"0", "7", "CONTINUOUS"},
                                        {"WALLS", "1", "CONTINUOUS"},
                                        {"TEXT", "5", "CENTER"},
                                        {kDrawingLayerEz, "3", "DASHED"},
                                        {"LAYER1", "7", "CONTINUOUS"}};
    auto ezLayers = ezdxf_->Of("LAYER");
    // Each row is looked up by itself, so further layers or another order are accepted; the line
    // types and styles below are compared as whole lists.
    for (const Fields& l : layers)
        EXPECT_NE(std::find(ezLayers.begin(), ezLayers.end(), l), ezLayers.end()) << l[0];
    auto dlLayers = dxflib_->Of("LAYER");
    EXPECT_NE(std::find(dlLayers.begin(), dlLayers.end(), Fields{"TEXT", "5", "CENTER"}),
              dlLayers.end());
    EXPECT_NE(
        std::find(dlLayers.begin(), dlLayers.end(), Fields{kDrawingLayerCp932, "3", "DASHED"}),
        dlLayers.end());

    // The first three are not handed over by the test: the writer adds them itself, with length 0
    // and no dashes.
    ExpectSameLines({{"BYBLOCK", "0", "0"},
                     {"BYLAYER", "0", "0"},
                     {"CONTINUOUS", "0", "0"},
                     {"DASHED", "7.5", "2"},
                     {"CENTER", "20.32", "4"},
                     {"DOT", "1.5", "2"}},
                    ezdxf_->Of("LTYPE"), "line types");
    ExpectSameLines({{"STANDARD", "txt"}, {"MINCHO", "msmincho.ttc"}}, ezdxf_->Of("STYLE"),
                    "text styles");
    auto dimStyles = ezdxf_->Of("DIMSTYLE");
    // Only DIMSTYEX_1 was handed over, so the writer adds the other one and puts it first. The
    // size check also guards the index 1 below.
    ASSERT_EQ(dimStyles.size(), 2u);
    ExpectSameFields({"DIMSTYEX_1", "3", "2.5", "MINCHO", "_OPEN30"}, dimStyles[1],
                     "dimension style");
}

// Handles as a plain reading of the pairs sees them: unique, and every
// owner or reference names an object of the file; $HANDSEED lies above.
TEST_F(DxfEveryKind, HandlesAreUniqueAndEveryReferenceResolves)
{
    std::vector<DxfPair> pairs;
    ASSERT_TRUE(ReadPairs(file_, pairs));
    std::set<std::string> handles;
    std::vector<std::string> references;
    std::string seed;
    bool inHeader = false;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const DxfPair& p = pairs[i];
        // A 2 right after the value SECTION is the section's name, so the flag goes off again when
        // the next section starts.
        if (p.code == 2 && i > 0 && pairs[i - 1].value == "SECTION")
            inHeader = p.value == "HEADER";
        // Header values are kept out of the set. The value of $HANDSEED has code 5 as well;
        // counted as a handle, it would fail the last check, which wants each handle below the
        // seed.
        if (inHeader) {
            if (p.code == 9 && p.value == "$HANDSEED" && i + 1 < pairs.size())
                seed = pairs[i + 1].value;
            continue;
        }
        // A DIMSTYLE entry has its handle under 105, because 5 is an arrow block name there.
        if (p.code == 5 || p.code == 105) {
            EXPECT_TRUE(handles.insert(p.value).second) << "handle " << p.value << " twice";
        }
        // DXF keeps 330 to 369 for pointers and owners. They are only collected here, since a
        // reference may come before the object it names; they are looked up once the whole file
        // has been read.
        if (p.code >= 330 && p.code <= 369)
            references.push_back(p.value);
    }
    // Without this, a reading that found no handles would pass the loops below with nothing to
    // check.
    EXPECT_GT(handles.size(), 50u);
    // 0 is DXF's way of saying that there is no object, as for the owner of a top-level one.
    for (const std::string& r : references)
        EXPECT_TRUE(r == "0" || handles.count(r)) << "dangling reference " << r;
    ASSERT_FALSE(seed.empty());
    // Handles are hexadecimal text and must be compared as numbers: as strings "9" would come
    // after "10".
    const unsigned long long next = std::stoull(seed, nullptr, 16);
    for (const std::string& h : handles)
        EXPECT_LT(std::stoull(h, nullptr, 16), next) << h;
}

// Header variables keep their order and take the form DXF gives them.
TEST(DxfWriterHeader, VariablesTakeTheirDxfForm)
{
    ScratchFolder folder;
    // Starts an empty drawing. The exact list below holds only if nothing remains from an earlier
    // test in the same process.
    ASSERT_EQ(odWriteDxfInit(), 1);
    EXPECT_EQ(odWriteDxfHeaderStrData(u"$ACADVER", u"AC1015"), 1);
    EXPECT_EQ(odWriteDxfHeader3DpntData(u"$INSBASE", 1, 2, 0), 1);
    EXPECT_EQ(odWriteDxfHeaderFltData(u"$DIMDLE", 1.0), 1);
    EXPECT_EQ(odWriteDxfHeaderFltData(u"$DIMDLE", 2.0), 1); // again: last value, first place
    EXPECT_EQ(odWriteDxfHeaderFltData(u"$DIMDEC", 3), 1);   // an integer variable
    // A variable that is left out still returns 1, so the result does not tell a caller whether
    // the variable reached the file.
    EXPECT_EQ(odWriteDxfHeaderIntData(u"$DIMPOST", 1), 1);  // a text variable: left out
    EXPECT_EQ(odWriteDxfHeaderFltData(u"CHAMFERA", 0), 1);  // no "$": left out
    EXPECT_EQ(odWriteDxfHeaderStrData(u"$CLAYER", u"1"), 1);
    EXPECT_EQ(odWriteDxfHeaderIntData(u"$CECOLOR", 7), 1);
    EXPECT_EQ(odWriteDxfHeader2DpntData(u"$LIMMAX", 420, 297), 1);
    EXPECT_EQ(odWriteDxfHeaderFltData(u"$TDCREATE", 2447893.0), 1);
    const auto file = folder / "header.dxf";
    ASSERT_EQ(odWriteDxfFile(file.u16string(), u"", u"", 0, 3), 1);

    std::vector<DxfPair> pairs;
    ASSERT_TRUE(ReadPairs(file, pairs));
    std::vector<std::string> header;
    // The first ENDSEC closes the header, so only that section is collected, each pair as its
    // code, a space and its value.
    for (size_t i = 0; i < pairs.size() && pairs[i].value != "ENDSEC"; ++i)
        header.push_back(std::to_string(pairs[i].code) + " " + pairs[i].value);
    // The variable, not the call, decides the form: $DIMDEC was given as a float and becomes "70
    // 3", $CLAYER has code 8 and $CECOLOR 62. $DWGCODEPAGE was not set here, yet the writer puts
    // it second with ANSI_932. $DIMDLE stands once, with 2.0.
    const std::vector<std::string> expected = {
        "0 SECTION",  "2 HEADER", "9 $ACADVER", "1 AC1015",    "9 $DWGCODEPAGE", "3 ANSI_932",
        "9 $INSBASE", "10 1.0",   "20 2.0",     "30 0.0",      "9 $DIMDLE",      "40 2.0",
        "9 $DIMDEC",  "70 3",     "9 $CLAYER",  "8 1",         "9 $CECOLOR",     "62 7",
        "9 $LIMMAX",  "10 420.0", "20 297.0",   "9 $TDCREATE", "40 2447893.0",   "9 $HANDSEED"};
    // The one entry more is the value of $HANDSEED. It depends on the objects in the file, so its
    // presence is checked but not its number. The size check also keeps header[i] in range below.
    ASSERT_GE(header.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(header[i], expected[i]) << i;
    EXPECT_EQ(header.size(), expected.size() + 1) << "nothing after $HANDSEED's value";
}

// Each call refuses what the file could not hold correctly.
TEST(DxfWriterCalls, RefuseWhatTheFileCannotHold)
{
    tagDXFBLOCK block;
    block.name = u"B";
    tagDXFINSERT insertB;
    SetInsert(insertB, u"B", 0, 0);
    tagDXFLINE line;
    line.end = {1, 0, 0};
    tagDXFSPLINE spline;
    spline.degree = 3;
    spline.controlPoints = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
    // Four control points and degree 3 need 4 + 3 + 1 = 8 knots; the bad copy below removes one.
    spline.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    tagDXFELLIPSE ellipse;
    ellipse.majorAxis = {1, 0, 0};
    ellipse.ratio = 0.5;
    tagDXFHATCH hatch;
    hatch.patternName = u"EARTH";
    hatch.patternScale = 3;
    hatch.loops.resize(1);
    // Each edge starts where the one before ends, and the third returns to (0, 0), so the loop is
    // closed.
    AddLineEdge(hatch.loops[0], 0, 0, 1, 0);
    AddLineEdge(hatch.loops[0], 1, 0, 0, 1);
    AddLineEdge(hatch.loops[0], 0, 1, 0, 0);
    hatch.patternLines.resize(1);
    // Dash lengths are handed over as decimal text, which is why one of the cases can offer a text
    // that is no number.
    hatch.patternLines[0].dashes = {u"19.0499999999", u"-19.0499999999"};
    tagDXFDIMENSION dim;
    dim.blockName = u"B";
    // Type 32 is a rotated dimension with its own block: the linear call takes it once B exists,
    // and the radius call refuses it.
    dim.type = 32;

    struct Case {
        const char* what;
        std::function<int32_t()> call;
        int32_t expected;
    };
    // The cases run in this order on one drawing and depend on it: B is unknown to the insert and
    // the dimension until "block B" defines it, and known afterwards. Each good record comes
    // before its altered copy, so a refusal is owed to the one change made. B inside B is refused
    // because a block that contains itself could never be drawn to an end.
    const Case cases[] = {
        {"a good line", [&] { return odWriteDxfLineData(line); }, 1},
        {"a line into an undefined block", [&] { return odWriteDxfBlockLineData(u"X", line); }, 0},
        {"a NaN end point",
         [&] {
             tagDXFLINE bad = line;
             bad.end.x = std::nan("");
             return odWriteDxfLineData(bad);
         },
         0},
        {"a good spline", [&] { return odWriteDxfSplineData(spline); }, 1},
        {"a knot too few",
         [&] {
             tagDXFSPLINE bad = spline;
             bad.knots.pop_back();
             return odWriteDxfSplineData(bad);
         },
         0},
        {"a good ellipse", [&] { return odWriteDxfEllipseData(ellipse); }, 1},
        {"a ratio above 1",
         [&] {
             tagDXFELLIPSE bad = ellipse;
             // The ratio is minor to major axis, so a value above 1 would make the minor axis the
             // longer one.
             bad.ratio = 2;
             return odWriteDxfEllipseData(bad);
         },
         0},
        {"a good hatch", [&] { return odWriteDxfHatchData(hatch); }, 1},
        {"a hatch without boundary",
         [&] {
             tagDXFHATCH bad = hatch;
             bad.loops.clear();
             return odWriteDxfHatchData(bad);
         },
         0},
        {"a dash that is no number",
         [&] {
             tagDXFHATCH bad = hatch;
             bad.patternLines[0].dashes[1] = u"-1.0mm";
             return odWriteDxfHatchData(bad);
         },
         0},
        {"an insert of an unknown block", [&] { return odWriteDxfInsertData(insertB); }, 0},
        {"a dimension of an unknown block", [&] { return odWriteDxfDimlData(dim); }, 0},
        {"block B", [&] { return odWriteDxfBlockData(block); }, 1},
        {"block B again", [&] { return odWriteDxfBlockData(block); }, 0},
        {"block b (names ignore case)",
         [&] {
             tagDXFBLOCK lower = block;
             lower.name = u"b";
             return odWriteDxfBlockData(lower);
         },
         0},
        {"*Model_Space as a block",
         [&] {
             tagDXFBLOCK model = block;
             model.name = u"*MODEL_SPACE";
             return odWriteDxfBlockData(model);
         },
         0},
        {"an insert of B", [&] { return odWriteDxfInsertData(insertB); }, 1},
        {"B inside B", [&] { return odWriteDxfBlockInsertData(u"B", insertB); }, 0},
        {"a linear dimension of B", [&] { return odWriteDxfDimlData(dim); }, 1},
        {"a linear dimension through the radius call", [&] { return odWriteDxfDimrData(dim); }, 0},
        {"version AC1018", [&] { return odWriteDxfHeaderStrData(u"$ACADVER", u"AC1018"); }, 0},
        {"version AC1009", [&] { return odWriteDxfHeaderStrData(u"$ACADVER", u"AC1009"); }, 1},
        {"code page ANSI_1252",
         [&] { return odWriteDxfHeaderStrData(u"$DWGCODEPAGE", u"ANSI_1252"); }, 0},
        {"an empty layer name", [&] { return odWriteDxfTableLayerData(tagDXFLAYER{}); }, 0},
    };
    ASSERT_EQ(odWriteDxfInit(), 1);
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;
}

TEST(DxfWriterCalls, AStyleReadsBackAsItWasHandedOver)
{
    ASSERT_EQ(odWriteDxfInit(), 1);
    tagDXFSTYLE style;
    style.name = u"Caf\u00E9";
    style.trueTypeFace = u"Caf\u00E9 Sans";
    style.fontFlags = 0x2000003;
    ASSERT_EQ(odWriteDxfTableStyleData(style), 1);
    tagDXFSTYLE back;
    // É and é differ only in case but lie outside ASCII, so the lookup finds nothing and returns
    // 0. The plain B and b in the cases above did count as one name.
    ASSERT_EQ(odReadDxfTableStyleData(u"caf\u00C9", back), 0) << "only ASCII ignores case";
    ASSERT_EQ(odReadDxfTableStyleData(u"caf\u00E9", back), 1);
    EXPECT_EQ(back.name, style.name);
    EXPECT_EQ(back.trueTypeFace, style.trueTypeFace);
    EXPECT_EQ(back.fontFlags, style.fontFlags);
    EXPECT_EQ(odReadDxfTableStyleData(u"OTHER", back), 0);
}

// The bare names directly in the folder, as a set, so the order of the directory listing does not
// matter. Comparing it with an exact set shows any working file left behind.
std::set<std::filesystem::path> FolderEntries(const std::filesystem::path& folder)
{
    std::set<std::filesystem::path> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename());
    return names;
}

TEST(DxfWriterFile, ADwgTargetIsRefusedAndLeftAlone)
{
    ScratchFolder folder;
    ASSERT_EQ(odWriteDxfInit(), 1);
    const auto dwg = folder / "drawing.dwg";
    putFileBytes(dwg, ""); // the caller makes the output empty before
    // The name's ending decides, whatever its case: .dwg, .DWG and no ending at all are refused.
    // The sets compared below show that the two names without a file did not get one.
    EXPECT_EQ(odWriteDxfFile(dwg.u16string(), u"", u"", 0, 3), 0);
    EXPECT_EQ(odWriteDxfFile((folder / "DRAWING.DWG").u16string(), u"", u"", 0, 3), 0);
    EXPECT_EQ(odWriteDxfFile((folder / "drawing").u16string(), u"", u"", 0, 3), 0);
    EXPECT_EQ(FolderEntries(folder.path()), std::set<std::filesystem::path>{"drawing.dwg"});
    EXPECT_EQ(fileBytes(dwg), "");
}

TEST(DxfWriterFile, AnUnopenableTargetLeavesNoFile)
{
    ScratchFolder folder;
    ASSERT_EQ(odWriteDxfInit(), 1);
    // A folder that does not exist, and a target that is a folder.
    EXPECT_EQ(odWriteDxfFile((folder / "missing/out.dxf").u16string(), u"", u"", 0, 3), 0);
    // The ending is right here, so the refusal comes from the folder that stands in the way. It
    // must survive and stay empty.
    std::filesystem::create_directory(folder / "taken.dxf");
    EXPECT_EQ(odWriteDxfFile((folder / "taken.dxf").u16string(), u"", u"", 0, 3), 0);
    EXPECT_EQ(FolderEntries(folder.path()), std::set<std::filesystem::path>{"taken.dxf"});
    EXPECT_TRUE(std::filesystem::is_empty(folder / "taken.dxf"));
}

TEST(DxfWriterFile, ACompleteFileReplacesTheEmptyOneAndLeavesNothingElse)
{
    ScratchFolder folder;
    ASSERT_EQ(odWriteDxfInit(), 1);
    // Capitals in the ending are accepted, and the file keeps its name as given.
    const auto file = folder / "out.DXF";
    putFileBytes(file, "");
    ASSERT_EQ(odWriteDxfFile(file.u16string(), u"", u"", 0, 3), 1);
    EXPECT_EQ(FolderEntries(folder.path()), std::set<std::filesystem::path>{"out.DXF"});
    const std::string bytes = fileBytes(file);
    // Keeps size() - 8 from wrapping round on a short file. The closing pair is eight bytes, three
    // for the code, three for EOF and two line ends; finding it last shows the file was written to
    // its end.
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(bytes.size() - 8), "  0\nEOF\n");
}

// An output named through a symbolic link (or a chain of them) replaces
// the file the chain leads to, which need not exist yet: the links stay
// links, and nothing else is left in either folder.
TEST(DxfWriterFile, AnOutputThroughALinkReplacesTheFileItLeadsTo)
{
    ScratchFolder folder;
    ASSERT_EQ(odWriteDxfInit(), 1);
    std::filesystem::create_directory(folder / "real");
    const auto drawing = folder / "real" / "drawing.dxf";
    putFileBytes(drawing, "old drawing");
    // A relative target counts from the link's own folder, not from the working directory.
    // chain.dxf gets to the same drawing by way of out.dxf, and dangling.dxf names a file that
    // does not exist yet.
    std::filesystem::create_symlink("real/drawing.dxf", folder / "out.dxf");
    std::filesystem::create_symlink(folder / "out.dxf", folder / "chain.dxf");
    std::filesystem::create_symlink("real/new.dxf", folder / "dangling.dxf");
    for (const char* link : {"out.dxf", "chain.dxf", "dangling.dxf"}) {
        SCOPED_TRACE(link);
        ASSERT_EQ(odWriteDxfFile((folder / link).u16string(), u"", u"", 0, 3), 1);
        EXPECT_TRUE(std::filesystem::is_symlink(folder / link));
    }
    // Read by their real paths, not through the links. The old content was only 11 bytes, so more
    // than 100 shows that it was replaced.
    for (const auto& file : {drawing, folder / "real" / "new.dxf"}) {
        const std::string bytes = fileBytes(file);
        ASSERT_GT(bytes.size(), 100u) << file;
        EXPECT_EQ(bytes.substr(bytes.size() - 8), "  0\nEOF\n") << file;
    }
    EXPECT_EQ(FolderEntries(folder.path()),
              (std::set<std::filesystem::path>{"real", "out.dxf", "chain.dxf", "dangling.dxf"}));
    EXPECT_EQ(FolderEntries(folder / "real"),
              (std::set<std::filesystem::path>{"drawing.dxf", "new.dxf"}));
}

// The output gets the mode a file written in place would have: a new one
// 0666 less the umask, one written over its own.
TEST(DxfWriterFile, TheOutputTakesTheUmaskOrKeepsItsMode)
{
    ScratchFolder folder;
    ASSERT_EQ(odWriteDxfInit(), 1);
    const auto fresh = folder / "new.dxf", old = folder / "old.dxf";
    putFileBytes(old, "");
    ASSERT_EQ(::chmod(old.c_str(), 0604), 0);
    // The umask belongs to the whole process. Both results are therefore stored and checked only
    // after it is restored: a failing ASSERT between the two calls would return and leave 027 set
    // for later tests.
    const mode_t before = ::umask(027);
    const int32_t wroteFresh = odWriteDxfFile(fresh.u16string(), u"", u"", 0, 3);
    const int32_t wroteOld = odWriteDxfFile(old.u16string(), u"", u"", 0, 3);
    ::umask(before);
    ASSERT_EQ(wroteFresh, 1);
    ASSERT_EQ(wroteOld, 1);
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    // 0666 less 027 is 0640: the group loses write, others lose everything. Masking with 07777
    // drops the file type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat(old.c_str(), &st), 0);
    // Under this umask 0604 would shrink to 0600, so the unchanged value shows that the old file's
    // mode was taken over without the mask.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// The only case of its suite, so ctest runs it in a process of its own and
// no earlier test has set up a database; run after others it is moot.
TEST(DxfWriterBeforeInit, NothingIsAccepted)
{
    // Under ctest the filter leaves exactly one test to run. With any other count an earlier test
    // may already have called odWriteDxfInit, so the test is skipped instead of failing.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() != 1)
        GTEST_SKIP() << "needs a fresh process";
    tagDXFLINE line;
    EXPECT_EQ(odWriteDxfLineData(line), 0);
    EXPECT_EQ(odWriteDxfHeaderIntData(u"$CECOLOR", 7), 0);
    EXPECT_EQ(odWriteDxfFile(u"/tmp/never.dxf", u"", u"", 0, 3), 0);
    // Loading needs no odWriteDxfInit before it. It comes last, so the refusals above are seen
    // before either has been called.
    EXPECT_EQ(LoadDxfWriter(), 1);
}

} // namespace
