// The DXF writer's bytes pinned: varied drawings, every record kind with
// values that tempt a compact store (minus zero, reals no float holds,
// texts wide and narrow, a text longer than one value, optional fields
// set and unset), in R2000 and R12, written through the writer calls and
// through the whole output in millimetres and inches. Each file must be
// the one the writer wrote when these fingerprints were taken (size and
// an FNV-1a hash, the output's dates left out), and ezdxf must read the
// entities handed over from it with a clean audit.
//
// And what the writer holds: the records of a drawing take less memory
// than the file they become (measured by the address sanitizer's count of
// live heap bytes; skipped in a tree built without it).
#include <gtest/gtest.h>

#include "dxf_oracles.h"
#include "dxf_record_makers.h"
#include "dxf_settings_fixture.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/dimensions/dim_radial.h"
#include "entities/group/group.h"
#include "entities/nurbs.h"
#include "environment/option_values.h"
#include "exchange/dxfout/dxf_exporter.h"
#include "exchange/dxfout/dxf_writer.h"
#include "platform/profile.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/scratch_folder.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro of its own, Clang through __has_feature. The
// Clang question sits in a nested #if because a preprocessor without __has_feature could not parse
// the call on the same line as the defined() test.
#define TM_LIVE_HEAP_BYTES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TM_LIVE_HEAP_BYTES 1
#endif
#endif
#if defined(TM_LIVE_HEAP_BYTES)
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// Binary mode keeps the bytes as they are on disk, with no newline translation. A file that cannot
// be opened gives an empty string rather than an error.
std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file without the values of the header's dates, which the output
// takes from the clock.
std::string WithoutDates(const std::string& bytes)
{
    // Works as a small state machine over lines: a date's name sets dateName, the code line after
    // it turns that into skipValue, and the line after that is dropped. The name and the code stay
    // in the output, so a missing date variable still changes the fingerprint.
    std::string out;
    size_t at = 0;
    bool skipValue = false, dateName = false;
    for (int line = 0; at < bytes.size(); ++line) {
        size_t end = bytes.find('\n', at);
        // The newline belongs to its line, so the kept lines join back into exactly the bytes
        // read. A last line without a newline runs to the end of the file.
        end = end == std::string::npos ? bytes.size() : end + 1;
        const std::string text = bytes.substr(at, end - at);
        // Lines alternate code, value: a date's value is the second line
        // after its name.
        if (!skipValue)
            out += text;
        skipValue = false;
        if (dateName && line % 2 == 0)
            skipValue = true, dateName = false;
        // The comparison includes the newline, so a name is recognised only where the line ends in
        // a bare \n.
        if (text == "$TDCREATE\n" || text == "$TDUPDATE\n")
            dateName = true;
        at = end;
    }
    return out;
}

