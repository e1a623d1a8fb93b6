#include "operations/transform/transform_makers.h"

#include <vector>

#include "operations/transform/op_edit.h"
#include "operations/transform/op_mv_cp.h"
#include "operations/transform/op_rotate.h"
#include "operations/transform/op_track.h"

std::span<const OperationMaker> TransformOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpMvCp", MakeOperation<VCKOpMvCp>},
        {"VCKOpMvCp2P", MakeOperation<VCKOpMvCp2P>},
        {"VCKOpMvCpMirror", MakeOperation<VCKOpMvCpMirror>},
        {"VCKOpMvCpFree", MakeOperation<VCKOpMvCpFree>},
        {"VCKOpMvCpRate", MakeOperation<VCKOpMvCpRate>},
        {"VCKOpRotate", MakeOperation<VCKOpRotate>},
        {"VCKOpTrack", MakeOperation<VCKOpTrack>},
        {"VCKOpEdit", MakeOperation<VCKOpEdit>},
    };
    return kMakers;
}

std::span<const FactoryRow> TransformFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({TransformOperationMakers()});
    return table;
}
