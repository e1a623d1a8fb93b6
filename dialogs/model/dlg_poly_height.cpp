#include "dialogs/model/dlg_poly_height.h"

#include <charconv>
#include <string_view>

#include "dialogs/model/jx_ddx.h"
#include "dialogs/model/jx_edit.h"
#include "environment/evaluate_expression.h"
#include "platform/text.h"

std::u16string ShortestDecimal(double value)
{
    // to_chars without a format gives the fewest digits that read back,
    // plain or with an exponent, whichever is shorter.
    char text[64];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    return toUtf16(std::string_view(text, size_t(end.ptr - text)));
}

bool CDlgPolyHeight::FieldEnabled(std::string_view field) const
{
    if (field == "contourInterval")
        return contourEnabled != 0;
    if (field == "increment" || field == "incrementLabel")
        return mode != 0;
    return true;
}

namespace {

// The contour interval: as typed, or the value it evaluates to in its
// shortest form. A value outside the limits is refused with the range
// message and the field shows the interval it held again, as a range
// checked field does.
bool ExchangeInterval(DataExchange& dx, std::u16string& interval)
{
    const std::u16string held = interval;
    DDX_EditText(dx, "contourInterval", interval);
    if (!dx.Saving())
        return true;
    double value = 0;
    if (!EvaluateExpression(interval, value))
        return true;
    if (!(CDlgPolyHeight::kMinHeight <= value && value <= CDlgPolyHeight::kMaxHeight)) {
        CjxEdit limits;
        limits.SetRange(JxEditKind::kDouble, CDlgPolyHeight::kMinHeight,
                        CDlgPolyHeight::kMaxHeight);
        std::u16string lower, upper;
        limits.FormatRangeTexts(lower, upper);
        const CjxEdit* edit = dx.Edit("contourInterval");
        (edit ? *edit : limits).ShowMessage(CjxEdit::kRangeTemplate, lower, upper);
        interval = held;
        dx.SetFieldText("contourInterval", interval);
        return false;
    }
    interval = ShortestDecimal(value);
    dx.SetFieldText("contourInterval", interval);
    return true;
}

} // namespace

void CDlgPolyHeight::DoDataExchange(DataExchange& dx)
{
    // The first refusal ends the exchange: one message at a time.
    if (!DDX_RangeDouble(dx, "height", height, kMinHeight, kMaxHeight, kUnusable, 1) &&
        dx.Saving()) {
        dx.Fail();
        return;
    }
    if (!DDX_RangeDouble(dx, "increment", increment, kMinHeight, kMaxHeight, kUnusable, 1) &&
        dx.Saving()) {
        dx.Fail();
        return;
    }
    if (!ExchangeInterval(dx, contourInterval))
        dx.Fail();
}
