// Dimensions as DIMENSION entities: each dimension becomes an anonymous
// block "*D%d" holding its drawing, a DIMENSION that names the block and
// carries the definition points, the measured value and the text override,
// and the dimension style it is drawn in ("STANDARD" or a "DIMSTYEX_%d"
// shared by every dimension of the same look).
//
//   DefineTerminatorBlocks   the ten arrowhead blocks the styles name
//   DefineBlock              a BLOCK record on a listed layer
//   WriteLinearDimension … WriteAngularDimension
//                            the four kinds: block, contents, style, entity
//   WriteDimensionBlockContents, WriteDimensionSubElements,
//   WriteDimensionTerminator the drawing inside the block
//   GetDimensionStyle        the style of one dimension, made once per look
//
// The block holds the dimension exactly as the exploded output draws it
// (the same pieces and the same text), so a reader that shows the block
// and one that shows the exploded form agree; the DIMENSION's own fields
// let a CAD program measure and restyle it.
//
// The DIMENSION's measurement and its style's lengths are in output units
// (times the unit factor and the output scale), like its points; DIMLFAC
// brings a measurement back to the value the document shows.
//
// A dimension is laid out for its block with whole-size decimals and,
// when its text stands on a leader or at a place of its own, at the cap
// height a CAD program draws a text of that height with (0.896 of the
// em height, except for "メイリオ", whose cells are drawn at full height),
// so that its lines end at the text as the reader draws it. The output
// lays it out again as the document has it afterwards: writing a drawing
// changes nothing in it.
//
// Terminator blocks are of unit size in block coordinates: a style scales
// them by its arrow size, so they take neither the sheet flip nor the
// output unit or scale. The filled dot inserted into a dimension block is
// scaled so that its outer radius is the terminator's radius in output
// units.
#include "exchange/dxfout/dxf_exporter.h"

#include "entities/dimensions/dim_kinds.h"
#include "entities/dimensions/dim_text_measure.h"
#include "entities/dimensions/dim_text_parts.h"
#include "entities/dimensions/dim_value.h"
#include "entities/draw/face_names.h"
#include "entities/text.h"
#include "entities/trace/sub_term.h"
#include "environment/option_values.h"
#include "exchange/dxfout/dxf_writer.h"
#include "geometry/angles.h"
#include "geometry/scale_ratio.h"
#include "geometry/units.h"
#include "geometry/vectors.h"
#include "platform/c_numbers.h"
#include "platform/math_constants.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kDegreesPerRadian = 180 / kPi;
// Outer radius of "_DOTSMALL" and radius of "_SMALL", block units.
constexpr double kSmallDotRadius = 0.1666666666;
constexpr double kTan15 = 0.26794919;
constexpr double kTan30 = 0.57735027;
// The dimension text's height as the style gives it: the cap height of
// the drawn text's em height.
constexpr double kTextHeightRatio = 0.896;

