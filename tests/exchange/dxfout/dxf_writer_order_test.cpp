// The DXF writer's entity order and bytes: records of every kind, handed
// over in an order that mixes the kinds and comes back to each of them, in
// model space and in a block. Ezdxf must find the entities in the order
// they were handed over, and the file must be byte for byte the reference
// written beside this test (every_kind_mixed.dxf, plain ASCII).
#include <gtest/gtest.h>

#include "dxf_oracles.h"
#include "dxf_record_makers.h"
#include "exchange/dxfout/dxf_writer.h"
#include "tests/support/scratch_folder.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One writer call per kind: the DXF type ezdxf reports and how to hand a
// record of that kind over, at offset `d`, to model space (block null) or
// to a block.
struct Kind {
    const char* type;
    // Passes on the writer's own result, 1 for success, which WriteMixed gathers into one flag.
    std::function<int32_t(const std::u16string* block, double d)> write;
};

// The position in this list is the index used by kModelOrder and kBlockOrder, from 0 for LINE to
// 12 for IMAGE. A new kind belongs at the end, as one put in between would shift the indices after
// it. The offset d goes into the X coordinates, so two records of one kind still differ in the
// file.
const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds = {
        {"LINE",
         [](const std::u16string* b, double d) {
             tagDXFLINE r = On<tagDXFLINE>(u"A", 1);
             r.start = {d, 1, 0};
             r.end = {d + 5, 2.5, 0};
             return b ? odWriteDxfBlockLineData(*b, r) : odWriteDxfLineData(r);
         }},
        {"CIRCLE",
         [](const std::u16string* b, double d) {
             tagDXFCIRCLE r = On<tagDXFCIRCLE>(u"B", 256);
             r.centre = {d, 3, 0};
             r.radius = 1.25;
             return b ? odWriteDxfBlockCircData(*b, r) : odWriteDxfCircData(r);
         }},
        {"ARC",
         [](const std::u16string* b, double d) {
             tagDXFARC r = On<tagDXFARC>(u"A", 3);
             r.centre = {d, 4, 0};
             r.radius = 2;
             r.startAngle = 30;
             r.endAngle = 200;
             return b ? odWriteDxfBlockArcData(*b, r) : odWriteDxfArcData(r);
         }},
        {"MTEXT",
         [](const std::u16string* b, double d) {
             tagDXFMTEXT r = On<tagDXFMTEXT>(u"T", 7);
             r.insertion = {d, 5, 0};
             r.height = 2.5;
             // Holds a format code in braces and a caret, characters that mean something of their
             // own in MTEXT, while staying within ASCII as the reference file does.
             r.contents = u"Note {\\fArial|b1;A}^x";
             r.styleName = u"STANDARD";
             r.directionX = 1;
             return b ? odWriteDxfBlockMtextData(*b, r) : odWriteDxfMtextData(r);
         }},
        {"POLYLINE",
         [](const std::u16string* b, double d) {
             tagDXFPOLYLINE r = On<tagDXFPOLYLINE>(u"B", 2);
             r.flags = 1;
             r.vertices = {Vertex(d, 0), Vertex(d + 1, 0, 0.5), Vertex(d + 1, 1)};
             return b ? odWriteDxfBlockSplnPolylineData(*b, r) : odWriteDxfSplnPolylineData(r);
         }},
        {"ELLIPSE",
         [](const std::u16string* b, double d) {
             tagDXFELLIPSE r = On<tagDXFELLIPSE>(u"A", 4);
             r.centre = {d, 6, 0};
             r.majorAxis = {3, 1, 0};
             r.ratio = 0.5;
             r.startParameter = 0.25;
             r.endParameter = 3;
             return b ? odWriteDxfBlockEllipseData(*b, r) : odWriteDxfEllipseData(r);
         }},
        {"SPLINE",
         [](const std::u16string* b, double d) {
             tagDXFSPLINE r = On<tagDXFSPLINE>(u"B", 6);
             r.degree = 2;
             r.controlPoints = {{d, 0, 0}, {d + 1, 2, 0}, {d + 2, 0, 0}};
             // Six knots for three control points of degree 2: 3 + 2 + 1.
             r.knots = {0, 0, 0, 1, 1, 1};
             r.weights = {1, 0.5, 1};
             return b ? odWriteDxfBlockSplineData(*b, r) : odWriteDxfSplineData(r);
         }},
        {"HATCH",
         [](const std::u16string* b, double d) {
             tagDXFHATCH r = On<tagDXFHATCH>(u"A", 8);
             r.patternName = u"ANSI31";
             r.patternScale = 2;
             r.loops = {Polygon({{d, 0}, {d + 4, 0}, {d + 2, 3}})};
             tagDXFPATTERNLINE pl;
             pl.angle = 45;
             pl.offsetX = -2.5;
             pl.offsetY = 2.5;
             pl.dashes = {u"1.0000000000", u"-0.5000000000"};
             r.patternLines = {pl};
             return b ? odWriteDxfBlockHatchData(*b, r) : odWriteDxfHatchData(r);
         }},
        {"INSERT",
         [](const std::u16string* b, double d) {
             tagDXFINSERT r;
             // SetInsert comes first and the fields after it are set on top, so layer B stands
             // whatever SetInsert put there. The block MARK is defined by WriteMixed before any
             // record is written.
             SetInsert(r, u"MARK", d, 7);
             r.layer = u"B";
             r.scale = {2, 1.5, 1};
             r.rotation = 15;
             return b ? odWriteDxfBlockInsertData(*b, r) : odWriteDxfInsertData(r);
         }},
        {"SOLID",
         [](const std::u16string* b, double d) {
             tagDXFSOLID r = On<tagDXFSOLID>(u"A", 10);
             // A DXF SOLID takes its corners in a zigzag, lower two and then upper two from the
             // same side. Given in order round the outline, the square would come out as a bow
             // tie.
             r.corners = {{{d, 0, 0}, {d + 1, 0, 0}, {d, 1, 0}, {d + 1, 1, 0}}};
             return b ? odWriteDxfBlockSolidData(*b, r) : odWriteDxfSolidData(r);
         }},
        {"LWPOLYLINE",
         [](const std::u16string* b, double d) {
             tagDXFPOLYLINE r = On<tagDXFPOLYLINE>(u"B", 256);
             r.flags = 1;
             r.startWidth = r.endWidth = 0.25;
             r.vertices = {Vertex(d, 8, 1), Vertex(d + 0.5, 8, 1)};
             return b ? odWriteDxfBlockLWPolylineData(*b, r) : odWriteDxfLWPolylineData(r);
         }},
        {"DIMENSION",
         [](const std::u16string* b, double d) {
             tagDXFDIMENSION r = On<tagDXFDIMENSION>(u"A", 256);
             r.blockName = u"*D1";
             // Type 0 is a linear dimension in DXF and 32 a flag added to it. The measurement
             // below matches the distance between the two extension points, d to d + 10.
             r.type = 0 + 32;
             r.definition = {d + 10, 9, 0};
             r.textMiddle = {d + 5, 11, 0};
             r.extension1 = {d, 0, 0};
             r.extension2 = {d + 10, 0, 0};
             r.measurement = 10;
             r.styleName = u"STANDARD";
             return b ? odWriteDxfBlockDimlData(*b, r) : odWriteDxfDimlData(r);
         }},
        {"IMAGE",
         [](const std::u16string* b, double d) {
             // The 0 counts as a failed call in WriteMixed, so kBlockOrder must not contain 12.
             if (b)
                 return int32_t(0); // images go to model space only
             tagDXFIMAGE r = On<tagDXFIMAGE>(u"IMG", 0);
             r.filePath = u"/drawings/scan.tif";
             r.insertion = {d, 0, 0};
             r.u = {100, 0, 0};
             r.v = {0, 50, 0};
             r.pixelsWide = 1000;
             r.pixelsHigh = 500;
             // Two points give a clip rectangle in pixels. Whole numbers are pixel centres, so
             // -0.5 to 999.5 and -0.5 to 499.5 take in the full 1000 by 500 image.
             r.clipVertices = {{-0.5, -0.5}, {999.5, 499.5}};
             return odWriteDxfImageData(r);
         }},
    };
    return kinds;
}

