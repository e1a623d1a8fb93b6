// Printing through the main frame: an A3 drawing with a scan and vectors
// printed to PDF by the File menu's print, read back by Poppler (pdfinfo
// for the paper, pdftoppm for the pixels) and compared with the band
// printer's own page and with positions worked out by hand; the page
// setup's paper, orientation and margins on the printed page; and the
// print preview from the File menu.
#include <QApplication>
#include <QGraphicsView>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <sstream>

#include "app/fs_view_widget.h"
#include "app/print_job.h"
#include "dialogs/model/dlg_page_new.h"
#include "entities/line.h"
#include "environment/paper_sizes.h"
#include "platform/process.h"
#include "tests/app/main_frame_fixture.h"

namespace {

using Answer = ScriptedDialogHost::Answer;

// The scan: 127 dpi, 5 pixels per mm, so that the sheet is whole mm.
constexpr int32_t kDpi = 127;
constexpr int32_t kPixelsPerMm = 5;
// The PDF is drawn and read at this resolution.
constexpr int32_t kPrintDpi = 150;

// A box in mm on the sheet.
struct MmBox {
    double x0, y0, x1, y1;
};
constexpr MmBox kScanBlock{50, 40, 150, 120};    // black in the scan
constexpr MmBox kVectorLine{200, 200, 400, 200}; // a vector line

// Where the band printer puts sheet point (x, y) mm on paper of w × h
// pixels at `dpi` with margins in mm, fitted: the printable area is the
// whole paper (a PDF has no unprintable margin), the margins are cut off
// it in whole pixels and the sheet is scaled into what is left.
struct Placement {
    double left, top, scale;
};
Placement fitted(int32_t w, int32_t h, double sheetW, double sheetH, const double margins[4],
                 double paperWmm, double paperHmm)
{
    const double px = w / std::round(paperWmm), py = h / std::round(paperHmm);
    const double mL = std::trunc(px * margins[0]), mR = std::trunc(px * margins[2]);
    const double mT = std::trunc(py * margins[1]), mB = std::trunc(py * margins[3]);
    return {mL, mT, std::min((w - mL - mR) / sheetW, (h - mT - mB) / sheetH)};
}

bool dark(QRgb c)
{
    return qGray(c) < 160;
}

// The page marks' highlight colour stands out from the drawing's black,
// white and greys.
int colouredPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const int high = std::max({qRed(c), qGreen(c), qBlue(c)});
            const int low = std::min({qRed(c), qGreen(c), qBlue(c)});
            n += high - low > 40;
        }
    return n;
}

