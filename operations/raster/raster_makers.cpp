/*
 * Pairs the name VCKOpRsErase with its maker; both returned spans view function statics, so they
 * outlive the call.
 */
#include "operations/raster/raster_makers.h"

#include <vector>

#include "operations/raster/op_rs_erase.h"

std::span<const OperationMaker> RasterOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpRsErase", MakeRsErase},
    };
    return kMakers;
}

std::span<const FactoryRow> RasterFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({RasterOperationMakers()});
    return table;
}
