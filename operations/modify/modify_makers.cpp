#include "operations/modify/modify_makers.h"

#include <vector>

std::span<const OperationMaker> ModifyOperationMakers()
{
    return {};
}

std::span<const FactoryRow> ModifyFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({ModifyOperationMakers()});
    return table;
}
