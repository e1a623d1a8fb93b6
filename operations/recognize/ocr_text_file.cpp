/*
 * Reads a file into memory and decodes its UTF-8 in one pass to UTF-16 lines. DecodeOcrText checks
 * each byte against the range ruleOf gives for its lead and hands the characters to a LineBuilder.
 * The builder holds back the current line until its end is known, since only then is it clear
 * whether the line shows anything. Finish has to be the last call.
 */
#include "operations/recognize/ocr_text_file.h"

#include <cstdint>
#include <cstdio>

#include "platform/file.h"

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

// The second byte of a sequence has a narrower range after some leads
// (Unicode, Table 3-7); that range shuts out overlong forms, surrogates
// and values past U+10FFFF. The later bytes are plain 80..BF.
struct LeadRule {
    int length; // 0: no lead byte
    uint8_t secondLow, secondHigh;
};

LeadRule ruleOf(uint8_t lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
        return {3, 0x80, 0xBF};
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Builds the lines as the characters come.
class LineBuilder {
public:
    // Blanks are stored too, so the indent of a kept line survives, but they alone do not make the
    // line count as shown.
    void Add(char16_t c)
    {
        if (c == u'\f')
            return;
        line_.push_back(c);
        if (!isBlank(c))
            shown_ = true;
    }
    void EndLine()
    {
        if (shown_) {
            // The break goes in front of a later line, so skipped lines leave no gap: "a", an
            // empty line and "b" give "a", CR LF, "b".
            if (!text_.empty())
                text_ += u"\r\n";
            text_ += line_;
        }
        line_.clear();
        shown_ = false;
    }
    // Ends the last line, which may have no line break, and moves the text out, so the builder is
    // spent afterwards.
    std::u16string Finish()
    {
        EndLine();
        while (!text_.empty() && isBlank(text_.back()))
            text_.pop_back();
        return std::move(text_);
    }

private:
    std::u16string text_;
    std::u16string line_;
    bool shown_ = false;
};

} // namespace

std::u16string DecodeOcrText(std::string_view bytes)
{
    LineBuilder lines;
    const size_t size = bytes.size();
    size_t i = 0;
    while (i < size) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            if (lead == '\n') {
                lines.EndLine();
            } else if (lead == '\r') {
                lines.EndLine();
                if (i < size && bytes[i] == '\n')
                    ++i; // CR LF ends one line
            } else {
                lines.Add(char16_t(lead));
            }
            continue;
        }
        const LeadRule rule = ruleOf(lead);
        if (rule.length == 0) {
            lines.Add(kReplacement);
            ++i;
            continue;
        }
        // Keeps the lead's payload bits; each later byte adds six. E3 81 82 goes 3, C1, 3042,
        // which is U+3042.
        uint32_t code = lead & (rule.length == 2 ? 0x1Fu : rule.length == 3 ? 0x0Fu : 0x07u);
        size_t next = i + 1;
        bool whole = true;
        for (int k = 1; k < rule.length; ++k, ++next) {
            const uint8_t low = k == 1 ? rule.secondLow : 0x80;
            const uint8_t high = k == 1 ? rule.secondHigh : 0xBF;
            if (next >= size) {
                whole = false;
                break;
            }
            const auto b = static_cast<uint8_t>(bytes[next]);
            // The offending byte is not consumed: E3 81 41 gives one U+FFFD and then "A".
            if (b < low || b > high) {
                whole = false;
                break;
            }
            code = (code << 6) | (b & 0x3Fu);
        }
        i = next; // a broken sequence resumes at the byte that broke it
        if (!whole)
            lines.Add(kReplacement);
        else if (code <= 0xFFFF)
            lines.Add(char16_t(code));
        // Outside the basic plane: dropped.
    }
    return lines.Finish();
}

// Gathers the whole file before decoding, so a sequence split between two 4096-byte blocks is
// still seen in one piece.
std::u16string ReadOcrTextFile(const std::filesystem::path& path)
{
    FileHandle file = openFile(path, "rbe");
    if (!file)
        return {};
    std::string bytes;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.append(buffer, got);
    return DecodeOcrText(bytes);
}
