// One pass walks the text once and builds one number at a time. Digits
// start a number, points continue it; commas and blanks between digit
// groups are passed over in the passes that read grouped numbers; a sign
// ends the number and may open a tolerance; a private-use mark emits the
// number read so far without ending it (a mark between 12 and 3 gives 12
// and 123). A decimal comma is read as a point, but the digits after it
// are read again as a number of their own when the number ends before the
// end of the text, so that both readings are offered to the caller.
#include "entities/dimensions/dim_text_parts.h"

#include <cstdlib>
#include <string>

#include "entities/dimensions/dim_value.h"
#include "geometry/width_map.h"
#include "platform/c_numbers.h"

namespace {

bool IsComma(char16_t c)
{
    return c == u',' || c == 0xFF0C;
}
bool IsPoint(char16_t c)
{
    return c == u'.' || c == 0xFF0E;
}
bool IsBlank(char16_t c)
{
    return c == u' ' || c == 0x3000;
}
bool IsSign(char16_t c)
{
    return c == u'+' || c == u'-' || c == 0x00B1 || c == 0xFF0B || c == 0xFF0D;
}
bool IsMinus(char16_t c)
{
    return c == u'-' || c == 0xFF0D;
}
bool IsMarkNeighbour(char16_t c)
{
    return IsComma(c) || IsPoint(c) || c == 0x00B0;
}

constexpr char16_t kStackUpper = 0xE082, kStackLower = 0xE083, kStackSplit = 0xE085;
constexpr char16_t kDegree = 0x00B0, kPrime = 0x2032, kDoublePrime = 0x2033;

} // namespace

double ParsePartNumber(const std::u16string& text)
{
    const std::u16string half = ToHalfWidth(text);
    std::string ascii;
    for (char16_t c : half) {
        if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' ||
              c == u'E'))
            break;
        ascii += static_cast<char>(c);
    }
    return strtodC(ascii.c_str(), nullptr);
}

DimTextParts::DimTextParts(const std::u16string& text, int flags) : text_(text)
{
    angleParsing_ = (flags & 0x04) ? 1 : 0;
    Parse(2);
    if (!(flags & 0x80))
        Parse(flags & 1);
}

void DimTextParts::AddPart(double value, const std::u16string& text, int32_t start, int32_t end,
                           uint8_t tolerance, uint8_t angle)
{
    values_.push_back(value);
    texts_.push_back(text);
    starts_.push_back(start);
    ends_.push_back(end);
    tolerance_.push_back(tolerance);
    angle_.push_back(angle);
}

void DimTextParts::Clear()
{
    text_.clear();
    values_.clear();
    texts_.clear();
    starts_.clear();
    ends_.clear();
    signs_.clear();
    tolerance_.clear();
    angle_.clear();
}

bool DimTextParts::IsGroupSeparatorAt(int32_t p) const
{
    const int32_t n = static_cast<int32_t>(text_.size());
    int32_t j = p - 1;
    while (j >= 0 && IsMarkerCode(text_[static_cast<size_t>(j)]))
        --j;
    if (j < 0 || !IsDecimalDigit(text_[static_cast<size_t>(j)]))
        return false;
    // The character right after the separator is not looked at.
    int32_t k = p + 2;
    while (k < n && IsMarkerCode(text_[static_cast<size_t>(k)]))
        ++k;
    return k < n && IsDecimalDigit(text_[static_cast<size_t>(k)]);
}