// Kinds by index into Kinds(): every kind, the reverse of the order they
// are declared in, then back to several of them.
const std::vector<int> kModelOrder = {12, 11, 10, 9, 8,  7, 6, 5, 4,  3,
                                      2,  1,  0,  0, 12, 3, 7, 0, 11, 1};
// Leaves out INSERT (8), DIMENSION (11) and IMAGE (12). LINE comes twice with one SOLID between,
// and ARC both opens and closes the list, so a writer that gathered records by kind would be
// noticed.
const std::vector<int> kBlockOrder = {2, 0, 9, 0, 10, 3, 6, 1, 5, 7, 4, 2};

// Gives an empty string for a file that cannot be opened; the test against the reference checks
// for that.
std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Defines the layer and the three blocks first, then fills MIXED, then model space. The result is
// true only if each call returned 1.
bool WriteMixed(const std::filesystem::path& file)
{
    int ok = LoadDxfWriter() & odWriteDxfInit();
    tagDXFLAYER layer;
    layer.name = u"A";
    layer.colour = 1;
    layer.lineType = u"CONTINUOUS";
    ok &= odWriteDxfTableLayerData(layer);
    tagDXFBLOCK block;
    block.layer = u"0";
    block.name = u"MARK";
    ok &= odWriteDxfBlockData(block);
    tagDXFCIRCLE mark = On<tagDXFCIRCLE>(u"0", 0);
    mark.radius = 1;
    ok &= odWriteDxfBlockCircData(u"MARK", mark);
    // The block record is used again with its layer kept. *D1 is flagged anonymous and stays
    // empty; it is there for the dimensions to name. The flag is cleared again for MIXED.
    block.name = u"*D1";
    block.flags = 1;
    ok &= odWriteDxfBlockData(block);
    block.name = u"MIXED";
    block.flags = 0;
    ok &= odWriteDxfBlockData(block);
    const std::u16string mixed = u"MIXED";
    // Places the records 20 apart: the two lines of the block, at positions 1 and 3, start at X 20
    // and 60. Swapping records of one kind would change the bytes even though the list of types
    // stayed the same.
    for (size_t i = 0; i < kBlockOrder.size(); ++i)
        ok &= Kinds()[size_t(kBlockOrder[i])].write(&mixed, double(i) * 20);
    for (size_t i = 0; i < kModelOrder.size(); ++i)
        ok &= Kinds()[size_t(kModelOrder[i])].write(nullptr, double(i) * 20);
    ok &= odWriteDxfFile(file.u16string(), u"/tmp", u"/tmp", 0, 3);
    return ok == 1;
}

