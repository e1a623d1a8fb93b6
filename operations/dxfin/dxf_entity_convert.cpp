// DXF entity records into the drawing's entities; see dxf_entity_convert.h.
#include "operations/dxfin/dxf_entity_convert.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "document/fs_doc.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/earc.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "geometry/nurbs.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"
#include "raster/edit/img_layer.h"

namespace {

constexpr double kDegree = kPi / 180;
constexpr double kTwoPi = 2 * kPi;
// Bulge arcs are drawn with a vertex every 10°; a sweep left within this
// of a whole step adds no vertex on top of the next one.
constexpr double kBulgeStep = 10 * kDegree;
// In radians, as is the sweep. Without it a 90° arc whose last remainder came out a hair over 10°
// would get an extra vertex practically on its end point.
constexpr double kStepSlack = 1e-9;
// In radians too: the span 0 to 6.283185 misses 2π by about 3e-7 and still counts as a whole turn.
constexpr double kWholeTurnSlack = 1e-6;

// Names compare without regard to case, as everywhere in DXF.
std::u16string UpperDxfName(std::u16string name)
{
    // Only the letters a to z are raised. Other letters stay as they are, so names that differ in
    // the case of an accented letter do not match.
    for (char16_t& c : name)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return name;
}

tagDVT2D Flip(tagDVT2D p)
{
    // Between y-up and y-down; the same call serves both ways, being its own inverse.
    return {p.x, -p.y};
}

tagDVT2D Planar(const tagDXFPOINT3& p)
{
    return {p.x, p.y};
}

// A new entity of a kind on the active layer with its pen, the record's
// line type and width class 0, then on the record's layer; none when the
// layer drops it.
template <class Entity>
std::unique_ptr<Entity> NewLinedEntity(const tagDXFENTITY& record, DxfConversion& conversion)
{
    // The nothrow form turns a failed allocation of the entity into null, which the converters
    // pass on as no entity.
    std::unique_ptr<Entity> entity(new (std::nothrow) Entity);
    if (!entity)
        return nullptr;
    // Layer and pen are set before ApplyDxfLayer, which returns 1 without touching them when there
    // are no tables, the layer is not in the table or layer assignment is on.
    const DxfLayerTarget& target = conversion.target;
    entity->layer = target.activeLayer;
    entity->pen = target.PenOf(target.activeLayer);
    entity->lineType = conversion.tables
                           ? DxfEntityLineType(*conversion.tables, record, target.defaultLineType)
                           : target.defaultLineType;
    entity->widthClass = 0;
    // On a dropped layer the unique_ptr frees the entity that was just made.
    if (!ApplyDxfLayer(*entity, record.layer, conversion))
        return nullptr;
    return entity;
}

} // namespace

tagDVT2D DxfSheetMap::Turn(tagDVT2D v) const
{
    return RotateVector(v, Radians());
}

tagDVT2D DxfSheetMap::Point(tagDVT2D p) const
{
    // The base is taken off before turning and scaling, so it lands on the sheet's origin. With
    // base (10, 10), rotation 90° and scale 2, the point (13, 10) gives (3, 0), turned (0, 3), on
    // the sheet (0, −6).
    const tagDVT2D r = Turn(p - base);
    return {scale * r.x, -scale * r.y};
}

tagDVT2D DxfSheetMap::Point(const tagDXFPOINT3& p) const
{
    return Point(Planar(p));
}

bool IsHiddenDxfLayer(const tagDXFLAYER& layer)
{
    return layer.colour < 0 || (layer.flags & 3) != 0;
}

int32_t DxfLayerTarget::PenOf(int32_t layer) const
{
    // An index outside the pen list gets pen 0. The negative test must come first, since a
    // negative number cast to size_t would turn into a huge one.
    if (layer < 0 || static_cast<size_t>(layer) >= layerPens.size())
        return 0;
    return layerPens[static_cast<size_t>(layer)];
}

void DxfLayerTarget::IndexLayerNames()
{
    // Both maps are rebuilt from nothing, so the call may be repeated after the names change;
    // until then lookups answer from the old index.
    filePositions_.clear();
    ownLayers_.clear();
    // emplace leaves an existing key alone, so of equal names the first position counts. The keys
    // keep the file's spelling, unlike those of `ownLayers_`.
    for (size_t i = 0; i < layerNames.size(); ++i)
        filePositions_.emplace(layerNames[i], static_cast<int32_t>(i));
    // Stopping at the shorter list ensures that a layer found by name also has a pen. Empty names
    // are passed over, or an unnamed file layer would match the first unnamed document layer.
    for (size_t i = 0; i < documentLayerNames.size() && i < layerPens.size(); ++i)
        if (!documentLayerNames[i].empty())
            ownLayers_.emplace(UpperDxfName(documentLayerNames[i]), static_cast<int32_t>(i));
    indexed_ = true;
}

