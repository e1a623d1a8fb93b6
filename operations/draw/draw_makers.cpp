#include "operations/draw/draw_makers.h"

#include "operations/draw/op_text.h"

#include <vector>

std::span<const OperationMaker> DrawOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"", nullptr}, // each class of the folder adds its maker here
        {"VCKOpText", MakeText},
    };
    return std::span(kMakers).subspan(1);
}

std::span<const FactoryRow> DrawFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({DrawOperationMakers()});
    return table;
}
