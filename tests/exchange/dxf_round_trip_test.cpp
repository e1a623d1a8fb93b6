// Our own DXF output (the writer library) read back by our DXF reader,
// record by record.
#include "exchange/dxfin/dxf_reader_library.h"
#include "exchange/dxfout/dxf_writer.h"
#include "platform/text.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Fills one record for each table entry and entity, has the writer library put them into a DXF
// file, and compares what the reader library returns with those same records. WriteOurs returns
// the Written it filled, so the test holds the expected values beside the file. Both libraries are
// sets of free functions that work on a current drawing, so loading, and then initialising or
// reading, has to come before the record calls. The test asks for entities by position, 0 to 8,
// which is the order of the entity calls in WriteOurs.
std::u16string U16(const std::filesystem::path& p)
{
    return toUtf16(p.string());
}

int32_t Read(const std::filesystem::path& p)
{
    return odReadDxfFileFast(U16(p), u"/opt/", u"/tmp/", 1, 0, 1, 1, nullptr);
}

// What the output writes, to be read back.
struct Written {
    tagDXFLAYER layer;
    tagDXFLTYPE lineType;
    tagDXFSTYLE style;
    tagDXFLINE line;
    tagDXFCIRCLE circle;
    tagDXFARC arc;
    tagDXFMTEXT mtext;
    // These two share one record type; they differ in the call that writes them, and both come
    // back as kDxfPolyline.
    tagDXFPOLYLINE lwpolyline;
    tagDXFPOLYLINE polyline;
    tagDXFELLIPSE ellipse;
    tagDXFSPLINE spline;
    tagDXFSOLID solid;
};

