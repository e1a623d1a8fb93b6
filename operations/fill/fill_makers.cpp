#include "operations/fill/fill_makers.h"

#include <vector>

std::span<const OperationMaker> FillOperationMakers()
{
    return {};
}

std::span<const FactoryRow> FillFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({FillOperationMakers()});
    return table;
}