std::u16string Numbered(const char* format, int n)
{
    char text[32];
    std::snprintf(text, sizeof text, format, n);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// A unit vector, (1, 0) for a direction shorter than 1e-12.
tagDVT2D Unit(tagDVT2D v)
{
    const double l = std::hypot(v.x, v.y);
    return l > 1e-12 ? tagDVT2D{v.x / l, v.y / l} : tagDVT2D{1, 0};
}

tagDVT2D Mid(tagDVT2D a, tagDVT2D b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// The terminator block a terminator kind names; kinds above 4 count as 0.
const char16_t* TerminatorBlockName(int kind)
{
    switch (kind) {
    case 1: return u"_OPEN30";
    case 2: return u"_OBLIQUE";
    case 3: return u"_SMALL";
    case 4: return u"_DOTSMALL";
    default: return u"_NONE";
    }
}

bool IsRadiusStyle(int style)
{
    return style == 10 || style == 11 || style == 12 || style == 19 || style == 23;
}

bool IsDiameterStyle(int style)
{
    return style == 13 || style == 16 || style == 20 || style == 22;
}

// The face whose text cells are drawn at the full height.
constexpr char16_t kFullCellFace[] = u"\u30E1\u30A4\u30EA\u30AA"; // メイリオ

// What the block's layout changes in a dimension, put back (and the
// dimension laid out again) when the dimension has been written.
class DimensionLayoutKeeper {
public:
    DimensionLayoutKeeper(CKRVDim& dim, CKRsVtGrp& root)
        : dim_(dim), root_(root), font_(dim), text_(dim.m_strText), selStart_(dim.GetSelStart()),
          selEnd_(dim.GetSelEnd()), ratioWord_(Options().RatioWord)
    {
        std::copy(std::begin(dim.m_szScale), std::end(dim.m_szScale), scale_);
    }
    ~DimensionLayoutKeeper()
    {
        Options().RatioWord = ratioWord_;
        static_cast<CMxFont&>(dim_) = font_;
        dim_.m_strText = text_;
        dim_.SetSel(selStart_, selEnd_);
        std::copy(std::begin(scale_), std::end(scale_), dim_.m_szScale);
        dim_.m_pSubEnts.reset();
        dim_.GetExtent(nullptr, &root_);
    }
    DimensionLayoutKeeper(const DimensionLayoutKeeper&) = delete;
    DimensionLayoutKeeper& operator=(const DimensionLayoutKeeper&) = delete;

private:
    CKRVDim& dim_;
    CKRsVtGrp& root_;
    CMxFont font_;
    std::u16string text_;
    int32_t selStart_, selEnd_;
    char scale_[sizeof CKRVDim::m_szScale];
    uint32_t ratioWord_;
};

// The scale note handed to a dimension before its text is drawn: its own
// scale as a fraction, so that the text shows the value the document
// shows.
std::string ScaleNote(double s)
{
    const std::u16string ratio = FormatScaleRatio(s);
    if (!ratio.empty())
        return std::string(ratio.begin(), ratio.end());
    char text[64];
    if (1 / s <= 1)
        snprintfC(text, sizeof text, "%g/1", s);
    else
        snprintfC(text, sizeof text, "1/%g", 1 / s);
    return text;
}

} // namespace

int32_t DxfExporter::GetByLayerColour()
{
    // What the layer mapping gives an entity of colour code -2: the colour
    // tables map every code they do not list to 7.
    const int32_t savedColour = colourNumber, savedLayer = layerIndex;
    colourNumber = -2;
    tagDXFLINE probe;
    AssignLayer(probe);
    colourNumber = savedColour;
    layerIndex = savedLayer;
    return probe.colour;
}

int DxfExporter::DefineBlock(const std::u16string& name, const tagDVT2D* base, int32_t layer,
                             int32_t flags)
{
    // The block's layer is the one the layer mapping gives the document
    // layer, so that the layer table lists it in every split mode.
    const int32_t savedLayer = layerIndex;
    layerIndex = layer;
    tagDXFLINE probe;
    AssignLayer(probe);
    layerIndex = savedLayer;

    tagDXFBLOCK record;
    record.layer = probe.layer;
    record.name = name;
    record.flags = flags;
    record.base = {base ? base->x : 0, base ? base->y : 0, 0};
    record.styleField = GetByLayerColour();
    record.lineType = u"DIMBLOCK";
    return odWriteDxfBlockData(record) ? 1 : 0;
}

int DxfExporter::DefineTerminatorBlocks()
{
    // Contents in block units (x right, y up), drawn BYBLOCK.
    const auto header = [&](tagDXFENTITY& r) {
        AssignLayer(r);
        r.colour = 0;
        r.lineType = u"BYBLOCK";
    };
    const auto line = [&](const std::u16string& block, tagDVT2D a, tagDVT2D b) {
        tagDXFLINE r;
        header(r);
        r.start = {a.x, a.y, 0};
        r.end = {b.x, b.y, 0};
        return odWriteDxfBlockLineData(block, r) != 0;
    };
    const auto dot = [&](const std::u16string& block, double half, double width) {
        tagDXFPOLYLINE r;
        header(r);
        r.flags = 1;
        r.startWidth = r.endWidth = width;
        for (double x : {-half, half}) {
            tagDXFVERTEX v;
            v.position = {x, 0, 0};
            v.bulge = 1;
            r.vertices.push_back(v);
        }
        return odWriteDxfBlockLWPolylineData(block, r) != 0;
    };
    const auto solid = [&](const std::u16string& block, double h) {
        tagDXFSOLID r;
        header(r);
        r.corners = {tagDXFPOINT3{0, h, 0}, tagDXFPOINT3{-1, 0, 0}, tagDXFPOINT3{0, -h, 0},
                     tagDXFPOINT3{0, -h, 0}};
        return odWriteDxfBlockSolidData(block, r) != 0;
    };
    const auto triangle = [&](const std::u16string& block, double h) {
        return line(block, {0, -h}, {-1, 0}) && line(block, {-1, 0}, {0, h}) &&
               line(block, {0, h}, {0, -h});
    };

    struct Entry {
        const char16_t* name;
        int kind;
    };
    static const Entry blocks[] = {
        {u"_SMALL", 2},      {u"_OPEN30", 1},      {u"_OBLIQUE", 3},     {u"_DOT", 4},
        {u"_DOTSMALL", 5},   {u"_DATUMFILLED", 6}, {u"DATUMFILLED2", 7}, {u"_DATUMBLANK", 8},
        {u"DATUMBLANK2", 9}, {u"_NONE", 10},
    };
    for (const Entry& e : blocks) {
        const std::u16string name = e.name;
        auto entry = std::make_unique<DxfTerminatorBlock>();
        entry->key = static_cast<uint64_t>(e.kind);
        entry->name = name;
        terminatorBlocks.push_back(std::move(entry));
        if (!DefineBlock(name, nullptr, 0, 0))
            return 0;
        bool written = true;
        switch (e.kind) {
        case 1:
            written = line(name, {-1, -kTan15}, {0, 0}) && line(name, {0, 0}, {-1, kTan15}) &&
                      line(name, {0, 0}, {-1, 0});
            break;
        case 2: {
            tagDXFCIRCLE r;
            header(r);
            r.radius = kSmallDotRadius;
            written = odWriteDxfBlockCircData(name, r) != 0;
            break;
        }
        case 3: written = line(name, {-0.5, 0.5}, {0.5, -0.5}); break;
        case 4: written = dot(name, 0.25, 0.5); break;
        // Outer radius 1/6, as "_SMALL": an insert scaled by the
        // terminator's radius over 1/6 covers the drawn dot.
        case 5: written = dot(name, kSmallDotRadius / 2, kSmallDotRadius); break;
        case 6: written = solid(name, kTan30); break;
        case 7: written = solid(name, 1); break;
        case 8: written = triangle(name, kTan30); break;
        case 9: written = triangle(name, 1); break;
        default: break;
        }
        if (!written)
            return 0;
    }
    return 1;
}

int DxfExporter::WriteDimensionEntity(CKRsVtGrp& root, const std::u16string& block)
{
    if (!currentDimension)
        return 0;
    // The sub-element list, text and layout are the dimension's caches:
    // laying it out for the block and back changes nothing it shows.
    DimensionLayoutKeeper keeper(
        const_cast<CKRVDim&>(static_cast<const CKRVDim&>(*currentDimension)), root);
    switch (typeCode) {
    case kTypeDimLinear: return WriteLinearDimension(root, block);
    case kTypeDimDiameter: return WriteDiameterDimension(root, block);
    case kTypeDimRadius: return WriteRadiusDimension(root, block);
    case kTypeDimAngular: return WriteAngularDimension(root, block);
    default: return 1;
    }
}

CKRVDim* DxfExporter::BeginDimension(CKRsVtGrp& root, std::u16string& blockName)
{
    if (!currentDimension)
        return nullptr;
    // The sub-element list is the dimension's layout cache: building it
    // changes nothing the drawing shows.
    auto& dim = const_cast<CKRVDim&>(static_cast<const CKRVDim&>(*currentDimension));
    if (!dim.m_pSubEnts)
        dim.GetExtent(nullptr, &root);
    if (!dim.m_pSubEnts)
        return nullptr;
    blockName = Numbered("*D%d", dimensionBlockCounter++);
    if (!DefineBlock(blockName, nullptr, dim.layer, 1))
        return nullptr;
    if (!WriteDimensionBlockContents(root, blockName, dim))
        return nullptr;
    return &dim;
}

int DxfExporter::FinishDimension(CKRsVtGrp& root, CKRVDim& dim, tagDXFDIMENSION& record,
                                 const std::u16string& block)
{
    const int32_t savedLayer = layerIndex;
    AssignLayer(record);
    layerIndex = savedLayer;
    record.lineType = u"BYLAYER";
    std::u16string textPart;
    record.styleName = GetDimensionStyle(root, dim, textPart);
    if (dim.IsTextFrozen()) {
        // The text stands as the user froze it: written literally.
        record.textOverride =
            ComposeMText(EscapeMTextSource(GetDimensionText(root, dim)), u"", false);
        record.hasTextOverride = 1;
    } else {
        record.textOverride = std::move(textPart);
        record.hasTextOverride = record.textOverride.empty() ? 0 : 1;
    }
    if (dim.m_nTextPos != 0)
        record.type |= 128;
    record.type |= 32;
    switch (typeCode) {
    case kTypeDimLinear:
        return WriteDxfEntity(block, record, odWriteDxfDimlData, odWriteDxfBlockDimlData);
    case kTypeDimDiameter:
        return WriteDxfEntity(block, record, odWriteDxfDimdData, odWriteDxfBlockDimdData);
    case kTypeDimRadius:
        return WriteDxfEntity(block, record, odWriteDxfDimrData, odWriteDxfBlockDimrData);
    default: return WriteDxfEntity(block, record, odWriteDxfDimaData, odWriteDxfBlockDimaData);
    }
}

// The centre of the text box, or `fallback` when the dimension shows no
// text.
static tagDVT2D TextMiddle(const CKRVDim& dim, tagDVT2D fallback)
{
    const tagDVT2D* t = dim.m_ptTextBox;
    double minX = t[0].x, maxX = t[0].x, minY = t[0].y, maxY = t[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, t[i].x);
        maxX = std::max(maxX, t[i].x);
        minY = std::min(minY, t[i].y);
        maxY = std::max(maxY, t[i].y);
    }
    if (maxX - minX < 1e-9 && maxY - minY < 1e-9)
        return fallback;
    return {(minX + maxX) / 2, (minY + maxY) / 2};
}

