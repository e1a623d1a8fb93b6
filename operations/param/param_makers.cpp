/*
 * Gives the maker entry for VCKOpMParam, alone or in a factory table built on the first call; both
 * spans view static storage.
 */
#include "operations/param/param_makers.h"

#include <vector>

#include "operations/param/op_mparam.h"

std::span<const OperationMaker> ParamOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpMParam", MakeOperation<VCKOpMParam>},
    };
    return kMakers;
}

std::span<const FactoryRow> ParamFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({ParamOperationMakers()});
    return table;
}
