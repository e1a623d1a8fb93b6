// The DXF reader against ezdxf (dxf_reader_oracle.py writes the fixtures
// and reports what it reads from them), on malformed and hostile input, and
// on the text escapes.
#include "exchange/dxfin/dxf_reader.h"

#include "platform/process.h"
#include "platform/text.h"
#include "tests/support/address_limit.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>

namespace {

// Checks DxfInputDatabase against ezdxf on fixtures, and against fixed expectations on DXF text
// put together in the tests. RunOracle runs a Python script that reports what ezdxf finds as lines
// of tab-separated fields; Fields takes them one after another while CompareEntity compares them
// with the record at the same position. The comparing code therefore has to take the fields in
// exactly the order the script prints them. Malformed input, text decoding, tables and header
// variables are tested on strings, most entity tests building theirs with WithEntities. Two limit
// tests run the reader under a cap on its address space.
std::vector<std::vector<std::string>> RunOracle(const std::vector<std::string>& args,
                                                const std::filesystem::path& report)
{
    std::vector<std::string> argv = {"/usr/bin/python3", TM_DXF_READER_ORACLE};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult run = runProcess(argv);
    // Not fatal: the lines are returned even when the script fails, and a report that does not
    // exist yields none, so callers that need a report check the number of lines. The message uses
    // the first two arguments, so a call must pass at least two.
    EXPECT_TRUE(run.exitedWith(0)) << args[0] << " " << args[1];
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream s(line);
        // getline yields no field after a trailing tab, so an empty last field would vanish. Empty
        // texts therefore travel as "-", as Hex writes them.
        for (std::string f; std::getline(s, f, '\t');)
            fields.push_back(f);
        lines.push_back(std::move(fields));
    }
    return lines;
}

// Gives four upper-case hex digits for each UTF-16 unit, so 日本 becomes 65E5672C. Tabs and line
// ends inside a text cannot break the report's lines this way, and a failed comparison shows the
// exact code units.
std::string Hex(const std::u16string& text)
{
    if (text.empty())
        return "-";
    std::string out;
    // Four digits and the terminating zero; a char16_t cannot need more.
    char buf[8];
    for (char16_t c : text) {
        std::snprintf(buf, sizeof buf, "%04X", unsigned(c));
        out += buf;
    }
    return out;
}

// Reads the oracle's fields in order.
class Fields {
public:
    // Keeps a reference to the line, which must outlive this object. `from` skips what has been
    // looked at already: 1 for the kind of line, 2 for the kind and the entity type.
    Fields(const std::vector<std::string>& f, size_t from) : f_(f), at_(from) {}
    // A missing field is reported here and gives NAN, which also fails the comparison it is used
    // in; the position does not move past the end.
    double Real()
    {
        EXPECT_LT(at_, f_.size());
        return at_ < f_.size() ? std::strtod(f_[at_++].c_str(), nullptr) : NAN;
    }
    // Goes through Real, so an integer printed as 3.0 is accepted as 3.
    int Int() { return int(Real()); }
    // Reports nothing itself when the field is missing, but "<missing>" can equal neither a hex
    // string nor "-", so the caller's comparison fails.
    std::string Text() { return at_ < f_.size() ? f_[at_++] : "<missing>"; }
    // Lets CompareEntity notice fields the script prints and nobody compares.
    bool AtEnd() const { return at_ == f_.size(); }

private:
    const std::vector<std::string>& f_;
    size_t at_;
};

