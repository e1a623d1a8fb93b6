#include "operations/convert/convert_makers.h"

#include <vector>

std::span<const OperationMaker> ConvertOperationMakers()
{
    return {};
}

std::span<const FactoryRow> ConvertFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({ConvertOperationMakers()});
    return table;
}
