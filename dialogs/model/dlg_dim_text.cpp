/*
 * Runs the dialog that edits a dimension's value text together with its tolerance and number
 * format. Start loads the value field and remembers the format fields, DoDataExchange carries the
 * fields both ways, the buttons rewrite the value text, and OnOK derives the result, the changed
 * marks and the state bits. Start must run once the texts, textState and format fields are filled
 * in, because OnOK compares against what it remembered. The history is read at construction,
 * edited in memory and written back only by OnOK.
 */
#include "dialogs/model/dlg_dim_text.h"

#include "dialogs/model/jx_ddx.h"
#include "environment/ck_profile.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/option_values.h"
#include "environment/startup_settings.h"
#include "geometry/text_width.h"
#include "platform/profile.h"

namespace {

constexpr double kNumberLimit = 1e15;

// A number-format field: a changed content ends its several-values state.
void ExchangeFormat(DataExchange& dx, std::string_view field, DimFormatField& f, int32_t max)
{
    // A field that does not apply is left out of the exchange, so its value and several-values
    // state stay as they were.
    if (!f.applies)
        return;
    int32_t v = f.value;
    if (max > 2)
        dx.RangeInt(field, v, 0, max);
    else
        dx.Choice(field, v);
    // Only a value that differs from the held one ends the several-values state. With 2 held for
    // several dimensions, entering 3 ends it, while entering 2 leaves it set and OnOK then does
    // not mark the field. A failed exchange changes nothing here.
    if (dx.Saving() && !dx.Failed() && v != f.value) {
        f.several = false;
        f.value = v;
    }
}

// The group prefix gives the field names, such as upperSign or lowerDeg. Degrees and minutes are
// limited to a range, and the sign travels as a field of its own.
void ExchangeAngle(DataExchange& dx, const std::string& group, AngleDeviation& a)
{
    dx.Choice(group + "Sign", a.sign);
    dx.RangeInt(group + "Deg", a.degrees, -360000, 360000);
    dx.RangeInt(group + "Min", a.minutes, -60000, 60000);
    dx.Number(group + "Sec", a.seconds);
}

} // namespace

CDlgDimText::CDlgDimText(std::filesystem::path iniPath)
    : CjxDialog(DialogKind::DimText), ini(std::move(iniPath))
{
    const ToleranceDefaults& t = Options().Tolerance;
    number = t.number;
    upper = t.upper;
    lower = t.lower;
    // A default without a text of its own is shown as its formatted number.
    upperText = t.upperText.empty() ? FormatReal(t.upper) : t.upperText;
    lowerText = t.lowerText.empty() ? FormatReal(t.lower) : t.lowerText;
    fullWidth = (Options().TextOptionWord & 1) != 0;
    const CkProfileTmOption profile(ini); // makes the file when it is missing
    profile.ReadDimTextStack(history);
}

CDlgDimText::CDlgDimText() : CDlgDimText(settingsFolder() / kOptionIniName) {}

int32_t& CDlgDimText::LastSelectionStart()
{
    static int32_t start = -1;
    return start;
}

int32_t& CDlgDimText::LastSelectionEnd()
{
    static int32_t end = -1;
    return end;
}

void CDlgDimText::Start()
{
    // The result text wins; the working text is used only when there is no result text.
    valueString = resultText.empty() ? workingText : resultText;
    valueSeveral_ = (textState & 0x80) != 0;
    for (DimFormatField* f : {&decimals, &zeroDisplay, &grouping}) {
        f->start = f->value;
        f->startSeveral = f->several;
    }
}

void CDlgDimText::DoDataExchange(DataExchange& dx)
{
    std::u16string text = valueString;
    dx.Text("value", text);
    // Comparing first keeps a save with untouched text from ending the several-values state.
    if (dx.Saving() && text != valueString) {
        valueSeveral_ = false;
        valueString = text;
    }
    // The exchange takes doubles, so the int32 positions pass through locals; -1, meaning no
    // selection, survives both casts.
    double start = selStart, end = selEnd;
    dx.Number("selStart", start);
    dx.Number("selEnd", end);
    selStart = static_cast<int32_t>(start);
    selEnd = static_cast<int32_t>(end);

    (void)DDX_RangeDouble(dx, "number", number, -kNumberLimit, kNumberLimit, number, 1);
    dx.Check("useNumber", useNumber);
    if (angleMode == 0) {
        dx.Text("upper", upperText);
        dx.Text("lower", lowerText);
        // The marks go through copies so that Mark can normalise the text whenever a mark is on.
        // The texts have to be exchanged before this, or Mark would work on the previous content.
        bool u = useUpper, l = useLower;
        dx.Check("useUpper", u);
        dx.Check("useLower", l);
        if (dx.Saving()) {
            Mark(useUpper, u, upperText);
            Mark(useLower, l, lowerText);
            // Parsing comes after Mark, so the numbers agree with the normalised texts.
            upper = ParseLeadingReal(upperText);
            lower = ParseLeadingReal(lowerText);
        }
    } else {
        ExchangeAngle(dx, "upper", upperAngle);
        ExchangeAngle(dx, "lower", lowerAngle);
        dx.Check("useUpperAngle", upperAngle.use);
        dx.Check("useLowerAngle", lowerAngle.use);
        if (dx.Saving()) {
            // In angle mode the deviation text is rebuilt from its parts, but only for a side in
            // use; an unused side keeps its earlier text.
            if (upperAngle.use)
                upperText = FormatAngleDeviation(upperAngle);
            if (lowerAngle.use)
                lowerText = FormatAngleDeviation(lowerAngle);
        }
    }
    ExchangeFormat(dx, "decimals", decimals, 6);
    ExchangeFormat(dx, "zeroDisplay", zeroDisplay, 1);
    ExchangeFormat(dx, "grouping", grouping, 2);
    dx.Choice("history", chosen);
}

