// Stage failures of the raster stages (run-length raster, distance
// transform, centre location, thinning).
//
//   vrStageFail          records the code and message and unwinds
//   vrStageLastCode      code of the last failure (0 none)
//   vrStageLastMessage   its message ("" none)
//   vrStageClear         forgets the last failure
//
// A failure is fatal for the conversion: the stage frees what it was
// changing, records the failure and throws VrStageFailure, which the
// conversion entry catches and turns into its status. Codes follow the
// error log: 2 illegal raster, 6 memory, 7 logic.
#pragma once

#include <cstdint>

constexpr int32_t VR_STAGE_ILLEGAL_RASTER = 2;
constexpr int32_t VR_STAGE_NO_MEMORY = 6;
constexpr int32_t VR_STAGE_LOGIC = 7;

struct VrStageFailure {
    int32_t code;
    const char* message;
};

[[noreturn]] void vrStageFail(int32_t code, const char* message);
int32_t vrStageLastCode();
const char* vrStageLastMessage();
void vrStageClear();
