// FontName.Lst; see font_name_file.h.
#include "exchange/dxf/font_name_file.h"

#include <filesystem>
#include <system_error>

#include "environment/text_files.h"
#include "platform/profile.h"

namespace {

// The leading integer of a field, as the list's third field is read: blanks
// and a sign before the digits, anything after them ignored.
int32_t LeadingInteger(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int64_t value = 0;
    // Digits stop counting once the value reaches the limit, so it cannot overflow 64 bits;
    // "99999999999" stands at 9999999999 after ten digits and is then cut to 2147483647.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (value < 0x7FFFFFFF)
            value = value * 10 + (text[i] - u'0');
    if (value > 0x7FFFFFFF)
        value = 0x7FFFFFFF;
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace

std::filesystem::path FontNameListPath()
{
    return settingsFolder() / "FontName.Lst";
}

bool FontNameListPresent()
{
    std::error_code ec;
    const auto status = std::filesystem::status(FontNameListPath(), ec);
    // Both tests use the one status fetched above, so they cannot disagree about the file.
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool ReadFontNameList(std::vector<FontNameEntry>& entries)
{
    // Cleared before any test, so a false return leaves no entries of an earlier call.
    entries.clear();
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(FontNameListPath(), ec);
    std::vector<std::u16string> lines;
    // The order matters: the size means nothing when ec is set, and the text is read only once the
    // size has passed.
    if (ec || size > kMaxFontNameListBytes || !ReadUnicodeLines(FontNameListPath(), lines) ||
        lines.empty())
        return false;
    for (const std::u16string& line : lines) {
        const size_t first = line.find(u',');
        if (first == std::u16string::npos)
            continue;
        FontNameEntry entry;
        entry.stem = line.substr(0, first);
        // Without a dot, find gives npos and the whole field stays.
        entry.stem = entry.stem.substr(0, entry.stem.find(u'.'));
        const size_t second = line.find(u',', first + 1);
        // In "a.ttf,Face,7" the commas are at 5 and 10, so the face is the 10 - 5 - 1 = 4
        // characters from 6.
        entry.face = line.substr(first + 1, second == std::u16string::npos ? std::u16string::npos
                                                                           : second - first - 1);
        entry.number = second == std::u16string::npos ? 0 : LeadingInteger(line.substr(second + 1));
        entries.push_back(std::move(entry));
    }
    // Also true when no line held a comma, with entries empty.
    return true;
}

std::u16string FontNameKey(const std::u16string& stem)
{
    std::u16string out;
    for (char16_t c : stem) {
        if (c == u' ')
            continue;
        // Only ASCII letters change case; full-width ones stay as they are.
        out.push_back(c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c);
    }
    return out;
}
