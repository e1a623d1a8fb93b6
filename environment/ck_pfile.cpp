/*
 * Reads an INI file into two flat lists, section names and entries, then answers lookups from
 * memory. The load decodes the bytes to UTF-16 and walks the text line by line; each entry stores
 * the index of the section line last seen. A caller turns a name into that index with FindSection
 * and hands it to FindValue, which may also move the cursor the next lookup starts from.
 */
#include "environment/ck_pfile.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include "platform/text.h"

namespace {

bool ReadText(const std::filesystem::path& path, std::u16string& text)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size == 0 || size > CkPFile::kFileMax)
        return false;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
        static_cast<uint8_t>(bytes[1]) == 0xFE) {
        text.clear();
        // Low byte first: 41 00 gives U+0041. An odd last byte is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                                 static_cast<uint8_t>(bytes[i + 1]) << 8));
    } else {
        (void)cp932ToUtf16(bytes, text, Unconvertible::Replace); // odd bytes shown as U+FFFD
    }
    // A file holding just the mark decodes to nothing and counts as unreadable.
    return !text.empty();
}

} // namespace

bool CkPFile::Load()
{
    // Cleared before reading, so a failed load leaves no earlier contents behind; the cursor
    // indexes entries_ and has to restart with it.
    sections_.clear();
    entries_.clear();
    cursor_ = 0;
    std::u16string text;
    if (!ReadText(Path, text))
        return false;

    int32_t current = -1;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && end - at < kLineMax && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const std::u16string_view line(text.data() + at, end - at);
        // A line end is consumed as one (CR LF counts once); a cut line
        // consumes none.
        at = end;
        if (at < text.size() && text[at] == u'\r') {
            ++at;
            if (at < text.size() && text[at] == u'\n')
                ++at;
        } else if (at < text.size() && text[at] == u'\n') {
            ++at;
        }
        if (line.empty())
            continue;

        const size_t open = line.find(u'[');
        const size_t close = line.find(u']');
        // The section test goes first, so "k=[x]" opens a section named "x" and gives no entry.
        if (open != std::u16string_view::npos && close != std::u16string_view::npos) {
            sections_.emplace_back(close > open ? line.substr(open + 1, close - open - 1)
                                                : std::u16string_view());
            ++current;
            continue;
        }
        const size_t eq = line.find(u'=');
        if (eq != std::u16string_view::npos)
            entries_.push_back(CkPFileEntry{current, std::u16string(line.substr(0, eq)),
                                            std::u16string(line.substr(eq + 1))});
    }
    return true;
}

int32_t CkPFile::FindSection(std::u16string_view name) const
{
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i] == name)
            return static_cast<int32_t>(i);
    return -1;
}

std::optional<std::u16string> CkPFile::FindValue(int32_t section, std::u16string_view key)
{
    if (section < 0 || entries_.empty())
        return std::nullopt;
    // The scan wraps, so each entry is tried once wherever it starts: with three entries and the
    // cursor at 2 the order is 2, 0, 1.
    const size_t start = SearchFromStart ? 0 : cursor_;
    for (size_t n = 0; n < entries_.size(); ++n) {
        const size_t i = (start + n) % entries_.size();
        if (entries_[i].section == section && entries_[i].key == key) {
            if (!SearchFromStart)
                cursor_ = i;
            return entries_[i].value;
        }
    }
    return std::nullopt;
}