// The 64-bit FNV-1a hash, with its standard start value and prime. The multiplication is meant to
// wrap modulo 2^64, which unsigned arithmetic guarantees.
uint64_t Fnv1a(const std::string& bytes)
{
    uint64_t h = 14695981039346656037ull;
    // Read as unsigned char, a byte from 0x80 up changes only the low eight bits of h. A signed
    // char would be sign-extended and flip the upper bits too, giving another hash wherever char
    // is signed.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Gives "size:hash", the size in decimal and the hash as 16 lower-case hex digits. The size is
// counted after the dates are removed, so it is smaller than the file on disk when dates were
// dropped. The longest text is 20 + 1 + 16 characters and the terminator, which fits the 48 of the
// buffer.
std::string Fingerprint(const std::filesystem::path& file)
{
    const std::string bytes = WithoutDates(ReadBytes(file));
    char text[48];
    std::snprintf(text, sizeof text, "%zu:%016llx", bytes.size(),
                  static_cast<unsigned long long>(Fnv1a(bytes)));
    return text;
}

// Entity types by space as ezdxf finds them, "SPACE TYPE×n" in file order
// of their first appearance.
std::string EzdxfTypes(const OracleReport& report)
{
    // The map sorts by key and would lose the order of appearance, so the vector keeps that.
    // Entities of one type are counted together wherever they stand: LINE, ARC, LINE in model
    // space gives "MODEL LINEx2;MODEL ARCx1;".
    std::vector<std::string> order;
    std::map<std::string, int> count;
    for (const auto& e : report.Of("ENTITY")) {
        // A row needs the space and the type; a shorter one is passed over.
        if (e.size() < 2)
            continue;
        const std::string key = e[0] + " " + e[1];
        // The count is read before it is raised, so a key is pushed only the first time it is met.
        if (!count[key]++)
            order.push_back(key);
    }
    std::string out;
    for (const std::string& key : order)
        out += key + "x" + std::to_string(count[key]) + ";";
    return out;
}

// Every kind through the writer calls, in model space and in a block.
bool WriteRecords(const std::filesystem::path& file, bool r12)
{
    // ok stays 1 only while the calls return 1. A failed call does not stop the ones after it; it
    // shows in the result at the end.
    int ok = LoadDxfWriter() & odWriteDxfInit();
    if (r12)
        ok &= odWriteDxfHeaderStrData(u"$ACADVER", u"AC1009");
    ok &= odWriteDxfHeaderFltData(u"$DIMASZ", -0.0);
    tagDXFLAYER layer;
    layer.name = u"図面";
    layer.colour = -3;
    layer.lineType = u"DASHED";
    ok &= odWriteDxfTableLayerData(layer);
    // The inserts below name this block, _OPEN30. Its single line is the first item of the
    // expected types.
    ok &= DefineOpenArrowBlock();
    tagDXFBLOCK block;
    block.layer = u"Ω";
    block.name = u"*D1";
    // Flag 1 marks an anonymous block in DXF. The dimensions below name *D1; nothing is put into
    // it, so it has no item in the expected types.
    block.flags = 1;
    ok &= odWriteDxfBlockData(block);
    block.name = u"PART";
    // The same record serves the next block, so the flag has to be taken back; the layer set above
    // carries over.
    block.flags = 0;
    block.base = {1.0 / 3, -0.0, 0};
    ok &= odWriteDxfBlockData(block);

    // The empty name stands for model space, and each record goes through WriteDxfEntity with both
    // the model-space call and the block call of its kind.
    for (const std::u16string& space : {std::u16string(u"PART"), std::u16string()}) {
        // The two spaces get different awkward reals: 0.1 is rounded when narrowed to a float, and
        // 1e-300 is so small that a float would turn it into zero.
        const double d = space.empty() ? 0.1 : 1e-300;
        tagDXFLINE line = On<tagDXFLINE>(u"図面", 256, u"HIDDEN");
        line.start = {-0.0, d, 0};
        // 1e300 is beyond the range of a float, which would make it infinite.
        line.end = {1e300, 2.0 / 3, -0.0};
        line.unused1 = -1.5;
        ok &= WriteDxfEntity(space, line, odWriteDxfLineData, odWriteDxfBlockLineData);
        tagDXFCIRCLE circle = On<tagDXFCIRCLE>(u"", -1);
        // 0.5f is held exactly by both widths. The radius 0.1f is a float widened to a double,
        // about 0.10000000149, so it must not come out as the double 0.1.
        circle.centre = {d, 0.5f, 0};
        circle.radius = 0.1f;
        ok &= WriteDxfEntity(space, circle, odWriteDxfCircData, odWriteDxfBlockCircData);
        tagDXFARC arc = On<tagDXFARC>(u"Layer with a long name of forty characters", 0, u"");
        arc.centre = {3, 4, 5};
        arc.radius = 1e-7;
        arc.startAngle = -0.0;
        // This is the nearest double below 360, so a store that loses the last bits would turn the
        // arc's end into a full 360.
        arc.endAngle = 359.99999999999994;
        ok &= WriteDxfEntity(space, arc, odWriteDxfArcData, odWriteDxfBlockArcData);
        for (int i = 0; i < 3; ++i) {
            tagDXFMTEXT text = On<tagDXFMTEXT>(u"T", 7);
            text.insertion = {d * i, 1, 0};
            text.height = 2.5;
            // Gives 1, 5 and 9, which in DXF are top left, middle centre and bottom right.
            text.attachment = 1 + 4 * i;
            text.directionX = i == 1 ? -1.0 : -0.0;
            text.directionY = i == 2 ? 0.0 : -0.0;
            text.rotation = i == 2 ? 30 : 0;
            text.styleName = i == 0 ? u"" : u"WINFONT1";
            // The second text has 300 + 9 + 260 = 569 characters, more than the 250 DXF puts in
            // one MTEXT value, so it needs several. Its narrow and wide halves make the pieces
            // fall in both kinds of character. The first text mixes the two within one short
            // value.
            text.contents =
                i == 0   ? u"{\\fMS Mincho|b0|i0|c128|p49;\\W1.0;寸法 ±0.1 caf\u00E9 ☃}"
                : i == 1 ? std::u16string(300, u'x') + u"^\t\\U+2603" + std::u16string(260, u'漢')
                         : u"\\LUnder\\l \\S1/2; %%c";
            ok &= WriteDxfEntity(space, text, odWriteDxfMtextData, odWriteDxfBlockMtextData);
        }
        tagDXFPOLYLINE heavy = On<tagDXFPOLYLINE>(u"P", 2);
        // In DXF, 1 closes the polyline and 128 runs the line type on through the vertices.
        heavy.flags = 1 | 128;
        heavy.reference = {0, 0, 2.25};
        heavy.startWidth = 0.5;
        heavy.vertices = {Vertex(0, 0), Vertex(1, 0, -0.5), Vertex(1, d, 1)};
        // The vertices cover three cases: the layer Vertex gives, no layer, and a layer other than
        // the polyline's.
        heavy.vertices[1].layer.clear();
        heavy.vertices[2].layer = u"V";
        ok &= WriteDxfEntity(space, heavy, odWriteDxfSplnPolylineData,
                             odWriteDxfBlockSplnPolylineData);
        tagDXFPOLYLINE light = heavy;
        // The same outline is written once with equal widths, 0.5 and 0.5, and once with different
        // ones, 0.5 and 0.75, because DXF can store a constant width as one value for the whole
        // polyline.
        light.endWidth = 0.5;
        ok &= WriteDxfEntity(space, light, odWriteDxfLWPolylineData, odWriteDxfBlockLWPolylineData);
        light.endWidth = 0.75;
        ok &= WriteDxfEntity(space, light, odWriteDxfLWPolylineData, odWriteDxfBlockLWPolylineData);
        tagDXFELLIPSE ellipse = On<tagDXFELLIPSE>(u"E", 4);
        ellipse.centre = {d, 6, 0};
        ellipse.majorAxis = {3, -0.0, 0};
        ellipse.ratio = 1.0 / 7;
        // The start lies after the end, so the elliptical arc runs from 6 through the full turn at
        // 2π and on to 1. Sorting the two would describe the other part of the ellipse.
        ellipse.startParameter = 6;
        ellipse.endParameter = 1;
        ok &= WriteDxfEntity(space, ellipse, odWriteDxfEllipseData, odWriteDxfBlockEllipseData);
        tagDXFSPLINE spline = On<tagDXFSPLINE>(u"S", 6);
        spline.flags = 4 | 8;
        spline.degree = 2;
        spline.controlPoints = {{d, 0, 0}, {1, 2, 0}, {2, 0, 0}};
        // A spline needs as many knots as control points plus degree plus one: 3 + 2 + 1 = 6.
        spline.knots = {0, 0, 0, 1, 1, 1};
        spline.weights = {1, 0.3, 1};
        ok &= WriteDxfEntity(space, spline, odWriteDxfSplineData, odWriteDxfBlockSplineData);
        tagDXFSPLINE fitted = On<tagDXFSPLINE>(u"S", 6);
        fitted.degree = 3;
        // This spline is given by fit points alone, without knots or control points. Each tangent
        // has just one component set, X at the start and Y at the end.
        fitted.fitPoints = {{0, 0, 0}, {1, 1.1, 0}, {2, -0.0, 0}};
        fitted.startTangentX = 1;
        fitted.endTangentY = -1;
        fitted.fitTolerance = 1e-3;
        ok &= WriteDxfEntity(space, fitted, odWriteDxfSplineData, odWriteDxfBlockSplineData);
        // The pattern hatch and the solid one carry the same loops and pattern lines; they differ
        // only in the solid flag and the pattern name.
        for (int solid = 0; solid < 2; ++solid) {
            tagDXFHATCH hatch = On<tagDXFHATCH>(u"H", 8);
            hatch.solid = solid;
            hatch.patternName = solid ? u"" : u"ANSI31";
            hatch.patternScale = 2;
            hatch.patternAngle = 15;
            hatch.patternDouble = 1;
            // The loops between them use a polygon, an arc with an ellipse, a polyline edge, and a
            // spline with a line. Each goes through its own form of boundary data.
            hatch.loops = {Polygon({{d, 0}, {4, 0}, {2, 3}})};
            tagDXFHATCHLOOP round;
            round.flags = 16;
            round.edges = {tagDXFARCEDGE{2, 1, 0.5, 0, 180, 1},
                           tagDXFELLIPSEEDGE{2, 1, -0.5, 0, 0.5, 180, 360, 0}};
            hatch.loops.push_back(round);
            tagDXFHATCHLOOP poly;
            poly.edges = {tagDXFPOLYEDGE{{{0, 0, 0}, {1, 0, -0.25}, {1, 1, 0}}}};
            hatch.loops.push_back(poly);
            tagDXFSPLINEEDGE s;
            s.degree = 2;
            s.knots = {0, 0, 0, 1, 1, 1};
            s.controlPoints = {{0, 0}, {0.5, 1}, {1, 0}};
            s.weights = {1, 2, 1};
            tagDXFHATCHLOOP curved;
            // The spline ends at (1, 0), where its last control point is, and the line leads back
            // to (0, 0) to close the loop.
            curved.edges = {s, tagDXFLINEEDGE{1, 0, 0, 0}};
            hatch.loops.push_back(curved);
            tagDXFPATTERNLINE pl;
            pl.angle = 45;
            pl.baseX = -0.0;
            pl.offsetX = -2.5;
            pl.offsetY = 2.5;
            // Dashes are handed over as finished text, so their ten decimals must reach the file
            // as they stand. A positive length is a dash, a negative one a gap and zero a dot.
            pl.dashes = {u"1.0000000000", u"-0.5000000000", u"0.0000000000"};
            hatch.patternLines = {pl, pl};
            hatch.patternLines[1].angle = 135;
            ok &= WriteDxfEntity(space, hatch, odWriteDxfHatchData, odWriteDxfBlockHatchData);
        }
        tagDXFINSERT insert;
        SetInsert(insert, u"_OPEN30", d, 7);
        // A negative Y scale mirrors the block, so the sign has to survive.
        insert.scale = {2, -1.5, 1};
        insert.rotation = -0.0;
        insert.text2 = u"二";
        ok &= WriteDxfEntity(space, insert, odWriteDxfInsertData, odWriteDxfBlockInsertData);
        tagDXFSOLID solid = On<tagDXFSOLID>(u"A", 10);
        // The third corner is repeated as the fourth, which is how a DXF SOLID describes a
        // triangle.
        solid.corners = {{{d, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}}};
        ok &= WriteDxfEntity(space, solid, odWriteDxfSolidData, odWriteDxfBlockSolidData);
        for (int kind : {0, 1, 2, 3, 4, 5}) {
            tagDXFDIMENSION dim = On<tagDXFDIMENSION>(u"D", 256);
            dim.blockName = u"*D1";
            // The low bits hold the DXF dimension type, 0 to 5; 32 and 128 are flags beside it.
            // Kind 1 gives 1 + 32 + 128 = 161, so the type has to be masked out before it is
            // compared.
            dim.type = kind | 32 | (kind == 1 ? 128 : 0);
            dim.definition = {d + 10, 9, 0};
            dim.textMiddle = {5, 11, 0};
            dim.insertion = kind == 2 ? tagDXFPOINT3{0, -0.0, 1} : tagDXFPOINT3{};
            dim.extension1 = {d, 0, 0};
            dim.extension2 = {10, 0, 0};
            dim.definition2 = {3, 3, 0};
            dim.arcPoint = {4, 4, 0};
            // The next double above 10, which a shortened store would turn into plain 10.
            dim.measurement = 10.000000000000002;
            dim.rotation = kind * 15;
            dim.extensionLineAngle = kind == 0 ? 60 : 90;
            dim.textRotation = kind == 4 ? -0.0 : 5;
            // The flag and the text are set apart from each other: kind 3 has the flag with an
            // empty text, kind 5 a text without the flag.
            dim.hasTextOverride = kind == 3;
            dim.textOverride = kind == 5 ? u"<> 寸" : u"";
            dim.styleName = kind == 1 ? u"" : u"STANDARD";
            // Single elements inside the arrays are set and their neighbours left alone, so a
            // value stored under the wrong index changes the bytes.
            dim.reals1[2] = 1.5;
            dim.integers2[11] = -7;
            dim.integer3 = 3;
            dim.texts[6] = u"seven";
            // Six kinds share four calls: 0 and 1 go to Diml, 3 to Dimd, 4 to Dimr, and 2 and 5 to
            // Dima. The block calls below must follow the same choice.
            const auto call = kind <= 1   ? odWriteDxfDimlData
                              : kind == 3 ? odWriteDxfDimdData
                              : kind == 4 ? odWriteDxfDimrData
                                          : odWriteDxfDimaData;
            const auto blockCall = kind <= 1   ? odWriteDxfBlockDimlData
                                   : kind == 3 ? odWriteDxfBlockDimdData
                                   : kind == 4 ? odWriteDxfBlockDimrData
                                               : odWriteDxfBlockDimaData;
            ok &= WriteDxfEntity(space, dim, call, blockCall);
        }
    }
    // Images have a model-space call only, so they stand outside the loop over the spaces and come
    // last in the file. The second one adds a clip outline and a path with backslashes and a wide
    // character.
    for (int i = 0; i < 2; ++i) {
        tagDXFIMAGE image = On<tagDXFIMAGE>(u"IMG", 0);
        image.filePath = i ? u"C:\\scans\\図.tif" : u"/drawings/scan.tif";
        image.insertion = {i * 0.1, 0, 0};
        image.u = {100, 0, 0};
        image.v = {0, 50, 0};
        image.pixelsWide = 1000;
        image.pixelsHigh = 500;
        if (i)
            image.clipVertices = {{0, 0}, {10, 0}, {5, 5}};
        ok &= odWriteDxfImageData(image);
    }
    ok &= odWriteDxfFile(file.u16string(), u"/tmp", u"/tmp", 0, 3);
    return ok == 1;
}

// A drawing of every entity kind of the program, a group and the kinds of
// dimension, through the whole output.
CKRsVtGrp* MakeDrawing()
{
    // The caller owns the group and has to delete it.
    auto* root = new CKRsVtGrp;
    bool head = true;
    for (auto& e : MakeSampleEntities()) {
        e->status = head ? kStatusGroupHead : 0;
        head = false;
        AppendTo(*root, std::move(e));
    }
    // The first sample is the head and this one its member. The two make up the block Group0 in
    // the expected types.
    root->At(1)->status = kStatusGroupMember;
    auto spline = std::make_unique<CKRVNurbs>();
    spline->layer = 2;
    spline->pen = 20;
    spline->lineType = 5;
    spline->degree = 3;
    // Eight knots for four control points of degree 3: 4 + 3 + 1. The unequal weight makes the
    // curve rational, so the weights cannot be left out.
    spline->knots = {0, 0, 0, 0, 1, 1, 1, 1};
    spline->weights = {1, 0.5, 1, 1};
    spline->controlPoints = {{0, 0}, {10, 20}, {30, 20.3}, {40, 0}};
    AppendTo(*root, std::move(spline));
    auto linear = std::make_unique<CKRVDiml>();
    linear->layer = 10;
    linear->pen = 26;
    linear->m_ptDef1 = linear->m_ptFoot1 = {0, 0};
    linear->m_ptDef2 = linear->m_ptFoot2 = {40.3, 0};
    linear->m_dHeight = 3;
    AppendTo(*root, std::move(linear));
    auto radius = std::make_unique<CKRVDimr>();
    radius->layer = 3;
    radius->pen = 2;
    radius->m_dHeight = 3;
    radius->m_ptCentre = {100, 100};
    // Ten across and five up from the centre gives a radius of √125, about 11.18, a measurement
    // that does not end after a few decimals.
    radius->m_ptOnCircle = {110, 105};
    radius->m_ptAnchor = radius->m_ptText = {120, 110};
    radius->m_vLeaderDir = {1, 0};
    AppendTo(*root, std::move(radius));
    return root;
}

// What ezdxf finds in the pinned files: the hatches of R12 are solids
// (the pattern one too fine for R12 is left out), its curves polylines.
const char* const kRecordTypes =
    "_OPEN30 LINEx1;PART LINEx1;PART CIRCLEx1;PART ARCx1;PART MTEXTx3;"
    "PART POLYLINEx1;PART LWPOLYLINEx2;PART ELLIPSEx1;PART SPLINEx2;PART HATCHx2;"
    "PART INSERTx1;PART SOLIDx1;PART DIMENSIONx6;MODEL LINEx1;MODEL CIRCLEx1;"
    "MODEL ARCx1;MODEL MTEXTx3;MODEL POLYLINEx1;MODEL LWPOLYLINEx2;MODEL ELLIPSEx1;"
    "MODEL SPLINEx2;MODEL HATCHx2;MODEL INSERTx1;MODEL SOLIDx1;MODEL DIMENSIONx6;"
    "MODEL IMAGEx2;";
// Each space has 6 POLYLINE: the heavy one, two light ones, one ellipse and two splines. MTEXT
// becomes TEXT one for one, even the long one, and the images have no item here.
const char* const kRecordTypesR12 =
    "_OPEN30 LINEx1;PART LINEx1;PART CIRCLEx1;PART ARCx1;PART TEXTx3;PART POLYLINEx6;"
    "PART SOLIDx270;PART INSERTx1;PART DIMENSIONx6;MODEL LINEx1;MODEL CIRCLEx1;"
    "MODEL ARCx1;MODEL TEXTx3;MODEL POLYLINEx6;MODEL SOLIDx270;MODEL INSERTx1;"
    "MODEL DIMENSIONx6;";
// The two dimensions each have a block of their own, *D1 and *D2, holding one line and one text.
const char* const kOutputTypes =
    "_SMALL CIRCLEx1;_OPEN30 LINEx3;_OBLIQUE LINEx1;_DOT LWPOLYLINEx1;"
    "_DOTSMALL LWPOLYLINEx1;_DATUMFILLED SOLIDx1;DATUMFILLED2 SOLIDx1;"
    "_DATUMBLANK LINEx3;DATUMBLANK2 LINEx3;Group0 LINEx1;Group0 ARCx1;*D1 LINEx1;"
    "*D1 MTEXTx1;*D2 LINEx1;*D2 MTEXTx1;MODEL INSERTx1;MODEL CIRCLEx1;MODEL LINEx2;"
    "MODEL MTEXTx2;MODEL POLYLINEx1;MODEL ELLIPSEx2;MODEL HATCHx1;MODEL SPLINEx1;"
    "MODEL DIMENSIONx2;";
// The 4 POLYLINE in model space are the polyline itself, two ellipses and the spline. The dot
// blocks change from LWPOLYLINE to POLYLINE, and the hatch has no item.
const char* const kOutputTypesR12 =
    "_SMALL CIRCLEx1;_OPEN30 LINEx3;_OBLIQUE LINEx1;_DOT POLYLINEx1;"
    "_DOTSMALL POLYLINEx1;_DATUMFILLED SOLIDx1;DATUMFILLED2 SOLIDx1;"
    "_DATUMBLANK LINEx3;DATUMBLANK2 LINEx3;Group0 LINEx1;Group0 ARCx1;*D1 LINEx1;"
    "*D1 TEXTx1;*D2 LINEx1;*D2 TEXTx1;MODEL INSERTx1;MODEL CIRCLEx1;MODEL LINEx2;"
    "MODEL TEXTx2;MODEL POLYLINEx4;MODEL DIMENSIONx2;";

class DxfWriterBytes : public DxfDefaultSettings {};

TEST_F(DxfWriterBytes, RecordsOfEveryKindWriteTheFilesTheyWroteBefore)
{
    struct Case {
        bool r12;
        const char* fingerprint;
        const char* types;
    } cases[] = {
        {false, "23242:df56f008ecd67a6f", kRecordTypes},
        {true, "142519:7d095a200ec26add", kRecordTypesR12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r12 ? "R12" : "R2000");
        ScratchFolder folder;
        const auto file = folder / "records.dxf";
        ASSERT_TRUE(WriteRecords(file, c.r12));
        // A changed fingerprint does not end the case, so ezdxf still tells whether the new file
        // reads well and holds the same entities.
        EXPECT_EQ(Fingerprint(file), c.fingerprint);
        const OracleReport ez = ReadWithEzdxf(file);
        ASSERT_TRUE(ez.ran) << ez.detail;
        if (!c.r12)
            ExpectCleanAudit(ez);
        EXPECT_EQ(EzdxfTypes(ez), c.types);
    }
}

// Type 0 gives R2000 and 2 gives R12, as the expected lists show. The unit changes the bytes but
// not which entities are found, so both units share one list.
TEST_F(DxfWriterBytes, TheWholeOutputWritesTheFilesItWroteBefore)
{
    struct Case {
        int type, unit;
        const char* fingerprint;
        const char* types;
    } cases[] = {
        {0, 0, "24039:c9467eb215e989aa", kOutputTypes},
        {0, 1, "26404:c3c18ad4aab9fd0f", kOutputTypes},
        {2, 0, "30073:9894dc19a713bd4f", kOutputTypesR12},
        {2, 1, "32087:84dd303edea92795", kOutputTypesR12},
    };
    // One drawing serves the four cases, so anything the output changed in it would show in the
    // fingerprints of the later ones.
    std::unique_ptr<CKRsVtGrp> root(MakeDrawing());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.unit));
        ScratchFolder folder;
        const auto file = folder / "drawing.dxf";
        DxfExporter out;
        out.settings.CNVTYPE = 1;
        out.settings.OUTTYPE = c.type;
        out.settings.CNVUNIT = c.unit;
        out.settings.OUTBLOCK = 1;
        out.settings.DIMANALYZE = 1;
        out.documentLayerCount = 8;
        out.outputFile = std::fopen(file.c_str(), "wt");
        // The exporter gets the file as an open stream, while DxfOutputPath holds its path outside
        // the exporter. Both have to name the same file.
        DxfOutputPath = file.u16string();
        ASSERT_EQ(out.WriteDrawing({{0, 0, u"Base"}, {0, 0, u"図面"}}, *root, 420, 297), 1);
        EXPECT_EQ(Fingerprint(file), c.fingerprint);
        const OracleReport ez = ReadWithEzdxf(file);
        ASSERT_TRUE(ez.ran) << ez.detail;
        if (c.type == 0)
            ExpectCleanAudit(ez);
        EXPECT_EQ(EzdxfTypes(ez), c.types);
    }
}

