/*
 * Lists the corner, join and offset operations for the factory, pairing each class name with its
 * maker.
 */
#include "operations/modify/modify_makers.h"

#include <vector>

#include "operations/modify/op_ang_process.h"
#include "operations/modify/op_ent_link.h"
#include "operations/modify/op_in_offset.h"

std::span<const OperationMaker> ModifyOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpAngProcess", MakeOperation<VCKOpAngProcess>},
        {"VCKOpEntLink", MakeOperation<VCKOpEntLink>},
        {"VCKOpInOffset", MakeOperation<VCKOpInOffset>},
    };
    return kMakers;
}

std::span<const FactoryRow> ModifyFactoryTable()
{
    // Built once at the first call; later calls return a view of the same rows.
    static const std::vector<FactoryRow> table = FactoryTableWith({ModifyOperationMakers()});
    return table;
}
