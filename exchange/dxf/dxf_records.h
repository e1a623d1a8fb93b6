// DXF data records: what the DXF output fills and hands to the DXF writer
// (dxf_writer.h) and what the DXF input receives from the reader.
//
//   tagDXFPOINT3, tagDXFPOINT2        points of the spline and image arrays
//   tagDXFENTITY                      the header every entity record begins with
//   tagDXFLINE, tagDXFARC, tagDXFCIRCLE, tagDXFMTEXT, tagDXFTEXT,
//   tagDXFPOLYLINE, tagDXFVERTEX, tagDXFSOLID, tagDXFELLIPSE, tagDXFSPLINE,
//   tagDXFHATCH (loops, edges, pattern lines), tagDXFINSERT, tagDXFIMAGE,
//   tagDXFDIMENSION                   entity records
//   tagDXFLAYER, tagDXFLTYPE, tagDXFSTYLE, tagDXFBLOCK, tagDXFDIMSTYLE
//                                     table and block records
//   SetLineType, AddLineEdge, SetInsert, DecodeDxfEscapes
//
// Records keep the field order of the exchange. Texts are UTF-16; arrays are
// vectors, so an array's element count is its size. Coordinates are output
// units (millimetres or inches, y up), entity angles degrees, z always 0.
// A field the member initialisers do not set is 0. A few fields carry
// values whose meaning is not ours (the unnamed zeros and ones between the
// named ones); they are kept so that a record filled by either side holds
// everything the other side may look at.
//
// Every record owns what it holds; a record handed over is copied by the
// receiver, never shared.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct tagDXFPOINT3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

struct tagDXFPOINT2 {
    double x = 0;
    double y = 0;
};

// The first part of every entity record except the hatch and image, whose
// header is the same but is followed directly by their own fields. The
// layer assignment of the output sets the style code to -1 and an insert
// made by SetInsert to -255.
struct tagDXFENTITY {
    int32_t reserved = 0;
    int32_t colour = 0; // DXF colour index: 0 by block, 1..255, 256 by layer
    std::u16string layer;
    std::u16string lineType = u"BYLAYER";
    int32_t styleCode = -2;
    int32_t reserved2 = 0;
};

// The three values most entity records carry right after the header: two
// zeros and a one.
struct tagDXFENTITYTAIL {
    double unused1 = 0;
    double unused2 = 0;
    double unusedOne = 1.0;
};

struct tagDXFLINE : tagDXFENTITY, tagDXFENTITYTAIL {
    double unused3 = 0;
    tagDXFPOINT3 start;
    tagDXFPOINT3 end;
};

struct tagDXFARC : tagDXFENTITY, tagDXFENTITYTAIL {
    double unused3 = 0;
    tagDXFPOINT3 centre;
    double radius = 0;
    double startAngle = 0; // degrees, counter-clockwise from +x
    double endAngle = 0;
};

struct tagDXFCIRCLE : tagDXFENTITY, tagDXFENTITYTAIL {
    double unused3 = 0;
    tagDXFPOINT3 centre;
    double radius = 0;
};

// Multi-line text. `contents` is formatted text: backslash codes and braces
// in it are formatting, not characters.
struct tagDXFMTEXT : tagDXFENTITY {
    tagDXFPOINT3 insertion;
    double height = 0;
    double unused1 = 0;
    std::u16string contents;
    std::u16string styleName;
    int32_t attachment = 7; // 1..9: top, middle, bottom rows of left, centre, right
    double directionX = 0;  // x axis of the text; (0, 0) means `rotation` holds
    double directionY = 0;
    double unused2 = 0;
    int32_t unusedFive = 5;
    double unused3 = 0;
    double rotation = 0; // degrees
    int32_t unused4 = 0;
    double columnWidth = 0; // group 41, read by the input: the width lines wrap at; 0 none
};

