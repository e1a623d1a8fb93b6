/*
 * Models the choice of a line type and a width class from two tables that the dialog copies when
 * it opens. The constructor bounds the table counts and both indices, and the two change handlers
 * then recompute the values that depend on them. DoDataExchange carries the indices both ways and
 * sends the derived numbers outward only.
 */
#include "dialogs/model/dlg_chx_ltype.h"

#include <algorithm>
#include <cstdio>

#include "dialogs/model/display_units.h"

CDlgChxLtype::CDlgChxLtype(int32_t shownType, int32_t shownClass, const LineWidthTable& widths,
                           const LineTypeTable& lineTypes, int32_t displayUnit)
    : CjxDialog(DialogKind::LineTypeChange), lineType(shownType), widthClass(shownClass),
      widths_(widths), lineTypes_(lineTypes), unitLabel_(UnitLabel(displayUnit))
{
    // The counts are bounded before the indices because count - 1 is the upper bound of the later
    // clamps. A count of 0 would give std::clamp a range of 0 to -1, which is undefined.
    widths_.count = std::clamp(widths_.count, 1, 16);
    lineTypes_.count = std::clamp(lineTypes_.count, 1, 5);
    widthClass = std::clamp(widthClass, 0, widths_.count - 1);
    lineType = std::clamp(lineType, 0, lineTypes_.count - 1);
    lineTypeNumber = lineType + 1;
    width = widths_.widths[widthClass];
    // On opening the largest class shows its stored limit, not the
    // maximum a choice in the list shows.
    maximum = widths_.thresholds[widthClass];
    minimum = lowerLimit(widthClass);
}

double CDlgChxLtype::lowerLimit(int32_t index) const
{
    // A class starts where the one below ends: index 3 gives thresholds[2], while class 0 starts
    // at 0.
    return index > 0 ? widths_.thresholds[index - 1] : 0;
}

int32_t CDlgChxLtype::PenStyle(int32_t index) const
{
    if (index < 0 || index >= lineTypes_.count)
        return 0;
    return lineTypes_.penStyle[index];
}

std::u16string CDlgChxLtype::WidthClassText(int32_t index)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", static_cast<int>(index));
    return {text, text + std::char_traits<char>::length(text)};
}

void CDlgChxLtype::OnWidthClassChanged(int32_t index)
{
    widthClass = std::clamp(index, 0, widths_.count - 1);
    width = widths_.widths[widthClass];
    minimum = lowerLimit(widthClass);
    maximum =
        widthClass == widths_.count - 1 ? kLargestClassMaximum : widths_.thresholds[widthClass];
}

void CDlgChxLtype::OnLineTypeChanged(int32_t index)
{
    lineType = std::clamp(index, 0, lineTypes_.count - 1);
    lineTypeNumber = lineType + 1;
}

void CDlgChxLtype::DoDataExchange(DataExchange& dx)
{
    dx.RangeInt("lineType", lineType, 0, lineTypes_.count - 1);
    dx.RangeInt("widthClass", widthClass, 0, widths_.count - 1);
    if (dx.Saving())
        return; // the rest only shows
    // The exchange takes a double by reference, so the integer goes through a local that is never
    // copied back.
    double number = lineTypeNumber;
    dx.Number("lineTypeNumber", number);
    dx.Number("width", width);
    dx.Number("minimum", minimum);
    dx.Number("maximum", maximum);
}

bool CDlgChxLtype::FieldEnabled(std::string_view field) const
{
    return field == "lineType" || field == "widthClass";
}
