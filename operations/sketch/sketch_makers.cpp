/*
 * Lists the pen sketch operation's maker under its class name and, on first call, builds the
 * static factory table from that list.
 */
#include "operations/sketch/sketch_makers.h"

#include <vector>

#include "operations/sketch/op_in_pen_sketch.h"

std::span<const OperationMaker> SketchOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpInPenSketch", MakeOperation<VCKOpInPenSketch>},
    };
    return kMakers;
}

std::span<const FactoryRow> SketchFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({SketchOperationMakers()});
    return table;
}
