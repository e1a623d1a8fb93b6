// Composing dimension value texts in the value editors: inserting symbols
// and markup codes at the caret, tolerance texts from deviations, and the
// text history the editors keep in the settings file.
//
//   ValueInsertButton       one insert button: id, name, caption, what goes in
//                           (full-width and half-width forms)
//   InsertAtSelection       replaces a selection by a string; the new caret
//   ToleranceSign           "－", "＋", or U+3000 for a magnitude below 1e-6
//   ComposeEditorTolerance  value + tolerance from numeric deviations
//   DeviationDigits, DeviationSign, NormaliseDeviationText
//   ComposeDeviationText    the tolerance appended from typed deviations
//   AngleDeviation, FormatAngleDeviation, ComposeAngleDeviationText
//   HistoryEntry            a text as the history stores it
//   AddToHistory            appends unless known (ignoring case), bounded
//
// Markup codes: U+E082 superscript, U+E083 subscript, U+E085 stacked (the
// next part under the previous one), U+E086 back to normal position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ValueInsertButton {
    int32_t id;
    const char* name;
    const char16_t* caption;
    const char16_t* full; // inserted with the full-width text option on
    const char16_t* half; // inserted with it off
    bool shown;           // hidden buttons insert nothing
};

// Replaces [start, end) of `text` by `inserted` and answers the caret just
// after it. A negative start or end puts the string at the end; the range
// is clamped to the text and ordered.
int32_t InsertAtSelection(std::u16string& text, int32_t start, int32_t end,
                          std::u16string_view inserted);

std::u16string ToleranceSign(double value);
// `value`, `upper`, `lower` as typed: empty when all three are empty,
// else value followed by the tolerance text of the deviations (a text that
// is not a number counts as 0).
std::u16string ComposeEditorTolerance(std::u16string_view value, std::u16string_view upper,
                                      std::u16string_view lower);

// A typed deviation without its leading sign character (anything but a
// digit or a point).
std::u16string DeviationDigits(std::u16string_view text);
// "＋" above zero, "－" below; a zero takes the sign its text starts
// with, else U+3000.
std::u16string DeviationSign(double value, std::u16string_view text);
// "+01.50" → "+1.50", "007" → "7": the sign stays in front, the integer
// part is printed again, the fraction follows unchanged.
std::u16string NormaliseDeviationText(std::u16string_view text);

struct ToleranceMarks {
    bool number = false, upper = false, lower = false;
};

// What the tolerance button appends in plain mode: empty when both
// deviations (marked or not) are within 1e-6 of zero.
std::u16string ComposeDeviationText(double number, std::u16string_view upperText,
                                    std::u16string_view lowerText, ToleranceMarks marks);

struct AngleDeviation {
    int32_t sign = 0; // 0 " ", 1 "+", 2 "-"
    int32_t degrees = 0;
    int32_t minutes = 0;
    double seconds = 0;
    bool use = false;
};

// "%d°%d′%g″".
std::u16string FormatAngleDeviation(const AngleDeviation& a);
// Splits a deviation in degrees into its sign, degrees, minutes, seconds.
AngleDeviation SplitAngleDeviation(double degrees);
// What the tolerance button appends in angle mode; empty unless a mark is
// set and one group holds a non-zero angle.
std::u16string ComposeAngleDeviationText(double number, bool numberMark,
                                         const AngleDeviation& upper, const AngleDeviation& lower);

// The history keeps its newest entries only.
inline constexpr size_t kMaxHistoryEntries = 100;

// CR LF pairs, and lone CR and LF, become the line-break code U+E084, so
// a history entry is always one settings line.
std::u16string HistoryEntry(std::u16string_view text);
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b);
// Appends HistoryEntry(text) unless it is empty or an entry equals it
// ignoring letter case, then drops the oldest entries beyond the bound.
// True when appended.
bool AddToHistory(std::vector<std::u16string>& history, std::u16string_view text);