// The write calls are checked with EXPECT because gtest's ASSERT macros need a function that
// returns void. A failed write is therefore recorded and the remaining calls still run.
Written WriteOurs(const std::filesystem::path& path)
{
    Written w;
    w.layer.name = u"図面A";
    w.layer.colour = 3;
    w.layer.lineType = u"DASH1";
    // Code page 932, the page the header is later expected to name, has no euro sign, so this
    // description comes back whole only if the character travels in some other form than that
    // page's bytes.
    SetLineType(w.lineType, u"DASH1", u"dash € dot", 3);
    w.lineType.dashes = {2.5, -1.0, 0.0};
    // The sum of the absolute dash lengths: 2.5 + 1.0 + 0.0 = 3.5.
    w.lineType.patternLength = 3.5;
    w.style.name = u"J1";
    w.style.fontFile = u"msgothic.ttc";
    w.style.trueTypeFace = u"ＭＳ ゴシック";
    w.style.widthFactor = 1.0;

    // Sets the fields ExpectHeader compares. The layer and line type names are those of the table
    // records above. The colours passed in differ from call to call, so a header taken from a
    // neighbouring entity shows up.
    auto entity = [](tagDXFENTITY& e, int32_t colour) {
        e.layer = u"図面A";
        e.colour = colour;
        e.lineType = u"DASH1";
    };
    entity(w.line, 1);
    w.line.start = {1.25, -2.5, 0};
    // Chosen for precision: 100000.125 needs nine significant digits, and 3.0e-7 would become 0 if
    // the output were rounded to six decimals.
    w.line.end = {1e5 + 0.125, 3.0e-7, 0};
    entity(w.circle, 256);
    w.circle.centre = {10, 20, 0};
    w.circle.radius = 4.5;
    entity(w.arc, 5);
    w.arc.centre = {-3, 4, 0};
    w.arc.radius = 2;
    w.arc.startAngle = 45;
    w.arc.endAngle = 315.5;
    entity(w.mtext, 7);
    w.mtext.insertion = {5, 6, 0};
    w.mtext.height = 3.5;
    // Formatting codes, a literal caret and a tab in one string. DXF writes control characters
    // with a caret, so a literal caret must be told apart from the start of such a pair.
    w.mtext.contents = u"{\\fMS Gothic|b1;太字}\\P€ ^ caret\ttab";
    w.mtext.styleName = u"J1";
    w.mtext.attachment = 5;
    w.mtext.rotation = 30;
    entity(w.lwpolyline, 2);
    // Bit 1 closes the polyline, so the bulge -1 of the third vertex belongs to the segment from
    // (10, 5) back to (0, 0).
    w.lwpolyline.flags = 1;
    for (auto [x, y, b] : {std::array<double, 3>{0, 0, 0.5}, {10, 0, 0}, {10, 5, -1}}) {
        tagDXFVERTEX v;
        v.position = {x, y, 0};
        v.bulge = b;
        w.lwpolyline.vertices.push_back(v);
    }
    // The copy is opened and its third vertex moved from x 10 to 12, so that the two polylines
    // cannot be exchanged unnoticed.
    w.polyline = w.lwpolyline;
    w.polyline.flags = 0;
    w.polyline.vertices[2].position.x = 12;
    entity(w.ellipse, 3);
    w.ellipse.centre = {50, 50, 0};
    w.ellipse.majorAxis = {20, 0, 0};
    w.ellipse.ratio = 0.5;
    w.ellipse.startParameter = 0.25;
    w.ellipse.endParameter = 3.0;
    entity(w.spline, 4);
    w.spline.degree = 2;
    w.spline.flags = 8;
    // A spline needs as many knots as control points + degree + 1, here 3 + 2 + 1 = 6.
    w.spline.knots = {0, 0, 0, 1, 1, 1};
    w.spline.controlPoints = {{0, 0, 0}, {5, 10, 0}, {10, 0, 0}};
    entity(w.solid, 6);
    w.solid.corners = {tagDXFPOINT3{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};

    EXPECT_TRUE(LoadDxfWriter());
    EXPECT_TRUE(odWriteDxfInit());
    EXPECT_TRUE(odWriteDxfHeader3DpntData(u"$EXTMIN", -1, -2, 0));
    EXPECT_TRUE(odWriteDxfHeader3DpntData(u"$EXTMAX", 300, 200, 0));
    EXPECT_TRUE(odWriteDxfHeader3DpntData(u"$INSBASE", 7, 8, 0));
    EXPECT_TRUE(odWriteDxfTableLtypeData(w.lineType));
    EXPECT_TRUE(odWriteDxfTableLayerData(w.layer));
    EXPECT_TRUE(odWriteDxfTableStyleData(w.style));
    EXPECT_TRUE(odWriteDxfLineData(w.line));
    EXPECT_TRUE(odWriteDxfCircData(w.circle));
    EXPECT_TRUE(odWriteDxfArcData(w.arc));
    EXPECT_TRUE(odWriteDxfMtextData(w.mtext));
    EXPECT_TRUE(odWriteDxfLWPolylineData(w.lwpolyline));
    EXPECT_TRUE(odWriteDxfSplnPolylineData(w.polyline));
    EXPECT_TRUE(odWriteDxfEllipseData(w.ellipse));
    EXPECT_TRUE(odWriteDxfSplineData(w.spline));
    EXPECT_TRUE(odWriteDxfSolidData(w.solid));
    EXPECT_TRUE(odWriteDxfFile(U16(path), u"", u"", 0, 0));
    return w;
}

void ExpectHeader(const tagDXFENTITY& expected, const tagDXFENTITY& actual, const char* what)
{
    EXPECT_EQ(toUtf8(actual.layer), toUtf8(expected.layer)) << what;
    EXPECT_EQ(actual.colour, expected.colour) << what;
    EXPECT_EQ(toUtf8(actual.lineType), toUtf8(expected.lineType)) << what;
}

// EXPECT_DOUBLE_EQ allows four units in the last place, so the coordinates must be written with
// nearly all the digits of a double.
void ExpectPoint(const tagDXFPOINT3& e, const tagDXFPOINT3& a, const char* what)
{
    EXPECT_DOUBLE_EQ(a.x, e.x) << what;
    EXPECT_DOUBLE_EQ(a.y, e.y) << what;
    EXPECT_DOUBLE_EQ(a.z, e.z) << what;
}

TEST(DxfReaderRoundTrip, ReadsOurOwnOutputBack)
{
    ScratchFolder dir;
    const auto path = dir / "ours.dxf";
    const Written w = WriteOurs(path);
    writeFuzzSeed("dxf_reader", "ours.dxf", fileBytes(path));

    ASSERT_TRUE(LoadDxfReader());
    ASSERT_EQ(Read(path), 1) << odReadDxfError();
    EXPECT_EQ(odReadDxfTextWidthFlag(), 1);

    tagDXFHEADER header;
    ASSERT_TRUE(odReadDxfHeaderData(header));
    EXPECT_EQ(header.extentMin.x, -1);
    EXPECT_EQ(header.extentMax.y, 200);
    EXPECT_EQ(header.basePoint.x, 7);
    EXPECT_EQ(header.basePoint.y, 8);
    EXPECT_EQ(header.codePage, u"ANSI_932");
    odClearSecHeader(header);

    std::vector<std::u16string> names;
    const int32_t layers = odReadDxfTableLayerCnt();
    ASSERT_TRUE(odReadDxfTableLayerName(layers, names));
    ASSERT_EQ(names.size(), size_t(layers));
    // Searched for instead of expected at a fixed position, so that layers the output adds by
    // itself do not matter.
    EXPECT_NE(std::find(names.begin(), names.end(), u"図面A"), names.end());
    odClearNames(layers, names);
    EXPECT_TRUE(names.empty());
    tagDXFLAYER layer;
    ASSERT_TRUE(odReadDxfTableLayer(u"図面A", layer));
    EXPECT_EQ(layer.colour, 3);
    EXPECT_EQ(layer.flags, 0);
    EXPECT_EQ(layer.lineType, u"DASH1");
    tagDXFLTYPE lineType;
    // Written as DASH1 and asked for in lower case: the lookup ignores case.
    ASSERT_TRUE(odReadDxfTableLtype(u"dash1", lineType));
    EXPECT_EQ(toUtf8(lineType.description), toUtf8(w.lineType.description));
    EXPECT_EQ(lineType.dashes, w.lineType.dashes);
    EXPECT_EQ(lineType.patternLength, 3.5);
    tagDXFSTYLE style;
    ASSERT_TRUE(odReadDxfTableStyle(u"J1", style));
    EXPECT_EQ(style.fontFile, u"msgothic.ttc");
    EXPECT_EQ(toUtf8(style.trueTypeFace), toUtf8(w.style.trueTypeFace));
    EXPECT_FALSE(odReadDxfTableStyle(u"NONE", style));

    const int32_t kinds[] = {kDxfLine,     kDxfCircle,  kDxfArc,    kDxfMtext, kDxfPolyline,
                             kDxfPolyline, kDxfEllipse, kDxfSpline, kDxfSolid};
    // Fatal, because the reads below rely on these positions.
    ASSERT_EQ(odReadDxfEntityCnt(), int32_t(std::size(kinds)));
    for (int32_t i = 0; i < int32_t(std::size(kinds)); ++i)
        EXPECT_EQ(odReadDxfEntityType(i), kinds[i]) << i;

    tagDXFLINE line;
    ASSERT_TRUE(odReadDxfLineData(0, line));
    ExpectHeader(w.line, line, "line");
    ExpectPoint(w.line.start, line.start, "line start");
    ExpectPoint(w.line.end, line.end, "line end");
    tagDXFCIRCLE circle;
    ASSERT_TRUE(odReadDxfCircData(1, circle));
    ExpectHeader(w.circle, circle, "circle");
    EXPECT_EQ(circle.radius, 4.5);
    tagDXFARC arc;
    ASSERT_TRUE(odReadDxfArcData(2, arc));
    ExpectHeader(w.arc, arc, "arc");
    EXPECT_EQ(arc.startAngle, 45);
    EXPECT_EQ(arc.endAngle, 315.5);
    tagDXFMTEXT mtext;
    ASSERT_TRUE(odReadDxfMtextData(3, mtext));
    ExpectHeader(w.mtext, mtext, "mtext");
    EXPECT_EQ(toUtf8(mtext.contents), toUtf8(w.mtext.contents));
    EXPECT_EQ(mtext.styleName, u"J1");
    EXPECT_EQ(mtext.attachment, 5);
    EXPECT_EQ(mtext.height, 3.5);
    // The output gives the rotation as the text's direction.
    EXPECT_NEAR(mtext.directionX, std::cos(M_PI / 6), 1e-12);
    EXPECT_NEAR(mtext.directionY, 0.5, 1e-12);
    for (int32_t i : {4, 5}) {
        const tagDXFPOLYLINE& e = i == 4 ? w.lwpolyline : w.polyline;
        tagDXFPOLYLINE poly;
        ASSERT_TRUE(odReadDxfPolylineData(i, poly));
        ExpectHeader(e, poly, "polyline");
        // Just the closed bit is compared; the other flag bits may differ between what was handed
        // over and what is read.
        EXPECT_EQ(poly.flags & 1, e.flags & 1) << i;
        ASSERT_EQ(poly.vertices.size(), e.vertices.size()) << i;
        for (size_t k = 0; k < e.vertices.size(); ++k) {
            ExpectPoint(e.vertices[k].position, poly.vertices[k].position, "vertex");
            EXPECT_EQ(poly.vertices[k].bulge, e.vertices[k].bulge) << i << " " << k;
        }
        odClearEntPolyline(poly);
        EXPECT_TRUE(poly.vertices.empty());
    }
    tagDXFELLIPSE ellipse;
    ASSERT_TRUE(odReadDxfEllipseData(6, ellipse));
    ExpectHeader(w.ellipse, ellipse, "ellipse");
    ExpectPoint(w.ellipse.majorAxis, ellipse.majorAxis, "major axis");
    EXPECT_EQ(ellipse.ratio, 0.5);
    // Parameters written, angles from the major axis read: the point of
    // parameter t is (20 cos t, 10 sin t).
    EXPECT_NEAR(ellipse.startParameter, std::atan2(10 * std::sin(0.25), 20 * std::cos(0.25)),
                1e-12);
    // For t = 3 this is atan2(1.411, -19.80), about 3.070 instead of 3. Both ends lie between 0
    // and pi, so atan2 gives them without a jump of a full turn.
    EXPECT_NEAR(ellipse.endParameter, std::atan2(10 * std::sin(3.0), 20 * std::cos(3.0)), 1e-12);
    tagDXFSPLINE spline;
    ASSERT_TRUE(odReadDxfSplineData(7, spline));
    ExpectHeader(w.spline, spline, "spline");
    EXPECT_EQ(spline.degree, 2);
    EXPECT_EQ(spline.knots, w.spline.knots);
    ASSERT_EQ(spline.controlPoints.size(), 3u);
    ExpectPoint(w.spline.controlPoints[1], spline.controlPoints[1], "control point");
    tagDXFSOLID solid;
    ASSERT_TRUE(odReadDxfSolidData(8, solid));
    ExpectHeader(w.solid, solid, "solid");
    // The output writes the corners in the file's order, the reader gives
    // them in drawing order: the last two change places.
    for (size_t k = 0; k < 4; ++k)
        ExpectPoint(w.solid.corners[k < 2 ? k : 5 - k], solid.corners[k], "corner");

    // A reader of another kind, or past the end, gives an empty record.
    EXPECT_FALSE(odReadDxfCircData(0, circle));
    // `circle` still held 4.5 from the read above, so the 0 shows that a refused read also resets
    // the record.
    EXPECT_EQ(circle.radius, 0);
    EXPECT_FALSE(odReadDxfLineData(-1, line));
    // Nine entities take the positions 0 to 8, so 9 is the first one past the end.
    EXPECT_FALSE(odReadDxfLineData(9, line));
    EXPECT_EQ(odReadDxfEntityType(9), 0);
    EXPECT_EQ(odReadDxfEntityType(-5), 0);
}

} // namespace
