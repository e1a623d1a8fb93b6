// The commands this folder handles for the operation manager, with their
// update rules; the program joins them with the other folders' lists.
#pragma once

#include <span>

#include "operations/op_cmd_manager.h"

std::span<const CommandHandlerRow> SurveyCommandHandlers();