int DxfExporter::WriteLinearDimension(CKRsVtGrp& root, const std::u16string& block)
{
    std::u16string name;
    CKRVDim* base = BeginDimension(root, name);
    if (!base)
        return 0;
    auto& dim = static_cast<CKRVDiml&>(*base);
    const int style = dim.m_nDimStyle;
    tagDVT2D p1 = dim.m_ptDef1, p2 = dim.m_ptDef2;
    const tagDVT2D q1 = dim.m_ptLine1, q2 = dim.m_ptLine2;
    // The measuring line: the feet of the measured points on it, parallel
    // to the dimension line except where the kind measures the points'
    // own distance.
    const tagDVT2D f1 = dim.m_ptFoot1, f2 = dim.m_ptFoot2;
    const bool feet = PointDistance(f1, f2) > 1e-9;
    if (style == 3 || style == 4) {
        p1 = dim.m_ptOrigin; // measured from the run's origin
    } else if (style == 5 || style == 18) {
        // Measured twice over: the first point mirrored through itself.
        p1 = {dim.m_ptDef1.x - (dim.m_ptFoot2.x - dim.m_ptFoot1.x),
              dim.m_ptDef1.y - (dim.m_ptFoot2.y - dim.m_ptFoot1.y)};
    }
    tagDXFDIMENSION r;
    r.blockName = name;
    r.definition = ToOutput(q2);
    // The text's own place: the box centre where the dimension places it,
    // else the point it is anchored at, its end of the line or its leader
    // point, plus the offset the user gave it.
    const tagDVT2D offset{dim.m_dExtra2, dim.m_dExtra1};
    tagDVT2D middle;
    switch (dim.m_nTextPos) {
    case 0: middle = TextMiddle(dim, Mid(q1, q2)); break;
    case 1: middle = Mid(dim.m_ptTextBox[0], dim.m_ptTextBox[2]); break;
    case 4: middle = {q2.x + offset.x, q2.y + offset.y}; break;
    case 5: middle = {q1.x + offset.x, q1.y + offset.y}; break;
    default: {
        const tagDVT2D at = *dim.GetTextPoint();
        middle = {at.x + offset.x, at.y + offset.y};
        break;
    }
    }
    r.textMiddle = ToOutput(middle);
    r.measurement = ToOutputLength(dim.GetMeasuredValue(0));
    r.extension1 = ToOutput(p1);
    r.extension2 = ToOutput(p2);
    const tagDVT2D u = Unit({p2.x - p1.x, -(p2.y - p1.y)});
    const tagDVT2D v =
        feet ? Unit({f2.x - f1.x, -(f2.y - f1.y)}) : Unit({q2.x - q1.x, -(q2.y - q1.y)});
    const bool aligned = std::fabs(u.x - v.x) <= 1e-6 && std::fabs(u.y - v.y) <= 1e-6 &&
                         std::fabs(v.x) > 1e-6 && std::fabs(v.y) > 1e-6;
    r.type = aligned ? 1 : 0;
    r.rotation = std::atan2(v.y, v.x) * kDegreesPerRadian;
    if (style == 6)
        r.extensionLineAngle = dim.m_dSlantAngle * kDegreesPerRadian + 90;
    return FinishDimension(root, dim, r, block);
}

