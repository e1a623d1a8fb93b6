/*
 * Carries one value at a time between a model and the host's fields through the host's Read,
 * Modified and Write. Loads write unless the mode spares a modified field; saves read the content
 * and check its kind and, where limits are given, its range. Refused content sets a failure flag
 * that nothing here clears and leaves the variable alone, while a field the host does not show is
 * passed over.
 */
#include "dialogs/model/jx_dialog.h"

#include <cmath>

#include "dialogs/model/jx_edit.h"
#include "environment/ck_profile.h"

bool DataExchange::Loads(std::string_view field)
{
    return mode_ != ExchangeMode::LoadUnmodified || !Modified(field);
}

std::optional<double> DataExchange::SavedNumber(std::string_view field)
{
    // An empty result has two meanings: no such field, which is no failure, and a text where a
    // number belongs, which is.
    const std::optional<FieldValue> content = Read(field);
    if (!content)
        return std::nullopt;
    if (const double* number = std::get_if<double>(&*content))
        return *number;
    Fail(); // a number field holding text
    return std::nullopt;
}

void DataExchange::Text(std::string_view field, std::u16string& value)
{
    if (!Saving()) {
        if (Loads(field))
            Write(field, value);
        return;
    }
    if (const std::optional<FieldValue> content = Read(field)) {
        if (const std::u16string* text = std::get_if<std::u16string>(&*content))
            value = *text;
        else
            Fail();
    }
}

void DataExchange::Number(std::string_view field, double& value)
{
    if (!Saving()) {
        if (Loads(field))
            Write(field, value);
        return;
    }
    if (const std::optional<double> number = SavedNumber(field))
        value = *number;
}

void DataExchange::Check(std::string_view field, bool& value)
{
    double number = value ? 1 : 0;
    Number(field, number);
    value = number != 0;
}

void DataExchange::Choice(std::string_view field, int32_t& value)
{
    // Refuses only numbers outside what an int32_t holds.
    RangeInt(field, value, INT32_MIN, INT32_MAX);
}

void DataExchange::RangeInt(std::string_view field, int32_t& value, int32_t min, int32_t max)
{
    // The limits are tested before the fraction is cut: with 1 to 10, 9.7 is stored as 9 but 10.5
    // fails. An earlier field's failure also keeps the value from being stored.
    double number = value;
    RangeDouble(field, number, min, max);
    if (!Failed())
        value = static_cast<int32_t>(std::trunc(number));
}

void DataExchange::RangeDouble(std::string_view field, double& value, double min, double max)
{
    if (!Saving()) {
        if (Loads(field))
            Write(field, value);
        return;
    }
    const std::optional<double> number = SavedNumber(field);
    if (!number)
        return;
    // Negated so that NaN fails as well.
    if (!(*number >= min && *number <= max)) {
        Fail();
        return;
    }
    value = *number;
}

std::optional<std::u16string> DataExchange::FieldText(std::string_view field)
{
    if (const CjxEdit* edit = Edit(field))
        return edit->Text();
    const std::optional<FieldValue> content = Read(field);
    if (!content)
        return std::nullopt;
    if (const double* number = std::get_if<double>(&*content))
        return FormatReal(*number, "%.15g");
    return std::get<std::u16string>(*content);
}

void DataExchange::SetFieldText(std::string_view field, std::u16string_view text)
{
    if (CjxEdit* edit = Edit(field))
        edit->SetText(text);
    else
        Write(field, std::u16string(text));
}