// Writes the file and runs ezdxf once for the whole suite, and the tests only read what is kept in
// the static members. The folder has to live as long as the suite, because the byte comparison
// opens the file later.
class DxfMixedOrder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new ScratchFolder;
        file_ = *folder_ / "mixed.dxf";
        // The result is stored here and asserted in SetUp, so a failed write is reported for each
        // test and its body does not run.
        written_ = WriteMixed(file_);
        ezdxf_ = new OracleReport(ReadWithEzdxf(file_));
    }
    static void TearDownTestSuite()
    {
        delete ezdxf_;
        delete folder_;
    }
    void SetUp() override
    {
        ASSERT_TRUE(written_);
        ASSERT_TRUE(ezdxf_->ran) << ezdxf_->detail;
    }

    // The entity types ezdxf found in one space, in file order.
    static std::vector<std::string> Types(const std::string& space)
    {
        // Lists each entity separately, repeats included, so comparing with Expected checks the
        // order and not just the counts.
        std::vector<std::string> types;
        for (const auto& f : ezdxf_->Of("ENTITY"))
            if (f.size() > 1 && f[0] == space)
                types.push_back(f[1]);
        return types;
    }
    static std::vector<std::string> Expected(const std::vector<int>& order)
    {
        std::vector<std::string> types;
        for (int k : order)
            types.push_back(Kinds()[size_t(k)].type);
        return types;
    }

    // Pointers, so that the folder and the report are made in SetUpTestSuite rather than at
    // program start, and go in TearDownTestSuite.
    static inline ScratchFolder* folder_ = nullptr;
    static inline std::filesystem::path file_;
    static inline bool written_ = false;
    static inline OracleReport* ezdxf_ = nullptr;
};

TEST_F(DxfMixedOrder, EzdxfFindsTheEntitiesInTheOrderHandedOver)
{
    ExpectCleanAudit(*ezdxf_);
    EXPECT_EQ(Types("MODEL"), Expected(kModelOrder));
    EXPECT_EQ(Types("MIXED"), Expected(kBlockOrder));
}

