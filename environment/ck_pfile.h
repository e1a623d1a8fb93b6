// Read-only INI parser that loads a whole file into memory; the keyboard
// map is read with it.
//
//   CkPFile::Load         parses the file at Path
//   CkPFile::FindSection  index of the first section of a name, or -1
//   CkPFile::FindValue    value of the first key of a name in a section
//
// Parsing: lines end at CR, LF or CR LF; a line longer than kLineMax
// characters is cut and the rest taken as the next line, so no line grows
// without bound. A line holding both "[" and "]" anywhere is a section
// line named by the text between the first "[" and the first "]" (empty
// when "]" comes first); otherwise a line with "=" is an entry, key before
// the first "=", value after it. Nothing is trimmed and names compare with
// case. Entries before the first section line belong to section -1, which
// no name finds; of two sections of one name only the first is found. The
// file is UTF-16LE after the mark FF FE, else code page 932 text; files
// over kFileMax bytes are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct CkPFileEntry {
    int32_t section = -1;
    std::u16string key;
    std::u16string value;
};

class CkPFile {
public:
    static constexpr size_t kLineMax = 2047;
    static constexpr size_t kFileMax = 4 << 20;

    std::filesystem::path Path;
    // 1: every lookup scans from the first entry; 0: a lookup starts at the
    // cursor and leaves it at its hit.
    int32_t SearchFromStart = 1;

    // False (and nothing held) when the file cannot be read or is empty.
    [[nodiscard]] bool Load();
    int32_t FindSection(std::u16string_view name) const;
    std::optional<std::u16string> FindValue(int32_t section, std::u16string_view key);

    const std::vector<std::u16string>& SectionNames() const { return sections_; }
    const std::vector<CkPFileEntry>& Entries() const { return entries_; }

private:
    size_t cursor_ = 0;
    std::vector<std::u16string> sections_;
    std::vector<CkPFileEntry> entries_;
};
