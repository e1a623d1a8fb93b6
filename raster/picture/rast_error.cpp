// Raster error reporting.
//
//   rastErrorTrap, rastGetLastError, rastTestLastError, rastClearLastError,
//   rastReportError, rastLastErrorContext
//
// rastErrorTrap does nothing but return its code: it is the one place where
// a breakpoint or a log line sees every toolbox failure with its context.
#include "raster/picture/rast_error.h"

namespace {
int32_t gLastError = RAST_NO_ERROR;
const char* gLastContext = nullptr;
} // namespace

int32_t rastErrorTrap(int32_t code, const char*)
{
    return code;
}

int32_t rastReportError(int32_t code, const char* context)
{
    gLastError = rastErrorTrap(code, context);
    gLastContext = context;
    return 0;
}

int32_t rastGetLastError()
{
    return gLastError;
}

int32_t rastTestLastError(int32_t code)
{
    return gLastError == code ? 1 : 0;
}

void rastClearLastError()
{
    gLastError = RAST_NO_ERROR;
    gLastContext = nullptr;
}

const char* rastLastErrorContext()
{
    return gLastContext;
}