int32_t DxfLayerTarget::DocumentLayerOf(const std::u16string& name) const
{
    // The document's own name goes before the position: with document layer 7 named WALLS, a file
    // layer "Walls" at position 2 goes to 7, not 2.
    if (auto own = ownLayers_.find(UpperDxfName(name)); own != ownLayers_.end())
        return own->second;
    // Only as many file layers as the document has can be placed.
    auto at = filePositions_.find(name);
    // `layerPens` has one entry per document layer, so its size is the limit for a position taken
    // as a layer index.
    if (at == filePositions_.end() || static_cast<size_t>(at->second) >= layerPens.size())
        return -1;
    return at->second;
}

DxfLayerTarget DxfLayerTargetOf(const CFsDoc& document)
{
    DxfLayerTarget target;
    target.activeLayer = document.ActiveLayer();
    // `chosenLayer` counts from 1 while `activeLayer` counts from 0.
    target.chosenLayer = target.activeLayer + 1;
    // Every layer the document can hold, whether in use yet or not.
    for (int32_t i = 0; i < IMG_LAYER_COUNT; ++i) {
        // Pens and names are pushed in the same turn of the loop, so one index serves both lists.
        // IndexLayerNames and PenOf rely on that.
        target.layerPens.push_back(document.LayerColor(i));
        const std::u16string name = document.LayerName(i);
        // The name is put into the form DxfSymbolName gives, for comparison with names in a file.
        // An empty one is kept empty so that IndexLayerNames passes it over.
        target.documentLayerNames.push_back(name.empty() ? name : DxfSymbolName(name));
    }
    target.defaultLineType = Options().MparamDrawSettings.lineType;
    return target;
}

int32_t DxfLineTypeToIndex(const DxfTables& tables, const std::u16string& name,
                           int32_t defaultLineType)
{
    const std::optional<tagDXFLTYPE> entry = tables.LineType(name);
    // Two misses differ: a name absent from the file's table gives the default line type, while
    // one that is in the table but matches no row below gives 0.
    if (!entry)
        return defaultLineType;
    static const struct {
        // Nine is the longest row; shorter rows are filled up with null pointers. The loop has to
        // test `known` before comparing, because a string must not be compared with a null
        // pointer.
        const char16_t* names[9];
        int32_t type;
    } kTypes[] = {
        {{u"PHANTOM", u"PHANTOM2", u"PHANTOMX2", u"DIVIDE", u"DIVIDE2", u"DIVIDEX2"}, 4},
        {{u"BORDER", u"BORDER2", u"BORDERX2", u"CENTER", u"CENTER2", u"CENTERX2", u"DASHDOT",
          u"DASHDOT2", u"DASHDOTX2"},
         3},
        {{u"DOT", u"DOT2", u"DOTX2", u"DASHED", u"DASHED2", u"DASHEDX2"}, 2},
        {{u"HIDDEN", u"HIDDEN2", u"HIDDENX2"}, 1},
    };
    for (const auto& row : kTypes)
        for (const char16_t* known : row.names)
            if (known && entry->name == known)
                return row.type;
    return 0;
}

int32_t DxfEntityLineType(const DxfTables& tables, const tagDXFENTITY& record,
                          int32_t defaultLineType)
{
    const auto upper = UpperDxfName;
    if (upper(record.lineType) == u"BYLAYER") {
        // The layer's own line type, which is what every reader draws.
        const std::optional<tagDXFLAYER> layer = tables.Layer(record.layer);
        // A layer that is missing, names no line type or says BYLAYER itself cannot settle the
        // question, so the record's own name is looked up below. A BYLAYER entity on a layer with
        // DASHED2 in the table gets 2.
        if (layer && !layer->lineType.empty() && upper(layer->lineType) != u"BYLAYER")
            return DxfLineTypeToIndex(tables, layer->lineType, defaultLineType);
    }
    return DxfLineTypeToIndex(tables, record.lineType, defaultLineType);
}