int DxfExporter::WriteDiameterDimension(CKRsVtGrp& root, const std::u16string& block)
{
    std::u16string name;
    CKRVDim* base = BeginDimension(root, name);
    if (!base)
        return 0;
    auto& dim = static_cast<CKRVDimd&>(*base);
    const tagDVT2D c = dim.m_ptCentre, e1 = dim.m_ptOnCircle;
    const tagDVT2D e2{2 * c.x - e1.x, 2 * c.y - e1.y};
    const tagDVT2D middle = TextMiddle(dim, e1);
    const bool firstFarther = PointDistance(e1, middle) >= PointDistance(e2, middle);
    tagDXFDIMENSION r;
    r.blockName = name;
    r.type = 3;
    r.definition = ToOutput(firstFarther ? e1 : e2);
    r.definition2 = ToOutput(firstFarther ? e2 : e1);
    r.textMiddle = ToOutput(middle);
    r.measurement = ToOutputLength(dim.GetMeasuredValue(0));
    return FinishDimension(root, dim, r, block);
}

int DxfExporter::WriteRadiusDimension(CKRsVtGrp& root, const std::u16string& block)
{
    std::u16string name;
    CKRVDim* base = BeginDimension(root, name);
    if (!base)
        return 0;
    auto& dim = static_cast<CKRVDimr&>(*base);
    const tagDVT2D c = dim.m_ptCentre, e = dim.m_ptOnCircle;
    tagDVT2D middle = Mid(dim.m_ptTextBox[0], dim.m_ptTextBox[2]);
    if (dim.m_nTextPos == 0) {
        // Beside the radius line, half a text height and 1 mm off it.
        tagDVT2D d = Unit({e.x - c.x, e.y - c.y});
        if (d.x < 0 || (d.x == 0 && d.y < 0))
            d = {-d.x, -d.y};
        const double off = dim.m_dHeight / 2 + 1;
        middle = {(c.x + e.x) / 2 - d.y * off, (c.y + e.y) / 2 + d.x * off};
    }
    tagDXFDIMENSION r;
    r.blockName = name;
    r.type = 4;
    r.definition = ToOutput(c);
    r.definition2 = ToOutput(e);
    r.textMiddle = ToOutput(middle);
    r.measurement = ToOutputLength(dim.GetMeasuredValue(0));
    return FinishDimension(root, dim, r, block);
}

int DxfExporter::WriteAngularDimension(CKRsVtGrp& root, const std::u16string& block)
{
    std::u16string name;
    CKRVDim* base = BeginDimension(root, name);
    if (!base)
        return 0;
    auto& dim = static_cast<CKRVDima&>(*base);
    const tagDVT2D v = dim.m_ptVertex;
    const double radius = PointDistance(dim.m_ptArcStart, v);
    // The measured sweep runs counter-clockwise on the sheet from arm 2 to
    // arm 1 for an angle, from arm 1 to arm 2 for an arc length.
    const bool arcLength = dim.m_nDimStyle == 15;
    const tagDVT2D start = arcLength ? dim.m_ptArm1 : dim.m_ptArm2;
    const tagDVT2D end = arcLength ? dim.m_ptArm2 : dim.m_ptArm1;
    const tagDVT2D d1 = Unit({end.x - v.x, end.y - v.y});
    const tagDVT2D d2 = Unit({start.x - v.x, start.y - v.y});
    // A point on the dimension arc, halfway along the measured sweep.
    const tagDVT2D mid = RotateVector(d2, ArcSweepAngle(v, start, end) / 2);
    const tagDVT2D arc{v.x + radius * mid.x, v.y + radius * mid.y};
    // Always the two-line form, both lines running out from the vertex:
    // line 1 from 13 to 14 along the sweep's end, line 2 from 15 to 10
    // along its start, so that the angle runs counter-clockwise (y up)
    // from line 1 to 2 over the measured sweep.
    // Readers that regenerate dimensions from their points (LibreCAD among
    // them) know this form, not all know the three-point one, and a
    // dimension they skip is lost to their users.
    tagDXFDIMENSION r;
    r.blockName = name;
    // Degrees; an arc length is a length like a linear dimension's.
    r.measurement = arcLength ? ToOutputLength(dim.GetMeasuredValue(0)) : dim.GetMeasuredValue(0);
    r.textMiddle = ToOutput(TextMiddle(dim, arc));
    r.type = 2;
    r.extension1 = ToOutput(v);
    r.extension2 = ToOutput({v.x + radius * d1.x, v.y + radius * d1.y});
    r.definition2 = ToOutput(v);
    r.definition = ToOutput({v.x + radius * d2.x, v.y + radius * d2.y});
    r.arcPoint = ToOutput(arc);
    return FinishDimension(root, dim, r, block);
}

