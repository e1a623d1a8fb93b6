/*
 * Moves texts and numbers between a dialog's variables and its fields, in the direction the
 * exchange mode gives, evaluating typed expressions on the way. The calc helpers let
 * DDX_PrepareNumEdit check or prepare the edit field first, then load a text or evaluate the
 * field, and a refusal fails the exchange. The range helpers instead put limits and text into the
 * edit field itself and report a refusal without failing the exchange.
 */
#include "dialogs/model/jx_ddx.h"

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

#include "dialogs/model/jx_edit.h"
#include "environment/ck_profile.h"
#include "environment/evaluate_expression.h"
#include "geometry/units.h"
#include "platform/text.h"

namespace {

// The range message of a field whose value its variable cannot hold.
void ShowTypeRange(DataExchange& dx, std::string_view field, double min, double max)
{
    // Through int64_t the limits read as whole numbers; std::to_string of the double 255 would
    // give 255.000000.
    const std::u16string lower = toUtf16(std::to_string(static_cast<int64_t>(min)));
    const std::u16string upper = toUtf16(std::to_string(static_cast<int64_t>(max)));
    if (const CjxEdit* edit = dx.Edit(field)) {
        edit->ShowMessage(edit->rangeTemplate, lower, upper);
        return;
    }
    const CjxEdit plain;
    plain.ShowMessage(CjxEdit::kRangeTemplate, lower, upper);
}

// The common body of the calc helpers. The caller formats `loaded`, so each type keeps its own
// number format. A save changes `value` only after the text evaluates and fits T; a field that is
// not there has no text and fails the save.
template <class T>
void CalcExchange(DataExchange& dx, std::string_view field, T& value, std::u16string_view loaded)
{
    if (!DDX_PrepareNumEdit(dx, field, double(value)))
        return;
    if (!dx.Saving()) {
        dx.SetFieldText(field, loaded);
        return;
    }
    double typed = 0;
    if (!EvaluateControlExpression(dx, field, typed)) {
        dx.Fail();
        return;
    }
    if constexpr (std::is_floating_point_v<T>) {
        value = typed;
    } else {
        // Whole values only, and only those the type holds: converting
        // any other would wrap or be undefined.
        constexpr double min = double(std::numeric_limits<T>::min());
        constexpr double max = double(std::numeric_limits<T>::max());
        // The fraction goes before the test: for a byte 255.9 becomes 255 and passes, -0.5 becomes
        // 0, and 256 is refused. The negated test refuses NaN too, which fails both comparisons.
        const double whole = std::trunc(typed);
        if (!(min <= whole && whole <= max)) {
            ShowTypeRange(dx, field, min, max);
            dx.Fail();
            return;
        }
        value = static_cast<T>(whole);
    }
}

// The range helpers' common steps; the variable is the caller's to set
// from `entered` when the result is 1 and `entered` holds a value.
int RangeExchange(DataExchange& dx, std::string_view field, double current, uint32_t kind,
                  double min, double max, double def, bool validate, std::optional<double>& entered)
{
    CjxEdit* edit = dx.Edit(field);
    if (!edit)
        return 0;
    // A field the user has modified keeps what was typed in this mode.
    if (dx.Mode() == ExchangeMode::LoadUnmodified && edit->Modified())
        return validate ? int(edit->Validate(false)) : 0;
    // Loads and saves share the rest. A load puts the text of `current` into the field, a save
    // replaces `text` with what was typed; either way the text is evaluated, so a load hands back
    // a value as well.
    std::u16string text = FormatTrimmedNumber(current);
    DDX_EditText(dx, field, text);
    // Text that does not evaluate counts as `def`, whatever the failed evaluation leaves in
    // `value`.
    double value = def;
    if (!CalcExpressionValue(text, value))
        value = def;
    // The limits before the text: a field without a restore value takes
    // this one put within them, and one that has it keeps it.
    edit->SetRange(kind, min, max, 1.0);
    edit->SetText(FormatTrimmedNumber(value));
    // Set before the check, so a caller must test the result before taking it.
    entered = value;
    return validate ? int(edit->Validate(true)) : 1;
}

} // namespace

void DDX_EditText(DataExchange& dx, std::string_view field, std::u16string& text)
{
    if (dx.Saving()) {
        if (std::optional<std::u16string> typed = dx.FieldText(field))
            text = std::move(*typed);
        return;
    }
    if (dx.Mode() == ExchangeMode::LoadUnmodified)
        if (const CjxEdit* edit = dx.Edit(field); edit && edit->Modified())
            return;
    dx.SetFieldText(field, text);
}

