#include "operations/transform/transform_makers.h"

#include <vector>

#include "operations/transform/op_edit.h"
#include "operations/transform/op_mv_cp.h"
#include "operations/transform/op_rotate.h"
#include "operations/transform/op_track.h"

std::span<const OperationMaker> TransformOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpMvCp", MakeMvCp},
        {"VCKOpMvCp2P", MakeMvCp2P},
        {"VCKOpMvCpMirror", MakeMvCpMirror},
        {"VCKOpMvCpFree", MakeMvCpFree},
        {"VCKOpMvCpRate", MakeMvCpRate},
        {"VCKOpRotate", MakeRotate},
        {"VCKOpTrack", MakeTrack},
        {"VCKOpEdit", MakeEdit},
    };
    return kMakers;
}

std::span<const FactoryRow> TransformFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({TransformOperationMakers()});
    return table;
}