// The bounding box of the dark pixels inside `within` (device pixels).
QRect darkBox(const QImage& image, const QRect& within)
{
    QRect box;
    for (int y = std::max(0, within.top()); y <= std::min(image.height() - 1, within.bottom()); ++y)
        for (int x = std::max(0, within.left()); x <= std::min(image.width() - 1, within.right());
             ++x)
            if (dark(image.pixel(x, y)))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

class PrintFrameTest : public ProgramFrameFixture {
protected:
    void SetUp() override
    {
        ProgramFrameFixture::SetUp();
        app->runPrintSetupDialog = [](QPrinter&) {};
        app->runPrintDialog = [this](QPrinter&) {
            ++printDialogs;
            return printDialogAnswer;
        };
        // The run's printer writes a PDF at the test's resolution; it
        // starts on A4 portrait, which the drawing's page setup replaces.
        QPrinter& printer = app->Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path("out.pdf")));
        printer.setResolution(kPrintDpi);
        (void)printer.setPageSize(QPageSize(QPageSize::A4));
        (void)printer.setPageOrientation(QPageLayout::Portrait);
    }

    // An A3 landscape drawing: the scan block on layer 0 and the line,
    // the page margins as given.
    CFsDoc& openDrawing(const double margins[4])
    {
        const int32_t w = 420 * kPixelsPerMm, h = 297 * kPixelsPerMm;
        BitModel scan(static_cast<uint32_t>(h), static_cast<uint32_t>(w)); // rows, columns
        for (int32_t y = int32_t(kScanBlock.y0 * kPixelsPerMm);
             y < int32_t(kScanBlock.y1 * kPixelsPerMm); ++y)
            for (int32_t x = int32_t(kScanBlock.x0 * kPixelsPerMm);
                 x < int32_t(kScanBlock.x1 * kPixelsPerMm); ++x)
                scan.at(uint32_t(x), uint32_t(y)) = true;
        writeTiff(path("scan.tif"), scan, kDpi, kDpi);
        auto doc = std::make_unique<CFsDoc>();
        EXPECT_TRUE(doc->AllocLayerTable());
        EXPECT_EQ(doc->Layer(0).CreateBlankImage(w, h, kDpi, kDpi), 1);
        EXPECT_TRUE(doc->CreateMissingLayers());
        doc->resolutionX = doc->resolutionY = kDpi;
        doc->pixelsPerMmX = doc->pixelsPerMmY = kPixelsPerMm;
        doc->paperIndex = 2; // A3
        doc->orientation = 1;
        for (int i = 0; i < 4; ++i)
            doc->margins[i] = margins[i];
        doc->UpdateSheetSize();
        EXPECT_EQ(doc->Layer(0).PasteFileFloating(u16("scan.tif")), 1);
        EXPECT_EQ(doc->Layer(0).CancelSelection(), 1);
        doc->Layer(0).blank = 0;
        auto line = std::make_unique<CKRVLine>();
        line->start = {kVectorLine.x0, kVectorLine.y0};
        line->end = {kVectorLine.x1, kVectorLine.y1};
        EXPECT_GT(doc->RootGroup()->AppendEntity(std::move(line), 1), 0);
        DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
        QTest::qWait(0);
        return window->Document();
    }

    CFsView& activeView() { return mainFrame->ActiveDocumentWindow()->ViewWidget().View(); }

    void runMenuItem(uint32_t command)
    {
        QAction* item = ShownMenuItem(command);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QTest::qWait(0);
    }

    // The printed PDF's page size in points, as pdfinfo reads it.
    QSizeF pdfPageSize()
    {
        const ProcessResult info =
            runProcess({"pdfinfo", path("out.pdf")}, {}, {dir / "info.txt", {}});
        EXPECT_TRUE(info.exitedWith(0)) << describe(info);
        const std::string text = readFile(dir / "info.txt");
        const size_t at = text.find("Page size:");
        if (at == std::string::npos)
            return {};
        double w = 0, h = 0;
        std::istringstream(text.substr(at + 10)) >> w;
        const size_t x = text.find(" x ", at);
        std::istringstream(text.substr(x + 3)) >> h;
        return {w, h};
    }

    // The printed page as pdftoppm renders it at the print resolution.
    QImage pdfPicture()
    {
        const ProcessResult render =
            runProcess({"pdftoppm", "-r", std::to_string(kPrintDpi), "-png", "-singlefile",
                        path("out.pdf"), path("page")});
        EXPECT_TRUE(render.exitedWith(0)) << describe(render);
        return QImage(QString::fromStdString(path("page.png")))
            .convertToFormat(QImage::Format_RGB32);
    }

    int printDialogs = 0;
    bool printDialogAnswer = true;
};

