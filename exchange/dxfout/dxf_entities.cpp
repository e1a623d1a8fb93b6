// The entity writer: the current entity of the output as DXF records.
//
//   WriteEntity           one entity by its type code, into model space or
//                         a block
//   WriteDimension        a dimension exploded into its pieces and one
//                         text, or as a DIMENSION entity when DIMANALYZE
//                         is on (dxf_dimensions.cpp)
//   WriteSubElement       one piece of a dimension
//   WriteLineSegment      a line through a temporary line entity
//   EscapeMTextSource     what keeps a text's own characters from being
//                         read as formatting
//
// Every record gets its header from AssignLayer just before it goes out.
// A refused line, arc, circle or arrow leg, and a text without height, do
// not stop the output: the entity is noted (NoteUnwritten) for the caller
// to name; the other refusals stop it.
// R12 outputs hand ellipses, splines, fills and texts over as they are:
// the writer gives each the R12 form nearest to it (a polyline through the
// curve, solids or pattern lines, single-line text) rather than leave
// them out.
// Points are converted as the exporter's notes say; angles are measured in
// the flipped frame (x, H − y), where counter-clockwise is what DXF means,
// and written in degrees.
//
// Texts. Each line of a text becomes one MTEXT whose contents are a font
// group around the line composed by ComposeMText. The line's own
// characters are made literal first: a backslash, brace or "%%" of the
// user's text would otherwise open a formatting code, a group or a special
// character, and a backslash at the end would swallow the group's closing
// brace. The writer then keeps control characters and carets from breaking
// the file's lines and escapes what code page 932 cannot hold as "\U+XXXX".
#include "exchange/dxfout/dxf_exporter.h"

#include "entities/arc.h"
#include "entities/arrow.h"
#include "entities/circle.h"
#include "entities/dimensions/dimension.h"
#include "entities/draw/face_names.h"
#include "entities/draw/font_table.h"
#include "entities/earc.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "entities/trace/sub_arc.h"
#include "entities/trace/sub_circle.h"
#include "entities/trace/sub_line.h"
#include "entities/trace/sub_poly.h"
#include "entities/trace/sub_term.h"
#include "environment/option_values.h"
#include "exchange/dxfout/dxf_writer.h"
#include "geometry/text_helpers.h"
#include "geometry/text_width.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 180 / kPi;
constexpr double kTwoPi = 2 * kPi;
// "Run" of the dimension settings word.
constexpr uint32_t kDimRunFlag = 0x40;

// The angle of q seen from p in the flipped frame, in [0, 2π).
double FlippedAngle(tagDVT2D p, tagDVT2D q, double sheetHeight)
{
    return LineAngle({p.x, sheetHeight - p.y}, {q.x, sheetHeight - q.y});
}

// The font group of a line: face, bold, italic, character set 128 and the
// pitch-and-family value. A face name is a plain name; the characters that
// end or separate the group's fields are left out so that no face can
// break it.
std::u16string FontGroupOpening(std::u16string_view face, bool bold, bool italic, int pitch)
{
    std::u16string out = u"{\\f";
    for (char16_t c : face)
        if (c != u';' && c != u'|' && c != u'\\' && c != u'{' && c != u'}' && c >= 0x20)
            out += c;
    out += bold ? u"|b1" : u"|b0";
    out += italic ? u"|i1" : u"|i0";
    out += u"|c128|p";
    for (char c : std::to_string(pitch))
        out += static_cast<char16_t>(c);
    out += u";\\W1.0;";
    return out;
}

} // namespace