bool DDX_LimitedText(DataExchange& dx, std::string_view field, std::u16string& text, size_t max)
{
    // A copy, so that a refused text leaves the variable alone. The length counts UTF-16 units:
    // with `max` 10, ten pass and eleven fail.
    std::u16string typed = text;
    dx.Text(field, typed);
    if (dx.Saving() && typed.size() > max) {
        dx.Fail();
        return false;
    }
    text = std::move(typed);
    return true;
}

int DDX_PrepareNumEdit(DataExchange& dx, std::string_view field, double value)
{
    CjxEdit* edit = dx.Edit(field);
    if (!edit)
        return 1;
    switch (dx.Mode()) {
    case ExchangeMode::Save:
        if (!edit->Validate(false)) {
            dx.Fail();
            return 0;
        }
        return 1;
    // Only the restore value is put within the limits, not the text loaded afterwards. With limits
    // 1 to 100 a value of 250 is remembered as 1, the lower limit and not the nearest. An upper
    // limit not above the lower one means no limits.
    case ExchangeMode::LoadRemember:
        if (edit->Upper() > edit->Lower() && !(edit->Lower() <= value && value <= edit->Upper()))
            value = edit->Lower();
        edit->SetRestoreValue(value);
        return 1;
    case ExchangeMode::LoadUnmodified: return edit->Modified() ? 0 : 1;
    case ExchangeMode::Load: return 1;
    }
    return 1;
}

int EvaluateControlExpression(DataExchange& dx, std::string_view field, double& value)
{
    const std::optional<std::u16string> text = dx.FieldText(field);
    if (!text)
        return 0;
    return EvaluateExpression(*text, value) ? 1 : 0;
}

void DDX_CalcByte(DataExchange& dx, std::string_view field, uint8_t& value)
{
    // std::to_string takes the byte as an int, so 65 loads as digits and not as a letter.
    CalcExchange(dx, field, value, toUtf16(std::to_string(value)));
}

void DDX_CalcInt(DataExchange& dx, std::string_view field, int32_t& value)
{
    CalcExchange(dx, field, value, toUtf16(std::to_string(value)));
}

void DDX_CalcUInt(DataExchange& dx, std::string_view field, uint32_t& value)
{
    CalcExchange(dx, field, value, toUtf16(std::to_string(value)));
}

void DDX_CalcDouble(DataExchange& dx, std::string_view field, double& value)
{
    // Fifteen digits hide binary rounding: the sum of 0.1 and 0.2 loads as 0.3.
    CalcExchange(dx, field, value, FormatReal(value, "%.15g"));
}

bool DDX_CalcDoubleWithin(DataExchange& dx, std::string_view field, double& value, double min,
                          double max)
{
    DDX_CalcDouble(dx, field, value);
    // The failure may come from an earlier field of the same exchange.
    if (dx.Failed())
        return false;
    if (dx.Saving() && !(value >= min && value <= max)) {
        dx.Fail();
        return false;
    }
    return true;
}

int DDX_RangeInt(DataExchange& dx, std::string_view field, int32_t& value, int32_t min, int32_t max,
                 int32_t def)
{
    // Stays empty when a modified field was only checked, and the variable then keeps its value.
    // An accepted 7.9 is stored as 7.
    std::optional<double> entered;
    const int valid =
        RangeExchange(dx, field, value, JxEditKind::kInt, min, max, def, true, entered);
    // A hidden or disabled field passes unchecked; its value is still
    // taken only within the limits, where the conversion is exact.
    if (valid && entered && min <= std::trunc(*entered) && std::trunc(*entered) <= max)
        value = static_cast<int32_t>(std::trunc(*entered));
    return valid;
}

int DDX_RangeDouble(DataExchange& dx, std::string_view field, double& value, double min, double max,
                    double def, int validate)
{
    std::optional<double> entered;
    const int valid =
        RangeExchange(dx, field, value, JxEditKind::kDouble, min, max, def, validate != 0, entered);
    // With `validate` 0 a value outside the limits is taken too.
    if (valid && entered)
        value = *entered;
    return valid;
}

void DDX_RangeDoubleInChild(DataExchange& dx, std::string_view field, double& value, double min,
                            double max, double def)
{
    CjxEdit* edit = dx.Edit(field);
    if (!edit)
        return;
    std::u16string text = FormatTrimmedNumber(value);
    if (dx.Mode() == ExchangeMode::Load) {
        dx.SetFieldText(field, text);
    } else if (std::optional<std::u16string> typed = dx.FieldText(field)) {
        text = std::move(*typed);
    }
    double entered = def;
    if (!CalcExpressionValue(text, entered))
        entered = def;
    edit->SetRange(JxEditKind::kDouble, min, max, 1.0);
    edit->SetText(FormatTrimmedNumber(entered));
    // Must come before Validate, whose message on a refusal begins with the caption.
    dx.TakeParentCaption();
    // As DDX_RangeDouble: a refused entry is never kept.
    if (edit->Validate(true))
        value = entered;
}
