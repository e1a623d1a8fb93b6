// The circle constant, defined once for every folder.
#pragma once

#include <numbers>

inline constexpr double kPi = std::numbers::pi;
// For code that computes in single precision: the float nearest π.
inline constexpr float kPiFloat = std::numbers::pi_v<float>;
