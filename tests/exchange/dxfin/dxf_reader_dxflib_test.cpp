// Files of another writer read back: dxflib (the DXF library LibreCAD was
// built on; an oracle only, never linked into the program) writes an R2000
// drawing the way its own demonstration does, and our reader must give back
// the values handed to it.
#include "exchange/dxfin/dxf_reader.h"

#include "tests/support/fuzz_seeds.h"
#include "tests/support/scratch_folder.h"

#include <dl_dxf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Has dxflib write a small R2000 drawing and checks the layers, entity kinds and values that
// DxfInputDatabase reads from it. dxflib writes as it is called, so the calls in WriteWithDxflib
// follow the layout of the file: header, tables, blocks, entities, objects, end of file. The test
// reads the entities by position, in the order they were written. Its expected values repeat the
// literals passed to dxflib, so a change in one function needs the same change in the other.
void WriteWithDxflib(const std::filesystem::path& path)
{
    DL_Dxf dxf;
    std::unique_ptr<DL_WriterA> dw(dxf.out(path.c_str(), DL_Codes::AC1015));
    // A fatal failure leaves this helper but not the test that called it, which then goes on to
    // its own check of Read.
    ASSERT_NE(dw, nullptr);
    dxf.writeHeader(*dw);
    dw->sectionEnd();
    dw->sectionTables();
    dxf.writeVPort(*dw);
    // The number of records is announced ahead of them, so it has to match the writeLinetype calls
    // that follow; the same holds for the layers, styles and application ids below.
    dw->tableLinetypes(3);
    dxf.writeLinetype(*dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
    dxf.writeLinetype(*dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    dxf.writeLinetype(*dw, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
    dw->tableEnd();
    dw->tableLayers(3);
    dxf.writeLayer(*dw, DL_LayerData("0", 0),
                   DL_Attributes("", DL_Codes::black, 100, "CONTINUOUS", 1.0));
    dxf.writeLayer(*dw, DL_LayerData("outline", 0),
                   DL_Attributes("", DL_Codes::red, 100, "CONTINUOUS", 1.0));
    // Flag 1 freezes the layer and `true` switches it off, which DXF expresses as a negative
    // colour. The record is expected to hold 1 | 2 = 3 as flags and the colour as positive 3.
    dxf.writeLayer(*dw, DL_LayerData("hidden", 1, true),
                   DL_Attributes("", DL_Codes::green, 100, "CONTINUOUS", 1.0));
    dw->tableEnd();
    dw->tableStyle(1);
    dxf.writeStyle(*dw, DL_StyleData("standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
    dw->tableEnd();
    dxf.writeView(*dw);
    dxf.writeUcs(*dw);
    dw->tableAppid(1);
    dxf.writeAppid(*dw, "ACAD");
    dw->tableEnd();
    dxf.writeDimStyle(*dw, 1, 1, 1, 1, 1);
    dxf.writeBlockRecord(*dw);
    // Unlike writeView, writeUcs and writeDimStyle, writeBlockRecord leaves its table open, so it
    // is closed here.
    dw->tableEnd();
    dw->sectionEnd();
    dw->sectionBlocks();
    dxf.writeBlock(*dw, DL_BlockData("*Model_Space", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(*dw, "*Model_Space");
    dxf.writeBlock(*dw, DL_BlockData("*Paper_Space", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(*dw, "*Paper_Space");
    dw->sectionEnd();

    dw->sectionEntities();
    // Colour 256 means "by layer". The record must keep the 256 and not resolve it to the layer's
    // red.
    const DL_Attributes outline("outline", 256, -1, "BYLAYER", 1.0);
    dxf.writeLine(*dw, DL_LineData(25.5, 30.25, 0.0, 100.0, 120.75, 0.0), outline);
    dxf.writeCircle(*dw, DL_CircleData(10.0, 20.0, 0.0, 7.125),
                    DL_Attributes("hidden", 3, -1, "CONTINUOUS", 1.0));
    dxf.writeArc(*dw, DL_ArcData(-5.0, 6.0, 0.0, 2.5, 15.0, 250.0), outline);
    // Three vertices and flag 1 for closed. The count goes into the file before the vertices, so
    // it must equal the number of writeVertex calls.
    dxf.writePolyline(*dw, DL_PolylineData(3, 0, 0, 1), outline);
    dxf.writeVertex(*dw, DL_VertexData(0.0, 0.0, 0.0, 0.414));
    dxf.writeVertex(*dw, DL_VertexData(40.0, 0.0, 0.0, 0.0));
    dxf.writeVertex(*dw, DL_VertexData(40.0, 30.0, 0.0, -1.0));
    dxf.writePolylineEnd(*dw);
    dxf.writeText(*dw,
                  DL_TextData(3.0, 4.0, 0.0, 3.0, 4.0, 0.0, 2.5, 0.8, 0, 0, 0, "plan 1:50",
                              "standard", M_PI / 2),
                  outline);
    // DXF stores the corners of a SOLID in a zigzag: (0, 0), (5, 0), (0, 5), (5, 5). The record
    // has the last two exchanged, so that the corners run around the outline.
    dxf.writeSolid(*dw, DL_SolidData(0, 0, 0, 5, 0, 0, 0, 5, 0, 5, 5, 0), outline);
    dxf.writeEllipse(*dw, DL_EllipseData(60, 70, 0, 10, 0, 0, 0.5, 0.0, 2 * M_PI), outline);
    dw->sectionEnd();
    dxf.writeObjects(*dw);
    dxf.writeObjectsEnd(*dw);
    dw->dxfEOF();
    dw->close();
}

TEST(DxfReaderOtherWriters, DxflibDrawingReadBack)
{
    ScratchFolder dir;
    const auto path = dir / "dxflib.dxf";
    WriteWithDxflib(path);
    writeFuzzSeed("dxf_reader", "dxflib.dxf", fileBytes(path));

    DxfInputDatabase db;
    ASSERT_TRUE(db.Read(path)) << db.error();
    ASSERT_EQ(db.layers().size(), 3u);
    const tagDXFLAYER* hidden = db.FindLayer(u"hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->flags, 3) << "frozen and off";
    EXPECT_EQ(hidden->colour, 3);
    EXPECT_EQ(db.FindLayer(u"outline")->flags, 0);
    EXPECT_EQ(db.FindLayer(u"outline")->colour, 1);

    const int32_t kinds[] = {kDxfLine, kDxfCircle, kDxfArc,    kDxfPolyline,
                             kDxfText, kDxfSolid,  kDxfEllipse};
    ASSERT_EQ(db.EntityCount(), std::size(kinds));
    for (size_t i = 0; i < std::size(kinds); ++i)
        EXPECT_EQ(db.EntityKind(i), kinds[i]) << i;

    tagDXFLINE line;
    ASSERT_TRUE(db.Get(0, line));
    EXPECT_EQ(line.layer, u"outline");
    EXPECT_EQ(line.colour, 256);
    EXPECT_EQ(line.start.x, 25.5);
    EXPECT_EQ(line.start.y, 30.25);
    EXPECT_EQ(line.end.y, 120.75);
    tagDXFCIRCLE circle;
    ASSERT_TRUE(db.Get(1, circle));
    EXPECT_EQ(circle.layer, u"hidden");
    EXPECT_EQ(circle.colour, 3);
    EXPECT_EQ(circle.lineType, u"CONTINUOUS");
    EXPECT_EQ(circle.radius, 7.125);
    tagDXFARC arc;
    ASSERT_TRUE(db.Get(2, arc));
    EXPECT_EQ(arc.centre.x, -5.0);
    EXPECT_EQ(arc.startAngle, 15.0);
    EXPECT_EQ(arc.endAngle, 250.0);
    tagDXFPOLYLINE poly;
    ASSERT_TRUE(db.Get(3, poly));
    EXPECT_EQ(poly.flags & 1, 1);
    ASSERT_EQ(poly.vertices.size(), 3u);
    // 0.414 has no exact binary form, so equality holds only if the digits written lead the reader
    // back to the same double.
    EXPECT_EQ(poly.vertices[0].bulge, 0.414);
    EXPECT_EQ(poly.vertices[2].position.y, 30.0);
    EXPECT_EQ(poly.vertices[2].bulge, -1.0);
    tagDXFTEXT text;
    ASSERT_TRUE(db.Get(4, text));
    EXPECT_EQ(text.text, u"plan 1:50");
    // dxflib takes the angle in radians and DXF stores degrees, so pi / 2 arrives as 90; the
    // tolerance covers the conversion.
    EXPECT_NEAR(text.rotation, 90.0, 1e-9);
    EXPECT_EQ(text.height, 2.5);
    EXPECT_EQ(text.widthFactor, 0.8);
    EXPECT_EQ(text.styleName, u"standard");
    // The direction is the unit vector of the rotation, (cos 90°, sin 90°) = (0, 1). In doubles
    // the cosine comes out near 1e-17, hence the tolerance.
    EXPECT_NEAR(text.directionX, 0.0, 1e-12);
    EXPECT_NEAR(text.directionY, 1.0, 1e-12);
    tagDXFSOLID solid;
    ASSERT_TRUE(db.Get(5, solid));
    // Drawing order: (0, 0), (5, 0), (5, 5), (0, 5).
    EXPECT_EQ(solid.corners[2].x, 5.0);
    EXPECT_EQ(solid.corners[2].y, 5.0);
    EXPECT_EQ(solid.corners[3].x, 0.0);
    EXPECT_EQ(solid.corners[3].y, 5.0);
    tagDXFELLIPSE ellipse;
    ASSERT_TRUE(db.Get(6, ellipse));
    EXPECT_EQ(ellipse.centre.y, 70.0);
    EXPECT_EQ(ellipse.majorAxis.x, 10.0);
    EXPECT_EQ(ellipse.ratio, 0.5);
    EXPECT_EQ(ellipse.startParameter, 0.0);
    // Compared exactly: turning the end parameter into an angle with atan2 would bring 2 pi back
    // to about 0 and leave an ellipse of no length.
    EXPECT_EQ(ellipse.endParameter, 2 * M_PI) << "a whole ellipse";
}

} // namespace
