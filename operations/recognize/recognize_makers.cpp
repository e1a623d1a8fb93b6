#include "operations/recognize/recognize_makers.h"

#include "operations/recognize/op_conv_text.h"

std::span<const OperationMaker> RecognizeOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpConvText", MakeConvText},
    };
    return kMakers;
}
