// A settings file read back without the program's profile code: the
// bytes decoded from UTF-16LE by hand and split into CR LF lines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

// The file as lines, decoded from UTF-16LE by hand: sections map to their
// key=value lines (a value in quotes loses them). A CR or LF inside a
// line, or a second header of one section, fails the test.
inline std::map<std::u16string, std::map<std::u16string, std::u16string>>
ReadIniByHand(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GE(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    std::map<std::u16string, std::map<std::u16string, std::u16string>> out;
    std::u16string section;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(u"\r\n", at);
        if (end == std::u16string::npos)
            end = text.size();
        const std::u16string line = text.substr(at, end - at);
        at = end + 2;
        EXPECT_EQ(line.find_first_of(u"\r\n"), std::u16string::npos) << "a broken line";
        if (line.empty())
            continue;
        if (line.front() == u'[') {
            section = line.substr(1, line.find(u']') - 1);
            EXPECT_FALSE(out.contains(section)) << "section twice";
            out[section];
            continue;
        }
        const size_t eq = line.find(u'=');
        EXPECT_NE(eq, std::u16string::npos);
        std::u16string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
            value = value.substr(1, value.size() - 2);
        out[section][line.substr(0, eq)] = value;
    }
    return out;
}