int DxfExporter::WriteDimensionBlockContents(CKRsVtGrp& root, const std::u16string& block,
                                             CKRVDim& dim)
{
    // Laid out with whole-size decimals; the text entity below reduces
    // them itself.
    OptionValues& options = Options();
    const uint32_t ratioWord = options.RatioWord;
    const CMxFont font = dim;
    options.RatioWord = (ratioWord & ~0xFFu) | 100u;
    if (dim.m_nTextPos >= 2) {
        // At the height the reader draws the text with (the file's text
        // height is the cap height), so that the leader ends at the text.
        if (DimFontFace(dim.m_nFontIndex) != kFullCellFace)
            dim.m_dHeight *= kTextHeightRatio;
        dim.m_dWidth *= kTextHeightRatio;
        dim.m_dYInc = 0;
    }
    dim.m_pSubEnts.reset();
    dim.GetExtent(nullptr, &root);
    options.RatioWord = ratioWord;

    const int32_t savedWidth = widthClass, savedLineType = lineTypeIndex;
    widthClass = dim.m_nLineWidth;
    const int result = dim.m_pSubEnts && WriteDimensionSubElements(dim, *dim.m_pSubEnts, block)
                           ? WriteDimensionTextEntity(root, dim, block)
                           : 0;
    widthClass = savedWidth;
    lineTypeIndex = savedLineType;
    // The style and the entity carry the document's text height; the
    // block's layout stays until the dimension is written.
    static_cast<CMxFont&>(dim) = font;
    return result;
}

int DxfExporter::WriteDimensionSubElements(const CKRVDim& dim, const CMxSubEntList& list,
                                           const std::u16string& block)
{
    for (int i = 0; i < list.Count(); ++i) {
        const CMxSubEnt* piece = list.At(i);
        if (!piece)
            continue;
        if (piece->GetType() == kTypeSubTerm) {
            if (!WriteDimensionTerminator(dim, static_cast<const CKMxSubTerm&>(*piece), block))
                return 0;
        } else {
            WriteSubElement(*piece, block);
        }
    }
    return 1;
}

int DxfExporter::WriteDimensionTerminator(const CKRVDim& dim, const CKMxSubTerm& term,
                                          const std::u16string& block)
{
    if (term.kind >= 1 && term.kind <= 3) {
        WriteSubElement(term, block);
        return 1;
    }
    if (term.kind != 4)
        return 0;
    const double factor = ToOutputLength(term.radius) / kSmallDotRadius;
    if (!(factor > 1e-6))
        return 1;
    tagDXFINSERT r;
    const int32_t savedLayer = layerIndex;
    layerIndex = dim.layer;
    AssignLayer(r);
    layerIndex = savedLayer;
    const tagDXFPOINT3 at = ToOutput(term.points[0]);
    const std::u16string layer = r.layer;
    const int32_t colour = r.colour;
    SetInsert(r, u"_DOTSMALL", at.x, at.y);
    r.layer = layer;
    r.colour = colour;
    r.lineType = u"BYBLOCK";
    r.scale = {factor, factor, factor};
    return WriteDxfEntity(block, r, odWriteDxfInsertData, odWriteDxfBlockInsertData) ? 1 : 0;
}

std::u16string DxfExporter::GetDimensionText(CKRsVtGrp& root, CKRVDim& dim)
{
    std::u16string text;
    (void)dim.BuildDisplayText(&root, &text);
    return text;
}

void DxfExporter::CopyDimStyle(tagDXFDIMSTYLE& to, const tagDXFDIMSTYLE& from)
{
    to = from;
}

