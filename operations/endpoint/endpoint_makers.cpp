#include "operations/endpoint/endpoint_makers.h"

#include <vector>

std::span<const OperationMaker> EndpointOperationMakers()
{
    return {};
}

std::span<const FactoryRow> EndpointFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({EndpointOperationMakers()});
    return table;
}
