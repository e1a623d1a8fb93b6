/*
 * Pairs the class names of three end-point operations with the functions that build them, and
 * makes a factory table from that list.
 */
#include "operations/endpoint/endpoint_makers.h"

#include <vector>

#include "operations/endpoint/op_mod_pnt_move.h"
#include "operations/endpoint/op_mod_pnt_move90.h"
#include "operations/endpoint/op_mod_pnt_move_stretch.h"

std::span<const OperationMaker> EndpointOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpModPntMove", MakeOperation<VCKOpModPntMove>},
        {"VCKOpModPntMove90", MakeOperation<VCKOpModPntMove90>},
        {"VCKOpModPntMoveStretch", MakeOperation<VCKOpModPntMoveStretch>},
    };
    return kMakers;
}

std::span<const FactoryRow> EndpointFactoryTable()
{
    // Built on the first call and static, so the returned span stays valid.
    static const std::vector<FactoryRow> table = FactoryTableWith({EndpointOperationMakers()});
    return table;
}