std::u16string DxfExporter::GetDimensionStyle(CKRsVtGrp& root, CKRVDim& dim,
                                              std::u16string& textPart)
{
    textPart.clear();
    tagDXFDIMSTYLE standard, candidate;
    FillDimStyle(standard);
    CopyDimStyle(candidate, standard);

    DimStyleRecord lengths;
    dim.GetStyle(lengths);
    const int style = dim.m_nDimStyle;
    const bool frozen = dim.IsTextFrozen();
    candidate.DIMEXO = lengths.dExtGap;
    candidate.DIMEXE = lengths.dOvershoot;
    candidate.DIMASZ = style == 7 ? lengths.dOuterLineLen : lengths.dTermSize;
    candidate.DIMGAP = settings.dimTextGap;
    if (typeCode == kTypeDimLinear && (style <= 2 || style == 6)) {
        // A text longer than the measured distance stands clear of it.
        const auto& linear = static_cast<const CKRVDiml&>(dim);
        const tagDVT2D* t = dim.m_ptTextBox;
        if (PointDistance(linear.m_ptDef1, linear.m_ptDef2) < PointDistance(t[0], t[1]))
            candidate.DIMGAP += lengths.dOvershoot;
    }

    // A reader regenerating "<>" formats it by the style: its trailing
    // zeros go exactly when the dimension's own text drops them.
    const bool zeroOmit = (dim.m_bDimFlags & kDimZeroOmit) != 0;
    if (dim.IsAngularKind()) {
        candidate.DIMADEC = GetUnitBit13() ? 4 : dim.m_nDecimals;
        candidate.DIMAZIN = zeroOmit ? 2 : 0;
    } else {
        candidate.DIMDEC = dim.m_nDecimals;
        candidate.DIMZIN = zeroOmit ? 8 : 0;
    }
    candidate.DIMTDEC = dim.m_nDecimals;
    candidate.DIMLUNIT = GetUnitCode() >= 3 ? 3 : dim.m_nDigitGroup != 0 ? 6 : 2;
    candidate.DIMCLRD = candidate.DIMCLRE = candidate.DIMCLRT = GetByLayerColour();
    candidate.DIMLWD = candidate.DIMLWE = -3;
    candidate.DIMSAH = 1;

    int term1 = dim.m_nTerm1 > 4 ? 0 : dim.m_nTerm1;
    int term2 = dim.m_nTerm2 > 4 ? 0 : dim.m_nTerm2;
    if (typeCode == kTypeDimDiameter || typeCode == kTypeDimRadius)
        term2 = term1;
    if (lengths.dTermSize <= 1e-6)
        term1 = term2 = 0;
    candidate.DIMBLK1 = TerminatorBlockName(term1);
    candidate.DIMBLK2 = TerminatorBlockName(term2);
    candidate.laterDIMBLK1 = FindTerminatorBlock(candidate.DIMBLK1) ? candidate.DIMBLK1 : u"";
    candidate.laterDIMBLK2 = FindTerminatorBlock(candidate.DIMBLK2) ? candidate.DIMBLK2 : u"";
    candidate.DIMSE1 = (dim.m_bDimFlags & kDimExtLine1) ? 0 : 1;
    candidate.DIMSE2 = (dim.m_bDimFlags & kDimExtLine2) ? 0 : 1;
    candidate.DIMDLI = dim.GetSpan();
    candidate.DIMTXT = dim.m_dHeight * kTextHeightRatio;
    candidate.DIMTFAC = 0.5;
    if (settings.OUTTYPE >= 2) {
        candidate.DIMTXSTY = u"DIMSTANDARD";
    } else {
        DxfDimTextAttributes attributes;
        attributes.fontIndex = dim.m_nFontIndex;
        attributes.height = dim.m_dHeight;
        attributes.flags = dim.m_bFontFlags & 3;
        candidate.DIMTXSTY = GetDimTextStyle(attributes, frozen ? 10 : 1);
    }
    const double factor = dim.GetScaleFactor();
    if (!frozen && factor != 1.0)
        candidate.DIMLFAC = 1 / factor;

    // The style's lengths in output units, as the DIMENSION's points are:
    // a reader that draws the dimension from its style (rather than its
    // block) then draws arrows and text at their size on the sheet, and
    // shows the document's values through DIMLFAC.
    const double k = ToOutputLength(1.0);
    if (k != 1.0 && k > 0) {
        for (double* length : {&candidate.DIMASZ, &candidate.DIMEXO, &candidate.DIMEXE,
                               &candidate.DIMGAP, &candidate.DIMDLI, &candidate.DIMTXT})
            *length *= k;
        candidate.DIMLFAC /= k;
    }

    ReadDimensionTextParts(root, dim, candidate, textPart);
    SetTextPlacement(dim, candidate);

    if (SameDimStyle(candidate, standard))
        return u"STANDARD";
    for (const auto& registered : dimStyles)
        if (SameDimStyle(candidate, *registered))
            return registered->name;
    candidate.name = Numbered("DIMSTYEX_%d", static_cast<int>(dimStyles.size()) + 1);
    if (!odWriteDxfTableDimStyleData(candidate))
        return u"STANDARD";
    auto kept = std::make_unique<tagDXFDIMSTYLE>();
    CopyDimStyle(*kept, candidate);
    dimStyles.push_back(std::move(kept));
    return candidate.name;
}

