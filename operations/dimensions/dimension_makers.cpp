#include "operations/dimensions/dimension_makers.h"

#include <vector>

std::span<const OperationMaker> DimensionOperationMakers()
{
    return {};
}

std::span<const FactoryRow> DimensionFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({DimensionOperationMakers()});
    return table;
}
