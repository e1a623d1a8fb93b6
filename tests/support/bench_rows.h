// Input rows for the operation bench in sheet millimetres, as the drawing
// operations take them: a click is the left press alone (they act on the
// press), a move carries the keys held, typed text ends with Enter.
// Tests whose operations act on the release make their own clicks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/operation_bench.h"

inline BenchRow Click(double x, double y, uint32_t keys = 0)
{
    return {.input = BenchInput::LeftDown, .at = Mm(x, y), .keys = keys};
}
inline BenchRow Move(double x, double y, uint32_t keys = 0)
{
    return {.input = BenchInput::Move, .at = Mm(x, y), .keys = keys};
}
inline BenchRow Typed(std::u16string text)
{
    return {.input = BenchInput::Typed, .text = std::move(text)};
}
// The right button pressed and released where the cursor last was.
inline std::vector<BenchRow> RightButton()
{
    return {{.input = BenchInput::RightDown}, {.input = BenchInput::RightUp}};
}