TEST_F(DxfMixedOrder, FileIsByteIdenticalToTheReference)
{
    const std::string reference = ReadBytes(TM_DXF_MIXED_REFERENCE);
    ASSERT_FALSE(reference.empty());
    const std::string written = ReadBytes(file_);
    EXPECT_EQ(written.size(), reference.size());
    // The first differing line, rather than two files' worth of text.
    size_t at = 0;
    // Stops at the first differing byte, or at the end of the shorter file if one is the beginning
    // of the other.
    while (at < written.size() && at < reference.size() && written[at] == reference[at])
        ++at;
    const size_t line = size_t(std::count(written.begin(), written.begin() + long(at), '\n')) + 1;
    EXPECT_TRUE(written == reference) << "first difference on line " << line;
}

// Thousands of records of two kinds, fewer and more than the writer keeps
// together in one piece (70,000 fill some ten pieces): each comes back in
// its place with its own coordinates, as a plain reading of the file's
// pairs sees them, between the header in front and EOF at the end.
TEST(DxfWriterOrder, ManyRecordsKeepTheirPlaceAndValues)
{
    for (const int count : {10000, 70000}) {
        SCOPED_TRACE(count);
        ScratchFolder folder;
        const auto file = folder / "many.dxf";
        ASSERT_EQ(LoadDxfWriter() & odWriteDxfInit(), 1);
        std::vector<std::pair<std::string, double>> handedOver;
        for (int i = 0; i < count; ++i) {
            // Multiples of one half are exact in binary and short in decimal, so the value read
            // back from the file can be compared for equality.
            const double x = i * 0.5;
            // One record in seven is a circle, at 3, 10, 17 and so on, so the kinds keep changing
            // along the whole file.
            if (i % 7 == 3) {
                tagDXFCIRCLE c = On<tagDXFCIRCLE>(u"0", 1);
                c.centre = {x, 1, 0};
                c.radius = 1;
                ASSERT_EQ(odWriteDxfCircData(c), 1);
                handedOver.emplace_back("CIRCLE", x);
            } else {
                tagDXFLINE l = On<tagDXFLINE>(u"0", 2);
                l.start = {x, 2, 0};
                l.end = {x + 1, 3, 0};
                ASSERT_EQ(odWriteDxfLineData(l), 1);
                handedOver.emplace_back("LINE", x);
            }
        }
        ASSERT_EQ(odWriteDxfFile(file.u16string(), u"/tmp", u"/tmp", 0, 3), 1);

        std::vector<DxfPair> pairs;
        ASSERT_TRUE(ReadPairs(file, pairs));
        // The checks below read the first two pairs and the last one, so they need at least this
        // many.
        ASSERT_GE(pairs.size(), 3u);
        EXPECT_EQ(pairs[0].value, "SECTION");
        EXPECT_EQ(pairs[1].value, "HEADER");
        EXPECT_EQ(pairs.back().value, "EOF");
        std::vector<std::pair<std::string, double>> found;
        bool inEntities = false;
        for (size_t i = 0; i + 1 < pairs.size(); ++i) {
            // A section's name is the pair with code 2 right after SECTION. The flag therefore
            // changes only where the next section is named, not at ENDSEC, which is why ENDSEC and
            // SECTION are excluded below.
            if (pairs[i].code == 2 && i > 0 && pairs[i - 1].value == "SECTION")
                inEntities = pairs[i].value == "ENTITIES";
            if (inEntities && pairs[i].code == 0 && pairs[i].value != "ENDSEC" &&
                pairs[i].value != "SECTION")
                found.emplace_back(pairs[i].value, 0.0);
            // Code 10 is the X of a circle's centre or of a line's start, and it belongs to the
            // entity opened last by a code 0.
            if (inEntities && pairs[i].code == 10 && !found.empty())
                found.back().second = std::stod(pairs[i].value);
        }
        ASSERT_EQ(found.size(), handedOver.size());
        // The sizes were asserted equal, so one index serves both lists. Only the first mismatch
        // is reported, since one lost record would put the thousands after it out of place too.
        for (size_t i = 0; i < found.size(); ++i)
            if (found[i] != handedOver[i]) {
                ADD_FAILURE() << "entity " << i << ": " << found[i].first << " at "
                              << found[i].second << ", handed over " << handedOver[i].first
                              << " at " << handedOver[i].second;
                break;
            }
    }
}

} // namespace