// Single-line text (filled by the input only).
struct tagDXFTEXT : tagDXFENTITY, tagDXFENTITYTAIL {
    double unused3 = 0;
    tagDXFPOINT3 insertion;
    double height = 0;
    std::u16string text;
    double rotation = 0; // degrees
    double widthFactor = 0;
    double unused4 = 0;
    std::u16string styleName;
    int32_t unused5 = 0;
    int32_t unusedFive = 5;
    double directionX = 0;
    double directionY = 0;
    double unused6 = 0;
    double unused7 = 0;
    // Groups 72 and 73: 0 left, 1 centre, 2 right, 3 aligned, 4 middle,
    // 5 fit; 0 baseline, 1 bottom, 2 middle, 3 top. Any but left on the
    // baseline places the text by its alignment point (group 11).
    int32_t horizontalAlignment = 0;
    int32_t verticalAlignment = 0;
    tagDXFPOINT3 alignmentPoint;
};

struct tagDXFVERTEX : tagDXFENTITY, tagDXFENTITYTAIL {
    tagDXFPOINT3 position;
    double bulge = 0; // tan(included angle / 4) of the segment to the next vertex
    int32_t unused3 = 0;
};

// Polyline, both the heavy form (vertices as entities of their own) and the
// lightweight one; the writer call chooses. Equal non-zero widths are the
// lightweight form's constant width.
struct tagDXFPOLYLINE : tagDXFENTITY, tagDXFENTITYTAIL {
    int32_t verticesFollow = 1;
    tagDXFPOINT3 reference; // (0, 0, elevation)
    int32_t flags = 0;      // bit 0 closed
    double startWidth = 0;
    double endWidth = 0;
    int32_t unused3 = 0;
    int32_t unused4 = 0;
    std::vector<tagDXFVERTEX> vertices;
};

struct tagDXFSOLID : tagDXFENTITY, tagDXFENTITYTAIL {
    std::array<tagDXFPOINT3, 4> corners; // a triangle repeats its third corner
};

struct tagDXFELLIPSE : tagDXFENTITY, tagDXFENTITYTAIL {
    tagDXFPOINT3 centre;
    tagDXFPOINT3 majorAxis; // end of the major axis, relative to the centre
    double ratio = 0;       // minor to major, 0 < ratio <= 1
    double startParameter = 0;
    double endParameter = 0; // radians
};

struct tagDXFSPLINE : tagDXFENTITY, tagDXFENTITYTAIL {
    int32_t flags = 0; // bit 0 closed, 1 periodic, 2 rational, 3 planar
    int32_t degree = 0;
    double knotTolerance = 0;
    double controlTolerance = 0;
    double fitTolerance = 0;
    std::vector<double> knots;
    std::vector<tagDXFPOINT3> controlPoints;
    std::vector<tagDXFPOINT3> fitPoints;
    double startTangentX = 0;
    double startTangentY = 0;
    double endTangentX = 0;
    double endTangentY = 0;
    std::vector<double> weights; // one per control point
};

