// Typed values: every number the user types may be an expression.
//
//   EvaluateExpression  text to a double through the calculator
//   ConvertDmsText      rewrites degree-minute-second groups ("10 30 20")
//   ConvertSlopeText    rewrites a slope "a:b" as its angle in degrees
//
// Method. The calculator (platform/calculator.h) knows arithmetic and a
// few functions, so the two notations it does not know are rewritten
// first. A blank joins degrees, minutes and seconds only between plain
// numbers (digits with at most one ".", no letter, digit or "." beside
// them): "10 30 20" is d m s, while "10 - 5" and "(10 + 5) * 2"
// are arithmetic with blanks. A group of two or three numbers d m s
// becomes d + m/60 + s/3600 written with "%e" (seven significant digits);
// a sign before it applies to the whole, so "-10 30" is -10.5. A slope is
// a text that is only "a:b" (two reals, blanks around them): atan(b / a)
// in degrees, "%.12f". Any other text with ":" is left for the calculator,
// which refuses it. Numbers are read and written with "." whatever the
// locale.
#pragma once

#include <string>

// Non-zero and `value` set when the text evaluates; 0 otherwise (`value`
// is then unchanged).
[[nodiscard]] int EvaluateExpression(std::u16string_view text, double& value);
// 0 when a group holds a fourth number, else 1.
[[nodiscard]] int ConvertDmsText(std::u16string& text);
// Always 1.
int ConvertSlopeText(std::u16string& text);
