// Filled polygons: see polygon_fill.h.
#include "raster/draw/polygon_fill.h"

#include "raster/picture/rast_error.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <cmath>

namespace {

// Paints a span of `row` clipped to the picture; 1 also when nothing of it
// lies inside.
int paintClipped(TPicture* picture, int64_t row, int64_t start, int64_t end, int32_t colour)
{
    if (row < 0 || row >= int64_t(picture->rows))
        return 1;
    const int64_t last = int64_t(picture->columns) - 1;
    if (start > last || end < 0)
        return 1;
    start = std::max<int64_t>(start, 0);
    end = std::min(end, last);
    if (end < start)
        return 1;
    return FillSpanTPicture(picture, uint32_t(row), uint32_t(start), uint32_t(end), colour);
}

// The integer walk; `context` names the caller in an error 12.
int fillIntegerPolygon(TPicture* picture, const PolygonVertex* vertices, int32_t count,
                       int32_t colour, const char* context)
{
    EdgeList* list = AllocEdgeList(vertices, count);
    if (!list)
        return rastReportError(RAST_TOO_FEW_VERTICES, context);
    int32_t row, start, end;
    while (NextEdgeListSpan(list, &row, &start, &end)) {
        if (row >= 0 && uint32_t(row) >= picture->rows)
            break; // rows only grow: the rest lies below the picture
        if (!paintClipped(picture, row, start, end, colour)) {
            FreeEdgeList(list);
            return 0;
        }
    }
    FreeEdgeList(list);
    return 1;
}

// Whole-number vertices within the edge lists' limits, as integers.
bool wholeVertices(const dblPolygonVertex* vertices, int32_t count)
{
    constexpr double limit = 1073741823.0; // that of the edge lists
    if (!vertices || count < 1)
        return false;
    for (int32_t k = 0; k < count; ++k)
        for (double v : {vertices[k].row, vertices[k].column})
            if (!(std::abs(v) <= limit) || std::trunc(v) != v)
                return false;
    return true;
}

} // namespace

int FillPolygonTPicture(TPicture* picture, const PolygonVertex* vertices, int32_t count,
                        int32_t colour)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "FillPolygonTPicture");
    return fillIntegerPolygon(picture, vertices, count, colour, "FillPolygonTPicture");
}

int dblFillPolygonTPicture(TPicture* picture, const dblPolygonVertex* vertices, int32_t count,
                           int32_t colour)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "FillPolygonTPicture");
    // Whole-number outlines take the integer walk, so that they paint the
    // same pixels as the integer fill (its rounded edge columns, its
    // one-pixel spans) whichever fill the caller chose.
    if (wholeVertices(vertices, count)) {
        auto* integers =
            static_cast<PolygonVertex*>(ToolboxAlloc(uint64_t(count) * sizeof(PolygonVertex)));
        if (!integers)
            return rastReportError(RAST_TOO_FEW_VERTICES, "dblFillPolygonTPicture");
        for (int32_t k = 0; k < count; ++k)
            integers[k] = {int32_t(vertices[k].row), int32_t(vertices[k].column)};
        const int result =
            fillIntegerPolygon(picture, integers, count, colour, "dblFillPolygonTPicture");
        ToolboxFree(integers);
        return result;
    }
    dblEdgeList* list = dblAllocEdgeList(vertices, count);
    if (!list)
        return rastReportError(RAST_TOO_FEW_VERTICES, "dblFillPolygonTPicture");
    // Columns are brought within [-2, columns + 1] before truncation: the
    // same spans are painted, and no value outside int64 is converted.
    const double low = -2, high = double(picture->columns) + 1;
    double row, start, end;
    while (dblNextEdgeListSpan(list, &row, &start, &end)) {
        if (row >= double(picture->rows))
            break;
        if (row <= -1)
            continue; // truncation toward zero brings (-1, 0) to row 0
        auto s = int64_t(std::trunc(std::clamp(start, low, high)));
        auto e = int64_t(std::trunc(std::clamp(end, low, high)));
        if (s > e)
            std::swap(s, e);
        if (s == e)
            ++e;
        if (!paintClipped(picture, int64_t(row), s, e, colour)) {
            dblFreeEdgeList(list);
            return 0;
        }
    }
    dblFreeEdgeList(list);
    return 1;
}