// Switching a mark on rewrites the text, while switching it off leaves the text as it is.
void CDlgDimText::Mark(bool& mark, bool on, std::u16string& text)
{
    if (on) // the marked text is shown as it counts
        text = NormaliseDeviationText(text);
    mark = on;
}

bool CDlgDimText::FieldEnabled(std::string_view field) const
{
    if (field == "decimals")
        return decimals.applies;
    if (field == "zeroDisplay")
        return zeroDisplay.applies;
    if (field == "grouping")
        return grouping.applies;
    if (field == "tolerance")
        return ToleranceEnabled();
    return true;
}

bool CDlgDimText::ToleranceEnabled() const
{
    if (useNumber)
        return true;
    // Only the marks of the current mode count: useUpper left set from plain mode does not enable
    // the tolerance in angle mode.
    return angleMode == 0 ? useUpper || useLower : upperAngle.use || lowerAngle.use;
}

void CDlgDimText::OnEditEnter(std::string_view field)
{
    // The deviations go through Mark, so Enter also normalises their text at once. The numeric
    // upper and lower follow at the next saving exchange.
    if (field == "upper")
        Mark(useUpper, true, upperText);
    else if (field == "lower")
        Mark(useLower, true, lowerText);
    else if (field == "number")
        useNumber = true;
}

void CDlgDimText::InsertText(std::u16string_view inserted)
{
    int32_t start = selStart, end = selEnd;
    // If either end is missing, both are replaced by the shared last position, so a start and an
    // end from different sources are never mixed.
    if (start < 0 || end < 0) {
        start = LastSelectionStart();
        end = LastSelectionEnd();
    }
    caret = InsertAtSelection(valueString, start, end, inserted);
    // The selection collapses to the new caret, so a further insert follows this one instead of
    // replacing it. The shared position is updated for later dialogs that report no selection.
    selStart = selEnd = caret;
    LastSelectionStart() = LastSelectionEnd() = caret;
    valueSeveral_ = false;
}

void CDlgDimText::ComposeTolerance()
{
    if (!ToleranceEnabled())
        return;
    const std::u16string appended =
        angleMode == 0 ? ComposeDeviationText(number, upperText, lowerText,
                                              ToleranceMarks{useNumber, useUpper, useLower})
                       : ComposeAngleDeviationText(number, useNumber, upperAngle, lowerAngle);
    if (appended.empty())
        return;
    // The tolerance goes to the end of the value text, whatever the selection is.
    valueString += appended;
    // The whole value is widened, including text entered earlier, not just the appended part. The
    // caret is set afterwards because it is taken from the final length.
    if (fullWidth) {
        std::u16string wide;
        (void)ToFullWidthText(valueString, wide);
        valueString = wide;
    }
    valueSeveral_ = false;
    caret = selStart = selEnd = static_cast<int32_t>(valueString.size());
}

int CDlgDimText::OnButton(std::string_view button)
{
    for (const ValueInsertButton& b : kDimTextButtons)
        if (button == b.name) {
            // A button that is not shown is still recognised by name but inserts nothing.
            if (b.shown)
                InsertText(fullWidth ? b.full : b.half);
            return kKeepOpen;
        }
    if (button == "clearHistory") {
        history.clear(); // the file changes only with OK
        chosen = -1;
    } else if (button == "tolerance") {
        ComposeTolerance();
    } else if (button == "pickHistory") {
        // The index comes from the dialog field and may be -1 or stale, so it is checked against
        // the list. An empty entry leaves the value text alone.
        if (chosen >= 0 && chosen < static_cast<int32_t>(history.size()) &&
            !history[size_t(chosen)].empty()) {
            valueString = history[size_t(chosen)];
            valueSeveral_ = false;
            caret = selStart = selEnd = static_cast<int32_t>(valueString.size());
        }
    }
    return kKeepOpen;
}

bool CDlgDimText::OnOK()
{
    if (!documentActive)
        return false;
    resultText = valueString;
    // A field is marked when it applies, holds one value, and either began with several or has
    // moved. If decimals began as several with 2 held, going to 3 and back to 2 still marks it,
    // since all the dimensions are now to get 2.
    for (DimFormatField* f : {&decimals, &zeroDisplay, &grouping})
        f->changed = f->applies && !f->several && (f->startSeveral || f->value != f->start);
    // Only bit 0 is altered. An incoming 0x80 becomes 0x81 once the text was edited and stays 0x80
    // otherwise.
    textState = static_cast<uint8_t>(valueSeveral_ ? textState & ~1u : textState | 1u);
    (void)AddToHistory(history, valueString);
    const CkProfileTmOption profile(ini);
    (void)profile.WriteDimTextStack(
        history); // a history that cannot be written is no reason to stay
    return true;
}
