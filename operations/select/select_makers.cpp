/*
 * Pairs the class names of the selection operations with the functions that create them, and
 * builds a factory table from these pairs alone. A name has to match its factory row's class name
 * to take effect.
 */
#include "operations/select/select_makers.h"

#include <vector>

#include "operations/select/op_sel_cross.h"
#include "operations/select/op_sel_obj.h"
#include "operations/select/op_sel_poly.h"
#include "operations/select/op_sel_raster_shapes.h"
#include "operations/select/op_sel_rect.h"

std::span<const OperationMaker> SelectOperationMakers()
{
    // Static storage keeps the returned span valid after the call.
    static constexpr OperationMaker kMakers[] = {
        {"VCKOpSelObj", MakeSelObj},
        {"VCKOpSelCross", MakeOperation<VCKOpSelCross>},
        {"VCKOpSelRect", MakeOperation<VCKOpSelRect>},
        {"VCKOpSelPoly", MakeOperation<VCKOpSelPoly>},
        {"VCKOpSelLine", MakeOperation<VCKOpSelLine>},
        {"VCKOpSelArc", MakeOperation<VCKOpSelArc>},
        {"VCKOpSelCirc", MakeOperation<VCKOpSelCirc>},
    };
    return kMakers;
}

std::span<const FactoryRow> SelectFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({SelectOperationMakers()});
    return table;
}
