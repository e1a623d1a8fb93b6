#include "operations/draw/draw_makers.h"

#include <vector>

#include "operations/draw/op_in_paline.h"
#include "operations/draw/op_in_polygon.h"
#include "operations/draw/op_in_polyline.h"

std::span<const OperationMaker> DrawOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"", nullptr}, // each class of the folder adds its maker here
        {"VCKOpInPolygon", MakeInPolygon},
        {"VCKOpInPolyLine", MakeInPolyLine},
        {"VCKOpInPaLine", MakeInPaLine},
    };
    return std::span(kMakers).subspan(1);
}

std::span<const FactoryRow> DrawFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({DrawOperationMakers()});
    return table;
}
