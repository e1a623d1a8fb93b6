// The recognizer's text file read back: a table of byte inputs against
// texts worked out by hand, the replacement of bad UTF-8 checked against
// what Python's decoder gives with errors="replace" (the same "maximal
// part" rule), and input read from buffers of exactly their size so that
// the address sanitizer catches a read past the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "operations/recognize/ocr_text_file.h"
#include "tests/support/fuzz_seeds.h"

namespace {

struct Case {
    const char* name;
    std::string bytes;
    std::u16string text;
};

std::string hexOf(const std::u16string& text)
{
    std::string out;
    char buffer[8];
    for (const char16_t c : text) {
        std::snprintf(buffer, sizeof buffer, "%04X ", unsigned(c));
        out += buffer;
    }
    return out;
}

// Decodes from a heap buffer holding the bytes and nothing after them.
std::u16string decodeExact(const std::string& bytes)
{
    const std::vector<char> exact(bytes.begin(), bytes.end());
    return DecodeOcrText(std::string_view(exact.data(), exact.size()));
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"plain", "AB12", u"AB12"},
        {"lines", "AB\nCD\n", u"AB\r\nCD"},
        {"crlf", "AB\r\nCD\r\n", u"AB\r\nCD"},
        {"lone cr", "AB\rCD", u"AB\r\nCD"},
        {"blank lines", "\n\nAB\n\n  \n\t\nCD\n\n\n", u"AB\r\nCD"},
        {"ideographic blank line", "AB\n\xE3\x80\x80\nCD", u"AB\r\nCD"},
        {"trailing blanks", "AB  \nCD  \n  ", u"AB  \r\nCD"},
        {"leading blanks kept", "  AB", u"  AB"},
        {"form feed", "AB\n\f", u"AB"},
        {"form feed inside", "A\fB", u"AB"},
        {"form feed line", "AB\n\f\nCD", u"AB\r\nCD"},
        {"japanese", "\xE6\x97\xA5\xE6\x9C\xAC\n\xE5\x9B\xB3", u"日本\r\n図"},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"four bytes dropped",
         "A\xF0\x9F\x98\x80"
         "B",
         u"AB"},
        {"only four bytes", "\xF0\x9F\x98\x80\n", u""},
        {"stray continuation",
         "\x80"
         "abc",
         u"\uFFFDabc"},
        {"truncated at end", "a\xE3\x81", u"a\uFFFD"},
        {"truncated before ascii",
         "a\xE3\x81"
         "b",
         u"a\uFFFDb"},
        {"truncated four at end", "\xF0\x9F\x98", u"\uFFFD"},
        {"overlong three", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong two", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"never lead bytes", "\xFF\xFE", u"\uFFFD\uFFFD"},
        {"truncated before break", "A\xE6\x97\nB", u"A\uFFFD\r\nB"},
        {"empty", "", u""},
        {"only breaks", "\r\n\n\r", u""},
    };
    return table;
}

} // namespace

TEST(OcrTextFile, DecodesTheTable)
{
    for (const Case& c : cases()) {
        const std::u16string got = decodeExact(c.bytes);
        EXPECT_EQ(got, c.text) << c.name << ": " << hexOf(got);
        writeFuzzSeed("ocr_text", c.name, c.bytes);
    }
}

// The file's bytes as the table's; a missing file and an empty one give
// nothing.
TEST(OcrTextFile, ReadsTheFile)
{
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / "ocr_text_file_test";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "out.txt";
    for (const Case& c : cases()) {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(c.bytes.data(), std::streamsize(c.bytes.size()));
        EXPECT_EQ(ReadOcrTextFile(file), c.text) << c.name;
    }
    EXPECT_EQ(ReadOcrTextFile(dir / "missing.txt"), u"");
    // Longer than one read of the reader, with a character across the cut.
    std::string lines;
    std::u16string want;
    for (int i = 0; i < 2000; ++i) {
        lines += "\xE5\x9B\xB3"
                 "AB\n";
        want += i ? u"\r\n図AB" : u"図AB";
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(lines.data(), std::streamsize(lines.size()));
    EXPECT_EQ(ReadOcrTextFile(file), want);
    std::filesystem::remove_all(dir);
}
