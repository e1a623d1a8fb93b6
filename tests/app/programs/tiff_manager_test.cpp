// The TIFF page manager: finishing a raster file (the real program; libtiff
// reads the same pixels and resolutions from the G4 file it leaves), and
// picking and merging pages with the choice given in-process.
#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>

#include "app/programs/tiff_manager.h"
#include "tests/app/programs/programs_fixture.h"
#include "tests/support/fuzz_seeds.h"

using namespace programs_test;

namespace {

// Random blocks and speckle, so that every page differs from the others.
Page randomPage(uint32_t width, uint32_t height, double dpi, unsigned seed)
{
    std::mt19937 rng(seed);
    Page p;
    p.width = width;
    p.height = height;
    p.xDpi = p.yDpi = dpi;
    p.px.assign(size_t(width) * height, 0);
    for (int block = 0; block < 6; ++block) {
        const uint32_t x0 = rng() % width, y0 = rng() % height;
        const uint32_t x1 = std::min(width, x0 + 1 + uint32_t(rng()) % (width / 2));
        const uint32_t y1 = std::min(height, y0 + 1 + uint32_t(rng()) % (height / 2));
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                p.at(x, y) = 1;
    }
    for (int dot = 0; dot < 200; ++dot)
        p.at(rng() % width, rng() % height) ^= 1;
    return p;
}

void expectSamePages(const std::vector<Page>& got, const std::vector<Page>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_EQ(got[i].bitsPerSample, 1);
        EXPECT_EQ(got[i].compression, COMPRESSION_CCITTFAX4);
        EXPECT_EQ(got[i].xDpi, expected[i].xDpi);
        EXPECT_EQ(got[i].yDpi, expected[i].yDpi);
        ASSERT_EQ(got[i].width, expected[i].width);
        ASSERT_EQ(got[i].height, expected[i].height);
        EXPECT_TRUE(got[i].px == expected[i].px);
    }
}

class TiffManager : public ProgramsTest {
protected:
    // Three pages of different sizes, resolutions, codings and photometrics.
    std::vector<Page> pages = {randomPage(300, 200, 200, 1), randomPage(123, 77, 300, 2),
                               randomPage(64, 500, 100, 3)};
    std::filesystem::path tiff;
    std::vector<PageChoice> offered;

    void SetUp() override
    {
        ProgramsTest::SetUp();
        tiff = work / "pages.tif";
        ASSERT_TRUE(
            libtiffWrite(tiff, {{pages[0], COMPRESSION_NONE, PHOTOMETRIC_MINISWHITE},
                                {pages[1], COMPRESSION_PACKBITS, PHOTOMETRIC_MINISBLACK},
                                {pages[2], COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISWHITE}}));
    }
    // A choice that records what it was offered and answers `answer`.
    PageChooser answer(int page)
    {
        return [this, page](const std::vector<PageChoice>& choices) {
            offered = choices;
            return page;
        };
    }
};