int ApplyDxfLayer(CKRsVt& entity, const std::u16string& layerName, DxfConversion& conversion)
{
    DxfLayerTarget& target = conversion.target;
    // Without tables, or without an entry for the name, the entity stays with the layer and pen
    // the caller gave it, and `chosenLayer` does not change.
    if (!conversion.tables)
        return 1;
    const std::optional<tagDXFLAYER> entry = conversion.tables->Layer(layerName);
    if (!entry)
        return 1;
    // Tested before layer assignment, so entities of hidden layers are dropped even when all the
    // others go to the active layer.
    if (target.skipHidden && IsHiddenDxfLayer(*entry))
        return 0;
    // Returns before the file's layer names are needed, so with assignment on they are neither
    // read nor indexed here.
    if (target.layerAssignment)
        return 1;
    // For a converter called outside the pass: the first entity that needs the names reads and
    // indexes them, and later ones find them ready. If they cannot be read the entity is dropped.
    if (!target.LayerNamesIndexed()) {
        if (!conversion.tables->LayerNames(target.layerNames))
            return 0;
        target.IndexLayerNames();
    }
    const int32_t layer = target.DocumentLayerOf(layerName);
    if (layer >= 0) {
        entity.layer = layer;
        // The pen belongs to the layer, so the two are changed together.
        entity.pen = target.PenOf(layer);
        return 1;
    }
    // Set outright, because the entity may arrive here with some other layer.
    entity.layer = target.activeLayer;
    entity.pen = target.PenOf(target.activeLayer);
    target.chosenLayer = target.activeLayer + 1;
    return 1;
}

std::unique_ptr<CKRVLine> ConvertDxfLine(const tagDXFLINE& record, DxfConversion& conversion)
{
    std::unique_ptr<CKRVLine> line = NewLinedEntity<CKRVLine>(record, conversion);
    if (!line)
        return nullptr;
    line->start = conversion.map.Point(record.start);
    line->end = conversion.map.Point(record.end);
    line->width = 0;
    return line;
}

std::unique_ptr<CKRVCircle> ConvertDxfCircle(const tagDXFCIRCLE& record, DxfConversion& conversion)
{
    std::unique_ptr<CKRVCircle> circle = NewLinedEntity<CKRVCircle>(record, conversion);
    if (!circle)
        return nullptr;
    circle->centre = conversion.map.Point(record.centre);
    // Turning about the centre does not change a circle, so the radius needs the scale alone.
    circle->radius = conversion.map.scale * record.radius;
    circle->width = 0;
    return circle;
}

std::unique_ptr<CKRVArc> ConvertDxfArc(const tagDXFARC& record, DxfConversion& conversion)
{
    std::unique_ptr<CKRVArc> arc = NewLinedEntity<CKRVArc>(record, conversion);
    if (!arc)
        return nullptr;
    const DxfSheetMap& map = conversion.map;
    arc->centre = map.Point(record.centre);
    arc->radius = map.scale * record.radius;
    // The record gives angles, not points, so the sheet's rotation is added to the angle and the
    // sine is negated for y down. A start angle of 0° with a rotation of 90° gives centre + (0,
    // −radius), straight above the centre on the sheet.
    auto onArc = [&](double degrees) {
        const double a = degrees * kDegree + map.Radians();
        return arc->centre + arc->radius * tagDVT2D{std::cos(a), -std::sin(a)};
    };
    arc->start = onArc(record.startAngle);
    arc->end = onArc(record.endAngle);
    arc->width = 0;
    arc->direction = 0;
    return arc;
}

