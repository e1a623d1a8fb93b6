// The circle constant, defined once for every folder.
#pragma once

#include <numbers>

inline constexpr double kPi = std::numbers::pi;