// The File menu's print of an A3 drawing to PDF: the page is A3 landscape
// whatever the printer had; Poppler's picture of it shows the band
// printer's pixels (each within a pixel's shift and 48 levels, for the
// resampling of the page image), and the scan block and the line where
// the fitted placement by hand puts them.
TEST_F(PrintFrameTest, PrintedPdfShowsTheBandPrintersPage)
{
    const double margins[4] = {10, 8, 10, 8};
    CFsDoc& doc = openDrawing(margins);
    int32_t sheetW = 0, sheetH = 0;
    doc.GetSheetSize(sheetW, sheetH);
    ASSERT_EQ(sheetW, 420);
    ASSERT_EQ(sheetH, 297);
    Options().General.standardPrinting = 0; // the band printer

    mainFrame->lastCommand = 0;
    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT));
    EXPECT_EQ(printDialogs, 1);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_FILE_PRINT});
    ASSERT_TRUE(std::filesystem::exists(dir / "out.pdf"));

    const QSizeF points = pdfPageSize();
    EXPECT_NEAR(points.width(), 420 / 25.4 * 72, 0.5);
    EXPECT_NEAR(points.height(), 297 / 25.4 * 72, 0.5);

    const QImage printed = pdfPicture();
    ASSERT_FALSE(printed.isNull());
    const QImage band =
        RenderPrintPage(activeView(), PrinterPageCaps(app->Printer().pageLayout(), kPrintDpi));
    ASSERT_FALSE(band.isNull());
    EXPECT_LE(std::abs(printed.width() - band.width()), 1);
    EXPECT_LE(std::abs(printed.height() - band.height()), 1);

    // Poppler resamples the page image onto its own pixel grid, so a
    // printed pixel may blend the band pixels around it: each channel must
    // lie within what the band has within one pixel, give or take 48.
    constexpr int kLevels = 48;
    int64_t mismatches = 0, inked = 0;
    const int w = std::min(printed.width(), band.width());
    const int h = std::min(printed.height(), band.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            inked += dark(band.pixel(x, y));
            int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
            for (int by = std::max(0, y - 1); by <= std::min(h - 1, y + 1); ++by)
                for (int bx = std::max(0, x - 1); bx <= std::min(w - 1, x + 1); ++bx) {
                    const QRgb b = band.pixel(bx, by);
                    const int c[3] = {qRed(b), qGreen(b), qBlue(b)};
                    for (int i = 0; i < 3; ++i) {
                        low[i] = std::min(low[i], c[i]);
                        high[i] = std::max(high[i], c[i]);
                    }
                }
            const QRgb p = printed.pixel(x, y);
            const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
            bool within = true;
            for (int i = 0; i < 3; ++i)
                within = within && c[i] >= low[i] - kLevels && c[i] <= high[i] + kLevels;
            mismatches += !within;
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(inked, 100000) << "the band page holds the drawing";

    const Placement at =
        fitted(printed.width(), printed.height(), sheetW, sheetH, margins, 420, 297);
    const auto toPixels = [&at](const MmBox& b) {
        return QRect(QPoint(int(std::lround(at.left + b.x0 * at.scale)),
                            int(std::lround(at.top + b.y0 * at.scale))),
                     QPoint(int(std::lround(at.left + b.x1 * at.scale)),
                            int(std::lround(at.top + b.y1 * at.scale))));
    };
    const QRect block = toPixels(kScanBlock);
    const QRect foundBlock = darkBox(printed, block.adjusted(-20, -20, 20, 20));
    EXPECT_LE(std::abs(foundBlock.left() - block.left()), 2) << foundBlock.left();
    EXPECT_LE(std::abs(foundBlock.top() - block.top()), 2) << foundBlock.top();
    EXPECT_LE(std::abs(foundBlock.right() - block.right()), 2) << foundBlock.right();
    EXPECT_LE(std::abs(foundBlock.bottom() - block.bottom()), 2) << foundBlock.bottom();
    const QRect lineBox = toPixels(kVectorLine);
    const QRect foundLine = darkBox(printed, lineBox.adjusted(-20, -20, 20, 20));
    EXPECT_LE(std::abs(foundLine.left() - lineBox.left()), 2) << foundLine.left();
    EXPECT_LE(std::abs(foundLine.right() - lineBox.right()), 2) << foundLine.right();
    EXPECT_LE(std::abs(foundLine.center().y() - lineBox.top()), 2) << foundLine.center().y();
    EXPECT_LE(foundLine.height(), 6) << "a thin line";

    // Cancelling the print dialog writes nothing.
    std::filesystem::remove(dir / "out.pdf");
    printDialogAnswer = false;
    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT));
    EXPECT_EQ(printDialogs, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
}

// A PDF that cannot be written (its folder is missing) is no silent
// success: the print says it could not start.
TEST_F(PrintFrameTest, UnwritablePdfSaysSo)
{
    const double none[4] = {};
    (void)openDrawing(none);
    app->Printer().setOutputFileName(QString::fromStdString(path("missing/out.pdf")));
    QString told;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&told, &answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        answer.stop();
        told = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    answer.start();
    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT));
    EXPECT_EQ(told, QString::fromUtf16(kPrintFailed.data(), qsizetype(kPrintFailed.size())));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// The page setup's paper, orientation and margins reach the printed page:
// A4 portrait with a 30 mm left and 20 mm top margin fits the sheet into
// what the margins leave and moves it there.
TEST_F(PrintFrameTest, PageSetupReachesThePrinter)
{
    const double none[4] = {};
    CFsDoc& doc = openDrawing(none);
    Answer answer({{"paper", 1.0},
                   {"orientation", 0.0},
                   {"margin.left", 30.0},
                   {"margin.top", 20.0},
                   {"margin.right", 5.0},
                   {"margin.bottom", 5.0}});
    dialogs.Queue(DialogKind::PageNew, answer);
    ASSERT_NO_FATAL_FAILURE(runMenuItem(CMD_PAGE_SETUP));
    EXPECT_EQ(doc.orientation, 0);
    EXPECT_EQ(doc.margins[0], 30);
    EXPECT_EQ(doc.margins[1], 20);

    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT));
    const QSizeF points = pdfPageSize();
    EXPECT_NEAR(points.width(), 210 / 25.4 * 72, 0.5) << "A4 portrait";
    EXPECT_NEAR(points.height(), 297 / 25.4 * 72, 0.5);

    const QImage printed = pdfPicture();
    ASSERT_FALSE(printed.isNull());
    const Placement at = fitted(printed.width(), printed.height(), 420, 297, doc.margins, 210, 297);
    // Nothing of the drawing left of or above the margins; the scan block
    // where the fitted placement puts it.
    const QRect all = darkBox(printed, printed.rect());
    EXPECT_GE(all.left(), int(at.left));
    EXPECT_GE(all.top(), int(at.top));
    const QRect block(QPoint(int(std::lround(at.left + kScanBlock.x0 * at.scale)),
                             int(std::lround(at.top + kScanBlock.y0 * at.scale))),
                      QPoint(int(std::lround(at.left + kScanBlock.x1 * at.scale)),
                             int(std::lround(at.top + kScanBlock.y1 * at.scale))));
    const QRect found = darkBox(printed, block.adjusted(-10, -10, 10, 10));
    EXPECT_LE(std::abs(found.left() - block.left()), 2) << found.left();
    EXPECT_LE(std::abs(found.top() - block.top()), 2) << found.top();
    EXPECT_LE(std::abs(found.right() - block.right()), 2) << found.right();
    EXPECT_LE(std::abs(found.bottom() - block.bottom()), 2) << found.bottom();
}

// The print preview from the File menu shows one A3 landscape page with
// the drawing on it; while it is open the views know, and afterwards
// they do not. Without a drawing the print items are greyed.
TEST_F(PrintFrameTest, PreviewRunsFromTheFileMenu)
{
    QAction* item = ShownMenuItem(ID_FILE_PRINT_PREVIEW);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(ShownMenuItem(ID_FILE_PRINT)->isEnabled());

    const double margins[4] = {10, 10, 10, 10};
    (void)openDrawing(margins);
    int previews = 0;
    app->runPrintPreview = [this, &previews](QPrintPreviewDialog& dialog) {
        ++previews;
        EXPECT_TRUE(viewApp().previewOpen);
        EXPECT_EQ(activeView().preview, 1);
        dialog.resize(900, 700);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* widget = dialog.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(widget, nullptr);
        widget->updatePreview();
        QTest::qWait(0);
        EXPECT_EQ(widget->pageCount(), 1);
        EXPECT_EQ(widget->orientation(), QPageLayout::Landscape);
        const QImage shown = widget->grab().toImage();
        int inked = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                inked += qGray(shown.pixel(x, y)) < 40;
        EXPECT_GT(inked, 200) << "the scan block shows on the page";
        // The user closes the preview with the window's close key.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    };
    mainFrame->lastCommand = 0;
    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT_PREVIEW));
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_FILE_PRINT_PREVIEW});
    EXPECT_FALSE(viewApp().previewOpen);
    EXPECT_EQ(activeView().preview, 0);
    EXPECT_EQ(app->Printer().pageLayout().pageSize().id(), QPageSize::A3);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf")) << "a preview prints nothing";
}

