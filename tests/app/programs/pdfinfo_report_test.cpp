// pdfinfo's report read whatever a line holds: sizes that are no measure
// of a page are passed over like any other odd value. Each report is also
// a seed of the report's fuzz target.
#include <gtest/gtest.h>

#include <string>

#include "app/programs/poppler.h"
#include "tests/support/fuzz_seeds.h"

TEST(PdfInfoReport, SizesThatAreNoNumbersArePassedOver)
{
    struct Case {
        const char* report;
        size_t sizes; // of page 2, 612 x 792, when 1
    } cases[] = {
        {"Pages: 2\nPage    1 size: inf x 792 pts\nPage    2 size: 612 x 792 pts\n", 1},
        {"Pages: 2\nPage    1 size: 612 x INFINITY pts\nPage    2 size: 612 x 792 pts\n", 1},
        {"Pages: 2\nPage    1 size: nan x nan pts\nPage    2 size: 612 x 792 pts\n", 1},
        {"Pages: 2\nPage    1 size: 1e999 x 5 pts\nPage    2 size: 612 x 792 pts\n", 1},
        {"Pages: 2\nPage    2 size: 612 x 792 pts\nPage    2 size: inf x inf pts\n", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        writeFuzzSeed("pdfinfo", "odd_size" + std::to_string(n++), c.report);
        const PdfInfo info = ParsePdfInfo(c.report);
        EXPECT_EQ(info.pages, 2) << c.report;
        ASSERT_EQ(info.sizes.size(), c.sizes) << c.report;
        EXPECT_EQ(info.sizes[0].page, 2) << c.report;
        EXPECT_EQ(info.sizes[0].width, 612) << c.report;
        EXPECT_EQ(info.sizes[0].height, 792) << c.report;
    }
    // The report of a real two-page file, as a seed.
    writeFuzzSeed("pdfinfo", "two_pages",
                  "Producer:       Qt 6.4.2\nPages:           2\nEncrypted:       no\n"
                  "Page    1 size:  595.276 x 841.89 pts (A4)\nPage    1 rot:   0\n"
                  "Page    2 size:  612 x 792 pts (letter)\nPage    2 rot:   90\n");
}
