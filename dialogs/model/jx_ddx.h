// The exchange helpers every numeric and text field of the dialogs goes
// through, over one DataExchange (dialogs/model/jx_dialog.h) and its edit
// fields (CjxEdit).
//
//   DDX_EditText        a text, in every exchange mode
//   DDX_LimitedText     a text of at most so many characters
//   DDX_CalcByte, DDX_CalcInt, DDX_CalcUInt, DDX_CalcDouble
//                       a number loaded as text and saved by evaluating
//                       the field as an expression
//   DDX_CalcDoubleWithin
//                       DDX_CalcDouble, a saved value outside [min, max]
//                       failing the exchange
//   DDX_RangeInt, DDX_RangeDouble
//                       a number with limits and a default, shown in its
//                       short form and checked with the range message
//   DDX_RangeDoubleInChild
//                       DDX_RangeDouble for a field on a file dialog's
//                       child template, always checked
//   DDX_PrepareNumEdit  the per-mode step of the DDX_Calc helpers
//   EvaluateControlExpression   a field's text as an expression
//
// Modes: a save (1) moves fields to variables; the loads 0, -1 (which also
// makes the value, put within the field's limits, its restore value) and
// -2 (only fields the user has not modified) move variables to fields.
//
// A value is never kept that the variable's type cannot hold or that the
// field refuses: the DDX_Calc helpers fail the exchange with the range
// message, and the range helpers leave the variable as it was while the
// field shows its restore value again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dialogs/model/jx_dialog.h"

void DDX_EditText(DataExchange& dx, std::string_view field, std::u16string& text);
// A longer text fails a save and is not taken: false then.
bool DDX_LimitedText(DataExchange& dx, std::string_view field, std::u16string& text, size_t max);

void DDX_CalcByte(DataExchange& dx, std::string_view field, uint8_t& value);
void DDX_CalcInt(DataExchange& dx, std::string_view field, int32_t& value);
void DDX_CalcUInt(DataExchange& dx, std::string_view field, uint32_t& value);
void DDX_CalcDouble(DataExchange& dx, std::string_view field, double& value);
// False when the exchange has failed.
bool DDX_CalcDoubleWithin(DataExchange& dx, std::string_view field, double& value, double min,
                          double max);

// 1 when the field holds a valid value afterwards; 0 when it refused one
// (or there is no such edit field).
int DDX_RangeInt(DataExchange& dx, std::string_view field, int32_t& value, int32_t min, int32_t max,
                 int32_t def);
// `validate` 0: no check against the limits, always 1.
int DDX_RangeDouble(DataExchange& dx, std::string_view field, double& value, double min, double max,
                    double def, int validate);

// Nothing happens without the edit field. The template's plain text
// exchange treats every mode but 0 as a save.
void DDX_RangeDoubleInChild(DataExchange& dx, std::string_view field, double& value, double min,
                            double max, double def);

// 1 to go on, 0 to stop (a refused save fails the exchange).
int DDX_PrepareNumEdit(DataExchange& dx, std::string_view field, double value);
// 1 and `value` set when the field's text evaluates, else 0.
int EvaluateControlExpression(DataExchange& dx, std::string_view field, double& value);
