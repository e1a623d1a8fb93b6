// Typed values: every number the user types may be an expression.
//
//   EvaluateExpression  text to a double through the calculator
//   ConvertDmsText      rewrites degree-minute-second groups ("10 30 20")
//   ConvertSlopeText    rewrites a slope "a:b" as its angle in degrees
//
// Method. The calculator (platform/calculator.h) knows arithmetic only, so
// the two notations it does not know are rewritten first. A blank joins
// the numbers of a degree-minute-second group: the group starts after the
// last character before the first blank that is not a digit, "-" or ".",
// runs on over digits, "." and blanks, and holds at most three numbers
// d m s; it becomes d + m/60 + s/3600 (d − m/60 − s/3600 when the group
// starts with "-") written with "%e", so a group carries seven significant
// digits. Each pass removes the first blank, so the rewriting ends. A text
// holding ":" is a slope as a whole: atan(b / a) in degrees, "%.12f".
#pragma once

#include <string>

// Non-zero and `value` set when the text evaluates; 0 otherwise (`value`
// is then unchanged).
[[nodiscard]] int EvaluateExpression(std::u16string_view text, double& value);
// 0 when a group holds a third blank, else 1.
[[nodiscard]] int ConvertDmsText(std::u16string& text);
// Always 1.
int ConvertSlopeText(std::u16string& text);
