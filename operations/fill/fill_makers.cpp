/*
 * Offers the fill operation's maker under its class name and the factory table made with it, built
 * once on first use.
 */
#include "operations/fill/fill_makers.h"

#include <vector>

#include "operations/fill/op_in_fill.h"

std::span<const OperationMaker> FillOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpInFill", MakeOperation<VCKOpInFill>},
    };
    return kMakers;
}

std::span<const FactoryRow> FillFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({FillOperationMakers()});
    return table;
}