// Hatch boundary edges. The output makes line edges only; the others are
// what the input may receive.
struct tagDXFLINEEDGE {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct tagDXFARCEDGE {
    double centreX = 0, centreY = 0, radius = 0;
    double startAngle = 0, endAngle = 0; // degrees
    int32_t counterClockwise = 1;
};
struct tagDXFELLIPSEEDGE {
    double centreX = 0, centreY = 0;
    double majorX = 0, majorY = 0; // relative to the centre
    double ratio = 0;
    double startAngle = 0, endAngle = 0; // degrees
    int32_t counterClockwise = 1;
};
struct tagDXFSPLINEEDGE {
    int32_t degree = 3;
    std::vector<double> knots;
    std::vector<tagDXFPOINT2> controlPoints;
    std::vector<double> weights;
};
struct tagDXFPOLYEDGE {
    std::vector<tagDXFPOINT3> points; // x, y and bulge
};

// The edge kinds of the exchange: 1 line, 2 arc, 3 ellipse, 4 spline,
// 99 polyline.
using tagDXFHATCHEDGE = std::variant<tagDXFLINEEDGE, tagDXFARCEDGE, tagDXFELLIPSEEDGE,
                                     tagDXFSPLINEEDGE, tagDXFPOLYEDGE>;
int32_t HatchEdgeKind(const tagDXFHATCHEDGE& edge);

struct tagDXFHATCHLOOP {
    std::vector<tagDXFHATCHEDGE> edges;
    int32_t flags = 1; // DXF boundary path type: bit 0 external
};

struct tagDXFPATTERNLINE {
    double angle = 0; // degrees
    double baseX = 0, baseY = 0;
    double offsetX = 0, offsetY = 0;
    std::vector<std::u16string> dashes; // "%.10f" texts: dash > 0, gap < 0, dot 0
};

struct tagDXFHATCH : tagDXFENTITY {
    std::u16string patternName;
    int32_t solid = 0;
    std::vector<tagDXFHATCHLOOP> loops;
    int32_t patternType = 1; // 0 user defined, 1 predefined, 2 custom
    double patternAngle = 0;
    double patternScale = 0;
    int32_t patternDouble = 0;
    std::vector<tagDXFPATTERNLINE> patternLines;
};

struct tagDXFINSERT : tagDXFENTITY, tagDXFENTITYTAIL {
    std::u16string blockName;
    double unused3 = 0;
    tagDXFPOINT3 insertion;
    tagDXFPOINT3 scale{1.0, 1.0, 1.0};
    double rotation = 0; // degrees
    std::array<double, 3> unused4{};
    std::u16string text1; // emptied by SetInsert
    std::array<double, 6> unused5{};
    std::u16string text2;
};

// A raster image placed in the drawing. The u and v vectors span the whole
// image (width and height in drawing units), not one pixel.
struct tagDXFIMAGE : tagDXFENTITY {
    std::u16string filePath;
    tagDXFPOINT3 insertion;
    tagDXFPOINT3 u;
    tagDXFPOINT3 v;
    double pixelsWide = 0;
    double pixelsHigh = 0;
    uint64_t displayFlags = 7; // 1 show, 2 show unaligned, 4 clip
    int32_t brightness = 50;
    int32_t contrast = 50;
    int32_t fade = 0;
    int32_t clipping = 1;
    std::vector<tagDXFPOINT2> clipVertices{2}; // pixel coordinates, two for a rectangle
};

// Dimension entity. `type` is the DXF dimension type: 0 rotated, 1 aligned,
// 2 angular by two lines, 3 diameter, 4 radius, 5 angular by three points,
// plus 32 (the block belongs to this dimension only) and 128 (the text
// stands where the user put it).
struct tagDXFDIMENSION : tagDXFENTITY, tagDXFENTITYTAIL {
    std::u16string blockName;
    tagDXFPOINT3 definition;          // group 10
    tagDXFPOINT3 textMiddle;          // group 11
    tagDXFPOINT3 insertion;           // group 12
    int32_t type = 0;                 // group 70
    double measurement = 0;           // group 42
    std::u16string textOverride;      // group 1; "<>" stands for the value
    double extensionLineAngle = 90.0; // degrees; 90 is at right angles
    double textRotation = 0;
    std::u16string styleName; // group 3
    tagDXFPOINT3 extension1;  // group 13
    tagDXFPOINT3 extension2;  // group 14
    tagDXFPOINT3 definition2; // group 15
    tagDXFPOINT3 arcPoint;    // group 16
    double rotation = 0;      // group 50, degrees
    uint8_t hasTextOverride = 0;
    double unused3 = 0;
    double unused4 = 0;
    std::array<std::u16string, 7> texts;
    // Values held apart in the exchange: absent unless a side sets them.
    std::array<std::optional<double>, 5> reals1;
    std::array<double, 3> unused5{};
    std::array<std::optional<int32_t>, 6> integers1;
    std::array<std::optional<double>, 3> reals2;
    std::array<std::optional<int32_t>, 12> integers2;
    std::u16string text8;
    std::optional<int32_t> integer3;
};

struct tagDXFLAYER {
    std::u16string name;
    int32_t flags = 64; // bit 0 frozen, 2 locked, 64 referenced
    int32_t colour = 7; // negative: the layer is off
    std::u16string lineType;
    int32_t styleCode = -1;
};

struct tagDXFLTYPE {
    std::u16string name;
    int32_t flags = 0;
    std::u16string description;
    int32_t alignment = 65; // 'A'
    double patternLength = 0;
    std::vector<double> dashes; // dash > 0, gap < 0, dot 0
};

struct tagDXFSTYLE {
    std::u16string name;
    int32_t flags = 0;
    double fixedHeight = 0;
    double widthFactor = 0;
    double obliqueAngle = 0;
    int32_t generationFlags = 0; // 2 backwards, 4 upside down
    double lastHeight = 0;
    std::u16string fontFile;
    std::u16string bigFontFile;
    std::u16string trueTypeFace;
    int32_t fontFlags = 0; // font number in the low bits, 0x2000000 bold, 0x1000000 italic
};

struct tagDXFBLOCK {
    std::u16string layer;
    std::u16string name;
    int32_t flags = 0; // bit 0 anonymous
    tagDXFPOINT3 base;
    int32_t styleField = 0;
    std::u16string lineType = u"BYLAYER";
    std::u16string text1;
    std::u16string text2;
};

// Dimension style: the fields carry the DXF variables of their names.
// The blocks of the "later" fields are named by block name.
struct tagDXFDIMSTYLE {
    std::u16string name;
    int32_t flags = 0;
    std::u16string DIMPOST, DIMAPOST, arrowBlock, DIMBLK, DIMBLK1, DIMBLK2;
    double DIMSCALE = 0, DIMASZ = 0, DIMEXO = 0, DIMDLI = 0, DIMEXE = 0, DIMRND = 0, DIMDLE = 0,
           DIMTP = 0, DIMTM = 0, DIMTXT = 0, DIMCEN = 0, DIMTSZ = 0, DIMALTF = 0, DIMLFAC = 0,
           DIMTVP = 0, DIMTFAC = 0, DIMGAP = 0;
    int32_t DIMTOL = 0, DIMLIM = 0, DIMTIH = 0, DIMTOH = 0, DIMSE1 = 0, DIMSE2 = 0, DIMTAD = 0,
            DIMZIN = 0, DIMALT = 0, DIMALTD = 0, DIMTOFL = 0, DIMSAH = 0, DIMTIX = 0, DIMSOXD = 0,
            DIMCLRD = 0, DIMCLRE = 0, DIMCLRT = 0, DIMUNIT = 0, DIMDEC = 0, DIMTDEC = 0,
            DIMALTU = 0, DIMALTTD = 0;
    std::u16string DIMTXSTY;
    int32_t DIMAUNIT = 0, DIMJUST = 0, DIMSD1 = 0, DIMSD2 = 0, DIMTOLJ = 0, DIMTZIN = 0,
            DIMALTZ = 0, DIMALTTZ = 0, DIMFIT = 0, DIMUPT = 0;
    int32_t DIMADEC = 0;
    double DIMALTRND = 0;
    int32_t DIMAZIN = 0, DIMATFIT = 0, DIMDSEP = 0, DIMFRAC = 0, DIMLUNIT = 0, DIMLWD = 0,
            DIMLWE = 0, DIMTMOVE = 0;
    std::u16string laterDIMLDRBLK, laterDIMBLK, laterDIMBLK1, laterDIMBLK2;
};

// Flags 0, alignment 'A', pattern length 0, `count` zero dashes; an empty
// description when none is given.
void SetLineType(tagDXFLTYPE& record, const std::u16string& name, const std::u16string& description,
                 int count);
void AddLineEdge(tagDXFHATCHLOOP& loop, double x1, double y1, double x2, double y2);
// An insert of `blockName` at (x, y) with scale 1, rotation 0, line type
// "BYLAYER", no layer and style code -255.
void SetInsert(tagDXFINSERT& record, const std::u16string& blockName, double x, double y);
// A name as a DXF symbol table may hold it (what the output names a layer
// by): trailing blanks (ideographic space too) cut, control characters and
// <>/\":;?*|,=` made '_'.
std::u16string DxfSymbolName(const std::u16string& name);

// Undoes "\U+XXXX" (a UTF-16 code) and "\M+nXXXX" (two bytes of code page
// 932, 950, 949, 1361 or 936 for n = 1..5, else 932) in text read back from
// a DXF file; everything else is copied unchanged.
std::u16string DecodeDxfEscapes(const std::u16string& text);
