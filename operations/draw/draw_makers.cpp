/*
 * Lists the drawing operations of this folder as pairs of a class name and a function that makes
 * the operation, and builds a factory table from that list. DrawOperationMakers supplies the bare
 * pairs, which can be joined with other lists; DrawFactoryTable passes this one list alone to
 * FactoryTableWith. Both hand out spans, views that own nothing, so the data behind them sits in
 * static storage.
 */
#include "operations/draw/draw_makers.h"

#include <vector>

#include "operations/draw/op_guide.h"
#include "operations/draw/op_in_arc.h"
#include "operations/draw/op_in_circle.h"
#include "operations/draw/op_in_cloud.h"
#include "operations/draw/op_in_earc3p.h"
#include "operations/draw/op_in_line.h"
#include "operations/draw/op_in_oval3p.h"
#include "operations/draw/op_in_paline.h"
#include "operations/draw/op_in_polygon.h"
#include "operations/draw/op_in_polyline.h"
#include "operations/draw/op_in_rect.h"
#include "operations/draw/op_in_spline.h"
#include "operations/draw/op_text.h"
#include "operations/draw/op_zoom_rect.h"

// To add an operation, include its header and add a row. The string in each row repeats the
// template argument: a misspelt class fails to compile, but a misspelt string compiles and only
// changes the name under which the maker is listed. The array is static, so the returned span
// stays valid after the call.
std::span<const OperationMaker> DrawOperationMakers()
{
    // One row a line keeps the list's merges clean.
    // clang-format off
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpInRect", MakeOperation<VCKOpInRect>},
        {"VCKOpInRectWH", MakeOperation<VCKOpInRectWH>},
        {"VCKOpInRect3P", MakeOperation<VCKOpInRect3P>},
        {"VCKOpInCloud", MakeOperation<VCKOpInCloud>},
        {"VCKOpInSpline", MakeOperation<VCKOpInSpline>},
        {"VCKOpInPolygon", MakeOperation<VCKOpInPolygon>},
        {"VCKOpInPolyLine", MakeOperation<VCKOpInPolyLine>},
        {"VCKOpInPaLine", MakeOperation<VCKOpInPaLine>},
        {"VCKOpInLine", MakeOperation<VCKOpInLine>},
        {"VCKOpInLinePT", MakeOperation<VCKOpInLinePT>},
        {"VCKOpInLine2T", MakeOperation<VCKOpInLine2T>},
        {"VCKOpInOval3P", MakeOperation<VCKOpInOval3P>},
        {"VCKOpZoomRect", MakeOperation<VCKOpZoomRect>},
        {"VCKOpText", MakeOperation<VCKOpText>},
        {"VCKOpGuideHorizon", MakeOperation<VCKOpGuideHorizon>},
        {"VCKOpGuideVertical", MakeOperation<VCKOpGuideVertical>},
        {"VCKOpGuideCross", MakeOperation<VCKOpGuideCross>},
        {"VCKOpGuidePoint", MakeOperation<VCKOpGuidePoint>},
        {"VCKOpGuideAngle", MakeOperation<VCKOpGuideAngle>},
        {"VCKOpGuideBase", MakeOperation<VCKOpGuideBase>},
        {"VCKOpGuideBaseVert", MakeOperation<VCKOpGuideBaseVert>},
        {"VCKOpGuideTatch", MakeOperation<VCKOpGuideTatch>},
        {"VCKOpGuide2Tatch", MakeOperation<VCKOpGuide2Tatch>},
        {"VCKOpGuideDeleteAll", MakeOperation<VCKOpGuideDeleteAll>},
        {"VCKOpInCircleRad", MakeOperation<VCKOpInCircleRad>},
        {"VCKOpInCirclePnt", MakeOperation<VCKOpInCirclePnt>},
        {"VCKOpInCirclePT", MakeOperation<VCKOpInCirclePT>},
        {"VCKOpInCircleR2P", MakeOperation<VCKOpInCircleR2P>},
        {"VCKOpInCircleR2T", MakeOperation<VCKOpInCircleR2T>},
        {"VCKOpInCircleRT", MakeOperation<VCKOpInCircleRT>},
        {"VCKOpInCircle2P", MakeOperation<VCKOpInCircle2P>},
        {"VCKOpInCircle3P", MakeOperation<VCKOpInCircle3P>},
        {"VCKOpInCircle2PT", MakeOperation<VCKOpInCircle2PT>},
        {"VCKOpInCircle2TP", MakeOperation<VCKOpInCircle2TP>},
        {"VCKOpInCircle3T", MakeOperation<VCKOpInCircle3T>},
        {"VCKOpInArcPnt", MakeOperation<VCKOpInArcPnt>},
        {"VCKOpInArc2P", MakeOperation<VCKOpInArc2P>},
        {"VCKOpInArc3P", MakeOperation<VCKOpInArc3P>},
        {"VCKOpInArc", MakeOperation<VCKOpInArc>},
        {"VCKOpInEarc3P", MakeOperation<VCKOpInEarc3P>},
        {"VCKOpInArcRad", MakeOperation<VCKOpInArcRad>},
        {"VCKOpInArcPT", MakeOperation<VCKOpInArcPT>},
        {"VCKOpInArcR2P", MakeOperation<VCKOpInArcR2P>},
        {"VCKOpInArcR2T", MakeOperation<VCKOpInArcR2T>},
        {"VCKOpInArcRT", MakeOperation<VCKOpInArcRT>},
        {"VCKOpInArc3T", MakeOperation<VCKOpInArc3T>},
        {"VCKOpInArc2PT", MakeOperation<VCKOpInArc2PT>},
        {"VCKOpInArc2TP", MakeOperation<VCKOpInArc2TP>},
    };
    // clang-format on
    return kMakers;
}

std::span<const FactoryRow> DrawFactoryTable()
{
    // Built at the first call and kept for the rest of the run. It must stay static and unchanged:
    // the span points into the vector's storage, so a local vector, or one that grew later, would
    // leave callers with dangling rows.
    static const std::vector<FactoryRow> table = FactoryTableWith({DrawOperationMakers()});
    return table;
}
