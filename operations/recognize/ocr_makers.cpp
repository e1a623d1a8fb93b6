/*
 * Pairs the name VCKOpOCRText with its maker; both returned spans view function statics, so they
 * outlive the call.
 */
#include "operations/recognize/ocr_makers.h"

#include <vector>

#include "operations/recognize/op_ocr_text.h"

std::span<const OperationMaker> OcrOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpOCRText", MakeOCRText},
    };
    return kMakers;
}

std::span<const FactoryRow> OcrFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({OcrOperationMakers()});
    return table;
}
