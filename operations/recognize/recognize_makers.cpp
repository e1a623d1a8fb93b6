/*
 * Pairs each operation class name with the function that creates it, and builds the factory table
 * for them once, on first call; both spans view static storage.
 */
#include "operations/recognize/recognize_makers.h"

#include <vector>

#include "operations/recognize/op_conv_text.h"
#include "operations/recognize/op_ocr_text.h"

std::span<const OperationMaker> RecognizeOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpConvText", MakeConvText},
        {"VCKOpOCRText", MakeOperation<VCKOpOCRText>},
    };
    return kMakers;
}

std::span<const FactoryRow> RecognizeFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({RecognizeOperationMakers()});
    return table;
}
