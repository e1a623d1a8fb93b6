// The Tesseract program as a reference reader: the same renders of the
// program's own fonts (title-block alphanumerics, and kana and kanji) read
// by our recognizer with the first training file and by Tesseract (started
// as its own process with an argument vector, its best model for each kind
// of text: eng for alphanumerics, jpn for kana and kanji). Both readings are
// measured alike, full-width forms folded to half-width and white space
// left aside. Skipped where Tesseract or its data is missing.
//
// Ours reads one component at a time with no language model, so it trails
// Tesseract; the margins say by how much it may, and catch a training file
// or recognizer that reads worse than it does today.
#include "tests/recognition/drawn_text.h"

#include "platform/process.h"
#include "recognition/icr_classifier.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using namespace drawn;

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Full-width ASCII to ASCII; white space of every kind dropped.
std::u16string folded(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text) {
        if (c >= u'！' && c <= u'～')
            c = char16_t(c - 0xFEE0);
        if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\t' && c != u'\f' && c != u'　')
            out += c;
    }
    return out;
}

class TesseractReference : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ProcessResult r = runProcess({"tesseract", "--list-langs"}, {},
                                           {folder_ / "langs.txt", folder_ / "langs.err"});
        if (!r.exitedWith(0))
            GTEST_SKIP() << "the tesseract program is not installed";
        const std::string langs = contents(folder_ / "langs.txt");
        if (langs.find("\njpn") == std::string::npos || langs.find("\neng") == std::string::npos)
            GTEST_SKIP() << "tesseract has no jpn or eng data";
        // One thread, as ours.
        setenv("OMP_THREAD_LIMIT", "1", 1);
        (void)application();
        IcrReleaseAll();
        const int16_t orientations[] = {0, 45, 90, 135, 180, 225, 270, 315};
        ASSERT_EQ(TextICRInit(orientations, 8), 1);
        int32_t id = 0, count = 0, reason = 0;
        ASSERT_EQ(TextICROpen(1, TM_DEFAULT_ICR, &id, &count, &reason), 0);
    }
    void TearDown() override { IcrReleaseAll(); }

    std::u16string tesseract(const BitModel& page, const char* language)
    {
        writePbm(page, (folder_ / "page.pbm").string());
        const ProcessResult r =
            runProcess({"tesseract", (folder_ / "page.pbm").string(), (folder_ / "page").string(),
                        "-l", language, "--psm", "6"},
                       {}, {folder_ / "out.log", folder_ / "err.log"});
        EXPECT_TRUE(r.exitedWith(0)) << describe(r) << contents(folder_ / "err.log");
        std::u16string text;
        EXPECT_TRUE(utf8ToUtf16(contents(folder_ / "page.txt"), text, Unconvertible::Replace));
        return text;
    }

    struct Both {
        Tally ours, rival;
    };
    Both readBoth(const std::vector<std::u16string>& lines, const char* language)
    {
        std::u16string drawnText;
        for (const std::u16string& line : lines)
            drawnText += line;
        Both both;
        for (const char16_t* face : {kGothic, kMincho})
            for (const int32_t pixels : {17, 24, 34}) {
                const BitModel page = drawLines(lines, face, pixels);
                const std::u16string ours = folded(readText(page, 0));
                const std::u16string rival = folded(tesseract(page, language));
                both.ours.add(ours, drawnText);
                both.rival.add(rival, drawnText);
                std::cout << "  " << pixels << " px\n    ours:      " << toUtf8(ours)
                          << "\n    tesseract: " << toUtf8(rival) << "\n";
            }
        std::cout << "accuracy: ours " << both.ours.accuracy() << ", tesseract "
                  << both.rival.accuracy() << "; recall: ours " << both.ours.recall()
                  << ", tesseract " << both.rival.recall() << " of " << both.ours.length
                  << " characters\n";
        return both;
    }

    ScratchFolder folder_;
};

} // namespace

TEST_F(TesseractReference, Alphanumerics)
{
    const Both both = readBoth({u"DWG-NO.A3-1234 REV.C", u"SCALE 1:50 SHEET 2/5",
                                u"2024.12.15 M12x1.5", u"Steel SS400 Qty 4", u"R10 φ20±0.1"},
                               "eng");
    // Measured: ours 0.86, Tesseract 5.3 0.92.
    EXPECT_GE(both.ours.accuracy(), both.rival.accuracy() - 0.15);
}

TEST_F(TesseractReference, KanaAndKanji)
{
    const Both both =
        readBoth({u"図面番号 部品名称 尺度", u"日付 承認 設計 製図", u"検図 材質 数量 単位",
                  u"備考 改訂 株式会社", u"年月日 ステンレス アルミ", u"ものとする"},
                 "jpn");
    // Measured: ours 0.41 (recall 0.58), Tesseract 5.3 0.99. A kanji drawn
    // in several components reads as several characters, so the accuracy
    // trails far behind the recall.
    EXPECT_GE(both.ours.accuracy(), both.rival.accuracy() - 0.65);
    EXPECT_GE(both.ours.recall(), both.rival.recall() - 0.45);
}
