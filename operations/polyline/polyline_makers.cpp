/*
 * Lists this folder's operation classes by name and wraps that list in a factory table.
 */
#include "operations/polyline/polyline_makers.h"

#include <vector>

#include "operations/polyline/op_edit_polycut.h"
#include "operations/polyline/op_edit_polyheight.h"
#include "operations/polyline/op_edit_polyline.h"

std::span<const OperationMaker> PolylineOperationMakers()
{
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpEditPolyLine", MakeOperation<VCKOpEditPolyLine>},
        {"VCKOpEditPolyCut", MakeOperation<VCKOpEditPolyCut>},
        {"VCKOpEditPolyHeight", MakeOperation<VCKOpEditPolyHeight>},
    };
    return kMakers;
}

std::span<const FactoryRow> PolylineFactoryTable()
{
    // Built at the first call and kept until the program ends, so the returned span stays valid.
    static const std::vector<FactoryRow> table = FactoryTableWith({PolylineOperationMakers()});
    return table;
}