// At actual size the user drags the drawing on the preview's page: the
// print started from the preview puts it there (the scan block moves by
// the dragged millimetres, worked out from the preview's scale), and the
// preview's end takes the offset back, so the next print from the menu
// puts the block at its place again.
TEST_F(PrintFrameTest, DraggedPreviewOffsetReachesThePrintFromThePreview)
{
    const double none[4] = {};
    (void)openDrawing(none);
    viewApp().actualSize = true;
    double draggedX = 0, draggedY = 0;
    app->runPrintPreview = [this, &draggedX, &draggedY](QPrintPreviewDialog& dialog) {
        dialog.resize(900, 700);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* widget = dialog.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(widget, nullptr);
        auto* pages = widget->findChild<QGraphicsView*>();
        ASSERT_NE(pages, nullptr);
        QWidget* surface = pages->viewport();
        const QPoint from = surface->rect().center();
        const QPoint to = from + QPoint(40, 30);
        QTest::mousePress(surface, Qt::LeftButton, {}, from);
        QTest::mouseMove(surface, from + QPoint(20, 15));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
        const double perMm = pages->transform().m11() * kPrintDpi / 25.4;
        draggedX = 40 / perMm;
        draggedY = 30 / perMm;
        EXPECT_NEAR(activeView().printOffsetX, draggedX, 1e-6);
        EXPECT_NEAR(activeView().printOffsetY, draggedY, 1e-6);
        // The moved drawing's left and top edges lie on the page: marked.
        QTest::qWait(0);
        EXPECT_GT(colouredPixels(widget->grab().toImage()), 50);
        widget->print(); // as the preview's print does once its dialog is answered
        dialog.reject();
    };
    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT_PREVIEW));
    ASSERT_GT(draggedX, 1) << "the drag moved the drawing";
    EXPECT_EQ(activeView().printOffsetX, 0);
    EXPECT_EQ(activeView().printOffsetY, 0);

    // At 1:1 on A3 without margins a millimetre is 2480 / 420 pixels.
    const double s = 2480.0 / 420;
    const auto blockAt = [this] {
        const QImage printed = pdfPicture();
        return darkBox(printed, QRect(0, 0, printed.width() / 2, printed.height() / 2));
    };
    EXPECT_EQ(colouredPixels(pdfPicture()), 0) << "no page marks on paper";
    const QRect moved = blockAt();
    EXPECT_LE(std::abs(moved.left() - s * (kScanBlock.x0 + draggedX)), 2) << moved.left();
    EXPECT_LE(std::abs(moved.top() - s * (kScanBlock.y0 + draggedY)), 2) << moved.top();

    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT));
    const QRect back = blockAt();
    EXPECT_LE(std::abs(back.left() - s * kScanBlock.x0), 2) << back.left();
    EXPECT_LE(std::abs(back.top() - s * kScanBlock.y0), 2) << back.top();
}

// The page is drawn at the printer's resolution up to 300 dpi, and coarser
// on papers so large that the page would pass 64 million pixels: A0 then
// gets √(64e6 / (33.11 × 46.81 in²)) = 203 dpi.
TEST(PrintResolution, FollowsThePrinterWithinThePageLimit)
{
    TestApplication();
    struct Case {
        QPageSize::PageSizeId paper;
        int printerDpi;
        int32_t expected;
    };
    const Case cases[] = {
        {QPageSize::A4, 150, 150},
        {QPageSize::A3, 1200, 300},
        {QPageSize::A3, 300, 300},
        {QPageSize::A0, 1200, 203},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printerDpi);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(c.printerDpi);
        (void)printer.setPageSize(QPageSize(c.paper));
        EXPECT_EQ(PrintResolution(printer), c.expected);
    }
}

// The page marks: the drawing's edges that lie on the page, each along
// the part of the drawing the page shows.
TEST(PageMarks, OnlyEdgesOnThePage)
{
    const QSize page(200, 100);
    struct Case {
        const char* what;
        QRect drawing;
        QList<QLineF> marks;
    };
    const Case cases[] = {
        {"inside",
         QRect(QPoint(10, 20), QPoint(109, 69)),
         {QLineF(10, 20, 10, 70), QLineF(10, 20, 110, 20), QLineF(110, 20, 110, 70),
          QLineF(10, 70, 110, 70)}},
        {"wider than the page",
         QRect(QPoint(-50, 10), QPoint(249, 59)),
         {QLineF(0, 10, 200, 10), QLineF(0, 60, 200, 60)}},
        {"to the page's edges",
         QRect(QPoint(0, 0), QPoint(199, 99)),
         {QLineF(0, 0, 0, 100), QLineF(0, 0, 200, 0), QLineF(200, 0, 200, 100),
          QLineF(0, 100, 200, 100)}},
        {"off the page", QRect(QPoint(300, 10), QPoint(400, 50)), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PageMarks(c.drawing, page), c.marks);
    }
}
