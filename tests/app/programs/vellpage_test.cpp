// The PDF page converter: page counts, PDF pages to 1-bit G4 TIFF at a
// resolution (checked by libtiff against the drawings the PDF was made
// from), TIFF pages to PDF and back, and refusals: bad command lines, bad
// inputs and outside tools that fail, hang or write garbage, each leaving
// the target as it was.
#include <gtest/gtest.h>

#include "app/programs/pdf_layers.h"
#include "app/programs/vellpage.h"
#include "tests/app/programs/programs_fixture.h"

using namespace programs_test;
using namespace hand_made_pdf;

namespace {

// Page 1 landscape with two blocks, page 2 portrait with one.
const std::vector<Drawing> kTwoPages = {
    {4.0, 3.0, {{0.5, 0.5, 1.5, 1.25}, {2.0, 2.0, 3.5, 2.5}}},
    {3.0, 4.0, {{1.0, 1.0, 2.0, 3.5}}},
};

// Gives each test a freshly drawn two-page PDF in the work folder. Tests of the command line start
// the real program through `run`; those that need other tools or time limits call `RunVellpage`
// in-process with their own `PopplerTools`.
class Vellpage : public ProgramsTest {
protected:
    std::filesystem::path pdf;
    void SetUp() override
    {
        ProgramsTest::SetUp();
        pdf = work / "drawing.pdf";
        ASSERT_TRUE(writePdf(pdf, kTwoPages));
    }
};

TEST(PdfInfoReport, PagesAndSizesAreReadWhateverTheLayout)
{
    // The expected sizes are those of the page as shown, after its turn: 612 x 792 with rot 90
    // becomes 792 x 612, and 100 x 50 with rot 270 becomes 50 x 100, while 180 changes nothing. A
    // "Page size" line without a number counts for page 1, and lines ending in CR LF read the
    // same.
    struct Case {
        const char* report;
        int pages;
        std::vector<PdfPageSize> sizes;
    } cases[] = {
        {"Producer:       Qt 6.4.2\nPages:           2\nEncrypted:       no\n"
         "Page size:       595.276 x 841.89 pts (A4)\nPage rot:        0\n",
         2,
         {{1, 595.276, 841.89}}},
        {"Pages:           3\nPage    2 size:  612 x 792 pts (letter)\nPage    2 rot:   90\n"
         "Page    3 size:  100 x 50 pts\nPage    3 rot:   270\n",
         3,
         {{2, 792, 612}, {3, 50, 100}}},
        {"Pages: 1\r\nPage size: 10 x 20 pts\r\nPage rot: 180\r\n", 1, {{1, 10, 20}}},
        {"Title:          Pages: 7\nEncrypted:      no\n", 0, {}}, // a value, not the key
        {"Pages:           many\nPage size:       wide x tall pts\nPage    x size:  1 x 2 pts\n",
         0,
         {}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        const PdfInfo info = ParsePdfInfo(c.report);
        EXPECT_EQ(info.pages, c.pages) << c.report;
        // Asserted, not just expected, because the loop below indexes `info.sizes` by the expected
        // count.
        ASSERT_EQ(info.sizes.size(), c.sizes.size()) << c.report;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(info.sizes[i].page, c.sizes[i].page) << c.report;
            EXPECT_DOUBLE_EQ(info.sizes[i].width, c.sizes[i].width) << c.report;
            EXPECT_DOUBLE_EQ(info.sizes[i].height, c.sizes[i].height) << c.report;
        }
    }
}

TEST_F(Vellpage, ThePageCountIsTheExitCode)
{
    // The text starts with a PDF header, so a look at the first bytes alone would not be enough to
    // refuse it.
    putFileBytes(work / "garbage.pdf", "%PDF-1.4\nthis is no PDF at all\n");
    putFileBytes(work / "empty.pdf", "");
    // An exit code holds no more than 255.
    ASSERT_TRUE(writePdf(work / "long.pdf", std::vector<Drawing>(300, Drawing{1, 1, {}})));
    // The code is the page count pinned at 255. Cut to eight bits instead, 300 pages would come
    // out as 44, and 256 as 0, which means failure.
    struct Case {
        std::filesystem::path file;
        int code;
    } cases[] = {
        {pdf, 2},
        {work / "long.pdf", 255},
        {work / "garbage.pdf", 0},
        {work / "empty.pdf", 0},
        {work / "missing.pdf", 0},
    };
    for (const Case& c : cases) {
        const ProgramRun r = run("Vellpage64", {c.file.string()});
        EXPECT_EQ(r.code, c.code) << c.file;
        // Error output must be empty exactly when the code is not 0, so a caller can take any
        // message as a failure.
        EXPECT_EQ(r.errors.empty(), c.code != 0) << c.file << ": " << r.errors;
    }
}

TEST_F(Vellpage, EveryPageBecomesA1BitG4TiffPageAtTheResolution)
{
    // A fractional resolution is rounded to a whole one, 199.6 to 200, and "0" asks for the
    // default. The rounded value must appear both in the resolution tags and in the pixel size.
    struct Case {
        const char* resolution;
        double dpi;
    } cases[] = {{"100", 100}, {"199.6", 200}, {"0", kDefaultPdfResolution}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        // The name stays the same for all passes, so the second and third conversions also have to
        // replace an existing file.
        const std::filesystem::path tiff = work / "pages.tif";
        const ProgramRun r = run("Vellpage64", {pdf.string(), tiff.string(), c.resolution});
        // When a PDF is converted, the exit code is the number of pages written.
        ASSERT_EQ(r.code, 2) << r.errors;
        const std::vector<Page> pages = libtiffPages(tiff);
        ASSERT_EQ(pages.size(), 2u);
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].bitsPerSample, 1);
            EXPECT_EQ(pages[i].compression, COMPRESSION_CCITTFAX4);
            EXPECT_EQ(pages[i].xDpi, c.dpi);
            EXPECT_EQ(pages[i].yDpi, c.dpi);
            // At 200 dpi page 1 should be 800 x 600 pixels; the comparison allows one pixel either
            // way in size and along the edges of the blocks.
            EXPECT_TRUE(showsWithinAPixel(pages[i], kTwoPages[i], c.dpi)) << "page " << i + 1;
        }
        // The exact listing shows that no working file stays beside the target and that a PDF
        // without layers gets no layer file.
        EXPECT_EQ(namesIn(work.path()), (std::vector<std::string>{"drawing.pdf", "pages.tif"}));
    }
}

