// Entities from the results of the raster-to-vector conversion. Results
// come in 1/1024 pixel (x the column, y the row); the scale turns them
// into millimetres on the sheet. Widths are full stroke widths and take
// the width class of the table in force.
#include "entities/arc.h"
#include "entities/arrow.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "entities/vector_document.h"
#include "environment/option_values.h"

#include <algorithm>

namespace {

// A contour polyline keeps at most this many vertices.
constexpr int32_t kMaxPolylineVertices = 32000;

tagDVT2D scaled(const int32_t* xy, const VectorizerScale& scale)
{
    return {xy[0] / scale.x, xy[1] / scale.y};
}

// Every body ends here: the entity goes on the active layer in its colour.
int putOnActiveLayer(CKRsVt& entity)
{
    const VectorDocumentServices* doc = ActiveVectorDocument();
    if (!doc)
        return 0;
    entity.layer = doc->ActiveLayer();
    entity.pen = doc->LayerColor(entity.layer);
    return 1;
}

int32_t widthClassOf(double mm)
{
    return Options().CurrentLineWidths.ClassOf(mm);
}

} // namespace

int CKRVLine::SetFromVectorizer(CKRsVtGrp*, const void* data, const VectorizerScale& scale)
{
    const auto* v = static_cast<const int32_t*>(data);
    SetStatus(0);
    lineType = 0;
    // The ends lie on the stroke's centre line, as arcs and circles do.
    start = scaled(v, scale);
    end = scaled(v + 2, scale);
    width = v[4] / scale.x;
    widthClass = widthClassOf(width);
    return putOnActiveLayer(*this);
}

int CKRVArc::SetFromVectorizer(CKRsVtGrp*, const void* data, const VectorizerScale& scale)
{
    const auto* v = static_cast<const int32_t*>(data);
    SetStatus(0);
    lineType = 0;
    centre = scaled(v, scale);
    radius = v[2] / scale.x;
    start = scaled(v + 3, scale);
    end = scaled(v + 5, scale);
    width = v[7] / scale.x;
    widthClass = widthClassOf(width);
    return putOnActiveLayer(*this);
}

int CKRVCircle::SetFromVectorizer(CKRsVtGrp*, const void* data, const VectorizerScale& scale)
{
    const auto* v = static_cast<const int32_t*>(data);
    SetStatus(0);
    lineType = 0;
    centre = scaled(v, scale);
    radius = v[2] / scale.x;
    width = v[3] / scale.x;
    widthClass = widthClassOf(width);
    return putOnActiveLayer(*this);
}

int CKRVArrow::SetFromVectorizer(CKRsVtGrp*, const void* data, const VectorizerScale& scale)
{
    const auto* v = static_cast<const int32_t*>(data);
    SetStatus(0);
    lineType = 0;
    // The result's second and third points are the arrow's third and second.
    first = scaled(v, scale);
    third = scaled(v + 2, scale);
    tip = scaled(v + 4, scale);
    return putOnActiveLayer(*this);
}

int CKRVPolyLine::SetFromVectorizer(CKRsVtGrp*, const void* data, const VectorizerScale& scale)
{
    // Contour results are doubles: width in 1/1024 pixel, the vertex
    // count, then the vertices in whole pixels.
    const auto* v = static_cast<const double*>(data);
    SetStatus(0);
    lineType = 0;
    const auto count = std::min(static_cast<int32_t>(v[1]), kMaxPolylineVertices);
    vertices.clear();
    for (int32_t i = 0; i < count; ++i)
        vertices.push_back({v[2 + 2 * i] * 1024 / scale.x, v[3 + 2 * i] * 1024 / scale.y});
    width = v[0] / scale.x;
    widthClass = widthClassOf(width);
    open = 1;
    return putOnActiveLayer(*this);
}
