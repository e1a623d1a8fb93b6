/*
 * Places dialogs at a shared stored corner and exchanges numbers between edit fields and
 * variables. Field text becomes a number through EvaluateExpression, and FormatTrimmed writes both
 * shown values and range limits, so they have the same form. Nothing is displayed here: the caller
 * reads the returned result and shows its message.
 */
#include "environment/dialog_helpers.h"

#include <cmath>
#include <cstdio>

#include "environment/evaluate_expression.h"
#include "platform/c_numbers.h"
#include "platform/text.h"

ScreenPoint PlaceDialog(ScreenPoint stored, const ScreenRect& desktop, int32_t width,
                        int32_t height)
{
    ScreenPoint p{stored.x < 0 ? 0 : stored.x, stored.y < 0 ? 0 : stored.y};
    // The sum is taken in 64 bits because a stored coordinate near the int32_t limit would
    // overflow. With x = 1900, width 400 and right edge 1920, x becomes 1520.
    if (static_cast<int64_t>(p.x) + width > desktop.right)
        p.x = desktop.right - width;
    if (static_cast<int64_t>(p.y) + height > desktop.bottom)
        p.y = desktop.bottom - height;
    return p;
}

ScreenPoint RestoreDialogPosition(const CkProfileTmOption& profile, const ScreenRect& desktop,
                                  int32_t width, int32_t height)
{
    ScreenPoint stored;
    (void)profile.ReadDialogPos(stored.x, stored.y); // always succeeds
    return PlaceDialog(stored, desktop, width, height);
}

bool SaveDialogPosition(const CkProfileTmOption& profile, ScreenPoint topLeft)
{
    return profile.WriteDialogPos(topLeft.x, topLeft.y);
}

std::u16string FormatTrimmed(double value)
{
    char text[512];
    snprintfC(text, sizeof text, "%f", value);
    std::string s(text);
    // Zeros go only while the text has a point, so 2.500000 becomes 2.5, while 100.000000 stops at
    // "100." and then loses the point.
    while (!s.empty() && s.back() == '0' && s.find('.') != std::string::npos)
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return toUtf16(s);
}

std::u16string RangeMessage(double minimum, double maximum)
{
    return u"数値の入力範囲は " + FormatTrimmed(minimum) + u" から " + FormatTrimmed(maximum) +
           u" まで。";
}

ExchangeResult ExchangeIntPlain(ExchangeDirection direction, std::u16string_view fieldText,
                                int32_t& variable, int32_t minimum, int32_t maximum)
{
    ExchangeResult r;
    if (direction == ExchangeDirection::Load) {
        r.shown = FormatTrimmed(variable);
        return r;
    }
    double value = 0;
    // The limits apply to the cut value, so 7.9 passes a maximum of 7 and stores 7. They are
    // tested before the cast, since converting a double outside int32_t is undefined.
    if (!EvaluateExpression(fieldText, value) || !std::isfinite(value) ||
        std::trunc(value) < minimum || std::trunc(value) > maximum) {
        r.accepted = false;
        r.shown = fieldText;
        r.message = RangeMessage(minimum, maximum);
        return r;
    }
    variable = static_cast<int32_t>(std::trunc(value));
    r.shown = FormatTrimmed(value);
    return r;
}

ExchangeResult ExchangeDoublePlain(ExchangeDirection direction, std::u16string_view fieldText,
                                   double& variable, double minimum, double maximum,
                                   double fallback)
{
    // Loading goes through the evaluator too, so the variable itself comes back rounded to six
    // decimals: 0.12345678 becomes 0.123457.
    const std::u16string text =
        direction == ExchangeDirection::Load ? FormatTrimmed(variable) : std::u16string(fieldText);
    double value = fallback;
    if (!EvaluateExpression(text, value) || !std::isfinite(value))
        value = fallback;
    // Stored before the range check, so an out-of-range value stays in the variable and the caller
    // must look at accepted.
    variable = value;
    ExchangeResult r;
    r.shown = FormatTrimmed(value);
    if (value < minimum || value > maximum) {
        r.accepted = false;
        r.message = RangeMessage(minimum, maximum);
    }
    return r;
}
