// Scale ratios as text and in whole terms.
//
//   FormatScaleRatio   a scale factor as "a/b" when a small fraction gives
//                      it, else as "%g"
#pragma once

#include <string>

// "n/d" for the first whole fraction within 1e-5 of x, with the
// denominator (above 1) or the numerator (up to 1) searched up to 100000;
// "%g" of x when none is; empty for a negative x.
std::u16string FormatScaleRatio(double x);
