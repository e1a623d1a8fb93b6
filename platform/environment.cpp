/*
 * Copies an environment variable into an owned string, which later setenv calls cannot change.
 */
#include "platform/environment.h"

#include <cstdlib>

std::optional<std::string> environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}
