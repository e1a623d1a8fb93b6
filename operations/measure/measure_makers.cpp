/*
 * Lists the measuring and view-copy operations for the factory, pairing each class name with the
 * function that makes it.
 */
#include "operations/measure/measure_makers.h"

#include <vector>

#include "operations/measure/op_2p_clip.h"
#include "operations/measure/op_calc.h"

std::span<const OperationMaker> MeasureOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpCalcLength", MakeOperation<VCKOpCalcLength>},
        {"VCKOpCalcAngle", MakeOperation<VCKOpCalcAngle>},
        {"VCKOpCalcArea", MakeOperation<VCKOpCalcArea>},
        {"VCKOpCalcMLength", MakeOperation<VCKOpCalcMLength>},
        {"VCKOp2PClip", MakeOperation<VCKOp2PClip>},
    };
    return kMakers;
}

std::span<const FactoryRow> MeasureFactoryTable()
{
    // Built at the first call and kept until the program ends, so the returned span stays valid.
    static const std::vector<FactoryRow> table = FactoryTableWith({MeasureOperationMakers()});
    return table;
}
