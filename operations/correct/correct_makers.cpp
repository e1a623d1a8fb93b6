#include "operations/correct/correct_makers.h"

#include <vector>

std::span<const OperationMaker> CorrectOperationMakers()
{
    return {};
}

std::span<const FactoryRow> CorrectFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({CorrectOperationMakers()});
    return table;
}
