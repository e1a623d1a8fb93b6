/*
 * Pairs the class names of dimension operations with their makers and turns that list into a
 * factory table; both functions return spans over static storage, so the views outlive the call.
 */
#include "operations/dimensions/dimension_makers.h"

#include <vector>

#include "operations/dimensions/op_in_ann_dim_a.h"
#include "operations/dimensions/op_in_ann_dim_ln.h"
#include "operations/dimensions/op_in_ann_dim_r.h"
#include "operations/dimensions/op_in_dimn.h"
#include "operations/dimensions/op_sel_dim.h"

std::span<const OperationMaker> DimensionOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpInAnnDimLn", MakeInAnnDimLn},
        {"VCKOpInAnnDimA", MakeOperation<VCKOpInAnnDimA>},
        {"VCKOpInAnnDimR", MakeInAnnDimR},
        {"VCKOpSelDim", MakeSelDim},
        {"VCKOpInDimn", MakeInDimn, DimnKindBuilt},
    };
    return kMakers;
}

std::span<const FactoryRow> DimensionFactoryTable()
{
    // Built on the first call and kept, because the returned span points into this vector.
    static const std::vector<FactoryRow> table = FactoryTableWith({DimensionOperationMakers()});
    return table;
}
