#include "operations/sketch/sketch_makers.h"

#include <vector>

std::span<const OperationMaker> SketchOperationMakers()
{
    return {};
}

std::span<const FactoryRow> SketchFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({SketchOperationMakers()});
    return table;
}
