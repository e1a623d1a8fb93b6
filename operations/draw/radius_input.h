// The radius the radius variants of arc and circle input start from.
//
//   InputRadiusDialog   the radius dialog (display unit) over a radius in mm
//   ReadKeyInRadius     the command line as a radius in mm
#pragma once

class VCKOperate;

// Opens the radius dialog showing `radius` (mm) in the display unit: 1 when
// OK gave a positive radius, which is stored; 2 when OK gave 0 or less or
// the dialog was cancelled, `radius` unchanged.
int InputRadiusDialog(double& radius);

inline constexpr double kRadiusKeyInMin = 1e-6;
inline constexpr double kRadiusKeyInMax = 1e15;
// The number typed on the command line, taken as millimetres as typed (no
// unit or scale): 0 with `radius` set when kRadiusKeyInMin ≤ x ≤
// kRadiusKeyInMax; else the command bar's error code (1 empty, 2 not a
// number, 4 out of range, 99 no command bar), shown on its error tip and
// `radius` unchanged.
int ReadKeyInRadius(VCKOperate& op, double& radius);