TEST_F(TiffManager, FinishingRewritesEveryPageAsG4InPlace)
{
    ::chmod(tiff.c_str(), 0640);
    const ProgramRun r = run("TmTIFFMGR", {"0", tiff.string()});
    ASSERT_EQ(r.code, 1) << r.errors;
    expectSamePages(libtiffPages(tiff), pages);
    struct stat st {};
    ASSERT_EQ(::stat(tiff.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the replacement kept the file's permissions
    EXPECT_EQ(namesIn(work.path()), std::vector<std::string>{"pages.tif"});
}

TEST_F(TiffManager, FinishingRefusesWhatItCannotRead)
{
    // A TIFF header whose first directory is garbage.
    const std::string garbage("II*\0\x08\0\0\0garbage", 15);
    putFileBytes(work / "garbage.tif", garbage);
    const std::vector<std::vector<std::string>> cases = {
        {"0", (work / "garbage.tif").string()},
        {"0", (work / "missing.tif").string()},
        {"0"},
        {"3", tiff.string()},
        {"0", tiff.string(), "extra"},
        {},
    };
    const std::string before = fileBytes(tiff);
    for (const std::vector<std::string>& args : cases) {
        const ProgramRun r = run("TmTIFFMGR", args);
        EXPECT_EQ(r.code, 0) << (args.empty() ? "" : args.back());
        EXPECT_FALSE(r.errors.empty());
        EXPECT_EQ(fileBytes(tiff), before);
        EXPECT_EQ(fileBytes(work / "garbage.tif"), garbage);
        EXPECT_EQ(namesIn(work.path()), (std::vector<std::string>{"garbage.tif", "pages.tif"}));
    }
}

TEST_F(TiffManager, TheChosenPageIsWrittenAlone)
{
    const std::filesystem::path out = work / "chosen.tif";
    std::string error;
    EXPECT_EQ(ExtractChosenPage(tiff, out, answer(2), &error), 2) << error;
    ASSERT_EQ(offered.size(), 3u);
    for (size_t i = 0; i < offered.size(); ++i) {
        EXPECT_EQ(offered[i].answer, int(i + 1));
        EXPECT_FALSE(offered[i].picture.isNull()) << i;
    }
    expectSamePages(libtiffPages(out), {pages[1]});

    // Cancel writes nothing.
    const std::filesystem::path none = work / "none.tif";
    EXPECT_EQ(ExtractChosenPage(tiff, none, answer(0), &error), 0);
    EXPECT_FALSE(std::filesystem::exists(none));
    EXPECT_EQ(namesIn(work.path()), (std::vector<std::string>{"chosen.tif", "pages.tif"}));
}

TEST_F(TiffManager, TheNewPageReplacesTheChosenOneOrIsAppended)
{
    const Page fresh = randomPage(210, 150, 200, 9);
    const std::filesystem::path added = work / "new.tif";
    ASSERT_TRUE(libtiffWrite(added, {{fresh, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE}}));
    const std::string original = fileBytes(tiff);
    struct Case {
        int answer;
        std::vector<Page> expected; // empty: the file is left as it was
    } cases[] = {
        {1, {fresh, pages[1], pages[2]}},
        {3, {pages[0], pages[1], fresh}},
        {4, {pages[0], pages[1], pages[2], fresh}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        putFileBytes(tiff, original);
        std::string error;
        const int code = MergePage(tiff, added, answer(c.answer), &error);
        ASSERT_EQ(offered.size(), 4u);
        EXPECT_EQ(offered.back().answer, 4); // the place after the last page
        if (c.expected.empty()) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(fileBytes(tiff), original);
        } else {
            EXPECT_EQ(code, 1) << error;
            expectSamePages(libtiffPages(tiff), c.expected);
        }
        EXPECT_EQ(namesIn(work.path()), (std::vector<std::string>{"new.tif", "pages.tif"}));
    }

    // Seeds of the manager's fuzz target: the answer, where the existing
    // file ends, then the two files, of small pages in each coding.
    const std::filesystem::path small = work / "small.tif";
    ASSERT_TRUE(libtiffWrite(
        small, {{randomPage(40, 30, 200, 4), COMPRESSION_NONE, PHOTOMETRIC_MINISWHITE},
                {randomPage(33, 9, 300, 5), COMPRESSION_PACKBITS, PHOTOMETRIC_MINISBLACK},
                {randomPage(17, 40, 100, 6), COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISWHITE}}));
    ASSERT_TRUE(libtiffWrite(
        added, {{randomPage(21, 15, 200, 7), COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE}}));
    const std::string existingSeed = fileBytes(small), addedSeed = fileBytes(added);
    for (char answer : {0, 1, 3, 4})
        writeFuzzSeed(
            "tiff_manager", "answer" + std::to_string(int(answer)),
            std::string{answer, char(existingSeed.size() >> 8), char(existingSeed.size())} +
                existingSeed + addedSeed);
    std::filesystem::remove(small);

    // A new file that is no TIFF: refused before anything is asked.
    putFileBytes(added, "garbage");
    offered.clear();
    std::string error;
    EXPECT_EQ(MergePage(tiff, added, answer(1), &error), 0);
    EXPECT_TRUE(offered.empty());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(fileBytes(tiff), original);
}

} // namespace

// A page's resolution is outside input: whatever it says, the page gets its
// picture for the choice and is extracted; dots per metre that no int holds
// are left to the picture's own default.
TEST_F(TiffManager, APageOfAnyResolutionIsOfferedAndExtracted)
{
    const struct {
        double dpi;
        int dotsPerMeter; // 0: the picture's default
    } cases[] = {{400, 15748}, {5e7, 1968503937}, {2e9, 0}, {4e9, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        const std::filesystem::path one = work / "one.tif";
        ASSERT_TRUE(libtiffWrite(
            one, {{randomPage(20, 10, c.dpi, 11), COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE}}));
        writeFuzzSeed("tiff_manager", "dpi" + std::to_string(&c - cases),
                      std::string{1, char(0xff), char(0xff)} + fileBytes(one));
        const std::filesystem::path out = work / "out.tif";
        std::string error;
        EXPECT_EQ(ExtractChosenPage(one, out, answer(1), &error), 1) << error;
        ASSERT_EQ(offered.size(), 1u);
        ASSERT_FALSE(offered[0].picture.isNull());
        if (c.dotsPerMeter)
            EXPECT_EQ(offered[0].picture.dotsPerMeterX(), c.dotsPerMeter);
        else
            EXPECT_GT(offered[0].picture.dotsPerMeterX(), 0);
        std::filesystem::remove(out);
    }
}

// A page in centimetres reads as 2.54 times its value in dots per inch, so
// a file can give more than a whole 32-bit numerator holds; the merged
// page is written with the largest resolution it can carry.
TEST_F(TiffManager, AMergedPageBeyondThirtyTwoBitsOfResolutionIsPinned)
{
    const Page fresh = randomPage(20, 10, 2e9, 12);
    const std::filesystem::path added = work / "cm.tif";
    ASSERT_TRUE(libtiffWrite(added, {{fresh, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE}}));
    // ResolutionUnit (296, short, one value) from inch (2) to centimetre (3).
    std::string bytes = fileBytes(added);
    const std::string inch{"\x28\x01\x03\x00\x01\x00\x00\x00\x02\x00", 10};
    const size_t at = bytes.find(inch);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 8] = 3;
    putFileBytes(added, bytes);
    const std::filesystem::path small = work / "small.tif";
    ASSERT_TRUE(libtiffWrite(
        small, {{randomPage(16, 8, 200, 13), COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE}}));
    const std::string existing = fileBytes(small);
    writeFuzzSeed("tiff_manager", "merge-cm",
                  std::string{char(2), char(existing.size() >> 8), char(existing.size() & 0xff)} +
                      existing + bytes);

    std::string error;
    ASSERT_EQ(MergePage(small, added, answer(2), &error), 1) << error;
    TIFF* t = TIFFOpen(small.c_str(), "r");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(TIFFSetDirectory(t, 1));
    float xDpi = 0, yDpi = 0;
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &xDpi);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &yDpi);
    TIFFClose(t);
    EXPECT_EQ(xDpi, 4294967295.0f);
    EXPECT_EQ(yDpi, 4294967295.0f);
}
