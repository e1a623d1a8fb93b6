// Recognition of text drawn with the program's own fonts (the Qt raster
// context and its IPA fonts): the classifier learns the characters drawn
// one by one at some sizes and reads title-block texts drawn at others.
// The measure is character accuracy, one minus the edit distance between
// what was read and what was drawn (spaces aside) over the drawn length.
#include "platform/qt_raster_dc.h"
#include "platform/text.h"
#include "recognition/icr_classifier.h"
#include "recognition/text_convert.h"
#include "tests/raster/picture/bit_model.h"
#include "tests/raster/picture/picture_handle.h"
#include "tests/recognition/drawn_text.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <fstream>
#include <memory>

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using drawn::application;
using drawn::commonLength;
using drawn::cp932;
using drawn::editDistance;
using drawn::withoutSpaces;

BitModel render(std::u16string_view text, int32_t pixels, const char16_t* face)
{
    const auto width = static_cast<int32_t>(text.size()) * pixels * 3 / 2 + 40;
    const int32_t height = pixels * 2 + 20;
    QtRasterDC dc(width, height);
    LogFont font;
    font.height = -pixels;
    font.setFaceName(face);
    dc.selectFont(font);
    dc.textOut(20, 10, text);
    BitModel m(static_cast<uint32_t>(height), static_cast<uint32_t>(width));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            m.at(uint32_t(x), uint32_t(y)) = dc.pixel(x, y) == rgb(0, 0, 0);
    return m;
}

// Trains every character of `alphabet` drawn alone at `pixels`: its
// largest component carries its label; the other parts of a character
// (the dot of i, the parts of a kanji) are not learned.
void train(std::u16string_view alphabet, int32_t pixels, const char16_t* face)
{
    for (char16_t c : alphabet) {
        const std::u16string one(1, c);
        PictureHandle picture(pictureFromModel(render(one, pixels, face)));
        TextComponentList components;
        ASSERT_EQ(TextTraceComponents(picture.get(), components), 1);
        if (components.empty())
            continue;
        const auto largest = std::max_element(components.begin(), components.end(),
                                              [](const TextComponent& a, const TextComponent& b) {
                                                  return a.points.size() < b.points.size();
                                              });
        auto glyph = std::make_unique<IcrPattern>();
        IcrGlyphBox box;
        ASSERT_EQ(IcrMakeGlyph(largest->points, 0, 1000, *glyph, box), IcrGlyphStatus::Made);
        IcrAddPattern(std::move(glyph), cp932(one).c_str(), pixels, 0);
    }
}

std::vector<std::string> gRead;
int32_t collect(int32_t count, char** strings, double*, double*, int32_t, int32_t)
{
    for (int32_t i = 0; i < count; ++i)
        gRead.push_back(strings[i]);
    return 0;
}

struct Reading {
    double accuracy; // 1 - edit distance / drawn length
    double recall;   // drawn characters read in order / drawn length
};

// Reading `texts` drawn at `pixels`.
Reading readBack(const std::vector<std::u16string>& texts, int32_t pixels, const char16_t* face)
{
    size_t errors = 0, length = 0, common = 0;
    for (const std::u16string& text : texts) {
        PictureHandle picture(pictureFromModel(render(text, pixels, face)));
        TextConvertFields f;
        f.callback = collect;
        f.spacesize = 0.6;
        f.maxSpaces = 2;
        f.char_alignment = 20;
        f.minCharSize = 1;
        f.maxCharSize = 400;
        gRead.clear();
        EXPECT_EQ(TextConvert(picture.get(), f), 1);
        std::string joined;
        for (const std::string& s : gRead)
            joined += s;
        std::u16string read;
        EXPECT_TRUE(cp932ToUtf16(joined, read, Unconvertible::Replace));
        const std::u16string want = withoutSpaces(text);
        errors += editDistance(withoutSpaces(read), want);
        common += commonLength(withoutSpaces(read), want);
        length += want.size();
        std::cout << "  " << pixels << " px: " << toUtf8(text) << " -> " << toUtf8(read) << "\n";
    }
    return {1.0 - double(errors) / double(length), double(common) / double(length)};
}

const char16_t* const kGothic = u"ＭＳ ゴシック";
const std::u16string kAlphanumerics = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-:./";
const std::u16string kTitleKanji = u"図面尺度日付承認番号名称設計製検";

class RenderedText : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)application();
        IcrReleaseAll();
        const int16_t upright[] = {0};
        ASSERT_EQ(TextICRInit(upright, 1), 1);
        std::ofstream(folder_ / "t.icr", std::ios::binary) << "";
        int32_t id = 0, count = 0, reason = 0;
        ASSERT_EQ(TextICROpen(1, (folder_ / "t.icr").string().c_str(), &id, &count, &reason), 0);
        TextICRTrain(id, 1);
    }
    void TearDown() override { IcrReleaseAll(); }
    ScratchFolder folder_;
};

} // namespace

TEST_F(RenderedText, AlphanumericsOfTitleBlocks)
{
    for (int32_t pixels : {20, 28, 36})
        train(kAlphanumerics, pixels, kGothic);
    const std::vector<std::u16string> texts = {u"DWG-NO.1234", u"SCALE 1:50", u"REV.C",
                                               u"2024.12.15", u"A3 SHEET 2/5"};
    const Reading seen = readBack(texts, 28, kGothic);
    const Reading between = readBack(texts, 24, kGothic);
    const Reading larger = readBack(texts, 32, kGothic);
    std::cout << "alphanumerics: accuracy " << seen.accuracy << " at a trained size, "
              << between.accuracy << " and " << larger.accuracy << " between them\n";
    // "." and ":" are both dots to a reader of single components, and a
    // colon is two of them.
    EXPECT_GE(seen.accuracy, 0.95);
    EXPECT_GE(between.accuracy, 0.85);
    EXPECT_GE(larger.accuracy, 0.7);
    EXPECT_GE(larger.recall, 0.7);
}

TEST_F(RenderedText, KanjiOfTitleBlocks)
{
    for (int32_t pixels : {24, 32, 40})
        train(kTitleKanji, pixels, kGothic);
    const std::vector<std::u16string> texts = {u"図面", u"尺度", u"日付", u"承認", u"図番",
                                               u"名称", u"設計", u"製図", u"検図"};
    const Reading seen = readBack(texts, 32, kGothic);
    const Reading between = readBack(texts, 28, kGothic);
    std::cout << "kanji: recall " << seen.recall << " at a trained size, " << between.recall
              << " between; accuracy " << seen.accuracy << ", " << between.accuracy << "\n";
    // Every kanji's largest component is read; its other components are
    // read as something too, which the recall leaves aside.
    EXPECT_GE(seen.recall, 0.9);
    EXPECT_GE(between.recall, 0.8);
}
