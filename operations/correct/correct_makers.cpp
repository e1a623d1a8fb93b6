/*
 * Pairs the name of each raster correction with its maker function, and builds a factory table
 * from that list.
 */
#include "operations/correct/correct_makers.h"

#include <vector>

#include "operations/correct/op_m_3point.h"
#include "operations/correct/op_m_rast_dir.h"
#include "operations/correct/op_m_warping.h"

std::span<const OperationMaker> CorrectOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpMRastDir", MakeMRastDir},
        {"VCKOpM3Point", MakeM3Point},
        {"VCKOpMWarping", MakeMWarping},
    };
    return kMakers;
}

std::span<const FactoryRow> CorrectFactoryTable()
{
    // Filled once, on first use; later calls return the same rows.
    static const std::vector<FactoryRow> table = FactoryTableWith({CorrectOperationMakers()});
    return table;
}
