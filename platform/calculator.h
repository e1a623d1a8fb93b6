// Expression calculator for typed numbers.
//
//   cvsMacroGetScriptValueReal   evaluates one arithmetic expression
//
// The text is code page 932 and normally ends with ";" (the callers append
// it). Grammar, loosest binding first:
//
//   statement  := expression [";"]          only blanks may follow the ";"
//   expression := term (("+" | "-") term)*
//   term       := signed (("*" | "/") signed)*
//   signed     := ("+" | "-") signed | power
//   power      := primary ["^" signed]       right-associative
//   primary    := number | "(" expression ")" | "pi" | name "(" expression ")"
//   name       := "sqrt" | "sin" | "cos" | "tan" | "asin" | "acos" | "atan" | "abs"
//   number     := digits ["." digits] | "." digits, then [("e" | "E") [sign] digits]
//
// So 2^3^2 is 2^9 = 512, -2^2 is -(2^2) = -4 and 2^-1 is 0.5, as in usual
// mathematics. Blanks (space, tab, CR, LF, VT, FF) may stand between tokens.
// Names are read in any case. Angles are degrees: sin(30) is 0.5 and
// atan(1) is 45. There are no variables or statements: any other name or
// character fails.
//
// The call fails (returns 0, leaving *value untouched) on a syntax error, a
// division by zero, a result or intermediate value that is infinite or not
// a number (overflow, 0^-1, (-8)^0.5, sqrt(-1), asin(2), tan(90)), a number
// literal that overflows, or more than 256 nested parentheses, arguments or
// signs. Literals that underflow read as 0 or a subnormal value. On success
// it stores the value and returns 1.
#pragma once

[[nodiscard]] int cvsMacroGetScriptValueReal(const char* textCp932, double* value);
