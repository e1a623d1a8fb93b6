#include "operations/select/select_makers.h"

#include <vector>

#include "operations/select/op_sel_obj.h"

std::span<const OperationMaker> SelectOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpSelObj", MakeSelObj},
    };
    return kMakers;
}

std::span<const FactoryRow> SelectFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({SelectOperationMakers()});
    return table;
}