// A backslash becomes "\\", a brace "\{" or "\}". A "U" or "M" right after
// a literal backslash and before "+" is written as "\U+0055" or "\U+004D":
// readers that undo "\U+XXXX" before they read the formatting would
// otherwise take "\\U+0041" for a backslash and an "A" code. "%%" is
// parted by an empty group, so that "%%d", "%%p" and "%%c" stay as typed.
std::u16string EscapeMTextSource(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        switch (c) {
        case u'\\':
            out += u"\\\\";
            if (i + 2 < text.size() && (text[i + 1] == u'U' || text[i + 1] == u'M') &&
                text[i + 2] == u'+') {
                out += text[i + 1] == u'U' ? u"\\U+0055" : u"\\U+004D";
                ++i;
            }
            break;
        case u'{': out += u"\\{"; break;
        case u'}': out += u"\\}"; break;
        case u'%':
            out += c;
            if (i + 1 < text.size() && text[i + 1] == u'%')
                out += u"{}";
            break;
        default: out += c; break;
        }
    }
    return out;
}

int DxfExporter::WriteEntity(const std::u16string& block)
{
    if (!outputFile || !currentEntity)
        return 0;
    const double u = UnitFactor();
    switch (typeCode) {
    case kTypeLine: {
        auto& line = static_cast<const CKRVLine&>(*currentEntity);
        tagDXFLINE r;
        AssignLayer(r);
        r.start = ToOutput(line.start);
        r.end = ToOutput(line.end);
        if (!WriteDxfEntity(block, r, odWriteDxfLineData, odWriteDxfBlockLineData))
            NoteUnwritten(); // lines never stop the output
        return 1;
    }
    case kTypeArc: {
        auto& arc = static_cast<const CKRVArc&>(*currentEntity);
        // A flag-1 arc runs the other way: its ends exchange.
        const tagDVT2D from = arc.direction ? arc.end : arc.start;
        const tagDVT2D to = arc.direction ? arc.start : arc.end;
        tagDXFARC r;
        AssignLayer(r);
        r.centre = ToOutput(arc.centre);
        r.radius = ToOutputLength(arc.radius);
        r.startAngle = FlippedAngle(arc.centre, from, sheetHeight) * kDegreesPerRadian;
        r.endAngle = FlippedAngle(arc.centre, to, sheetHeight) * kDegreesPerRadian;
        if (!WriteDxfEntity(block, r, odWriteDxfArcData, odWriteDxfBlockArcData))
            NoteUnwritten(); // arcs never stop the output (a radius of 0 is refused)
        return 1;
    }
    case kTypeCircle: {
        auto& circle = static_cast<const CKRVCircle&>(*currentEntity);
        tagDXFCIRCLE r;
        AssignLayer(r);
        r.centre = ToOutput(circle.centre);
        r.radius = ToOutputLength(circle.radius);
        if (!WriteDxfEntity(block, r, odWriteDxfCircData, odWriteDxfBlockCircData))
            NoteUnwritten(); // circles never stop the output
        return 1;
    }
    case kTypeArrow: {
        auto& arrow = static_cast<const CKRVArrow&>(*currentEntity);
        const tagDVT2D legs[2][2] = {{arrow.first, arrow.tip}, {arrow.tip, arrow.third}};
        for (const auto& leg : legs) {
            tagDXFLINE r;
            AssignLayer(r);
            r.start = ToOutput(leg[0]);
            r.end = ToOutput(leg[1]);
            if (!WriteDxfEntity(block, r, odWriteDxfLineData, odWriteDxfBlockLineData)) {
                NoteUnwritten();
                break; // a refused first leg ends the arrow, not the output
            }
        }
        return 1;
    }
    case kTypeText: {
        auto& text = static_cast<const CKRVText&>(*currentEntity);
        std::vector<std::u16string> lines;
        SplitTextLines(text.text, lines);
        std::u16string counted = text.text;
        double pitch = 0, h = text.height;
        (void)CalcTextPitch(counted, static_cast<int32_t>(counted.size()) - 1, text.textWidth,
                            text.height, pitch, h); // only the height is used

        const double dx = text.dir.x, dy = text.dir.y;
        double angle = LineAngle({0, 0}, {dx, -dy});
        tagDVT2D direction{dx, -dy};
        std::u16string face;
        bool bold = false, italic = false;
        if (currentDimension) {
            auto& dim = static_cast<const CKRVDim&>(*currentDimension);
            const auto index = static_cast<size_t>(dim.m_nFontIndex);
            if (dim.m_nFontIndex >= 0 && index < FontNameList.names.size())
                face = FontNameList.names[index];
            bold = (dim.m_bFontFlags & 1) != 0;
            italic = (dim.m_bFontFlags & 2) != 0;
            if (dim.m_nTextPos == 3 || dim.m_nTextPos == 4) {
                // Texts of these modes keep their sheet direction: the
                // angle comes from the unflipped vector.
                const bool run = (Options().DimSettingsFlags & kDimRunFlag) != 0;
                if (!run) {
                    angle = LineAngle({0, 0}, {dx, dy});
                } else if (std::fabs(dx) < 1e-6) {
                    angle = LineAngle({0, 0}, {dx, dy});
                    direction = {dx, dy};
                }
            }
        } else {
            LogFont font;
            (void)MakeLogFont(text.fontIndex, std::max(1, static_cast<int32_t>(std::lround(h))), dx,
                              dy, font); // an unknown index gives the current font
            face = std::u16string(font.face());
            bold = font.weight == 700;
            italic = font.italic != 0;
        }
        const int pitchAndFamily = facePitchAndFamily ? facePitchAndFamily(face) : 0;
        const std::u16string opening = FontGroupOpening(face, bold, italic, pitchAndFamily);

        // DXF has no text without a height: such a text is left out and
        // named, rather than refused and the whole drawing lost with it.
        if (!(ToOutputLength(h) > 0)) {
            if (std::any_of(lines.begin(), lines.end(),
                            [](const std::u16string& line) { return !line.empty(); }))
                NoteUnwritten();
            return 1;
        }
        const size_t n = lines.size();
        for (size_t i = 0; i < n; ++i) {
            if (lines[i].empty())
                continue;
            // Line i lies (n − 1 − i) line heights above the origin.
            const tagDVT2D offset = RotateVector({0, static_cast<double>(n - 1 - i) * h}, angle);
            tagDXFMTEXT r;
            AssignLayer(r);
            r.insertion = {u * (text.insert.x + offset.x) * scale,
                           u * (sheetHeight - text.insert.y + offset.y) * scale, 0};
            r.height = ToOutputLength(h);
            r.rotation = angle * kDegreesPerRadian;
            r.attachment = 7;
            r.unusedFive = 5;
            r.directionX = direction.x;
            r.directionY = direction.y;
            r.styleName = u"STANDARD";
            r.contents = opening + ComposeMText(EscapeMTextSource(lines[i]), u"", true) + u"}";
            if (!WriteDxfEntity(block, r, odWriteDxfMtextData, odWriteDxfBlockMtextData))
                return 0;
        }
        return 1;
    }
    case kTypePolyLine: {
        auto& poly = static_cast<const CKRVPolyLine&>(*currentEntity);
        tagDXFPOLYLINE r;
        AssignLayer(r);
        r.flags = poly.open == 0 ? 1 : 0;
        r.verticesFollow = 1;
        r.reference = {0, 0, u * poly.heightValue};
        r.vertices.reserve(poly.vertices.size());
        for (tagDVT2D p : poly.vertices) {
            tagDXFVERTEX v;
            v.layer = u"0";
            v.position = ToOutput(p);
            v.position.z = u * poly.heightValue;
            v.bulge = 0;
            r.vertices.push_back(std::move(v));
        }
        return WriteDxfEntity(block, r, odWriteDxfSplnPolylineData, odWriteDxfBlockSplnPolylineData)
                   ? 1
                   : 0;
    }
    case kTypeOval:
    case kTypeEarc: {
        const bool isArc = typeCode == kTypeEarc;
        const auto* oval = isArc ? nullptr : static_cast<const CKRVOval*>(currentEntity);
        const auto* earc = isArc ? static_cast<const CKRVEarc*>(currentEntity) : nullptr;
        const tagDVT2D centre = isArc ? earc->centre : oval->centre;
        double a = isArc ? earc->a : oval->a;
        double b = isArc ? earc->b : oval->b;
        double theta = isArc ? earc->rot : oval->rot;
        if (theta > kTwoPi)
            theta -= kTwoPi;
        double ratio = b / a;
        if (ratio > 1) {
            // DXF wants the major axis first: the other axis leads.
            std::swap(a, b);
            theta += kPi / 2;
            ratio = b / a;
        }
        tagDXFELLIPSE r;
        AssignLayer(r);
        r.centre = ToOutput(centre);
        r.majorAxis = {u * a * std::cos(theta) * scale, -u * a * std::sin(theta) * scale, 0};
        r.ratio = ratio;
        r.startParameter = 0;
        r.endParameter = kTwoPi;
        if (isArc) {
            // The ends in the ellipse's own flipped frame, its minor axis
            // stretched to a circle: their angles are the parameters.
            const double c = std::cos(theta), s = std::sin(theta);
            const auto parameter = [&](tagDVT2D p) {
                const tagDVT2D q{p.x - centre.x, p.y - centre.y};
                const tagDVT2D local{q.x * c + q.y * s, sheetHeight - (q.y * c - q.x * s) / ratio};
                double t = LineAngle({0, sheetHeight}, local);
                if (std::fabs(t) < 1e-6)
                    t = kTwoPi;
                return t;
            };
            double t1 = parameter(earc->direction ? earc->end : earc->start);
            const double t2 = parameter(earc->direction ? earc->start : earc->end);
            if (t2 < t1)
                t1 -= kTwoPi;
            r.startParameter = t1;
            r.endParameter = t2;
        }
        return WriteDxfEntity(block, r, odWriteDxfEllipseData, odWriteDxfBlockEllipseData) ? 1 : 0;
    }
    case kTypeFill: return WriteHatch(*currentEntity, block) ? 1 : 0;
    case kTypeNurbs: {
        auto& curve = static_cast<const CKRVNurbs&>(*currentEntity);
        tagDXFSPLINE r;
        AssignLayer(r);
        r.flags = curve.flags;
        r.degree = curve.degree;
        r.knotTolerance = curve.reservedValues[0];
        r.controlTolerance = curve.reservedValues[1];
        r.fitTolerance = curve.reservedValues[2];
        r.knots = curve.knots;
        for (tagDVT2D p : curve.controlPoints)
            r.controlPoints.push_back(ToOutput(p));
        const size_t fits =
            std::min(curve.fitPoints.size(), static_cast<size_t>(std::max(curve.fitCount, 0)));
        for (size_t i = 0; i < fits; ++i)
            r.fitPoints.push_back(ToOutput(curve.fitPoints[i]));
        r.weights = curve.weights.empty() ? std::vector<double>(curve.controlPoints.size(), 1.0)
                                          : curve.weights;
        tagDVT2D start = curve.startTangent, end = curve.endTangent;
        const auto& cp = curve.controlPoints;
        if ((curve.flags & kNurbsClosed) && cp.size() >= 2) {
            start = UnitVectorBetween(cp[0], cp[1]);
            end = UnitVectorBetween(cp[cp.size() - 2], cp[cp.size() - 1]);
        }
        r.startTangentX = start.x;
        r.startTangentY = -start.y;
        r.endTangentX = end.x;
        r.endTangentY = -end.y;
        return WriteDxfEntity(block, r, odWriteDxfSplineData, odWriteDxfBlockSplineData) ? 1 : 0;
    }
    default: return 1; // pen sketches, marks and construction lines give nothing
    }
}