// The tolerance is relative for large values and absolute for small ones: 4.2e-7 at 420, but 1e-9
// for everything from -1 to 1.
void ExpectNear(double expected, double actual, const std::string& what)
{
    EXPECT_NEAR(expected, actual, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
}

// Takes x, y and z in three statements, because the order in which the arguments of one call are
// evaluated is not fixed.
void ExpectPoint(Fields& f, const tagDXFPOINT3& p, const std::string& what)
{
    ExpectNear(f.Real(), p.x, what + " x");
    ExpectNear(f.Real(), p.y, what + " y");
    ExpectNear(f.Real(), p.z, what + " z");
}

// Both polyline types share one kind, and a type not in the map is kDxfOther. A kind the reader
// learns to convert needs an entry here as well as a case in CompareEntity.
int32_t KindOf(const std::string& type)
{
    static const std::map<std::string, int32_t> kinds = {
        {"LINE", kDxfLine},     {"POLYLINE", kDxfPolyline},   {"LWPOLYLINE", kDxfPolyline},
        {"ARC", kDxfArc},       {"CIRCLE", kDxfCircle},       {"TEXT", kDxfText},
        {"SOLID", kDxfSolid},   {"DIMENSION", kDxfDimension}, {"ELLIPSE", kDxfEllipse},
        {"SPLINE", kDxfSpline}, {"MTEXT", kDxfMtext}};
    auto it = kinds.find(type);
    return it == kinds.end() ? kDxfOther : it->second;
}

// These three fields come first for each converted kind, ahead of its own.
void ExpectCommon(Fields& f, const tagDXFENTITY& e, const std::string& what)
{
    EXPECT_EQ(f.Text(), Hex(e.layer)) << what << " layer";
    EXPECT_EQ(f.Int(), e.colour) << what << " colour";
    EXPECT_EQ(f.Text(), Hex(e.lineType)) << what << " line type";
}

// The entity's record read and its header compared; `rest` compares the
// kind's own fields.
template <class Record, class Rest>
void CompareRecord(const DxfInputDatabase& db, size_t i, Fields& f, const std::string& what,
                   Rest&& rest)
{
    Record r;
    // A failure leaves just this helper. The fields then stay unread, so CompareEntity reports
    // them as left over too.
    ASSERT_TRUE(db.Get(i, r)) << what;
    ExpectCommon(f, r, what);
    rest(r);
}

// `line` holds the word ENTITY, the type, the common fields and then those of the kind. Each case
// has to use up all of them, which the check at the end verifies.
void CompareEntity(const DxfInputDatabase& db, size_t i, const std::vector<std::string>& line)
{
    const std::string& type = line[1];
    const std::string what = type + " #" + std::to_string(i);
    ASSERT_EQ(db.EntityKind(i), KindOf(type)) << what;
    Fields f(line, 2);
    switch (db.EntityKind(i)) {
    case kDxfLine:
        CompareRecord<tagDXFLINE>(db, i, f, what, [&](const tagDXFLINE& r) {
            ExpectPoint(f, r.start, what + " start");
            ExpectPoint(f, r.end, what + " end");
        });
        break;
    case kDxfCircle:
        CompareRecord<tagDXFCIRCLE>(db, i, f, what, [&](const tagDXFCIRCLE& r) {
            ExpectPoint(f, r.centre, what + " centre");
            ExpectNear(f.Real(), r.radius, what + " radius");
        });
        break;
    case kDxfArc:
        CompareRecord<tagDXFARC>(db, i, f, what, [&](const tagDXFARC& r) {
            ExpectPoint(f, r.centre, what + " centre");
            ExpectNear(f.Real(), r.radius, what + " radius");
            ExpectNear(f.Real(), r.startAngle, what + " start");
            ExpectNear(f.Real(), r.endAngle, what + " end");
        });
        break;
    case kDxfText:
        CompareRecord<tagDXFTEXT>(db, i, f, what, [&](const tagDXFTEXT& r) {
            ExpectPoint(f, r.insertion, what + " insertion");
            ExpectNear(f.Real(), r.height, what + " height");
            EXPECT_EQ(f.Text(), Hex(r.text)) << what;
            ExpectNear(f.Real(), r.rotation, what + " rotation");
            ExpectNear(f.Real(), r.widthFactor, what + " width");
            EXPECT_EQ(f.Text(), Hex(r.styleName)) << what;
            // The report has no direction for a TEXT, so it is checked against the record's own
            // rotation: 60 degrees must give an x of 0.5.
            ExpectNear(std::cos(r.rotation * M_PI / 180), r.directionX, what + " direction");
        });
        break;
    case kDxfMtext:
        CompareRecord<tagDXFMTEXT>(db, i, f, what, [&](const tagDXFMTEXT& r) {
            ExpectPoint(f, r.insertion, what + " insertion");
            ExpectNear(f.Real(), r.height, what + " height");
            EXPECT_EQ(f.Int(), r.attachment) << what;
            // "-" stands for an MTEXT without a direction, for which the record must hold 0. The
            // two fields are taken in the order they are declared.
            std::string dx = f.Text(), dy = f.Text();
            EXPECT_EQ(dx == "-" ? 0.0 : std::strtod(dx.c_str(), nullptr), r.directionX) << what;
            EXPECT_EQ(dy == "-" ? 0.0 : std::strtod(dy.c_str(), nullptr), r.directionY) << what;
            ExpectNear(f.Real(), r.rotation, what + " rotation");
            EXPECT_EQ(f.Text(), Hex(r.styleName)) << what;
            EXPECT_EQ(f.Text(), Hex(r.contents)) << what;
        });
        break;
    case kDxfPolyline:
        CompareRecord<tagDXFPOLYLINE>(db, i, f, what, [&](const tagDXFPOLYLINE& r) {
            EXPECT_EQ(f.Int() & 1, r.flags & 1) << what << " closed";
            const int n = f.Int();
            // Fatal, which leaves the lambda: with differing counts the fields that follow would
            // be matched with the wrong vertices.
            ASSERT_EQ(size_t(n), r.vertices.size()) << what;
            for (const tagDXFVERTEX& v : r.vertices) {
                ExpectPoint(f, v.position, what + " vertex");
                ExpectNear(f.Real(), v.bulge, what + " bulge");
            }
        });
        break;
    case kDxfSolid:
        CompareRecord<tagDXFSOLID>(db, i, f, what, [&](const tagDXFSOLID& r) {
            // The file's order is 1, 2, 4, 3 around the outline.
            for (size_t k : {0, 1, 3, 2})
                ExpectPoint(f, r.corners[k], what + " corner " + std::to_string(k));
        });
        break;
    case kDxfEllipse:
        CompareRecord<tagDXFELLIPSE>(db, i, f, what, [&](const tagDXFELLIPSE& r) {
            ExpectPoint(f, r.centre, what + " centre");
            ExpectPoint(f, r.majorAxis, what + " major");
            ExpectNear(f.Real(), r.ratio, what + " ratio");
            // The record holds angles from the major axis: ezdxf's end points'
            // angles, in any turn; a whole ellipse keeps 0 and 2 pi exactly.
            const double startParameter = f.Real(), endParameter = f.Real();
            // The report gives each end twice, first both parameters and then both angles.
            const double startAngle = f.Real(), endAngle = f.Real();
            if (startParameter == 0 && endParameter == 2 * M_PI) {
                EXPECT_EQ(r.startParameter, 0.0) << what;
                EXPECT_EQ(r.endParameter, 2 * M_PI) << what;
            }
            // std::remainder brings the difference into -pi to pi, so angles a full turn apart
            // count as equal. That would also accept 0 for the 2 pi of a whole ellipse, which is
            // why that case is compared exactly above.
            EXPECT_NEAR(std::remainder(r.startParameter - startAngle, 2 * M_PI), 0, 1e-9) << what;
            EXPECT_NEAR(std::remainder(r.endParameter - endAngle, 2 * M_PI), 0, 1e-9) << what;
        });
        break;
    case kDxfSpline:
        // Each of the four lists is preceded by its length. A wrong length ends the comparison
        // there, since the later fields would no longer line up.
        CompareRecord<tagDXFSPLINE>(db, i, f, what, [&](const tagDXFSPLINE& r) {
            EXPECT_EQ(f.Int(), r.flags) << what;
            EXPECT_EQ(f.Int(), r.degree) << what;
            ASSERT_EQ(size_t(f.Int()), r.knots.size()) << what;
            for (double k : r.knots)
                ExpectNear(f.Real(), k, what + " knot");
            ASSERT_EQ(size_t(f.Int()), r.controlPoints.size()) << what;
            for (const auto& p : r.controlPoints)
                ExpectPoint(f, p, what + " control point");
            ASSERT_EQ(size_t(f.Int()), r.weights.size()) << what;
            for (double w : r.weights)
                ExpectNear(f.Real(), w, what + " weight");
            ASSERT_EQ(size_t(f.Int()), r.fitPoints.size()) << what;
            for (const auto& p : r.fitPoints)
                ExpectPoint(f, p, what + " fit point");
        });
        break;
    default: {
        // Listed, but no record: every reader refuses it.
        tagDXFLINE other;
        EXPECT_FALSE(db.Get(i, other)) << what;
        // Leaves before the check for remaining fields, because nothing has taken the fields of an
        // entity that is not converted.
        return;
    }
    }
    EXPECT_TRUE(f.AtEnd()) << what << ": fields left over";
}

class DxfReaderVersions : public testing::TestWithParam<const char*> {};

TEST_P(DxfReaderVersions, ReadsWhatEzdxfReads)
{
    ScratchFolder dir;
    const auto dxf = dir / (std::string(GetParam()) + ".dxf");
    const auto report = dir / "report.txt";
    // This run writes the fixture and is not given the report's path, so its result is ignored;
    // the second run fills the report.
    RunOracle({"write", GetParam(), dxf.string()}, report);
    const auto lines = RunOracle({"dump", dxf.string(), report.string()}, report);
    ASSERT_FALSE(lines.empty());
    writeFuzzSeed("dxf_reader", std::string(GetParam()) + ".dxf", fileBytes(dxf));

    DxfInputDatabase db;
    ASSERT_TRUE(db.Read(dxf)) << db.error();

    // Layers and entities are matched by position, so the report must list them in the reader's
    // order. Line types and styles are looked up by name.
    size_t layer = 0, entity = 0;
    for (const auto& line : lines) {
        const std::string& kind = line[0];
        if (kind == "HEADER") {
            Fields f(line, 1);
            ExpectPoint(f, db.header().extentMin, "$EXTMIN");
            ExpectPoint(f, db.header().extentMax, "$EXTMAX");
            ExpectNear(f.Real(), db.header().basePoint.x, "$INSBASE x");
            ExpectNear(f.Real(), db.header().basePoint.y, "$INSBASE y");
            // Version and code page are plain text in the report, unlike the names and texts,
            // which are hex.
            EXPECT_EQ(f.Text(), toUtf8(db.header().version));
            EXPECT_EQ(f.Text(), toUtf8(db.header().codePage));
        } else if (kind == "LAYER") {
            ASSERT_LT(layer, db.layers().size());
            const tagDXFLAYER& r = db.layers()[layer++];
            Fields f(line, 1);
            EXPECT_EQ(f.Text(), Hex(r.name));
            const int colour = f.Int(), flags = f.Int();
            EXPECT_EQ(std::abs(colour), r.colour) << Hex(r.name);
            // The script gives the raw values, in which a negative colour means off. The record
            // has 1 for frozen and 2 for off and drops the other bits: colour -3 with flags 5
            // (frozen and locked) becomes colour 3 and flags 3.
            EXPECT_EQ(((flags & 1) ? 1 : 0) | (colour < 0 ? 2 : 0), r.flags) << Hex(r.name);
            EXPECT_EQ(f.Text(), Hex(r.lineType));
            // Compares addresses: the lookup must return the very element of layers() and not some
            // other record of that name.
            EXPECT_EQ(db.FindLayer(r.name), &r);
        } else if (kind == "LTYPE") {
            Fields f(line, 1);
            // The report holds the name in hex, so the known names are encoded one by one until
            // one matches. A line type added to the fixture has to be added to this list, or the
            // check after the loop fails.
            const std::string name = f.Text();
            const tagDXFLTYPE* r = nullptr;
            for (const char* n : {"ByBlock", "ByLayer", "Continuous", "DASHED2"})
                if (Hex(toUtf16(n)) == name)
                    r = db.FindLineType(toUtf16(n));
            ASSERT_NE(r, nullptr) << name;
            EXPECT_EQ(f.Text(), Hex(r->description));
            ExpectNear(f.Real(), r->patternLength, name);
            ASSERT_EQ(size_t(f.Int()), r->dashes.size()) << name;
            for (double d : r->dashes)
                ExpectNear(f.Real(), d, name);
        } else if (kind == "STYLE") {
            Fields f(line, 1);
            const std::string name = f.Text();
            const tagDXFSTYLE* r = nullptr;
            for (const char* n : {"Standard", "TTFSTYLE", "SHXSTYLE"})
                if (Hex(toUtf16(n)) == name)
                    r = db.FindStyle(toUtf16(n));
            ASSERT_NE(r, nullptr) << name;
            EXPECT_EQ(f.Text(), Hex(r->fontFile)) << name;
            EXPECT_EQ(f.Text(), Hex(r->bigFontFile)) << name;
            EXPECT_EQ(f.Text(), Hex(r->trueTypeFace)) << name;
        } else if (kind == "ENTITY") {
            ASSERT_LT(entity, db.EntityCount());
            CompareEntity(db, entity++, line);
        }
    }
    // The loop shows that each reported layer and entity was read; these counts show that the
    // reader found no more than that.
    EXPECT_EQ(layer, db.layers().size());
    EXPECT_EQ(entity, db.EntityCount());
    // Names compare without case, as in DXF.
    EXPECT_NE(db.FindLayer(u"walls"), nullptr);
    EXPECT_EQ(db.FindLayer(u"NOSUCH"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Versions, DxfReaderVersions,
                         testing::Values("R12", "R2000", "R2010", "R2018"));

// A DXF file of the given ENTITIES pairs (one "code\nvalue\n" string).
std::string WithEntities(const std::string& pairs, const std::string& header = "")
{
    return "0\nSECTION\n2\nHEADER\n" + header + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + pairs +
           "0\nENDSEC\n0\nEOF\n";
}

TEST(DxfReaderMalformed, RefusedWithAClearError)
{
    // `error` is a part of the message, not all of it. The binary and DWG samples are built with
    // an explicit length because they contain zero bytes, at which a plain literal would stop.
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "not a DXF file"},
        {"text", "hello\nworld\n", "group code expected"},
        {"no section", "0\nEOF\n", "not a DXF file"},
        {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "\x01\x02", "binary DXF"},
        {"dwg", std::string("AC1015\0\0\0\0\0\x01", 12), "DWG"},
        {"code not a number", WithEntities("0\nLINE\nx\n10\n"), "line 13: group code expected"},
        {"code out of range", WithEntities("0\nLINE\n5000\n1\n"), "group code expected"},
        {"negative code", WithEntities("0\nLINE\n-1\n1\n"), "group code expected"},
        {"value missing", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10", "value missing"},
        {"real not a number", WithEntities("0\nLINE\n10\n1.5.5\n"), "not a number"},
        {"real infinite", WithEntities("0\nLINE\n10\ninf\n"), "not a number"},
        {"integer not a number", WithEntities("0\nLINE\n62\nred\n"), "not a number"},
        {"section unnamed", "0\nSECTION\n0\nENDSEC\n", "section name expected"},
        {"header open", "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n",
         "HEADER section is not closed"},
        {"entities open", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n",
         "ENTITIES section is not closed"},
        {"tables open", "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nA\n",
         "TABLES section is not closed"},
        {"junk between sections", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n7\nx\n",
         "SECTION or EOF expected"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The number in the seed's name is the position in the table, so a case inserted in the
        // middle renames those after it.
        writeFuzzSeed("dxf_reader", "bad-" + std::to_string(n++), c.bytes);
        DxfInputDatabase db;
        EXPECT_FALSE(db.Parse(c.bytes)) << c.name;
        EXPECT_NE(db.error().find(c.error), std::string::npos) << c.name << ": " << db.error();
        // Nothing read before the error may remain. The cases with an open ENTITIES or TABLES
        // section do contain a LINE or a layer before the end is found missing.
        EXPECT_EQ(db.EntityCount(), 0u) << c.name;
        EXPECT_TRUE(db.layers().empty()) << c.name;
    }
}

TEST(DxfReaderMalformed, DwgFileRefusedByName)
{
    ScratchFolder dir;
    // The content is valid DXF text, so the refusal rests on the extension alone, here in upper
    // case.
    std::ofstream(dir / "a.DWG") << WithEntities("0\nLINE\n8\n0\n");
    DxfInputDatabase db;
    EXPECT_FALSE(db.Read(dir / "a.DWG"));
    EXPECT_NE(db.error().find("DWG"), std::string::npos);
    EXPECT_FALSE(db.Read(dir / "missing.dxf"));
    EXPECT_NE(db.error().find("cannot be opened"), std::string::npos);
    EXPECT_FALSE(db.Read(dir.path()));
}

TEST(DxfReaderMalformed, ToleratedShapes)
{
    // CR LF lines, blanks around codes and numbers, a byte-order mark, a
    // comment, no EOF, a leading '+', an integer written as a real, a
    // POLYLINE whose SEQEND is missing.
    const std::string file =
        "\xEF\xBB\xBF"
        "999\r\nmade by hand\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n"
        "  0\r\nLINE\r\n 62\r\n1.0\r\n 10\r\n +1.5 \r\n 11\r\n2e1\r\n"
        "0\nPOLYLINE\n70\n1\n0\nVERTEX\n10\n1\n20\n2\n0\nVERTEX\n10\n3\n20\n4\n"
        "0\nCIRCLE\n40\n2\n0\nENDSEC\n";
    DxfInputDatabase db;
    ASSERT_TRUE(db.Parse(file)) << db.error();
    // The POLYLINE takes its two VERTEX entities with it, and the CIRCLE ends it in place of the
    // SEQEND, which leaves LINE, POLYLINE and CIRCLE.
    ASSERT_EQ(db.EntityCount(), 3u);
    tagDXFLINE line;
    ASSERT_TRUE(db.Get(0, line));
    EXPECT_EQ(line.colour, 1);
    EXPECT_EQ(line.start.x, 1.5);
    EXPECT_EQ(line.end.x, 20.0);
    // The LINE has neither a layer nor a line type pair, so these are the reader's defaults.
    EXPECT_EQ(line.layer, u"0");
    EXPECT_EQ(line.lineType, u"BYLAYER");
    tagDXFPOLYLINE poly;
    ASSERT_TRUE(db.Get(1, poly));
    ASSERT_EQ(poly.vertices.size(), 2u);
    EXPECT_EQ(poly.vertices[1].position.y, 4.0);
    EXPECT_EQ(db.EntityKind(2), kDxfCircle);
    // Past the end the kind is kDxfOther, the same as for an entity that is not converted.
    EXPECT_EQ(db.EntityKind(3), kDxfOther);
    EXPECT_FALSE(db.Get(0, poly)) << "a LINE is no POLYLINE";
    EXPECT_FALSE(db.Get(99, line));
}

TEST(DxfReaderTexts, CodePagesEscapesAndCarets)
{
    // The cases fix how the encoding is chosen. From AC1021 on the text is UTF-8 even if a page is
    // named; before that the named page decides, so C3 A9 is two characters under ANSI_1252. With
    // no page named, valid UTF-8 is read as such and other bytes as 1252. In a multibyte escape
    // the digit after the plus sign picks the page, 1 for 932 and 5 for 936, and four hex digits
    // follow.
    const struct {
        const char* name;
        std::string header;
        std::string value; // the TEXT's value in the file
        std::u16string text;
    } cases[] = {
        {"cp932 bytes", "9\n$DWGCODEPAGE\n3\nANSI_932\n", "\x93\xfa\x96\x7b", u"日本"},
        {"utf-8 from AC1021", "9\n$ACADVER\n1\nAC1024\n9\n$DWGCODEPAGE\n3\nANSI_932\n",
         "\xe6\x97\xa5\xe6\x9c\xac", u"日本"},
        {"1252 without a header", "", "caf\xe9 \x80", u"café €"},
        {"1252 that looks like UTF-8", "9\n$DWGCODEPAGE\n3\nANSI_1252\n", "\xc3\xa9", u"Ã©"},
        {"1251", "9\n$DWGCODEPAGE\n3\nANSI_1251\n", "\xd7\xe5\xf0\xf2\xb8\xe6 \xb9 5",
         u"Чертёж № 5"},
        {"iso 8859-5", "9\n$DWGCODEPAGE\n3\nISO8859-5\n", "\xc7\xd5", u"Че"},
        {"a byte the page leaves undefined", "9\n$DWGCODEPAGE\n3\nANSI_1253\n", "\xaa", u"ª"},
        {"utf-8 where the page is not said", "", "\xc3\xa9", u"é"},
        {"unicode escape", "", "x\\U+30A2y", u"xアy"},
        {"unicode escape cut short", "", "x\\U+30A", u"x\\U+30A"},
        {"multibyte escape", "", "\\M+182A0!", u"あ!"},
        // Seven of the eight characters: left as it is, nothing read past.
        {"multibyte escape cut short", "", "\\M+182A", u"\\M+182A"},
        {"multibyte escape in 936", "", "\\M+5D6D0", u"中"},
        {"carets", "", "a^Jb^ c^Id", u"a\nb^c\td"},
    };
    for (const auto& c : cases) {
        DxfInputDatabase db;
        ASSERT_TRUE(db.Parse(WithEntities("0\nTEXT\n1\n" + c.value + "\n", c.header)))
            << c.name << ": " << db.error();
        tagDXFTEXT text;
        ASSERT_TRUE(db.Get(0, text)) << c.name;
        EXPECT_EQ(Hex(text.text), Hex(c.text)) << c.name;
    }
}

// Every page $DWGCODEPAGE names, a page of each family and the rest of the
// Windows ones: every character above ASCII the page has, read as ezdxf
// reads it (or, for the pages ezdxf does not name, as the page's codec it
// decodes with does).
TEST(DxfReaderTexts, CodePagesOfEveryFamilyAsEzdxfReadsThem)
{
    const char* const pages[] = {
        // Windows: Central Europe, Cyrillic, Greek, Turkish, Hebrew, Arabic,
        // Baltic, Vietnamese, Thai.
        "ANSI_1250", "ANSI_1251", "ANSI_1253", "ANSI_1254", "ANSI_1255", "ANSI_1256", "ANSI_1257",
        "ANSI_1258", "ANSI_874",
        // DOS: US, Western and Eastern Europe, Cyrillic, Turkish, Portuguese,
        // Icelandic, Canadian French, Arabic, Nordic, Russian, Greek.
        "DOS437", "DOS850", "DOS852", "DOS855", "DOS857", "DOS860", "DOS861", "DOS863", "DOS864",
        "DOS865", "DOS866", "DOS869",
        // Mac.
        "MACINTOSH"};
    ScratchFolder dir;
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        const auto file = dir / (std::string(page) + ".dxf");
        const auto report = dir / (std::string(page) + ".txt");
        // The script writes a drawing whose first entity is a TEXT with the page's characters, and
        // reports one line with the expected text in hex.
        const auto lines = RunOracle({"codepage", page, file.string(), report.string()}, report);
        ASSERT_EQ(lines.size(), 1u);
        DxfInputDatabase db;
        ASSERT_TRUE(db.Read(file)) << db.error();
        tagDXFTEXT text;
        ASSERT_TRUE(db.Get(0, text));
        EXPECT_EQ(Hex(text.text), lines[0][0]);
        std::ifstream in(file, std::ios::binary);
        writeFuzzSeed("dxf_reader", std::string("codepage-") + page,
                      std::string(std::istreambuf_iterator<char>(in), {}));
    }
}

TEST(DxfReaderLimits, HostileCountsReserveNothing)
{
    // Counts of 2^31 - 1 for the vertices, knots and control points of
    // files of a few hundred bytes: reading them must stay within a few
    // megabytes of address space.
    const std::string file = WithEntities(
        "0\nLWPOLYLINE\n90\n2147483647\n70\n1\n10\n1\n20\n2\n10\n3\n20\n4\n"
        "0\nSPLINE\n71\n3\n72\n2147483647\n73\n2147483647\n74\n2147483647\n40\n0\n10\n1\n20\n2\n"
        "0\nLTYPE\n73\n2147483647\n");
    writeFuzzSeed("dxf_reader", "hostile-counts", file);
    // The cap is 32 MiB, while reserving 2147483647 knots of 8 bytes would take about 16 GiB.
    // Running out leaves `code` without a value; exit codes 1 and 2 tell a failed parse from wrong
    // records.
    auto code = exitCodeWithinAddressSpace(size_t(32) << 20, [&] {
        DxfInputDatabase db;
        // The LTYPE stands among the entities here, so it is counted as the third one.
        if (!db.Parse(file) || db.EntityCount() != 3)
            return 1;
        tagDXFPOLYLINE poly;
        tagDXFSPLINE spline;
        // The lists hold what the file really contains, whatever it announces: two vertices, one
        // knot and one control point.
        if (!db.Get(0, poly) || poly.vertices.size() != 2 || !db.Get(1, spline) ||
            spline.knots.size() != 1 || spline.controlPoints.size() != 1)
            return 2;
        return 0;
    });
    ASSERT_TRUE(code.has_value()) << "ran out of its address space";
    EXPECT_EQ(*code, 0);
}

TEST(DxfReaderLimits, FileAboveTheLimitRefusedUnread)
{
    // A sparse file one byte above the limit: refused from its size, in a
    // process that could not even hold it.
    ScratchFolder dir;
    const auto path = dir / "big.dxf";
    std::ofstream(path) << "0\nSECTION\n";
    // Growing a file this way need not store the added bytes, so the test costs little disk space
    // although the file is over 1 GiB long.
    std::filesystem::resize_file(path, kDxfFileSizeLimit + 1);
    // 64 MiB is far below the size of the file, so a reader that loaded it before looking at the
    // size would run out of address space here.
    auto code = exitCodeWithinAddressSpace(size_t(64) << 20, [&] {
        DxfInputDatabase db;
        return !db.Read(path) && db.error().find("larger than 1024 MiB") != std::string::npos ? 0
                                                                                              : 1;
    });
    ASSERT_TRUE(code.has_value()) << "ran out of its address space";
    EXPECT_EQ(*code, 0);
}

TEST(DxfReaderModelSpace, PaperSpaceAndBlocksLeftOut)
{
    const std::string file =
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nLINE\n10\n9\n0\nENDBLK\n0\nENDSEC\n" +
        WithEntities("0\nLINE\n67\n1\n10\n1\n0\nINSERT\n66\n1\n2\nB\n0\nATTRIB\n1\nv\n"
                     "0\nATTRIB\n1\nw\n0\nSEQEND\n0\nCIRCLE\n40\n3\n0\nVERTEX\n0\nSEQEND\n"
                     "0\nLINE\n67\n0\n10\n2\n");
    DxfInputDatabase db;
    ASSERT_TRUE(db.Parse(file)) << db.error();
    // What remains is the INSERT, the CIRCLE and the second LINE. Left out are the LINE inside the
    // block, the LINE with group 67 set to 1 (paper space), and the VERTEX and SEQEND that belong
    // to no polyline. The INSERT's ATTRIBs and SEQEND are not counted on their own.
    ASSERT_EQ(db.EntityCount(), 3u);
    EXPECT_EQ(db.EntityKind(0), kDxfOther); // the INSERT with its ATTRIBs
    EXPECT_EQ(db.EntityKind(1), kDxfCircle);
    tagDXFLINE line;
    ASSERT_TRUE(db.Get(2, line));
    EXPECT_EQ(line.start.x, 2.0);
}

TEST(DxfReaderTables, LayerFlagsAndStyleFace)
{
    // The 2147483647 is the table's announced number of layers; three follow, and three must be
    // read.
    const std::string file = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2147483647\n"
                             "0\nLAYER\n2\nOn\n70\n4\n62\n3\n6\nDASHED\n"
                             "0\nLAYER\n2\nOff\n70\n0\n62\n-3\n"
                             "0\nLAYER\n2\nFrozen\n70\n1\n62\n3\n"
                             "0\nENDTAB\n0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nJ\n3\nmsgothic."
                             "ttc\n1001\nACAD\n1000\nMS Gothic\n"
                             "1071\n33554432\n0\nENDTAB\n0\nENDSEC\n0\nEOF\n";
    DxfInputDatabase db;
    ASSERT_TRUE(db.Parse(file)) << db.error();
    ASSERT_EQ(db.layers().size(), 3u);
    EXPECT_EQ(db.layers()[0].flags, 0) << "a locked layer is displayed";
    EXPECT_EQ(db.layers()[0].lineType, u"DASHED");
    // The colour -3 means off: it becomes flag 2, and the colour is kept as 3.
    EXPECT_EQ(db.layers()[1].flags, 2);
    EXPECT_EQ(db.layers()[1].colour, 3);
    EXPECT_EQ(db.layers()[2].flags, 1);
    const tagDXFSTYLE* style = db.FindStyle(u"j");
    ASSERT_NE(style, nullptr);
    // The face name comes from the style's extended data, group 1000 after the application name
    // ACAD. Group 1071 gives the font flags, 33554432 = 0x2000000.
    EXPECT_EQ(style->trueTypeFace, u"MS Gothic");
    EXPECT_EQ(style->fontFlags, 0x2000000);
}

// A long layer table: each name, in any case, finds its own record, and of
// two records that bear one name the first.
TEST(DxfReaderTables, EveryNameOfALongTableFindsItsRecord)
{
    // Large enough to make a linear search felt: finding each name by scanning would take about
    // 800 million comparisons.
    constexpr int kLayers = 40000;
    std::string file = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
    for (int i = 0; i < kLayers; ++i)
        file += "0\nLAYER\n2\nLayer" + std::to_string(i) + "\n62\n" + std::to_string(1 + i % 255) +
                "\n";
    // A second record for the name of layer 7, with colour 9. The first has colour 1 + 7 % 255 =
    // 8, which tells the two apart below.
    file += "0\nLAYER\n2\nLAYER7\n62\n9\n0\nENDTAB\n0\nENDSEC\n0\nEOF\n";
    DxfInputDatabase db;
    ASSERT_TRUE(db.Parse(file)) << db.error();
    ASSERT_EQ(db.layers().size(), size_t(kLayers) + 1);
    for (int i = 0; i < kLayers; ++i) {
        // Odd numbers are asked for in upper case and even ones in lower case. LAYER7 is thus
        // spelt exactly like the duplicate at the end, yet must find the record at position 7.
        const std::string name = (i % 2 ? "LAYER" : "layer") + std::to_string(i);
        const tagDXFLAYER* layer = db.FindLayer(toUtf16(name));
        ASSERT_EQ(layer, &db.layers()[size_t(i)]) << name;
    }
    EXPECT_EQ(db.FindLayer(u"Layer7")->colour, 8);
    EXPECT_EQ(db.FindLayer(u"Layer40000"), nullptr);
}

// Old dxflib versions ended the header after two variables and wrote the
// rest after its ENDSEC, up to a second one (LibreCAD's A3 frame is such a
// file); dxflib and ezdxf read them, and so do we, variables included.
TEST(DxfReaderHeader, VariablesAfterAnEarlyEndOfTheHeader)
{
    const std::string file = "999\ndxflib 2.0.1.3\n0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n"
                             "9\n$HANDSEED\n5\nFFFF\n0\nENDSEC\n"
                             "9\n$EXTMIN\n10\n1.5\n20\n2.5\n30\n0.0\n"
                             "9\n$EXTMAX\n10\n420.0\n20\n297.0\n30\n0.0\n0\nENDSEC\n"
                             "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n"
                             "0\nENDSEC\n0\nEOF\n";
    DxfInputDatabase db;
    ASSERT_TRUE(db.Parse(file)) << db.error();
    // The version stands before the early ENDSEC and the extents after it, so these checks cover
    // both parts of the header.
    EXPECT_EQ(db.header().version, u"AC1015");
    EXPECT_EQ(db.header().extentMin.x, 1.5);
    EXPECT_EQ(db.header().extentMin.y, 2.5);
    EXPECT_EQ(db.header().extentMax.x, 420.0);
    EXPECT_EQ(db.header().extentMax.y, 297.0);
    EXPECT_EQ(db.EntityCount(), 1u);
    // A stray variable anywhere else is still no DXF.
    DxfInputDatabase other;
    EXPECT_FALSE(other.Parse("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n9\n$EXTMIN\n0\nEOF\n"));
}

// The drawing's unit, $INSUNITS, as the header gives it (0 when it gives
// none); a value out of range is held at the 32-bit limit and named by its
// digits, one that is no number refuses the file.
TEST(DxfReaderHeader, TheUnitOfTheDrawing)
{
    // A negative value is kept as it is, and 0 has an empty name instead of the digit.
    const struct {
        const char* value; // nullptr: no $INSUNITS
        int32_t units;
        const char16_t* name;
    } cases[] = {{"1", 1, u"インチ"},
                 {"  4", 4, u"ミリメートル"},
                 {"21", 21, u"米国測量フィート"},
                 {nullptr, 0, u""},
                 {"-3", -3, u"-3"},
                 {"99999999999", INT32_MAX, u"2147483647"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "none");
        std::string file = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n";
        if (c.value)
            file += std::string("9\n$INSUNITS\n70\n") + c.value + "\n";
        file += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
        writeFuzzSeed("dxf_reader", std::string("insunits-") + (c.value ? c.value : "none"), file);
        DxfInputDatabase db;
        ASSERT_TRUE(db.Parse(file)) << db.error();
        EXPECT_EQ(db.header().units, c.units);
        EXPECT_EQ(DxfUnitName(db.header().units), c.name);
    }
    DxfInputDatabase bad;
    EXPECT_FALSE(bad.Parse("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\ninch\n0\nENDSEC\n0\nEOF\n"));
}

// Entities mirrored about the y axis carry the extrusion (0, 0, -1): their
// points are in a frame whose x is the world's -x. The records hold world
// coordinates; ezdxf says where the entities are (dxf_reader_oracle.py
// mirrored). Seen from below, the file's start angle is the world's end.
TEST(DxfReaderExtrusion, MirroredEntitiesWhereEzdxfPutsThem)
{
    ScratchFolder dir;
    const auto lines =
        RunOracle({"mirrored", (dir / "m.dxf").string(), (dir / "m.txt").string()}, dir / "m.txt");
    // One line for each entity, in the order arc, circle, ellipse, polyline, text, which is also
    // their order in the database.
    ASSERT_EQ(lines.size(), 5u);
    DxfInputDatabase db;
    ASSERT_TRUE(db.Read(dir / "m.dxf")) << db.error();
    ASSERT_EQ(db.EntityCount(), 5u);
    // Arc angles are held in degrees; the ellipse's are in radians and need no factor.
    constexpr double kDeg = std::numbers::pi / 180;
    auto expectAt = [](Fields& f, double x, double y, const std::string& what) {
        ExpectNear(f.Real(), x, what + " x");
        ExpectNear(f.Real(), y, what + " y");
    };

    tagDXFARC arc;
    ASSERT_TRUE(db.Get(0, arc));
    Fields a(lines[0], 1);
    // Mirroring turns the angle a into 180 - a. An arc from 30 to 90 degrees in the file runs from
    // 90 to 150 in the world, so the file's start point is the one at the record's endAngle and is
    // compared first.
    expectAt(a, arc.centre.x + arc.radius * std::cos(arc.endAngle * kDeg),
             arc.centre.y + arc.radius * std::sin(arc.endAngle * kDeg), "arc end");
    expectAt(a, arc.centre.x + arc.radius * std::cos(arc.startAngle * kDeg),
             arc.centre.y + arc.radius * std::sin(arc.startAngle * kDeg), "arc start");

    tagDXFCIRCLE circle;
    ASSERT_TRUE(db.Get(1, circle));
    Fields c(lines[1], 1);
    expectAt(c, circle.centre.x, circle.centre.y, "circle");

    tagDXFELLIPSE ellipse;
    ASSERT_TRUE(db.Get(2, ellipse));
    // The record's ends are angles from the major axis.
    auto onEllipse = [&](double angle) {
        const double a = std::hypot(ellipse.majorAxis.x, ellipse.majorAxis.y);
        const double b = a * ellipse.ratio;
        const double co = std::cos(angle), si = std::sin(angle);
        // Distance from the centre to the ellipse at a true angle, not at a parameter. With half
        // axes 20 and 10 it is 20 at angle 0 and 10 at pi / 2. The direction of the major axis is
        // added afterwards, because the angle counts from that axis.
        const double d = 1 / std::sqrt(co * co / (a * a) + si * si / (b * b));
        const double phi = std::atan2(ellipse.majorAxis.y, ellipse.majorAxis.x);
        return std::pair{ellipse.centre.x + d * std::cos(angle + phi),
                         ellipse.centre.y + d * std::sin(angle + phi)};
    };
    Fields e(lines[2], 1);
    const auto [ex, ey] = onEllipse(ellipse.endParameter);
    expectAt(e, ex, ey, "ellipse end");
    const auto [sx, sy] = onEllipse(ellipse.startParameter);
    expectAt(e, sx, sy, "ellipse start");

    tagDXFPOLYLINE poly;
    ASSERT_TRUE(db.Get(3, poly));
    ASSERT_EQ(poly.vertices.size(), 3u);
    Fields p(lines[3], 1);
    for (const tagDXFVERTEX& v : poly.vertices)
        expectAt(p, v.position.x, v.position.y, "vertex");
    // A bulge b lifts the chord's middle by b·|PQ|/2 to its right.
    for (size_t k = 0; k + 1 < poly.vertices.size(); ++k) {
        const tagDXFPOINT3 &from = poly.vertices[k].position, &to = poly.vertices[k + 1].position;
        const double dx = to.x - from.x, dy = to.y - from.y;
        const double lift = poly.vertices[k].bulge / 2;
        // From (0, 0) to (10, 0) with bulge 1 the lift is 0.5 and the middle is (5, -5), a half
        // circle to the right of the direction of travel. Mirroring reverses the side, so points
        // mirrored without changing the bulge's sign would fail here.
        expectAt(p, (from.x + to.x) / 2 + lift * dy, (from.y + to.y) / 2 - lift * dx, "middle");
    }

    tagDXFTEXT text;
    ASSERT_TRUE(db.Get(4, text));
    Fields t(lines[4], 1);
    expectAt(t, text.insertion.x, text.insertion.y, "text");
    // The direction has to be mirrored along with the insertion point, or the text would stand in
    // the right place and run the wrong way.
    expectAt(t, text.directionX, text.directionY, "text direction");
}

// Every entity keeps the name the file gives its kind, so that what is not
// converted can be told by name.
TEST(DxfReaderModelSpace, EntityNames)
{
    const std::string file = WithEntities("0\nHATCH\n0\nLWPOLYLINE\n0\nPOLYLINE\n0\nSEQEND\n"
                                          "0\nDIMENSION\n0\nHATCH\n0\nPOINT\n0\nLINE\n");
    DxfInputDatabase db;
    ASSERT_TRUE(db.Parse(file)) << db.error();
    // SEQEND is missing because it goes with its POLYLINE. LWPOLYLINE and POLYLINE keep their own
    // names although they are of one kind.
    const std::vector<std::string_view> expected = {"HATCH", "LWPOLYLINE", "POLYLINE", "DIMENSION",
                                                    "HATCH", "POINT",      "LINE"};
    ASSERT_EQ(db.EntityCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(db.EntityName(i), expected[i]) << i;
    EXPECT_EQ(db.EntityName(99), "");
}

// An MTEXT's column width is its group 41; the columns object a later
// version puts after the text (group 101) reuses 41 for its own values.
TEST(DxfReaderModelSpace, MtextColumnWidth)
{
    const std::string file = WithEntities("0\nMTEXT\n40\n2.5\n41\n30\n1\nabc\n"
                                          "0\nMTEXT\n1\nabc\n101\nEmbedded Object\n41\n9\n");
    DxfInputDatabase db;
    ASSERT_TRUE(db.Parse(file)) << db.error();
    tagDXFMTEXT text;
    ASSERT_TRUE(db.Get(0, text));
    EXPECT_EQ(text.columnWidth, 30);
    // The same record is used again, so the 0 also shows that the 30 of the first MTEXT does not
    // survive the second read.
    ASSERT_TRUE(db.Get(1, text));
    EXPECT_EQ(text.columnWidth, 0);
}

// A heavy polyline's SEQEND is an entity of its own: its layer, colour and
// line type are not the polyline's (ezdxf reads the polyline's from the
// POLYLINE pairs alone).
TEST(DxfReaderModelSpace, SeqendPairsAreNotThePolylines)
{
    ScratchFolder dir;
    const auto dxf = dir / "seqend.dxf";
    const auto report = dir / "report.txt";
    {
        // The block closes the stream, so that the whole file is on disk before the script and the
        // reader open it.
        std::ofstream out(dxf, std::ios::binary);
        out << WithEntities("0\nPOLYLINE\n8\nWALLS\n62\n1\n6\nDASHED\n66\n1\n70\n1\n"
                            "0\nVERTEX\n8\nWALLS\n10\n1\n20\n2\n"
                            "0\nVERTEX\n8\nWALLS\n10\n3\n20\n4\n"
                            "0\nSEQEND\n8\n0\n62\n5\n6\nCONTINUOUS\n70\n0\n");
    }
    const auto lines = RunOracle({"dump", dxf.string(), report.string()}, report);
    DxfInputDatabase db;
    ASSERT_TRUE(db.Read(dxf)) << db.error();
    ASSERT_EQ(db.EntityCount(), 1u);
    size_t entities = 0;
    for (const auto& line : lines)
        if (line[0] == "ENTITY")
            CompareEntity(db, entities++, line);
    EXPECT_EQ(entities, 1u);
    tagDXFPOLYLINE poly;
    ASSERT_TRUE(db.Get(0, poly));
    EXPECT_EQ(poly.layer, u"WALLS");
    // The SEQEND carries group 70 with 0, which would open the polyline if its pairs were taken
    // for the POLYLINE's.
    EXPECT_EQ(poly.flags, 1);
}

} // namespace
