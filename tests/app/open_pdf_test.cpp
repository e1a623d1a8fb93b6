// The whole road from a PDF to layers: a two-page PDF drawn by Qt's PDF
// writer opens through the installed page converter (Poppler renders, our
// writer makes the TIFF, the document reads it) as one layer per page,
// with the drawing's pixels at the resolution the user asked for.
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "document/aux_programs.h"
#include "environment/install_folder.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/qt_application.h"

namespace {

// Rectangles in inches from a page's top-left corner.
struct InchRect {
    double x0, y0, x1, y1;
};
constexpr double kPageWidth = 4; // inches
constexpr double kPageHeight = 3;
const std::vector<std::vector<InchRect>> kPages = {
    {{1, 1, 2, 2}, {0.5, 2.2, 3.5, 2.4}},
    {{2, 0.5, 3.5, 1.5}},
};

bool writePdf(const std::filesystem::path& file)
{
    constexpr int kUnits = 1200; // the writer's units per inch
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setResolution(kUnits);
    if (!writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(kPageWidth, kPageHeight), QPageSize::Inch, QString(),
                                  QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0))))
        return false;
    QPainter painter;
    for (size_t i = 0; i < kPages.size(); ++i) {
        if (i == 0 ? !painter.begin(&writer) : !writer.newPage())
            return false;
        for (const InchRect& r : kPages[i])
            painter.fillRect(QRectF(r.x0 * kUnits, r.y0 * kUnits, (r.x1 - r.x0) * kUnits,
                                    (r.y1 - r.y0) * kUnits),
                             Qt::black);
    }
    return painter.end();
}

// 1 black, 0 white, -1 within a pixel of an edge (either may be right).
int expectedPixel(const std::vector<InchRect>& page, double dpi, uint32_t x, uint32_t y)
{
    const double cx = (x + 0.5) / dpi, cy = (y + 0.5) / dpi, margin = 1.0 / dpi;
    int result = 0;
    for (const InchRect& r : page) {
        const bool inside =
            cx > r.x0 + margin && cx < r.x1 - margin && cy > r.y0 + margin && cy < r.y1 - margin;
        const bool near =
            cx > r.x0 - margin && cx < r.x1 + margin && cy > r.y0 - margin && cy < r.y1 + margin;
        if (inside)
            return 1;
        if (near)
            result = -1;
    }
    return result;
}

} // namespace

class OpenPdf : public DocObjectTest {
protected:
    std::filesystem::path tmp;

    void SetUp() override
    {
        (void)TestApplication();
        DocObjectTest::SetUp();
        tmp = dir / "tmp";
        std::filesystem::create_directories(tmp);
        if (const char* old = std::getenv("TMPDIR"))
            oldTmpdir_ = old;
        ::setenv("TMPDIR", tmp.c_str(), 1);
        SetInstallFolder(TM_PROGRAMS_DIR);
        docApp().firstNewDone = true;
    }
    void TearDown() override
    {
        SetInstallFolder({});
        if (oldTmpdir_)
            ::setenv("TMPDIR", oldTmpdir_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        DocObjectTest::TearDown();
    }
    BitModel pixels(CFsDoc& doc, int32_t layer)
    {
        engineCurrentLayerNumber = INT32_MIN;
        doc.MakeEngineLayerCurrent(layer);
        BitModel m = saved(doc.Layer(layer));
        engineCurrentLayerNumber = INT32_MIN;
        return m;
    }

private:
    std::optional<std::string> oldTmpdir_;
};

TEST_F(OpenPdf, TwoPagesOpenAsLayersWithTheirPixelsAtTheAskedResolution)
{
    const std::filesystem::path pdf = dir / "two pages.pdf";
    ASSERT_TRUE(writePdf(pdf));
    for (const double dpi : {100.0, 150.0}) {
        SCOPED_TRACE(dpi);
        headlessUi().reset();
        frame.dpiAnswer = dpi;
        headlessUi().queueAnswer(MessageAnswer::Yes); // read every page
        CFsDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(pdf), 1);
        ASSERT_EQ(headlessUi().messages().size(), 1u) << "only the several-pages question";
        EXPECT_EQ(doc.resolutionX, dpi);
        EXPECT_EQ(doc.resolutionY, dpi);
        for (int32_t page = 0; page < 2; ++page) {
            SCOPED_TRACE(page);
            const BitModel m = pixels(doc, page);
            EXPECT_NEAR(m.columns, kPageWidth * dpi, 1);
            EXPECT_NEAR(m.rows, kPageHeight * dpi, 1);
            size_t wrong = 0;
            for (uint32_t y = 0; y < m.rows; ++y)
                for (uint32_t x = 0; x < m.columns; ++x) {
                    const int want = expectedPixel(kPages[size_t(page)], dpi, x, y);
                    wrong += want >= 0 && m.at(x, y) != want;
                }
            EXPECT_EQ(wrong, 0u);
        }
        EXPECT_EQ(doc.Layer(2).blank, 1);
        EXPECT_EQ(doc.PathName(), pdf);
        EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the converter's files are gone";
    }
}
