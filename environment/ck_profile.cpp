/*
 * Reads and writes typed settings as text in an INI file, or in the application profile when no
 * path is set. Each call makes its store afresh from the path and keeps no values, so a new path
 * takes effect at once. Numbers pass through the string calls: the getters parse what GetString
 * returns, the writers format and hand over to WriteString. For numbers and LookupString an empty
 * text counts as a missing entry.
 */
#include "environment/ck_profile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/c_numbers.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace {

ProfileStore StoreFor(const std::filesystem::path& iniPath)
{
    return iniPath.empty() ? applicationProfile() : ProfileStore(iniPath);
}

} // namespace

CkProfile::CkProfile(std::filesystem::path iniPath, std::u16string defaultSection)
    : defaultSection_(std::move(defaultSection))
{
    SetIniPath(std::move(iniPath));
}

void CkProfile::SetIniPath(std::filesystem::path path)
{
    iniPath_ = std::move(path);
    // A file that cannot be created shows later as failed writes.
    (void)CreateIniFile();
}

bool CkProfile::CreateIniFile() const
{
    // The empty-path test comes first, so the application profile is never created here.
    return !iniPath_.empty() && ProfileStore(iniPath_).createFile();
}

// A null section means the default one; the view points into the caller's text or this object, so
// it must not outlive them.
std::u16string_view CkProfile::SectionOf(const char16_t* section) const
{
    return section ? std::u16string_view(section) : std::u16string_view(defaultSection_);
}

std::u16string CkProfile::GetString(const char16_t* section, const char16_t* key,
                                    const char16_t* def) const
{
    return StoreFor(iniPath_).getString(SectionOf(section), key, def ? def : u"");
}

int CkProfile::LookupString(const char16_t* section, const char16_t* key, const char16_t* def,
                            std::u16string& value) const
{
    std::u16string read = GetString(section, key, u"");
    if (!read.empty()) {
        value = std::move(read);
        return 1;
    }
    // `value` is overwritten on a miss too, with the default or, for a null one, with empty text.
    value = def ? def : u"";
    return 0;
}

int CkProfile::GetInt(const char16_t* section, const char16_t* key, int def) const
{
    // Read as text and parsed here: the value a quoted entry keeps (" 5",
    // as a text written with its blanks comes back) reads as its number,
    // as GetDouble reads reals, rather than as 0.
    const std::u16string text = GetString(section, key, u"");
    // Only an empty text gives the default; "abc" has no digits and reads as 0.
    return text.empty() ? def : ParseLeadingInt(text);
}

double CkProfile::GetDouble(const char16_t* section, const char16_t* key, double def) const
{
    const std::u16string text = GetString(section, key, u"");
    return text.empty() ? def : ParseLeadingReal(text);
}

bool CkProfile::WriteString(const char16_t* section, const char16_t* key,
                            std::u16string_view value) const
{
    return StoreFor(iniPath_).writeString(SectionOf(section), key, value);
}

bool CkProfile::WriteInt(const char16_t* section, const char16_t* key, int value) const
{
    return WriteString(section, key, toUtf16(std::to_string(value)));
}

bool CkProfile::WriteDouble(const char16_t* section, const char16_t* key, double value,
                            const char* format) const
{
    return WriteString(section, key, FormatReal(value, format));
}

bool CkProfile::ClearSection(const char16_t* section) const
{
    return StoreFor(iniPath_).deleteSection(SectionOf(section));
}

double ParseLeadingReal(std::u16string_view text)
{
    // Only ASCII can belong to a number; the rest ends it.
    std::string ascii;
    for (char16_t c : text) {
        if (c == 0 || c > 0x7F)
            break;
        ascii.push_back(static_cast<char>(c));
    }
    return strtodC(ascii.c_str(), nullptr);
}

int ParseLeadingInt(std::u16string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long v = 0;
    // Growth stops at 2147483648, one past INT_MAX, so a long run of digits cannot overflow and
    // INT_MIN is still reached by negation: "-2147483648" keeps its value, "99999999999" becomes
    // 2147483647.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        v = std::min(v * 10 + (text[i] - u'0'), static_cast<long long>(INT_MAX) + 1);
    return static_cast<int>(std::clamp<long long>(negative ? -v : v, INT_MIN, INT_MAX));
}

std::u16string FormatReal(double value, const char* format)
{
    char buffer[512];
    const int n = snprintfC(buffer, sizeof buffer, format, value);
    if (n < 0)
        return {};
    // As with snprintf, n is the length the full text needs and may exceed the buffer, which holds
    // at most 511 characters and the terminator.
    return toUtf16(
        std::string_view(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1)));
}
