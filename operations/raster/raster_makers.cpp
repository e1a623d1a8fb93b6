#include "operations/raster/raster_makers.h"

#include <vector>

std::span<const OperationMaker> RasterOperationMakers()
{
    return {};
}

std::span<const FactoryRow> RasterFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({RasterOperationMakers()});
    return table;
}
