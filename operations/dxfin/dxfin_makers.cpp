/*
 * Pairs the name VCKOpInDXF with its maker and serves it as spans over static storage, which stay
 * valid after the return.
 */
#include "operations/dxfin/dxfin_makers.h"

#include <vector>

#include "operations/dxfin/op_in_dxf.h"

std::span<const OperationMaker> DxfinOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpInDXF", MakeOperation<VCKOpInDXF>},
    };
    return kMakers;
}

std::span<const FactoryRow> DxfinFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({DxfinOperationMakers()});
    return table;
}
