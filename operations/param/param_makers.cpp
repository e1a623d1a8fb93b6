#include "operations/param/param_makers.h"

#include <vector>

std::span<const OperationMaker> ParamOperationMakers()
{
    return {};
}

std::span<const FactoryRow> ParamFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({ParamOperationMakers()});
    return table;
}
