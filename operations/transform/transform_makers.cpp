#include "operations/transform/transform_makers.h"

#include "operations/transform/op_edit.h"
#include "operations/transform/op_rotate.h"
#include "operations/transform/op_track.h"

std::span<const OperationMaker> TransformOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpRotate", MakeRotate},
        {"VCKOpTrack", MakeTrack},
        {"VCKOpEdit", MakeEdit},
    };
    return kMakers;
}
