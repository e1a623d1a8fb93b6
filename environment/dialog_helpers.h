// Small services of the dialogs, kept apart from any toolkit:
//
//   PlaceDialog           the shared dialog position clamped to the desktop
//   RestoreDialogPosition reads the shared position and places a dialog
//   SaveDialogPosition    stores a dialog's top-left corner
//   ExchangeIntPlain      a typed integer field against its variable
//   ExchangeDoublePlain   a typed real field against its variable
//   RangeMessage          the message that names a field's limits
//
// All position-keeping dialogs share one stored position ("DialogPos0X",
// "DialogPos0Y" of section "States"), so the next one opens where the last
// one closed. The fields accept expressions (EvaluateExpression) and show
// their value again as a trimmed number ("%f" without trailing zeros).
#pragma once

#include <cstdint>
#include <string>

#include "environment/ck_profile_tm_option.h"

struct ScreenPoint {
    int32_t x = 0, y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

struct ScreenRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Negative coordinates become 0; a dialog that would pass the desktop's
// right or bottom edge is moved back inside.
ScreenPoint PlaceDialog(ScreenPoint stored, const ScreenRect& desktop, int32_t width,
                        int32_t height);
ScreenPoint RestoreDialogPosition(const CkProfileTmOption& profile, const ScreenRect& desktop,
                                  int32_t width, int32_t height);
[[nodiscard]] bool SaveDialogPosition(const CkProfileTmOption& profile, ScreenPoint topLeft);

// "%f" without trailing zeros and without a trailing point.
std::u16string FormatTrimmed(double value);
std::u16string RangeMessage(double minimum, double maximum);

enum class ExchangeDirection { Load, Save };

struct ExchangeResult {
    bool accepted = true;
    std::u16string shown;   // the field's text afterwards
    std::u16string message; // the range message when not accepted
};

// Load: shows the variable. Save: a text that evaluates to a value within
// the limits is stored (cut to an integer) and shown trimmed; any other
// text, one that is not a number included, is refused with the range
// message and leaves the variable and the field's text as they were.
ExchangeResult ExchangeIntPlain(ExchangeDirection direction, std::u16string_view fieldText,
                                int32_t& variable, int32_t minimum, int32_t maximum);
// Both directions: the field's text (the variable's trimmed form when
// loading) is evaluated, `fallback` standing in for a text that is not a
// number; the variable takes the result and the range is checked.
ExchangeResult ExchangeDoublePlain(ExchangeDirection direction, std::u16string_view fieldText,
                                   double& variable, double minimum, double maximum,
                                   double fallback);