void DxfExporter::ReadDimensionTextParts(CKRsVtGrp& root, CKRVDim& dim, tagDXFDIMSTYLE& style,
                                         std::u16string& textPart)
{
    const std::u16string text = GetDimensionText(root, dim);
    const int style0 = dim.m_nDimStyle;
    const bool radial = IsRadiusStyle(style0) || IsDiameterStyle(style0);
    int first = -1, last = -1;
    if (dim.IsAngularKind() && GetUnitBit13()) {
        const std::u16string value = dim.FormatValueText();
        const size_t at = value.empty() ? std::u16string::npos : text.find(value);
        if (at != std::u16string::npos) {
            first = static_cast<int>(at);
            last = static_cast<int>(at + value.size()) - 1;
        }
    } else {
        int start = 0, end = 0, placeholder = 0;
        if (!text.empty() && dim.LayoutText(&root, text, start, end, placeholder, 0)) {
            first = start;
            last = placeholder ? start : end;
        }
    }
    if (first < 0 || dim.IsTextFrozen()) {
        // The value is not in the text: the override shows the text as it
        // stands.
        if (!text.empty())
            textPart = ComposeMText(EscapeMTextSource(text), u"", false);
        return;
    }

    // Deviations after the value: the first number is the upper, the
    // second the lower one.
    const DimTextParts parts(text,
                             (dim.IsAngularKind() ? 4 : 0) | (dim.m_nDigitGroup == 2 ? 1 : 0));
    // The number that begins at `position` or, with its sign, at `sign`.
    const auto numberAt = [&](int sign, int position) {
        for (int i = 0; i < parts.GetCount(); ++i)
            if (parts.GetStart(i) == position || parts.GetStart(i) == sign)
                return i;
        return -1;
    };
    const int n = static_cast<int>(text.size());
    int tolStart = -1, tolEnd = -1, taken = 0;
    char16_t sign = 0;
    bool blank = false, afterScript = false;
    double upper = 0, lower = 0;
    char16_t upperSign = 0, lowerSign = 0;
    bool upperBlank = false, lowerBlank = false;
    for (int i = last + 1; i < n && taken < 2; ++i) {
        const char16_t c = text[static_cast<size_t>(i)];
        if (IsMarkerCode(c)) {
            afterScript = true;
            continue;
        }
        const bool isSign = c == u'+' || c == u'-' || c == 0xFF0B || c == 0xFF0D || c == 0x00B1;
        const bool isBlank = c == u' ' || c == 0x3000;
        if (c == 0x00B0)
            continue;
        const bool nextDigit = i + 1 < n && IsDecimalDigit(text[static_cast<size_t>(i + 1)]);
        int numberStart = -1;
        if ((isSign || isBlank) && nextDigit)
            numberStart = i + 1;
        else if (IsDecimalDigit(c) && (afterScript || tolStart >= 0))
            numberStart = i;
        if (numberStart < 0) {
            if (isSign) {
                sign = c;
                continue;
            }
            if (isBlank) {
                blank = true;
                continue;
            }
            break;
        }
        if (isSign)
            sign = c;
        if (isBlank)
            blank = true;
        const int part = numberAt(i, numberStart);
        if (part < 0)
            break;
        if (tolStart < 0)
            tolStart = i;
        tolEnd = parts.GetEnd(part);
        // A part that begins at its sign holds no value of its own.
        const double number =
            tolEnd >= numberStart
                ? ParsePartNumber(text.substr(static_cast<size_t>(numberStart),
                                              static_cast<size_t>(tolEnd - numberStart + 1)))
                : 0.0;
        if (taken == 0) {
            upper = number;
            upperSign = sign;
            upperBlank = blank;
            if (sign == 0x00B1) {
                lower = upper;
                lowerSign = sign;
                lowerBlank = blank;
                taken = 2;
            } else {
                taken = 1;
            }
        } else {
            lower = number;
            lowerSign = sign;
            lowerBlank = blank;
            taken = 2;
        }
        sign = 0;
        blank = false;
        i = tolEnd;
    }
    if (taken > 0) {
        style.DIMTOL = 1;
        double tp = std::fabs(upper);
        if (upperSign == u'-' || upperSign == 0xFF0D)
            tp = -tp;
        if (std::fabs(tp) < 1e-6 && !upperBlank)
            tp = 1e-10;
        style.DIMTP = tp;
        double tm = std::fabs(lower);
        if (lowerSign == u'+' || lowerSign == 0xFF0B)
            tm = -tm;
        if (std::fabs(tm) < 1e-6 && !lowerBlank)
            tm = -1e-10;
        style.DIMTM = tm;
        // The markers around the tolerance belong to it.
        while (tolStart > 0 && IsMarkerCode(text[static_cast<size_t>(tolStart - 1)]))
            --tolStart;
        while (tolEnd + 1 < n && IsMarkerCode(text[static_cast<size_t>(tolEnd + 1)]))
            ++tolEnd;
    }

    std::u16string prefix = text.substr(0, static_cast<size_t>(first));
    const int suffixFrom = taken > 0 ? tolEnd + 1 : last + 1;
    std::u16string suffix =
        suffixFrom < n ? text.substr(static_cast<size_t>(suffixFrom)) : std::u16string();

    const std::u16string shown =
        text.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
    const bool placeholder = shown.size() == 1 && shown[0] == kMarkPlaceholder;
    // "<>" is the value a reader formats: some by the dimension's style,
    // some (LibreCAD) by the header's variables alone, and they do not
    // agree on the R and φ of a radius or diameter ("R<>" is taken
    // literally by some). The value is written as the drawing shows it
    // unless every reader formats it so: a measured value, neither radial
    // nor formatted otherwise than the header says.
    std::u16string measured = dim.FormatValueText();
    if (!measured.empty() && (measured[0] == u'R' || measured[0] == u'\u03C6' ||
                              measured[0] == u'C' || measured[0] == kMarkArcLength))
        measured.erase(0, 1); // the mark stands in the prefix
    tagDXFDIMSTYLE header;
    FillDimStyle(header);
    const bool asHeader = dim.IsAngularKind()
                              ? style.DIMADEC == header.DIMADEC && style.DIMAZIN == header.DIMAZIN
                              : style.DIMDEC == header.DIMDEC && style.DIMZIN == header.DIMZIN &&
                                    style.DIMLFAC == header.DIMLFAC &&
                                    style.DIMLUNIT == header.DIMLUNIT;
    const bool literal = !placeholder && (radial || shown != measured || !asHeader);
    if (literal || !prefix.empty() || !suffix.empty())
        textPart =
            ComposeMText(EscapeMTextSource(prefix) + (literal ? EscapeMTextSource(shown) : u"<>") +
                             EscapeMTextSource(suffix),
                         u"", false);
}