std::vector<tagDVT2D> DxfPolylineVertices(const tagDXFPOLYLINE& record, const DxfSheetMap& map)
{
    std::vector<tagDVT2D> points;
    const std::vector<tagDXFVERTEX>& v = record.vertices;
    // Room for the record's own vertices; those added for bulges may make the list grow.
    points.reserve(v.size());
    // Vertices scaled and turned, y still up.
    auto turned = [&](const tagDXFVERTEX& vertex) {
        // The same as map.Point without the flip. The arcs are worked out y-up, where a positive
        // bulge turns counter-clockwise, and each added vertex is flipped when it is stored.
        return map.scale * map.Turn(Planar(vertex.position) - map.base);
    };
    // A closed polyline's last vertex carries the arc back to the first;
    // an open one's last bulge bows nothing.
    const bool closed = (record.flags & 1) != 0;
    for (size_t k = 0; k < v.size(); ++k) {
        points.push_back(map.Point(v[k].position));
        const double bulge = v[k].bulge;
        // A bulge that is not finite leaves its side straight, as a zero one does.
        if ((k + 1 == v.size() && !closed) || bulge == 0 || !std::isfinite(bulge))
            continue;
        const tagDVT2D p = turned(v[k]);
        // The remainder wraps the last vertex to the first. A closed record with one vertex meets
        // itself and is caught by the zero chord below.
        const tagDVT2D q = turned(v[(k + 1) % v.size()]);
        // A bulge is the tangent of a quarter of the sweep: 1 gives 180°, and 0.41421 gives 90°.
        // The sign is left out here and comes back in `side` and `step`.
        double sweep = std::fabs(4 * std::atan(std::fabs(bulge)));
        // Half the chord. The test below is written as a negation so that NaN, from broken
        // coordinates, is skipped along with zero.
        const double half = PointDistance(p, q) / 2;
        if (!(half > 0))
            continue; // coincident ends bound no arc
        // From (0, 0) to (10, 0) with bulge 0.41421, the sweep is 90° and the radius 5 / sin 45° =
        // 7.071. The centre lies 7.071 · cos 45° = 5 to the left of the chord's middle, at (5, 5).
        const double radius = half / std::sin(sweep / 2);
        const tagDVT2D u = UnitVectorBetween(p, q);
        const tagDVT2D side = bulge > 0 ? tagDVT2D{-u.y, u.x} : tagDVT2D{u.y, -u.x};
        // Signed: beyond a half circle the centre crosses to the other side.
        const tagDVT2D centre = 0.5 * (p + q) + (radius * std::cos(sweep / 2)) * side;
        tagDVT2D r = p - centre;
        const VectorTurn step = TurnOf(bulge > 0 ? kBulgeStep : -kBulgeStep);
        // Adds the inner vertices only; the end point comes from the next turn of the outer loop,
        // or is the first vertex on a closing side. A sweep of 90° adds 8 vertices; one of 95°
        // adds 9 and leaves a last chord of 5°.
        while (sweep > kBulgeStep + kStepSlack) {
            r = Turned(r, step);
            points.push_back(Flip(centre + r));
            sweep -= kBulgeStep;
        }
    }
    return points;
}

