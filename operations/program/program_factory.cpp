/*
 * Joins the maker lists of the operation folders into one factory table, does the same for the
 * command handlers, and gives both to a new manager for each document. The two tables are built at
 * their first use and then shared by all managers.
 */
#include "operations/program/program_factory.h"

#include <vector>

#include "operations/convert/convert_makers.h"
#include "operations/correct/correct_makers.h"
#include "operations/dimensions/dimension_makers.h"
#include "operations/draw/draw_makers.h"
#include "operations/dxfin/dxfin_makers.h"
#include "operations/endpoint/endpoint_makers.h"
#include "operations/erase/erase_makers.h"
#include "operations/fill/fill_makers.h"
#include "operations/measure/measure_makers.h"
#include "operations/modify/modify_makers.h"
#include "operations/op_cmd_manager.h"
#include "operations/param/param_makers.h"
#include "operations/polyline/polyline_makers.h"
#include "operations/raster/raster_makers.h"
#include "operations/recognize/recognize_makers.h"
#include "operations/select/select_makers.h"
#include "operations/sketch/sketch_makers.h"
#include "operations/survey/survey_makers.h"
#include "operations/transform/transform_makers.h"

std::span<const FactoryRow> ProgramFactoryTable()
{
    // A folder's operations can be made by name only when its list stands here. The static vector
    // keeps the returned span valid for the rest of the run.
    static const std::vector<FactoryRow> table = FactoryTableWith(
        {SelectOperationMakers(), TransformOperationMakers(), MeasureOperationMakers(),
         DrawOperationMakers(), EraseOperationMakers(), EndpointOperationMakers(),
         ModifyOperationMakers(), PolylineOperationMakers(), ConvertOperationMakers(),
         FillOperationMakers(), ParamOperationMakers(), SketchOperationMakers(),
         CorrectOperationMakers(), RasterOperationMakers(), DimensionOperationMakers(),
         RecognizeOperationMakers(), DxfinOperationMakers()});
    return table;
}

std::span<const CommandHandlerRow> ProgramCommandHandlers()
{
    // The lambda runs once. A further folder with handlers is added to the braces of the loop, and
    // its rows follow the earlier ones in order.
    static const std::vector<CommandHandlerRow> rows = [] {
        std::vector<CommandHandlerRow> all;
        for (const std::span<const CommandHandlerRow> list : {SurveyCommandHandlers()})
            all.insert(all.end(), list.begin(), list.end());
        return all;
    }();
    return rows;
}

std::unique_ptr<DocumentOperations> MakeProgramOperationManager(CFsDoc& document)
{
    auto manager = std::make_unique<COpCmdManager>(document);
    // Both calls pass spans over the static tables, so the manager may outlive this function
    // without holding copies.
    manager->UseFactoryTable(ProgramFactoryTable());
    manager->UseCommandHandlers(ProgramCommandHandlers());
    return manager;
}