#if defined(TM_LIVE_HEAP_BYTES)
// Lines, arcs and texts as the output hands them over (inch coordinates
// no float holds): what the writer holds for them grows by less than the
// file they become.
TEST(DxfWriterMemory, TheRecordsHeldTakeLessThanTheFileTheyBecome)
{
    ScratchFolder folder;
    const auto file = folder / "held.dxf";
    ASSERT_EQ(LoadDxfWriter() & odWriteDxfInit(), 1);
    auto handOver = [](int from, int to) {
        int ok = 1;
        for (int i = from; i < to; ++i) {
            // Lays the records out in rows of 1000; i / 1000 is an integer division and gives the
            // row. Record 3001 has x = 0.3 / 25.4 and y = 3 * 0.7 / 25.4, about 0.0118 and 0.0827.
            const double x = (i % 1000) * 0.3 / 25.4, y = (i / 1000) * 0.7 / 25.4;
            if (i % 3 == 0) {
                tagDXFLINE r = On<tagDXFLINE>(u"1", 7);
                r.start = {x, y, 0};
                r.end = {x + 0.75 / 25.4, y + 0.25 / 25.4, 0};
                ok &= odWriteDxfLineData(r);
            } else if (i % 3 == 1) {
                tagDXFARC r = On<tagDXFARC>(u"2", 3, u"HIDDEN");
                r.centre = {x, y, 0};
                r.radius = 0.4 / 25.4;
                // Grows with i, so no two arcs share a start angle: record 1 has 0.37 and record
                // 1000 has 370, past a full turn.
                r.startAngle = i * 0.37;
                r.endAngle = 200;
                ok &= odWriteDxfArcData(r);
            } else {
                tagDXFMTEXT r = On<tagDXFMTEXT>(u"1", 7);
                r.insertion = {x, y, 0};
                r.height = 2.5 / 25.4;
                r.directionX = 1;
                r.styleName = u"STANDARD";
                // The texts differ in one letter only: record 2 ends in C, record 5 in F.
                r.contents = u"{\\fArial|b0|i0|c0|p34;\\W1.0;PART-" +
                             std::u16string(1, char16_t(u'A' + i % 26)) + u"}";
                ok &= odWriteDxfMtextData(r);
            }
        }
        return ok;
    };
    // A first batch is handed over and written before anything is measured. What the writer sets
    // up once, and the parts of the file that do not grow with the records, then fall outside both
    // differences.
    ASSERT_EQ(handOver(0, 3000), 1);
    ASSERT_EQ(odWriteDxfFile(file.u16string(), u"", u"", 0, 3), 1);
    const auto smaller = std::filesystem::file_size(file);
    const size_t before = __sanitizer_get_current_allocated_bytes();
    ASSERT_EQ(handOver(3000, 33000), 1);
    // Taken before the file is written, so memory used for the writing itself is not counted as
    // held.
    const size_t held = __sanitizer_get_current_allocated_bytes() - before;
    ASSERT_EQ(odWriteDxfFile(file.u16string(), u"", u"", 0, 3), 1);
    // The second file replaces the first under the same name. The difference is the share of the
    // 30000 added records only if the first 3000 are in the second file as well.
    const auto grown = std::filesystem::file_size(file) - smaller;
    EXPECT_LT(held, grown) << "held " << held << " bytes for " << grown << " bytes of file";
}
#endif

} // namespace