void DimTextParts::Parse(int pass)
{
    const std::u16string& t = text_;
    const int32_t n = static_cast<int32_t>(t.size());
    auto at = [&](int32_t i) -> char16_t {
        return i >= 0 && i < n ? t[static_cast<size_t>(i)] : u'\0';
    };
    const int partsBefore = GetCount();

    std::u16string num;
    bool inNum = false, numTol = false, tolOpen = false, stacked = false, splitSeen = false;
    int32_t numStart = 0, decimalComma = -1;

    auto begin = [&](int32_t i) {
        inNum = true;
        num.clear();
        numStart = i;
        numTol = tolOpen || stacked;
        decimalComma = -1;
    };
    // The number so far as a part ending before index i, marks not counted.
    auto emit = [&](int32_t i) {
        int32_t end = i - 1;
        while (end > numStart && IsMarkerCode(at(end)))
            --end;
        AddPart(ParsePartNumber(num), num, numStart, end, numTol ? 1 : 0, 0);
    };
    // Ends the number at index i; the index to read on from after a
    // decimal comma, or -1.
    auto finish = [&](int32_t i) -> int32_t {
        if (!inNum)
            return -1;
        emit(i);
        inNum = false;
        return decimalComma >= 0 && !numTol && i < n ? decimalComma + 1 : -1;
    };

    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = t[static_cast<size_t>(i)];
        if (IsDecimalDigit(c)) {
            if (!inNum)
                begin(i);
            num += c;
        } else if (IsPoint(c)) {
            if (!inNum && tolOpen)
                begin(i);
            if (inNum)
                num += c;
        } else if (IsComma(c)) {
            if (pass == 2) {
                if (inNum)
                    num += c;
            } else if (IsGroupSeparatorAt(i)) {
                // passed over: the number goes on
            } else if (inNum && decimalComma >= 0) {
                const int32_t resume = finish(i);
                if (resume >= 0)
                    i = resume - 1;
            } else if (inNum) {
                num += u'.';
                decimalComma = i;
                ++i;
            }
        } else if (IsBlank(c)) {
            if (pass == 1 && IsGroupSeparatorAt(i))
                continue;
            const int32_t resume = finish(i);
            if (resume >= 0)
                i = resume - 1;
        } else if (IsSign(c)) {
            const int32_t resume = finish(i);
            if (resume >= 0) {
                i = resume - 1;
                continue;
            }
            bool opens = false;
            if (GetCount() > partsBefore || !IsMinus(c)) {
                int32_t q = i - 1;
                while (q >= 0 && IsMarkerCode(at(q)))
                    --q;
                const char16_t before = at(q), after = at(i + 1);
                if (q >= 0 && (before == kMarkPlaceholder ||
                               (IsDecimalDigit(before) && IsDecimalDigit(after))))
                    opens = true;
                else if (i >= 2 && i != n - 2 && q > 0 && IsDecimalDigit(at(q - 1)) &&
                         (IsDecimalDigit(after) || after == kMarkPlaceholder))
                    opens = true;
            }
            if (opens) {
                tolOpen = true;
                signs_.push_back(i);
            }
            begin(i);
            num += c;
        } else if (c == kMarkPlaceholder) {
            const int32_t resume = finish(i);
            if (resume >= 0) {
                i = resume - 1;
                continue;
            }
            AddPart(0.0, std::u16string(1, c), i, i, 0, 0);
        } else if (c == kStackUpper && !stacked) {
            bool lower = false, split = false;
            for (int32_t j = i + 1; j < n; ++j) {
                const char16_t d = at(j);
                if (d == kStackLower)
                    lower = true;
                else if (d == kStackSplit)
                    split = true;
                else if (IsMarkerCode(d))
                    break;
            }
            if (lower && split) {
                if (inNum) {
                    emit(i);
                    inNum = false;
                }
                stacked = true;
            } else if (inNum && !tolOpen && !IsMarkNeighbour(at(i - 1)) &&
                       !IsMarkNeighbour(at(i + 1))) {
                emit(i);
            }
        } else if (stacked && (c == kStackSplit || c == kStackLower)) {
            if (c == kStackSplit && !splitSeen && inNum) {
                emit(i);
                inNum = false;
            }
            splitSeen = splitSeen || c == kStackSplit;
        } else if (stacked && IsMarkerCode(c)) {
            // The closing mark ends the lower number.
            if (inNum) {
                emit(i);
                inNum = false;
            }
            stacked = false;
        } else if (IsMarkerCode(c)) {
            if (IsMarkNeighbour(at(i - 1)) || IsMarkNeighbour(at(i + 1)))
                continue;
            if (inNum && !tolOpen)
                emit(i);
        } else if (c == kDegree && angleParsing_ && inNum) {
            const double degrees = ParsePartNumber(num);
            int32_t end = i;
            double minutes = 0.0, seconds = 0.0;
            int32_t k = i + 1;
            while (k < n && IsDecimalDigit(at(k)))
                ++k;
            if (k > i + 1 && at(k) == kPrime) {
                minutes = ParsePartNumber(
                    t.substr(static_cast<size_t>(i + 1), static_cast<size_t>(k - i - 1)));
                end = k;
                int32_t m = k + 1;
                while (m < n && IsDecimalDigit(at(m)))
                    ++m;
                if (minutes >= 0 && minutes < 60 && m > k + 1 && at(m) == kDoublePrime) {
                    seconds = ParsePartNumber(
                        t.substr(static_cast<size_t>(k + 1), static_cast<size_t>(m - k - 1)));
                    end = m;
                }
            }
            AddPart(
                degrees + minutes / 60 + seconds / 3600,
                t.substr(static_cast<size_t>(numStart), static_cast<size_t>(end - numStart + 1)),
                numStart, end, numTol ? 1 : 0, minutes > 0 || seconds > 0 ? 1 : 0);
            inNum = false;
            i = end;
        } else {
            const int32_t resume = finish(i);
            if (resume >= 0)
                i = resume - 1;
        }
    }
    if (inNum) {
        emit(n);
        inNum = false;
    }
}