std::unique_ptr<CKRVPolyLine> ConvertDxfPolyline(const tagDXFPOLYLINE& record,
                                                 DxfConversion& conversion)
{
    if (record.vertices.size() < 2)
        return nullptr;
    // Growing the vertex list can throw, unlike the entity's own allocation in NewLinedEntity.
    // Caught here, it gives no entity, like the other failures.
    try {
        std::unique_ptr<CKRVPolyLine> polyline = NewLinedEntity<CKRVPolyLine>(record, conversion);
        if (!polyline)
            return nullptr;
        polyline->vertices = DxfPolylineVertices(record, conversion.map);
        polyline->width = 0;
        polyline->heightValue = record.reference.z;
        polyline->heightFlag = record.reference.z != 0 ? 1 : 0;
        // The same bit makes DxfPolylineVertices add the closing side's vertices at the end of the
        // list, so the two must agree. The first vertex is not repeated there.
        polyline->open = (record.flags & 1) ? 0 : 1;
        return polyline;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<CKRsVt> ConvertDxfEllipse(const tagDXFELLIPSE& record, DxfConversion& conversion)
{
    const DxfSheetMap& map = conversion.map;
    const tagDVT2D major = Planar(record.majorAxis);
    // The record gives the major axis as a vector from the centre, so its length is the half axis.
    const double a = VectorLength(major);
    const double ratio = record.ratio;
    // Both values end up as divisors below. The negated tests refuse NaN as well as zero and
    // negative numbers.
    if (!(a > 0) || !(ratio > 0) || !std::isfinite(a) || !std::isfinite(ratio))
        return nullptr; // no ellipse to draw
    // The axis angle in the file, y-up and without the sheet's rotation. `at` needs this one,
    // since it applies the map's turn itself, while `angle` below already contains that turn.
    const double phi = LineAngle({0, 0}, major);
    // The flip to y down reverses the sense of angles: an axis at 30° in the file, with no
    // rotation, becomes 330°.
    const double angle = kTwoPi - LineAngle({0, 0}, map.Turn(major));
    const tagDVT2D centre = map.Point(record.centre);
    // Files write 2π to a dozen digits or fewer: a span within a rounding of
    // a whole turn, from any start, is the whole ellipse, not an arc whose
    // ends coincide.
    if (std::fabs(std::fabs(record.endParameter - record.startParameter) - kTwoPi) <
        kWholeTurnSlack) {
        std::unique_ptr<CKRVOval> oval = NewLinedEntity<CKRVOval>(record, conversion);
        if (!oval)
            return nullptr;
        oval->centre = centre;
        oval->a = a * map.scale;
        oval->b = a * ratio * map.scale;
        oval->rot = angle;
        oval->width = 0;
        return oval;
    }
    std::unique_ptr<CKRVEarc> earc = NewLinedEntity<CKRVEarc>(record, conversion);
    if (!earc)
        return nullptr;
    // The point of the ellipse in direction t of its own frame.
    auto at = [&](double t) {
        const double c = std::cos(t), s = std::sin(t);
        const double d = std::sqrt((c / a) * (c / a) + (s / (a * ratio)) * (s / (a * ratio)));
        const tagDVT2D local{c / d, s / d};
        // From the ellipse's own frame to the file's by `phi`, then turned, scaled and flipped for
        // the sheet. `centre` is already a sheet point, so the base must not be subtracted again
        // and map.Point does not fit here.
        return centre + Flip(map.scale * map.Turn(RotateVector(local, phi)));
    };
    earc->centre = centre;
    earc->a = a * map.scale;
    earc->b = a * ratio * map.scale;
    earc->rot = angle;
    earc->start = at(record.startParameter);
    earc->end = at(record.endParameter);
    earc->width = 0;
    return earc;
}

std::unique_ptr<CKRVFill> ConvertDxfSolid(const tagDXFSOLID& record, DxfConversion& conversion)
{
    try {
        std::unique_ptr<CKRVFill> fill = NewLinedEntity<CKRVFill>(record, conversion);
        if (!fill)
            return nullptr;
        auto boundary = std::make_unique<CKRVFillSub>();
        boundary->patternType = 0;
        for (const tagDXFPOINT3& corner : record.corners)
            boundary->vertices.push_back(conversion.map.Point(corner));
        // A triangle is given with its last corner repeated, and the double is dropped. The
        // distance is measured on the sheet, after scaling. Indexes 2 and 3 need a record with
        // four corners.
        if (PointDistance(boundary->vertices[2], boundary->vertices[3]) < 1e-6)
            boundary->vertices.pop_back();
        fill->width = 0;
        fill->boundaries.push_back(std::move(boundary));
        return fill;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

// The file's own curve: degree, knots, weights and control points, mapped
// onto the sheet (an affine map keeps a B-spline a B-spline). Control points
// without knots get clamped uniform ones. False when the record gives no
// curve that can be evaluated.
bool TakeFileCurve(const tagDXFSPLINE& record, const DxfSheetMap& map, tagRVSPLINE& curve)
{
    const size_t n = record.controlPoints.size();
    // A degree below 1 is read as a cubic.
    int32_t degree = record.degree >= 1 ? record.degree : 3;
    if (n < 2 || degree > kMaxNurbsDegree)
        return false;
    curve.knots = record.knots;
    if (curve.knots.empty()) {
        // A curve of degree p needs at least p + 1 control points, so a cubic with three points
        // becomes a quadratic. The degree is lowered only when the knots are made here; knots from
        // the file belong to the file's degree.
        degree = std::min(degree, static_cast<int32_t>(n) - 1);
        const size_t p = static_cast<size_t>(degree), spans = n - p;
        // Five control points and degree 3 leave 2 spans and give 0, 0, 0, 0, 0.5, 1, 1, 1, 1:
        // nine knots, which is points + degree + 1. The p + 1 equal knots at both ends make the
        // curve start and end on its outer control points.
        curve.knots.assign(p + 1, 0.0);
        for (size_t i = 1; i < spans; ++i)
            curve.knots.push_back(static_cast<double>(i) / static_cast<double>(spans));
        curve.knots.insert(curve.knots.end(), p + 1, 1.0);
    }
    curve.degree = static_cast<uint16_t>(degree);
    for (const tagDXFPOINT3& p : record.controlPoints)
        curve.controlPoints.push_back(map.Point(p));
    // All weights 1 is a plain curve; weights that do not match the control
    // points leave it plain too, as other readers take it.
    const bool rational =
        record.weights.size() == n &&
        std::any_of(record.weights.begin(), record.weights.end(), [](double w) { return w != 1; });
    if (rational) {
        // A weight that is zero, negative or not finite refuses the whole curve instead of being
        // replaced, and the caller then tries the fit points.
        if (!std::all_of(record.weights.begin(), record.weights.end(),
                         [](double w) { return std::isfinite(w) && w > 0; }))
            return false;
        curve.weights = record.weights;
    }
    // Checked once degree, knots, points and weights are all in place, since they have to fit each
    // other. On false `curve` is left partly filled and must not be used.
    if (!IsConsistentNurbs(curve) || CountSpans(curve) == 0)
        return false;
    for (const tagDXFPOINT3& p : record.fitPoints)
        curve.fitPoints.push_back(map.Point(p));
    curve.fitCount = static_cast<int32_t>(curve.fitPoints.size());
    // Tangents are directions, so they are turned and flipped but neither moved by the base nor
    // scaled. A zero one is returned as plain zero.
    auto tangent = [&](double x, double y) {
        return x == 0 && y == 0 ? tagDVT2D{} : Flip(map.Turn({x, y}));
    };
    curve.startTangent = tangent(record.startTangentX, record.startTangentY);
    curve.endTangent = tangent(record.endTangentX, record.endTangentY);
    curve.reservedValues[0] = record.knotTolerance;
    curve.reservedValues[1] = record.controlTolerance;
    curve.reservedValues[2] = record.fitTolerance;
    curve.flags = (record.flags & 1) ? kNurbsClosed : 0;
    return true;
}

} // namespace

std::unique_ptr<CKRVNurbs> ConvertDxfSpline(const tagDXFSPLINE& record, DxfConversion& conversion)
{
    try {
        // The curve as the file defines it, whenever its control points do.
        tagRVSPLINE fileCurve;
        // Control points without knots give way to fit points when there are at least two of
        // these. If TakeFileCurve refuses the curve, control also goes on to the fit points, and
        // `fileCurve` is discarded.
        if (!record.controlPoints.empty() &&
            (!record.knots.empty() || record.fitPoints.size() < 2) &&
            TakeFileCurve(record, conversion.map, fileCurve)) {
            std::unique_ptr<CKRVNurbs> curve = NewLinedEntity<CKRVNurbs>(record, conversion);
            if (!curve)
                return nullptr;
            // Kept over the assignment of the whole spline part, so that the line type chosen by
            // NewLinedEntity is the one that remains.
            const int32_t lineType = curve->lineType;
            static_cast<tagRVSPLINE&>(*curve) = std::move(fileCurve);
            curve->lineType = lineType;
            curve->widthClass = 0;
            curve->lineWidth = 0;
            // The curve's data has just been replaced, so the cache is cleared before GetExtent
            // works on the new curve.
            curve->ClearCache();
            curve->GetExtent(nullptr, nullptr);
            return curve;
        }
        // A curve given by its fit points alone is the cubic through them.
        CKRVPolyLine through;
        for (const tagDXFPOINT3& p : record.fitPoints)
            through.vertices.push_back(conversion.map.Point(p));
        std::vector<tagDVT2D>& points = through.vertices;
        bool closed = false;
        if (!points.empty()) {
            const tagDVT2D d = points.back() - points.front();
            // Compared on the sheet, after scaling. A single point counts as closed too and is
            // refused by the size test below.
            closed = std::fabs(d.x) < 1e-6 && std::fabs(d.y) < 1e-6;
        }
        // The repeated end point goes, since `open` = 0 already closes the curve: A, B, C, A
        // becomes A, B, C.
        if (closed && points.size() > 2)
            points.pop_back();
        // A closed curve needs three different points and an open one two. A, B, A shrinks to two
        // points and gives nothing, as does a record without fit points.
        if (points.size() < (closed ? 3u : 2u))
            return nullptr;
        through.open = closed ? 0 : 1;
        std::unique_ptr<CKRVNurbs> curve = NewLinedEntity<CKRVNurbs>(record, conversion);
        if (!curve)
            return nullptr;
        // Set again after SetFromPolyLine, so that the line type from the record holds whatever
        // that call leaves in the entity.
        const int32_t lineType = curve->lineType;
        (void)curve->SetFromPolyLine(through);
        curve->lineType = lineType;
        curve->widthClass = 0;
        curve->lineWidth = 0;
        curve->GetExtent(nullptr, nullptr);
        return curve;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
