/*
 * Ties the class names of the erase operations to their makers and builds a factory table from
 * them.
 */
#include "operations/erase/erase_makers.h"

#include <vector>

#include "operations/erase/op_clip_ent.h"
#include "operations/erase/op_clip_sect.h"

std::span<const OperationMaker> EraseOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpClipEnt", MakeOperation<VCKOpClipEnt>},
        {"VCKOpClipSect", MakeOperation<VCKOpClipSect>},
    };
    return kMakers;
}

std::span<const FactoryRow> EraseFactoryTable()
{
    // Built on the first call and kept, so the returned span stays valid.
    static const std::vector<FactoryRow> table = FactoryTableWith({EraseOperationMakers()});
    return table;
}
