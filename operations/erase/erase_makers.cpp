#include "operations/erase/erase_makers.h"

#include <vector>

std::span<const OperationMaker> EraseOperationMakers()
{
    return {};
}

std::span<const FactoryRow> EraseFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({EraseOperationMakers()});
    return table;
}