void DxfExporter::SetTextPlacement(CKRVDim& dim, tagDXFDIMSTYLE& style)
{
    const int mode = dim.m_nTextPos;
    const int kind = dim.m_nDimStyle;
    const tagDVT2D offset{dim.m_dExtra2, dim.m_dExtra1};
    switch (typeCode) {
    case kTypeDimLinear:
        style.DIMTMOVE = mode == 1 ? 2 : (mode == 0 || mode == 4 || mode == 5) ? 0 : 1;
        break;
    case kTypeDimDiameter:
    case kTypeDimRadius: {
        const bool diameter = typeCode == kTypeDimDiameter;
        // Centre C, circle point E, text point T and the anchor the
        // dimension line reaches (its leader point L).
        tagDVT2D c, e, t, l;
        int leaderPoints = 0;
        if (diameter) {
            const auto& d = static_cast<const CKRVDimd&>(dim);
            c = d.m_ptCentre, e = d.m_ptOnCircle, t = d.m_ptText, l = d.m_ptAnchor;
            leaderPoints = d.GetLeaderPoints();
        } else {
            const auto& d = static_cast<const CKRVDimr&>(dim);
            c = d.m_ptCentre, e = d.m_ptOnCircle, t = d.m_ptText, l = d.m_ptAnchor;
            leaderPoints = d.GetLeaderPoints();
        }
        const double radius = PointDistance(e, c), reach = PointDistance(l, c);

        style.DIMTMOVE = 0;
        if (mode == 1 && (std::fabs(offset.x) > 1e-6 || std::fabs(offset.y) > 1e-6)) {
            style.DIMTMOVE = 2;
        } else if (kind == 16 || kind == 22 || kind == 19) {
            // The text point on the radius, inside the circle.
            const tagDVT2D toCentre = Unit({c.x - e.x, c.y - e.y});
            const tagDVT2D toText = Unit({t.x - e.x, t.y - e.y});
            if (std::fabs(toCentre.x - toText.x) <= 1e-6 &&
                std::fabs(toCentre.y - toText.y) <= 1e-6 &&
                PointDistance(t, e) < PointDistance(c, e)) {
                if (kind == 16)
                    style.DIMTIH = 1;
                else
                    style.DIMTMOVE = 1;
                if (kind == 19)
                    style.DIMTIH = 1;
            }
        }

        style.DIMTOH = 0;
        style.DIMTOFL = 1;
        style.DIMUPT = 1;
        const bool leader = mode == 2 || mode == 3;
        if (mode == 1) {
            if (kind == 13)
                style.DIMATFIT = 2;
        } else {
            switch (kind) {
            case 10: {
                tagDVT2D a1, a2;
                auto& r = static_cast<CKRVDimr&>(dim);
                // Text inside the circle stands level unless the radius
                // also carries an arc extension.
                if (radius > reach) {
                    if (!r.ArcLengthPoints(a1, a2, 1.0))
                        style.DIMTOH = 1;
                } else if (leader) {
                    style.DIMTOH = 1;
                }
                break;
            }
            case 13:
                if (leader)
                    style.DIMTOH = 1;
                if (reach < radius) {
                    style.DIMATFIT = 2;
                    style.DIMUPT = 0;
                }
                break;
            case 16:
                style.DIMTOH = 1;
                style.DIMTOFL = 0;
                if (leaderPoints > 1) {
                    style.DIMTIH = 1;
                    style.DIMTOH = 0;
                    style.DIMTOFL = 1;
                    style.DIMATFIT = 3;
                }
                break;
            case 19:
                style.DIMTOH = 1;
                style.DIMTOFL = 0;
                if (leaderPoints == 2) {
                    style.DIMTIH = 1;
                    style.DIMTOH = 0;
                }
                break;
            case 22:
                style.DIMTOFL = 0;
                if (leaderPoints > 1) {
                    style.DIMTIH = 0;
                    style.DIMTOH = 0;
                    style.DIMATFIT = 3;
                }
                break;
            case 23:
                style.DIMTOH = 0;
                style.DIMTOFL = 0;
                break;
            default: break;
            }
        }
        if (diameter)
            style.DIMCEN = 0;
        break;
    }
    default: {
        const auto& a = static_cast<const CKRVDima&>(dim);
        if (mode == 1) {
            // Free text standing on the dimension arc is where the arc
            // would put it.
            const tagDVT2D at{a.m_ptArcMid.x + offset.x, a.m_ptArcMid.y + offset.y};
            const double arcRadius = PointDistance(a.m_ptArcStart, a.m_ptVertex);
            style.DIMTMOVE = std::fabs(PointDistance(at, a.m_ptVertex) - arcRadius) <= 1e-6 ? 0 : 2;
        } else {
            style.DIMTMOVE = mode != 0 ? 1 : 0;
        }
        break;
    }
    }
}

int DxfExporter::WriteDimensionTextEntity(CKRsVtGrp& root, CKRVDim& dim,
                                          const std::u16string& block)
{
    const int kind = dim.m_nDimStyle;
    if (kind != 8 && kind != 9 && kind != 26 && !dim.IsTextFrozen())
        dim.ApplyText(&root, ScaleNote(dim.GetScaleFactor()).c_str());
    CKRVText text;
    if (typeCode == kTypeDimLinear)
        dim.MakeLeaderTextEntity(&root, text);
    else
        dim.MakeTextEntity(&root, text);
    const CKRsVt* entity = currentEntity;
    const int32_t savedType = typeCode, savedLineType = lineTypeIndex, savedWidth = widthClass;
    currentEntity = &text;
    typeCode = kTypeText;
    lineTypeIndex = 0;
    widthClass = 0;
    const int result = WriteEntity(block);
    currentEntity = entity;
    typeCode = savedType;
    lineTypeIndex = savedLineType;
    widthClass = savedWidth;
    return result;
}
