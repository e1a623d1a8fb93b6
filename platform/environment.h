// environmentValue: the value of a variable of the program's environment,
// or nothing when it is not set (an empty value is a value).
#pragma once

#include <optional>
#include <string>

std::optional<std::string> environmentValue(const char* name);
