/*
 * Ties the survey command ids to their handlers and update functions.
 */
#include "operations/survey/survey_makers.h"

#include "operations/survey/survey_commands.h"
#include "resources/command_ids.h"

std::span<const CommandHandlerRow> SurveyCommandHandlers()
{
    // Static, because the returned span only refers to the rows and must outlive the call.
    static constexpr CommandHandlerRow kRows[] = {
        {ID_MODIFY_WARPING2, GridCorrection, UpdateGridCorrection},
        {ID_OPTION_MEASURE, ScaleSetting, nullptr},
    };
    return kRows;
}
