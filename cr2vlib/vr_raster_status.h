// Stage failures of the raster stages (run-length raster, distance
// transform, centre location, thinning).
//
//   vrStageFail          logs the code and message and unwinds
//   vrStageLastCode      code of the last failure (0 none)
//   vrStageLastMessage   its message ("" none)
//   vrStageClear         forgets the last failure
//
// A failure is fatal for the conversion: the stage frees what it was
// changing, the failure goes into the error log and the throw hook unwinds
// to the conversion entry's trap, which turns it into its status. Codes
// follow the error log: 2 illegal raster, 6 memory, 7 logic.
#pragma once

#include <cstdint>

#include "cr2vlib/vr_error.h"

constexpr int32_t VR_STAGE_ILLEGAL_RASTER = VR_CODE_ILLEGAL_RASTER;
constexpr int32_t VR_STAGE_NO_MEMORY = VR_CODE_NO_MEMORY;
constexpr int32_t VR_STAGE_LOGIC = VR_CODE_LOGIC;

// What a stage failure throws: the vectorizer's fatal error, so the trap of
// the conversion entry turns it into its status.
using VrStageFailure = VrFatalError;

[[noreturn]] void vrStageFail(int32_t code, const char* message);
int32_t vrStageLastCode();
const char* vrStageLastMessage();
void vrStageClear();