int DxfExporter::WriteDimension(CKRsVtGrp& root, const std::u16string& block)
{
    if (typeCode < kTypeDimLinear || typeCode > kTypeDimAngular || !currentDimension)
        return 1;
    if (settings.DIMANALYZE)
        return WriteDimensionEntity(root, block);
    // The sub-element list is the dimension's layout cache: building it
    // changes nothing the drawing shows.
    auto& dim = const_cast<CKRVDim&>(static_cast<const CKRVDim&>(*currentDimension));
    if (!dim.m_pSubEnts)
        dim.GetExtent(nullptr, &root);
    if (!dim.m_pSubEnts)
        return 0;
    widthClass = dim.m_nLineWidth;
    const CMxSubEntList& pieces = *dim.m_pSubEnts;
    for (int i = 0; i < pieces.Count(); ++i)
        if (const CMxSubEnt* piece = pieces.At(i))
            WriteSubElement(*piece, block);

    return WriteDimensionTextEntity(root, dim, block);
}

void DxfExporter::WriteSubElement(const CMxSubEnt& element, const std::u16string& block)
{
    const CKRsVt* entity = currentEntity;
    const int32_t savedType = typeCode, savedLineType = lineTypeIndex;
    lineTypeIndex = 0;
    const auto segment = [&](tagDVT2D a, tagDVT2D b) {
        (void)WriteLineSegment(a, b, block); // lines never stop the output
    };
    const auto circle = [&](tagDVT2D centre, double radius) {
        CKRVCircle c;
        c.centre = centre;
        c.radius = radius;
        currentEntity = &c;
        typeCode = kTypeCircle;
        (void)WriteEntity(block); // circles never stop the output
        currentEntity = entity;
    };
    switch (element.GetType()) {
    case kTypeSubLine: {
        auto& line = static_cast<const CMxSubLine&>(element);
        segment(line.start, line.end);
        break;
    }
    case kTypeSubArc: {
        auto& piece = static_cast<const CMxSubArc&>(element);
        if (piece.radius <= 1e-6)
            break;
        // A piece's flag 1 runs through increasing sheet angles, the other
        // way from an arc entity's flag 0.
        CKRVArc arc;
        arc.centre = piece.centre;
        arc.radius = piece.radius;
        arc.start = piece.direction ? piece.end : piece.start;
        arc.end = piece.direction ? piece.start : piece.end;
        currentEntity = &arc;
        typeCode = kTypeArc;
        (void)WriteEntity(block); // arcs never stop the output
        currentEntity = entity;
        break;
    }
    case kTypeSubCirc: {
        auto& piece = static_cast<const CMxSubCirc&>(element);
        circle(piece.centre, piece.radius);
        break;
    }
    case kTypeSubTerm: {
        auto& term = static_cast<const CKMxSubTerm&>(element);
        const tagDVT2D* p = term.points;
        if (term.kind == 1 || term.kind == 2) {
            if (PointDistance(p[0], p[1]) > 1e-6) {
                segment(p[0], p[1]);
                if (term.kind == 1)
                    segment(p[0], p[2]);
            }
        } else if ((term.kind == 3 || term.kind == 4) && term.radius > 1e-6) {
            circle(p[0], term.radius);
        }
        break;
    }
    case kTypeSubPoly: {
        auto& poly = static_cast<const CKMxSubPoly&>(element);
        for (size_t i = 1; i < poly.points.size(); ++i)
            segment(poly.points[i - 1], poly.points[i]);
        break;
    }
    default: break;
    }
    typeCode = savedType;
    lineTypeIndex = savedLineType;
}

int DxfExporter::WriteLineSegment(tagDVT2D start, tagDVT2D end, const std::u16string& block)
{
    CKRVLine line;
    line.start = start;
    line.end = end;
    line.lineType = lineTypeIndex;
    line.widthClass = widthClass;
    line.layer = layerIndex;
    const CKRsVt* entity = currentEntity;
    const int32_t savedType = typeCode;
    currentEntity = &line;
    typeCode = kTypeLine;
    const int result = WriteEntity(block);
    currentEntity = entity;
    typeCode = savedType;
    return result;
}
