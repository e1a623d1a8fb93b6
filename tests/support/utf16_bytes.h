// The bytes of a UTF-16LE text file with its byte-order mark, as the
// settings files are stored.
#pragma once

#include <string>
#include <string_view>

inline std::string Utf16Bytes(std::u16string_view text)
{
    std::string bytes("\xFF\xFE", 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}
