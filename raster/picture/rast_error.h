// Raster error reporting: one process-wide last error for the whole raster
// toolbox.
//
//   rastErrorTrap       every report passes through here with its context
//   rastGetLastError    the last error, 0 when none is recorded
//   rastTestLastError   1 when the last error equals a code
//   rastClearLastError  forgets the last error
//   rastReportError     traps and stores a code; returns 0 so that a failing
//                       function can end with `return rastReportError(...)`
//
// Toolbox functions answer 1 or a pointer for success and 0 or null for
// failure; the reason stays in the last error until it is cleared or
// overwritten (successful calls leave it alone). Callers above the toolbox
// clear it before a command and test it after a failure.
#pragma once

#include <cstdint>

enum RastErrorCode : int32_t {
    RAST_NO_ERROR = 0,
    RAST_OUT_OF_MEMORY = 1,
    RAST_DEGENERATE_GEOMETRY = 2,
    RAST_PICTURE_RECORDS_UNDO = 3,
    RAST_OPERAND_RECORDS_UNDO = 4,
    RAST_NO_GRAPHICS_CONTEXT = 5,
    RAST_ARGUMENT_MISSING = 6,
    RAST_IMAGE_MISSING = 7,
    RAST_VALUE_OUT_OF_RANGE = 8,
    RAST_SIZE_OUT_OF_RANGE = 9,
    RAST_NOT_AVAILABLE = 10,
    RAST_BAD_FILE_HEADER = 11,
    RAST_TOO_FEW_VERTICES = 12,
    RAST_BAD_RASTER_DATA = 13,
    RAST_FILE_INCOMPLETE = 15,
    RAST_FILE_IO_FAILED = 17,
    RAST_COLOR_OUT_OF_RANGE = 18,
    RAST_COMPOUND_FAILED = 19,
    RAST_CANCELLED = 20,
};

int32_t rastErrorTrap(int32_t code, const char* context);
int32_t rastGetLastError();
int32_t rastTestLastError(int32_t code);
void rastClearLastError();

int32_t rastReportError(int32_t code, const char* context);

// The context of the last report, for diagnostics and tests; null when none.
const char* rastLastErrorContext();
