// The whole road from a PDF to layers: a two-page PDF drawn by Qt's PDF
// writer opens through the installed page converter (Poppler renders, our
// writer makes the TIFF, the document reads it) as one layer per page,
// with the drawing's pixels at the resolution the user asked for; a page
// with PDF layers opens as one layer per PDF layer under its name; and a
// drawing saved as TIFF and PDF through the same programs opens back.
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "document/aux_programs.h"
#include "environment/install_folder.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/hand_made_pdf.h"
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
        dialogs.dpiAnswer = dpi;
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

// A drawing saved as TIFF and as PDF through the installed programs (the
// page manager finishes the TIFF, the converter makes the PDF) opens back
// through the open with the drawing's pixels at the drawing's resolution.
TEST_F(OpenPdf, SavedRasterFilesOpenBackWithTheirPixels)
{
    constexpr double kDpi = 100;
    BitModel model(300, 400); // 4 × 3 inches
    fillRect(model, 100, 100, 199, 199);
    fillRect(model, 50, 220, 349, 239);
    for (uint32_t i = 0; i < 200; ++i)
        model.at(150 + i, 20 + i / 4) = 1;
    CFsDoc doc;
    ASSERT_TRUE(doc.AllocLayerTable());
    writeTiff(path("paint.tif"), model, kDpi, kDpi);
    ASSERT_EQ(doc.Layer(0).LoadImageFile(u16("paint.tif"), -1), 1);
    engineCurrentLayerNumber = INT32_MIN;
    doc.resolutionX = doc.resolutionY = kDpi;
    doc.pixelsPerMmX = doc.pixelsPerMmY = kDpi / 25.4;
    doc.MakeEngineLayerCurrent(0);
    ASSERT_TRUE(doc.CreateMissingLayers());

    for (const char* name : {"saved.tif", "saved.pdf"}) {
        SCOPED_TRACE(name);
        headlessUi().reset();
        const std::filesystem::path target = dir / name;
        ASSERT_EQ(doc.OnSaveDocument(target), 1);
        EXPECT_TRUE(headlessUi().messages().empty());
        doc.UnlockFiles();

        dialogs.dpiAnswer = kDpi;
        CFsDoc back;
        ASSERT_EQ(back.OnOpenDocument(target), 1);
        EXPECT_TRUE(headlessUi().messages().empty());
        EXPECT_EQ(back.resolutionX, kDpi);
        // The TIFF comes back pixel for pixel; the PDF's rendering may move
        // an edge by a pixel, nothing more.
        const BitModel got = pixels(back, 0);
        ASSERT_EQ(got.rows, model.rows);
        ASSERT_EQ(got.columns, model.columns);
        size_t wrong = 0, edges = 0;
        for (uint32_t y = 0; y < model.rows; ++y)
            for (uint32_t x = 0; x < model.columns; ++x) {
                if (got.at(x, y) == model.at(x, y))
                    continue;
                bool edge = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int64_t nx = int64_t(x) + dx, ny = int64_t(y) + dy;
                        edge =
                            edge || (nx >= 0 && ny >= 0 && nx < model.columns && ny < model.rows &&
                                     model.at(uint32_t(nx), uint32_t(ny)) != model.at(x, y));
                    }
                ++(edge ? edges : wrong);
            }
        EXPECT_EQ(wrong, 0u);
        if (target.extension() == ".tif") {
            EXPECT_EQ(edges, 0u);
        }
        EXPECT_EQ(back.Layer(1).blank, 1);
        back.OnCloseDocument();
        EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the programs' files are gone";
    }
}

// A one-page PDF with two layers and a drawing outside them opens as three
// layers: the drawing outside, then each PDF layer alone under its name,
// shown as the PDF shows it at first.
TEST_F(OpenPdf, APageWithTwoLayersOpensWithTheirNames)
{
    constexpr double kDpi = 100;
    const std::vector<InchRect> outside = {{0.2, 0.2, 0.6, 0.6}};
    const std::vector<InchRect> walls = {{0.5, 1.0, 1.5, 1.75}};
    const std::vector<InchRect> notes = {{2.0, 2.0, 3.5, 2.5}};
    const auto inches = [](const std::vector<InchRect>& rects) {
        std::vector<hand_made_pdf::InchRect> out;
        for (const InchRect& r : rects)
            out.push_back({r.x0, r.y0, r.x1, r.y1});
        return out;
    };
    const std::filesystem::path pdf = dir / "layered.pdf";
    std::ofstream(pdf, std::ios::binary)
        << hand_made_pdf::layeredPdf(kPageWidth, kPageHeight, inches(outside),
                                     {{"Walls", true, inches(walls)},
                                      {"\xe6\xb3\xa8\xe8\xa8\x98 (notes)", false, inches(notes)}});

    dialogs.dpiAnswer = kDpi;
    CFsDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(pdf), 1);
    EXPECT_TRUE(headlessUi().messages().empty());
    struct Want {
        std::u16string name;
        int visible;
        const std::vector<InchRect>* black;
    } const want[] = {{u"", 1, &outside}, {u"Walls", 1, &walls}, {u"注記 (notes)", 0, &notes}};
    for (int32_t layer = 0; layer < 3; ++layer) {
        SCOPED_TRACE(layer);
        const Want& w = want[layer];
        EXPECT_EQ(std::u16string(doc.Layer(layer).name), w.name);
        EXPECT_EQ(doc.Layer(layer).visible, w.visible);
        const BitModel m = pixels(doc, layer);
        ASSERT_NEAR(m.columns, kPageWidth * kDpi, 1);
        size_t wrong = 0;
        for (uint32_t y = 0; y < m.rows; ++y)
            for (uint32_t x = 0; x < m.columns; ++x) {
                const int expected = expectedPixel(*w.black, kDpi, x, y);
                wrong += expected >= 0 && m.at(x, y) != expected;
            }
        EXPECT_EQ(wrong, 0u);
    }
    EXPECT_EQ(doc.Layer(3).blank, 1);
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the converter's files are gone";
}
