#include "operations/polyline/polyline_makers.h"

#include <vector>

std::span<const OperationMaker> PolylineOperationMakers()
{
    return {};
}

std::span<const FactoryRow> PolylineFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({PolylineOperationMakers()});
    return table;
}