TEST_F(Vellpage, OnePageAloneAndNoStaleLayerFile)
{
    const std::filesystem::path tiff = work / "page2.tif";
    putFileBytes(tiff, "an older file");
    // A layer file of another conversion would name this PDF's layers.
    putFileBytes(work / kPdfLayerFileName, "[LAYER]\nCOUNT=3\nLAYCOMM000=other\n");
    // The last two arguments are the first page and the number of pages, so "2", "1" converts page
    // 2 alone and the code is 1. The resolution may carry decimals.
    const ProgramRun r = run("Vellpage64", {pdf.string(), tiff.string(), "150.000000", "2", "1"});
    ASSERT_EQ(r.code, 1) << r.errors;
    const std::vector<Page> pages = libtiffPages(tiff);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].xDpi, 150);
    // Compared with the second drawing: page 2 of the PDF is now the first and only page of the
    // TIFF.
    EXPECT_TRUE(showsWithinAPixel(pages[0], kTwoPages[1], 150));
    // The layer file put there above is missing from this list, so the conversion must have
    // deleted it.
    EXPECT_EQ(namesIn(work.path()), (std::vector<std::string>{"drawing.pdf", "page2.tif"}));
}

TEST_F(Vellpage, TurnedPagesAreConvertedAsTheyAreShown)
{
    // 2 x 1 inches turned a quarter clockwise: shown 1 inch wide and 2 high,
    // the unturned page's left half-inch strip along its top.
    struct Case {
        // The expected drawings measure y downwards from the top of the page as shown. Turned by
        // 90 the strip lies along the top, y 0 to 0.5; turned by 270 it lies along the bottom, y
        // 1.5 to 2.
        int rotate;
        Drawing shown;
    } cases[] = {
        {0, {2, 1, {{0, 0, 0.5, 1}}}},
        {90, {1, 2, {{0, 0, 1, 0.5}}}},
        {270, {1, 2, {{0, 1.5, 1, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotate);
        const std::filesystem::path turned = work / "turned.pdf", tiff = work / "turned.tif";
        // 144 x 72 points are 2 x 1 inches, and the 36 x 72 rectangle is the left half-inch at
        // full height.
        putFileBytes(turned, handMadePdf(144, 72, c.rotate, 0, 0, 36, 72));
        const ProgramRun r = run("Vellpage64", {turned.string(), tiff.string(), "100"});
        ASSERT_EQ(r.code, 1) << r.errors;
        const std::vector<Page> pages = libtiffPages(tiff);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(showsWithinAPixel(pages[0], c.shown, 100));
    }
}

TEST_F(Vellpage, PagesCroppedSmallerThanTheirMediaAreConvertedAsTheCropBoxShows)
{
    // A 200 x 100 point sheet cropped to the 2 x 1 inches from (20, 10); the
    // black rectangle fills the crop box's left half-inch and runs on into
    // the media outside it, which must not show.
    struct Case {
        // The expected drawings are the same as for an uncropped 2 x 1 inch page, so neither the
        // sheet around the crop box nor its offset may show.
        int rotate;
        Drawing shown;
    } cases[] = {
        {0, {2, 1, {{0, 0, 0.5, 1}}}},
        {90, {1, 2, {{0, 0, 1, 0.5}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotate);
        const std::filesystem::path cropped = work / "cropped.pdf", tiff = work / "cropped.tif";
        // The crop box runs from x 20 to 164 and y 10 to 82, that is 144 x 72 points. The
        // rectangle ends at x 56, which leaves 56 - 20 = 36 points, half an inch, inside the box.
        putFileBytes(cropped, handMadePdf(200, 100, c.rotate, 0, 0, 56, 100, {20, 10, 164, 82}));
        PdfInfo info;
        std::string error;
        ASSERT_TRUE(QueryPdf(PopplerTools{}, cropped, 1, 1, &info, &error)) << error;
        ASSERT_EQ(info.sizes.size(), 1u);
        // The product is compared because a quarter turn swaps width and height. The crop box
        // gives 10368 square points, the whole sheet would give 20000.
        EXPECT_DOUBLE_EQ(info.sizes[0].width * info.sizes[0].height, 144.0 * 72);
        const ProgramRun r = run("Vellpage64", {cropped.string(), tiff.string(), "100"});
        ASSERT_EQ(r.code, 1) << r.errors;
        const std::vector<Page> pages = libtiffPages(tiff);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(showsWithinAPixel(pages[0], c.shown, 100));
    }
}

// Pages beyond the largest sheet a drawing opens (364 x 515 mm) are
// refused before anything is rendered: pdftoppm, played by a script that
// logs each start and then runs the real one, is never started for them,
// whatever the resolution. Pages of the largest sheet itself convert, at
// the size the page has (about 20.3 x 14.3 inches).
TEST_F(Vellpage, PagesBeyondTheLargestSheetAreRefusedBeforeRendering)
{
    // Inches per millimetre, since drawings are given in inches.
    constexpr double kMm = 1 / 25.4;
    struct Case {
        // The 10 dpi case is only 2000 pixels a side, so it has to be refused for its size on
        // paper and not for its pixels. The 520 x 360 mm pages exceed the limit in their long side
        // alone, and both directions are tried, because the sheet may lie either way.
        const char* name;
        Drawing page;
        const char* resolution;
        bool converts;
    } cases[] = {
        {"200 inches square", {200, 200, {}}, "10", false},
        {"200 inches square at 400 dpi", {200, 200, {}}, "400", false},
        {"520 x 360 mm", {520 * kMm, 360 * kMm, {}}, "100", false},
        {"360 x 520 mm", {360 * kMm, 520 * kMm, {}}, "100", false},
        {"515 x 364 mm", {515 * kMm, 364 * kMm, {{1, 1, 2, 2}}}, "100", true},
        {"364 x 515 mm", {364 * kMm, 515 * kMm, {{1, 1, 2, 2}}}, "50", true},
    };
    const std::filesystem::path log = own / "pdftoppm.log";
    PopplerTools tools;
    // The script adds a line to the log and then becomes the real pdftoppm with the same
    // arguments, so accepted pages are really rendered. The log is kept in `own`, because the work
    // folder holds the results and TMPDIR must be empty when the test ends.
    tools.pdftoppm = fakeTool("logging-pdftoppm",
                              "echo started >> '" + log.string() + "'\nexec pdftoppm \"$@\"");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path sheet = work / "sheet.pdf", tiff = work / "sheet.tif";
        ASSERT_TRUE(writePdf(sheet, {c.page}));
        // Without this a log from an earlier case would pass for a start made in this one.
        std::filesystem::remove(log);
        std::string error;
        const int code = RunVellpage({sheet.string(), tiff.string(), c.resolution}, tools, &error);
        if (!c.converts) {
            EXPECT_EQ(code, 0);
            EXPECT_NE(error.find("larger than the largest sheet"), std::string::npos) << error;
            EXPECT_FALSE(std::filesystem::exists(log)) << "pdftoppm was started";
            EXPECT_FALSE(std::filesystem::exists(tiff));
            continue;
        }
        ASSERT_EQ(code, 1) << error;
        // A single line means that the renderer was started once for the one page.
        EXPECT_EQ(fileBytes(log), "started\n");
        const std::vector<Page> pages = libtiffPages(tiff);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(showsWithinAPixel(pages[0], c.page, std::atof(c.resolution)));
        // Removed so that a refused case placed after a converting one would still find no target.
        std::filesystem::remove(tiff);
    }
}

TEST_F(Vellpage, BadCommandLinesAndInputsLeaveTheTargetAsItWas)
{
    putFileBytes(work / "garbage.pdf", "garbage");
    // The length is given because the text holds a NUL, at which a plain C string would end; 4
    // bytes of header and 7 of text make 11.
    putFileBytes(work / "garbage.tif", std::string("II*\0garbage", 11));
    const std::string out = (work / "out.file").string(), p = pdf.string();
    // The page arguments come as a pair, so four arguments are refused like six. The PDF has two
    // pages, which puts page 3 out of range; pages count from 1, and a count of 0 is no request.
    // With two arguments the input is read as a TIFF, which is why the PDF itself fails there.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {p, out, "100", "2"},
        {p, out, "100", "2", "1", "extra"},
        {p, out, "abc"},
        {p, out, "5000"},
        {p, out, "-100"},
        {p, out, "100", "3", "1"},
        {p, out, "100", "0", "1"},
        {p, out, "100", "2", "0"},
        {p, out, "100", "1.5", "1"},
        {(work / "garbage.pdf").string(), out, "100"},
        {(work / "missing.pdf").string(), out, "100"},
        {p, (work / "no-folder" / "out.tif").string(), "100"},
        {p, out},                               // a PDF is no TIFF
        {(work / "garbage.tif").string(), out}, // nor is this
        {(work / "missing.tif").string(), out},
    };
    for (const std::vector<std::string>& args : cases) {
        std::string line;
        for (const std::string& a : args)
            line += a + " ";
        // Written anew for each case, so damage done by one case cannot show up as a failure of
        // the next.
        putFileBytes(out, "the previous target");
        const ProgramRun r = run("Vellpage64", args);
        EXPECT_EQ(r.code, 0) << line;
        EXPECT_FALSE(r.errors.empty()) << line;
        // A refusal is exactly one line, whatever its cause.
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
        EXPECT_EQ(fileBytes(out), "the previous target") << line;
        // Beyond the inputs and the old target nothing may remain, not even a half-written file
        // beside the target.
        EXPECT_EQ(namesIn(work.path()), (std::vector<std::string>{"drawing.pdf", "garbage.pdf",
                                                                  "garbage.tif", "out.file"}))
            << line;
    }
}

TEST_F(Vellpage, OutsideToolsThatFailHangOrWriteGarbageGiveZero)
{
    // A 10 x 10 picture: a valid 1-bit TIFF of the wrong size.
    Page small;
    // Page 1 is 4 x 3 inches, about 400 x 300 pixels at the 100 dpi asked for below, so this
    // picture can be decoded but cannot be that page.
    small.width = small.height = 10;
    small.xDpi = small.yDpi = 100;
    small.px.assign(100, 1);
    const std::filesystem::path smallTiff = own / "small.tif";
    ASSERT_TRUE(libtiffWrite(smallTiff, {{small}}));
    // `for a` without a list walks the script's arguments, which leaves the last one in `$last`.
    // The fakes write to that name with ".tif" added, where the converter looks for the picture.
    const std::string lastArgument = "for a; do last=$a; done; ";
    // Each ends in its own error, so none passes for another's reason.
    struct Case {
        // The tools of each case; the plain names stand for the real programs. In the hanging
        // fakes `exec` turns the shell into the sleep, so the process that was started is the one
        // that hangs and no child of it is left running.
        std::string pdfinfo, pdftoppm;
        // A part of the error that only the intended failure gives. The `hangs` test below also
        // compares it with "time ran out", so the two texts must be changed together.
        const char* says;
    } cases[] = {
        {fakeTool("info-hangs", "exec sleep 30"), "pdftoppm", "time ran out"},
        {fakeTool("info-fails", "echo broken >&2; exit 1"), "pdftoppm", "code 1: broken"},
        {fakeTool("info-garbage", "echo hello"), "pdftoppm", "reported no pages"},
        {(own / "no-such-tool").string(), "pdftoppm", "cannot start"},
        {"pdfinfo", fakeTool("ppm-hangs", "exec sleep 30"), "time ran out"},
        {"pdfinfo", fakeTool("ppm-fails", "exit 1"), "exited with code 1"},
        {"pdfinfo", fakeTool("ppm-nothing", "exit 0"), "wrote no picture"},
        {"pdfinfo", fakeTool("ppm-garbage", lastArgument + "echo garbage > \"$last.tif\""),
         "unusable"},
        {"pdfinfo",
         fakeTool("ppm-small", lastArgument + "cp '" + smallTiff.string() + "' \"$last.tif\""),
         "not the page's size"},
    };
    const std::filesystem::path tiff = work / "out.tif";
    for (const Case& c : cases) {
        // Built anew for each case, so a shortened time limit does not reach the next one.
        PopplerTools tools;
        tools.pdfinfo = c.pdfinfo;
        tools.pdftoppm = c.pdftoppm;
        // Only the hanging tools are hurried: a loaded machine may take
        // longer than that to start a shell that answers at once.
        const bool hangs = c.says == std::string("time ran out");
        // Only the limit of the replaced tool is cut to 500 ms; the real tool in the same case
        // keeps its normal time.
        if (hangs && c.pdfinfo != "pdfinfo")
            tools.infoTimeout = std::chrono::milliseconds(500);
        if (hangs && c.pdftoppm != "pdftoppm")
            tools.renderTimeout = std::chrono::milliseconds(500);
        putFileBytes(tiff, "the previous target");
        std::string error;
        // Called in-process because the tools and their time limits are handed over in the
        // `PopplerTools` argument.
        EXPECT_EQ(RunVellpage({pdf.string(), tiff.string(), "100"}, tools, &error), 0) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // Rendering may fail after work has begun, yet the old target must keep its bytes, so it
        // may be replaced only once the new file is complete.
        EXPECT_EQ(fileBytes(tiff), "the previous target") << c.says;
        EXPECT_EQ(namesIn(work.path()), (std::vector<std::string>{"drawing.pdf", "out.tif"}))
            << c.says;
    }
}

TEST_F(Vellpage, TiffPagesBecomePdfPagesOfTheirSizeAndComeBack)
{
    // Page 1 at 200 dpi, page 2 at 100 dpi: each PDF page is its image's
    // size in inches, whatever its resolution.
    const Page first = rasterize(kTwoPages[0], 200), second = rasterize(kTwoPages[1], 100);
    const std::filesystem::path tiff = work / "pages.tif", out = work / "pages.pdf";
    ASSERT_TRUE(libtiffWrite(tiff, {{first, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE},
                                    {second, COMPRESSION_PACKBITS, PHOTOMETRIC_MINISBLACK}}));
    putFileBytes(out, "the previous PDF");
    ProgramRun r = run("Vellpage64", {tiff.string(), out.string()});
    // In this direction the code is 1 for success and not the page count: two pages are written
    // here.
    ASSERT_EQ(r.code, 1) << r.errors;

    PdfInfo info;
    std::string error;
    ASSERT_TRUE(QueryPdf(PopplerTools{}, out, 1, 2, &info, &error)) << error;
    ASSERT_EQ(info.pages, 2);
    ASSERT_EQ(info.sizes.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // 72 points to the inch: page 1 should be about 288 x 216 points and page 2 about 216 x
        // 288.
        EXPECT_NEAR(info.sizes[i].width, kTwoPages[i].widthInches * 72, 1) << i;
        EXPECT_NEAR(info.sizes[i].height, kTwoPages[i].heightInches * 72, 1) << i;
    }

    const std::filesystem::path back = work / "back.tif";
    // Three arguments convert back from PDF to TIFF, and the code is the page count again. Page 2
    // was stored at 100 dpi and is now rendered at 200, so its size in inches is what has to
    // survive.
    r = run("Vellpage64", {out.string(), back.string(), "200"});
    ASSERT_EQ(r.code, 2) << r.errors;
    const std::vector<Page> pages = libtiffPages(back);
    ASSERT_EQ(pages.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(showsWithinAPixel(pages[i], kTwoPages[i], 200)) << "page " << i + 1;
    EXPECT_EQ(namesIn(work.path()),
              (std::vector<std::string>{"back.tif", "drawing.pdf", "pages.pdf", "pages.tif"}));
}

TEST_F(Vellpage, TiffPagesBecomePdfPagesOfExactlyTheirSizeWithEveryRowAndColumn)
{
    // Sizes of no whole number of points: 1001 x 703 pixels at 200 dpi are
    // 360.36 x 253.08 points, 333 x 251 at 150 dpi 159.84 x 120.48. A black
    // frame and a diagonal show the last row and column; pdftoppm renders
    // each page at its image's resolution.
    struct Size {
        uint32_t width, height;
        double dpi;
    } sizes[] = {{1001, 703, 200}, {333, 251, 150}};
    std::vector<TiffPageSpec> specs;
    for (const Size& s : sizes) {
        Page p;
        p.width = s.width;
        p.height = s.height;
        p.xDpi = p.yDpi = s.dpi;
        p.px.assign(size_t(p.width) * p.height, 0);
        // The frame marks the outermost rows and columns, and the diagonal moves along with y, so
        // a row lost or doubled in the middle shifts it and breaks the exact comparison below.
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x)
                p.at(x, y) = x == 0 || y == 0 || x + 1 == p.width || y + 1 == p.height ||
                             x == y * p.width / p.height;
        specs.push_back({p, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE});
    }
    const std::filesystem::path tiff = work / "framed.tif", out = work / "framed.pdf";
    ASSERT_TRUE(libtiffWrite(tiff, specs));
    const ProgramRun r = run("Vellpage64", {tiff.string(), out.string()});
    ASSERT_EQ(r.code, 1) << r.errors;

    PdfInfo info;
    std::string error;
    ASSERT_TRUE(QueryPdf(PopplerTools{}, out, 1, 2, &info, &error)) << error;
    ASSERT_EQ(info.sizes.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        // Rounding to whole points would make 360.36 into 360, an error far above this tolerance.
        EXPECT_NEAR(info.sizes[i].width, sizes[i].width / sizes[i].dpi * 72, 1e-3);
        EXPECT_NEAR(info.sizes[i].height, sizes[i].height / sizes[i].dpi * 72, 1e-3);
        std::filesystem::path picture;
        // The picture goes to `own`, because a file left in the TMPDIR folder would fail the check
        // made when the test ends.
        ASSERT_TRUE(RenderPdfPage(PopplerTools{}, out, int(i) + 1, sizes[i].dpi, own.path(),
                                  &picture, &error))
            << error;
        const std::vector<Page> rendered = libtiffPages(picture);
        ASSERT_EQ(rendered.size(), 1u);
        // 360.36 points at 200 dpi are 1001 pixels again, so here the size must match exactly,
        // without the one pixel allowed elsewhere.
        ASSERT_EQ(rendered[0].width, specs[i].page.width);
        ASSERT_EQ(rendered[0].height, specs[i].page.height);
        // Compared pixel for pixel: at the image's own resolution the renderer has nothing to
        // scale, so a shift or a blurred edge shows.
        EXPECT_TRUE(rendered[0].px == specs[i].page.px);
    }
}

} // namespace

// qpdf's description of a PDF, written by hand: the groups wherever the
// catalog keeps them, their names and which are shown at first.
TEST(PdfLayerJson, GroupsAreReadWhereverTheCatalogKeepsThem)
{
    // Wraps the case's objects in a description whose trailer names object 1 as the root and which
    // already holds the groups 5 and 6. The raw strings need the delimiter `j` because the text
    // itself contains `)"`, which would end a plain raw string. Group 6 has its name as
    // hexadecimal bytes and must come out as UTF-8, with e4 turned into c3 a4.
    const auto described = [](const std::string& objects) {
        return R"j({"version":2,"qpdf":[{"jsonversion":2},{)j"
               R"j("trailer":{"value":{"/Root":"1 0 R","/Size":9}},)j"
               R"j("obj:5 0 R":{"value":{"/Type":"/OCG","/Name":"u:Walls (new)"}},)j"
               R"j("obj:6 0 R":{"value":{"/Type":"/OCG","/Name":"b:4ce4"}},)j" +
               objects + "}]}";
    };
    struct Case {
        const char* what;
        std::string json;
        // The names and first states in the order of the group list. A group listed twice counts
        // once, at its first place: 6, 5, 6 gives 6, 5. With a base state of OFF only the groups
        // under `/ON` are shown. One bad entry in the list gives no layers at all, even if the
        // others are good.
        std::vector<std::pair<std::string, bool>> layers;
        // The object that holds the default configuration `/D`, directly or nested, or that is the
        // configuration itself; empty when no layers are read.
        std::string holder;
        // The path from the holder's value down to the configuration: two keys when all is in the
        // catalog, only `/D` when the properties are an object of their own, none when the
        // configuration is one.
        std::vector<std::string> keys;
    } cases[] = {
        {"in the catalog",
         described(R"j("obj:1 0 R":{"value":{"/OCProperties":{"/OCGs":["5 0 R","6 0 R"],)j"
                   R"j("/D":{"/OFF":["6 0 R"]}}}})j"),
         {{"Walls (new)", true}, {"L\xc3\xa4", false}},
         "obj:1 0 R",
         {"/OCProperties", "/D"}},
        {"list of its own, base state off",
         described(R"j("obj:1 0 R":{"value":{"/OCProperties":"7 0 R"}},)j"
                   R"j("obj:7 0 R":{"value":{"/OCGs":["6 0 R","5 0 R","6 0 R"],)j"
                   R"j("/D":{"/BaseState":"/OFF","/ON":["5 0 R"]}}})j"),
         {{"L\xc3\xa4", false}, {"Walls (new)", true}},
         "obj:7 0 R",
         {"/D"}},
        {"configuration of its own",
         described(R"j("obj:1 0 R":{"value":{"/OCProperties":{"/OCGs":["5 0 R"],"/D":"8 0 R"}}},)j"
                   R"j("obj:8 0 R":{"value":{"/Order":["5 0 R"]}})j"),
         {{"Walls (new)", true}},
         "obj:8 0 R",
         {}},
        {"no groups", described(R"j("obj:1 0 R":{"value":{"/Type":"/Catalog"}})j"), {}, "", {}},
        {"a group that is no object",
         described(
             R"j("obj:1 0 R":{"value":{"/OCProperties":{"/OCGs":["5 0 R",{"/Name":"u:x"}]}}})j"),
         {},
         "",
         {}},
        {"a root that is no reference",
         R"j({"qpdf":[{},{"trailer":{"value":{"/Root":"u:1 0 R"}}}]})j",
         {},
         "",
         {}},
        {"not JSON", "{", {}, "", {}},
        {"no objects", R"j({"qpdf":[1,2]})j", {}, "", {}},
        {"nothing", "", {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Text that is cut off, empty or of the wrong shape gives an empty result; the parser has
        // no other way here to report it.
        const PdfLayers got = ParsePdfLayers(c.json);
        ASSERT_EQ(got.layers.size(), c.layers.size());
        for (size_t i = 0; i < c.layers.size(); ++i) {
            EXPECT_EQ(got.layers[i].name, c.layers[i].first);
            EXPECT_EQ(got.layers[i].visible, c.layers[i].second);
        }
        EXPECT_EQ(got.holder, c.holder);
        EXPECT_EQ(got.configurationKeys, c.keys);
    }
}

namespace {

// The three blocks used on this page do not overlap, so anything drawn on the wrong layer's page
// shows up as wrong pixels.
const Drawing kOutside = {4, 3, {{0.2, 0.2, 0.6, 0.6}}};
// The first group is shown at first and the second is hidden. One name has parentheses, which
// delimit strings in PDF, and the other has bytes beyond ASCII; both must reach the layer file
// unchanged.
const std::vector<PdfGroup> kGroups = {
    {"Walls (new)", true, {{0.5, 1.0, 1.5, 1.75}}},
    {"\xe3\x83\xac\xe3\x82\xa4\xe3\x83\xa4 2", false, {{2.0, 2.0, 3.5, 2.5}}},
};

} // namespace

// A page with layers becomes a page per layer, each holding that layer's
// drawing alone, after the drawing outside every layer when there is any;
// the layer file names them and says which the PDF shows at first.
TEST_F(Vellpage, APageWithLayersBecomesAPagePerLayer)
{
    struct Split {
        // Where the PDF keeps its layer settings. All three placements must give the same pages.
        GroupPlacement placement;
        bool outside;
    } splits[] = {
        {GroupPlacement::InCatalog, true},
        {GroupPlacement::OwnProperties, false},
        {GroupPlacement::OwnConfiguration, true},
    };
    for (const Split& c : splits) {
        SCOPED_TRACE(int(c.placement));
        const Drawing outside = c.outside ? kOutside : Drawing{4, 3, {}};
        const std::filesystem::path layered = work / "layered.pdf", tiff = work / "layers.tif";
        putFileBytes(layered, layeredPdf(4, 3, outside.black, kGroups, c.placement));
        const ProgramRun r = run("Vellpage64", {layered.string(), tiff.string(), "72"});
        const std::vector<Page> pages = libtiffPages(tiff);
        // The order the TIFF must have: the drawing outside the layers first, if there is any,
        // then the groups as listed. The hidden group gets its page too.
        std::vector<Drawing> want;
        if (c.outside)
            want.push_back(kOutside);
        for (const PdfGroup& g : kGroups)
            want.push_back({4, 3, g.black});
        // The code counts the pages written, not those of the PDF: one PDF page gives 3 with the
        // outside drawing and 2 without.
        ASSERT_EQ(r.code, int(want.size())) << r.errors;
        ASSERT_EQ(pages.size(), want.size());
        for (size_t i = 0; i < pages.size(); ++i)
            EXPECT_TRUE(showsWithinAPixel(pages[i], want[i], 72)) << "page " << i;
        // Entries are numbered by TIFF page from 0. The outside drawing takes page 0 and is
        // included in COUNT, but has no entry of its own, so the layers then start at 001.
        const std::string first = c.outside ? "1" : "0", second = c.outside ? "2" : "1";
        EXPECT_EQ(fileBytes(work / kPdfLayerFileName),
                  "[LAYER]\r\nCOUNT=" + std::to_string(want.size()) + "\r\nLAYSW00" + first +
                      "=1\r\nLAYCOMM00" + first + "=\"Walls (new)\"\r\nLAYSW00" + second +
                      "=0\r\nLAYCOMM00" + second + "=\"" + kGroups[1].name + "\"\r\n");
        // Removed so that the next pass cannot succeed on the file this one left.
        std::filesystem::remove(work / kPdfLayerFileName);
    }
}

// Without qpdf, or when qpdf fails, and for conversions of several pages,
// the page is converted as the PDF shows it and no layer file is written.
TEST_F(Vellpage, PagesAreShownWholeWhenTheirLayersCannotBeSplit)
{
    const std::filesystem::path layered = work / "layered.pdf", tiff = work / "whole.tif";
    putFileBytes(layered, layeredPdf(4, 3, kOutside.black, kGroups));
    Drawing shown = kOutside; // the second layer is hidden at first
    shown.black.push_back(kGroups[0].black[0]);
    // Calls whose first argument begins with `--update` write garbage to the output file, and the
    // rest go to the real qpdf. The layers are thus read correctly and the failure comes only
    // later, when the copies are to be rendered.
    const std::string copies = "for a; do last=$a; done; case \"$1\" in --update*) "
                               "echo broken > \"$last\";; *) exec qpdf \"$@\";; esac";
    // The four ways to fail, in the order a conversion meets them: qpdf does not start, exits with
    // an error, describes the file in broken JSON, or makes unusable copies.
    for (const std::string& qpdf :
         {(own / "no-such-qpdf").string(), fakeTool("qpdf-fails", "exit 2"),
          fakeTool("qpdf-garbage", "echo '{'"), fakeTool("qpdf-bad-copies", copies)}) {
        SCOPED_TRACE(qpdf);
        PopplerTools tools;
        tools.qpdf = qpdf;
        std::string error;
        // Falling back to the whole page is a success, so the code is 1, the one page written.
        ASSERT_EQ(RunVellpage({layered.string(), tiff.string(), "72"}, tools, &error), 1) << error;
        const std::vector<Page> pages = libtiffPages(tiff);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(showsWithinAPixel(pages[0], shown, 72));
        // Holds for the broken copies too, where the layers were already known: the layer file may
        // not be written before the split has succeeded.
        EXPECT_FALSE(std::filesystem::exists(work / kPdfLayerFileName));
    }
}
