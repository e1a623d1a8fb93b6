// The group-code pairs of an ASCII DXF file: a cursor over a byte range,
// the value types of the codes, and the one rule by which a record is read
// from its pairs (DxfReadRecord, with a table of DxfField per record kind).
// Shared by the reader's first pass and the entity records filled later
// from the ranges it noted.
#pragma once

#include "exchange/dxf/dxf_records.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

struct DxfInputPair {
    int32_t code = 0;
    std::string_view value; // without the line end
};

enum class DxfValueType : uint8_t { String, Real, Integer };

// The type DXF gives the values of `code`.
constexpr DxfValueType DxfTypeOf(int32_t code)
{
    if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) ||
        (code >= 210 && code <= 239) || (code >= 460 && code <= 469) ||
        (code >= 1010 && code <= 1059))
        return DxfValueType::Real;
    if ((code >= 60 && code <= 99) || (code >= 160 && code <= 179) ||
        (code >= 270 && code <= 299) || (code >= 370 && code <= 389) ||
        (code >= 400 && code <= 409) || (code >= 420 && code <= 429) ||
        (code >= 440 && code <= 459) || (code >= 1060 && code <= 1071))
        return DxfValueType::Integer;
    return DxfValueType::String;
}

inline std::string_view DxfTrim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A finite real, surrounding blanks allowed; nothing for anything else.
inline std::optional<double> DxfReal(std::string_view text)
{
    std::string_view s = DxfTrim(text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// An integer; a real with no fraction (some writers put "1.0") is taken
// too. Nothing for anything else or beyond 64 bits.
inline std::optional<int64_t> DxfInteger(std::string_view text)
{
    std::string_view s = DxfTrim(text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc() && end == s.data() + s.size())
        return v;
    std::optional<double> real = DxfReal(s);
    if (real && *real == std::trunc(*real) && std::fabs(*real) < 9.0e18)
        return int64_t(*real);
    return std::nullopt;
}

// An integer value for a 32-bit field: saturated.
inline int32_t DxfInt32(std::string_view text)
{
    int64_t v = DxfInteger(text).value_or(0);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

inline double DxfDouble(std::string_view text)
{
    return DxfReal(text).value_or(0.0);
}

// Pairs of the bytes [begin, end) of `text`; `begin` is the start of a code
// line. Next answers false at the end and on a malformed pair, which
// `failed` then tells apart.
class DxfInputCursor {
public:
    DxfInputCursor(std::string_view text, size_t begin, size_t end, size_t firstLine = 1)
        : text_(text), at_(begin), end_(end < text.size() ? end : text.size()), line_(firstLine)
    {}

    bool Next(DxfInputPair& pair)
    {
        pairStart_ = at_;
        pairLine_ = line_;
        std::string_view codeLine;
        if (!Line(codeLine))
            return false;
        std::string_view code = DxfTrim(codeLine);
        int32_t value = 0;
        auto [p, ec] = std::from_chars(code.data(), code.data() + code.size(), value);
        if (code.empty() || ec != std::errc() || p != code.data() + code.size() || value < 0 ||
            value > 1071) {
            failed_ = "group code expected";
            return false;
        }
        std::string_view valueLine;
        if (!Line(valueLine)) {
            failed_ = "value missing after the group code";
            return false;
        }
        pair.code = value;
        pair.value = valueLine;
        return true;
    }

    // The offset and line number of the code line of the pair Next gave
    // last (or would have given when it answered false).
    size_t PairStart() const { return pairStart_; }
    size_t PairLine() const { return pairLine_; }
    // The offset just after the last pair.
    size_t Offset() const { return at_; }
    const char* failed() const { return failed_; }

private:
    bool Line(std::string_view& out)
    {
        if (at_ >= end_)
            return false;
        const char* start = text_.data() + at_;
        const void* nl = std::memchr(start, '\n', end_ - at_);
        size_t length = nl ? size_t(static_cast<const char*>(nl) - start) : end_ - at_;
        at_ += length + (nl ? 1 : 0);
        if (length > 0 && start[length - 1] == '\r')
            --length;
        out = std::string_view(start, length);
        ++line_;
        return true;
    }

    std::string_view text_;
    size_t at_;
    size_t end_;
    size_t line_;
    size_t pairStart_ = 0;
    size_t pairLine_ = 0;
    const char* failed_ = nullptr;
};

// What a group code fills in a record of type R: one row of the table a
// record kind is read by. A point is named by its x code; its y and z codes
// are ten and twenty more. A list appends each value; a list of points
// starts a point at each x code and gives the y and z codes to the last
// one (none before the first x).
template <class R>
struct DxfField {
    int32_t code;
    std::variant<int32_t R::*, double R::*, std::u16string R::*, tagDXFPOINT3 R::*,
                 std::vector<double> R::*, std::vector<tagDXFPOINT3> R::*>
        into;
};

// A kind's table as the readers take it (not deduced: a table is an array).
template <class R>
using DxfFields = std::type_identity_t<std::span<const DxfField<R>>>;

namespace dxf_field {

template <class Decode>
void Put(int32_t& to, int, std::string_view value, const Decode&)
{
    to = DxfInt32(value);
}
template <class Decode>
void Put(double& to, int, std::string_view value, const Decode&)
{
    to = DxfDouble(value);
}
template <class Decode>
void Put(std::u16string& to, int, std::string_view value, const Decode& decode)
{
    to = decode(value);
}
template <class Decode>
void Put(tagDXFPOINT3& to, int axis, std::string_view value, const Decode&)
{
    (axis == 0 ? to.x : axis == 1 ? to.y : to.z) = DxfDouble(value);
}
template <class Decode>
void Put(std::vector<double>& to, int, std::string_view value, const Decode&)
{
    to.push_back(DxfDouble(value));
}
template <class Decode>
void Put(std::vector<tagDXFPOINT3>& to, int axis, std::string_view value, const Decode& decode)
{
    if (axis == 0)
        to.emplace_back();
    if (!to.empty())
        Put(to.back(), axis, value, decode);
}

} // namespace dxf_field

// Fills what `pair`'s code names in `fields` (texts through `decode`);
// false for a code the table does not hold.
template <class R, class Decode>
bool DxfTakeField(DxfFields<R> fields, R& r, const DxfInputPair& pair, const Decode& decode)
{
    using Points = std::vector<tagDXFPOINT3> R::*;
    for (const DxfField<R>& f : fields) {
        const int32_t after = pair.code - f.code;
        if (after != 0 &&
            ((after != 10 && after != 20) || !(std::holds_alternative<tagDXFPOINT3 R::*>(f.into) ||
                                               std::holds_alternative<Points>(f.into))))
            continue;
        std::visit([&](auto member) { dxf_field::Put(r.*member, after / 10, pair.value, decode); },
                   f.into);
        return true;
    }
    return false;
}

// One record read from its pairs, the rule every record kind follows: the
// pairs up to the next code 0 go to the kind's table of fields and, where
// the table does not hold the code, to `own`, the kind's step for codes
// that need more than a field (lists of structures, flags read together,
// values kept aside). A code neither takes is passed over. `own` answers
// whether to go on: false passes over the rest of the record.
//
// `next` moves `pair` on; it reports a malformed pair itself. True when a
// code 0 pair (left in `pair`) ended the record, false at the end of the
// pairs: an entity's range ends so, a table entry must not.
template <class R, class Next, class Decode, class Own>
bool DxfReadRecord(Next&& next, const DxfInputPair& pair, R& r, DxfFields<R> fields,
                   const Decode& decode, Own&& own)
{
    bool taking = true;
    while (next()) {
        if (pair.code == 0)
            return true;
        // Handles, owners and subclass markers, a good part of a later
        // version's pairs, fill nothing: passed over before any table.
        if (pair.code == 5 || pair.code == 100 || pair.code == 330)
            continue;
        if (taking && !DxfTakeField(fields, r, pair, decode))
            taking = own(pair);
    }
    return false;
}

// The `own` of a kind whose every code is in its table.
inline bool DxfNoOwnCodes(const DxfInputPair&)
{
    return true;
}
