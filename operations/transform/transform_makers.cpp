#include "operations/transform/transform_makers.h"

#include <vector>

#include "operations/transform/op_mv_cp.h"

std::span<const OperationMaker> TransformOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpMvCp", MakeMvCp},
        {"VCKOpMvCp2P", MakeMvCp2P},
        {"VCKOpMvCpMirror", MakeMvCpMirror},
        {"VCKOpMvCpFree", MakeMvCpFree},
        {"VCKOpMvCpRate", MakeMvCpRate},
    };
    return kMakers;
}

std::span<const FactoryRow> TransformFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({TransformOperationMakers()});
    return table;
}
