/*
 * Pairs the name of each conversion operation with the function that makes it, and builds a
 * factory table from that list.
 */
#include "operations/convert/convert_makers.h"

#include <vector>

#include "operations/convert/op_disp_order.h"
#include "operations/convert/op_modify_arc2circ.h"
#include "operations/convert/op_modify_poly2sp.h"

std::span<const OperationMaker> ConvertOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpModifyArc2Circ", MakeOperation<VCKOpModifyArc2Circ>},
        {"VCKOpModifyPoly2Sp", MakeOperation<VCKOpModifyPoly2Sp>},
        {"VCKOpDispOrder", MakeOperation<VCKOpDispOrder>},
    };
    return kMakers;
}

std::span<const FactoryRow> ConvertFactoryTable()
{
    // Built on the first call and kept until the program ends, so the returned span stays valid.
    static const std::vector<FactoryRow> table = FactoryTableWith({ConvertOperationMakers()});
    return table;
}
