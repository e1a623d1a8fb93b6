// Text drawn through the program's own text drawing (the Qt raster context
// and its IPA faces) and read back through TextConvert, with the measures
// the recognition tests compare readings by.
//
//   drawText        a text at a size and an angle, as a bit model
//   drawLines       upright lines of text, one below the other
//   writePbm        a bit model as a PBM file, for outside readers
//   readText        the strings of one orientation pass, joined
//   editDistance    Levenshtein distance of two texts
//   commonLength    their longest common subsequence
//   Tally           accuracy (1 - edit distance / drawn length) and recall
//                   (drawn characters read in order / drawn length) over
//                   several texts, spaces aside
#pragma once

#include "platform/font.h"
#include "platform/qt_raster_dc.h"
#include "platform/text.h"
#include "recognition/text_convert.h"
#include "tests/raster/picture/bit_model.h"
#include "tests/raster/picture/picture_handle.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace drawn {

inline const char16_t* const kGothic = u"ＭＳ ゴシック";
inline const char16_t* const kMincho = u"ＭＳ 明朝";

inline QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "test_recognition_text";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

// `text` drawn at `pixels` and turned `angle` degrees counter-clockwise,
// with a margin of a character's height all round.
inline BitModel drawText(std::u16string_view text, const char16_t* face, int32_t pixels,
                         int32_t angle)
{
    (void)application();
    // The text cell, x along the baseline and y down, generously wide.
    const double length = double(text.size()) * pixels * 1.1, up = pixels * 1.2,
                 down = pixels * 0.5;
    const double a = angle * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const double cx : {0.0, length})
        for (const double cy : {-up, down}) {
            // Counter-clockwise as seen on a page whose y axis points down.
            const double x = cx * c + cy * s, y = -cx * s + cy * c;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    const int32_t margin = pixels;
    const auto width = int32_t(maxX - minX) + 2 * margin,
               height = int32_t(maxY - minY) + 2 * margin;
    QtRasterDC dc(width, height);
    LogFont font;
    font.height = -pixels;
    font.escapement = angle * 10;
    font.orientation = angle * 10;
    font.setFaceName(face);
    dc.selectFont(font);
    dc.textOut(margin - int32_t(minX), margin - int32_t(minY), text);
    BitModel m{uint32_t(height), uint32_t(width)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            m.at(uint32_t(x), uint32_t(y)) = dc.pixel(x, y) == rgb(0, 0, 0);
    return m;
}

// `lines` drawn upright one below the other, a line and a half apart.
inline BitModel drawLines(const std::vector<std::u16string>& lines, const char16_t* face,
                          int32_t pixels)
{
    (void)application();
    size_t longest = 0;
    for (const std::u16string& line : lines)
        longest = std::max(longest, line.size());
    const auto width = int32_t(double(longest) * pixels * 1.1) + 2 * pixels;
    const auto height = int32_t(lines.size()) * pixels * 3 / 2 + 2 * pixels;
    QtRasterDC dc(width, height);
    LogFont font;
    font.height = -pixels;
    font.setFaceName(face);
    dc.selectFont(font);
    for (size_t i = 0; i < lines.size(); ++i)
        dc.textOut(pixels, pixels + int32_t(i) * pixels * 3 / 2, lines[i]);
    BitModel m{uint32_t(height), uint32_t(width)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            m.at(uint32_t(x), uint32_t(y)) = dc.pixel(x, y) == rgb(0, 0, 0);
    return m;
}

inline void writePbm(const BitModel& m, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P4\n" << m.columns << " " << m.rows << "\n";
    std::vector<char> row((m.columns + 7) / 8);
    for (uint32_t y = 0; y < m.rows; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (uint32_t x = 0; x < m.columns; ++x)
            if (m.at(x, y))
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.write(row.data(), std::streamsize(row.size()));
    }
}

inline std::string cp932(std::u16string_view text)
{
    std::string out;
    EXPECT_TRUE(utf16ToCp932(text, out));
    return out;
}

inline std::u16string utf16(const std::string& cp932Text)
{
    std::u16string out;
    EXPECT_TRUE(cp932ToUtf16(cp932Text, out, Unconvertible::Replace));
    return out;
}

inline std::u16string withoutSpaces(std::u16string s)
{
    s.erase(std::remove(s.begin(), s.end(), u' '), s.end());
    return s;
}

// The fields the program's recognition of a title block would use.
inline TextConvertFields readingFields(TextResultCallback callback)
{
    TextConvertFields f;
    f.callback = callback;
    f.spacesize = 0.6;
    f.maxSpaces = 2;
    f.char_alignment = 20;
    f.minCharSize = 1;
    f.maxCharSize = 400;
    return f;
}

inline std::map<int32_t, std::string>& passes()
{
    static std::map<int32_t, std::string> read;
    return read;
}

inline int32_t collectPasses(int32_t count, char** strings, double*, double*, int32_t orientation,
                             int32_t)
{
    for (int32_t i = 0; i < count; ++i)
        passes()[orientation] += strings[i];
    return 0;
}

// What the pass of `angle` read from `picture`, spaces aside.
inline std::u16string readText(const BitModel& picture, int32_t angle,
                               TextConvertFields fields = readingFields(collectPasses))
{
    PictureHandle handle(pictureFromModel(picture));
    passes().clear();
    fields.callback = collectPasses;
    EXPECT_EQ(TextConvert(handle.get(), fields), 1);
    return withoutSpaces(utf16(passes()[angle]));
}

inline size_t editDistance(const std::u16string& a, const std::u16string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

inline size_t commonLength(const std::u16string& a, const std::u16string& b)
{
    std::vector<size_t> row(b.size() + 1, 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = 0;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = a[i - 1] == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = up;
        }
    }
    return row[b.size()];
}

struct Tally {
    size_t errors = 0, common = 0, length = 0;
    void add(const std::u16string& read, const std::u16string& drawn)
    {
        const std::u16string r = withoutSpaces(read), d = withoutSpaces(drawn);
        errors += editDistance(r, d);
        common += commonLength(r, d);
        length += d.size();
    }
    double accuracy() const { return length ? 1.0 - double(errors) / double(length) : 0; }
    double recall() const { return length ? double(common) / double(length) : 0; }
};

} // namespace drawn
