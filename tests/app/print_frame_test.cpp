// Printing through the main frame: an A3 drawing with a scan, a line and
// two fills printed to PDF by the File menu's print, read back by Poppler
// (pdfinfo for the paper, pdftoppm for the pixels, pdfimages for the
// pictures) and qpdf (the page's drawing operators), and compared with
// the view's own drawing of the page and with positions worked out by
// hand; the page setup's paper, orientation and margins on the printed
// page; Qt's print preview when fitted and the program's own at actual
// size, whose dragged drawing the print from it puts where the preview
// showed it.
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include "app/fs_view_widget.h"
#include "app/print_job.h"
#include "app/prn_preview_dialog.h"
#include "dialogs/model/dlg_page_new.h"
#include "document/doc_file.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/text.h"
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
constexpr MmBox kSolidFill{250, 40, 300, 90};    // a solid fill
constexpr MmBox kHatching{300, 120, 380, 180};   // lines at 45°, 3 mm apart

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

// Dark pixels of `a` with no dark pixel of `b` within `reach`; the
// page marks' colours are no drawing and count in neither.
int64_t strays(const QImage& a, const QImage& b, int reach)
{
    const auto ink = [](QRgb c) {
        const int high = std::max({qRed(c), qGreen(c), qBlue(c)});
        const int low = std::min({qRed(c), qGreen(c), qBlue(c)});
        return dark(c) && high - low <= 40;
    };
    int64_t n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (!ink(a.pixel(x, y)))
                continue;
            bool near = false;
            for (int v = std::max(0, y - reach); v <= std::min(b.height() - 1, y + reach) && !near;
                 ++v)
                for (int u = std::max(0, x - reach); u <= std::min(b.width() - 1, x + reach); ++u)
                    if (ink(b.pixel(u, v))) {
                        near = true;
                        break;
                    }
            n += !near;
        }
    return n;
}

int64_t darkCount(const QImage& image, const QRect& within)
{
    int64_t n = 0;
    for (int y = std::max(0, within.top()); y <= std::min(image.height() - 1, within.bottom()); ++y)
        for (int x = std::max(0, within.left()); x <= std::min(image.width() - 1, within.right());
             ++x)
            n += dark(image.pixel(x, y));
    return n;
}

// The tool button of Qt's print preview that prints, in whatever language
// Qt speaks.
QWidget* previewPrintButton(QPrintPreviewDialog& dialog)
{
    const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : dialog.findChildren<QAction*>())
        if (action->text() == print)
            for (QToolBar* bar : dialog.findChildren<QToolBar*>())
                if (QWidget* button = bar->widgetForAction(action))
                    return button;
    return nullptr;
}

// Accepts the next modal print dialog with the printer as it was handed
// to it (here, a PDF file), as a user does with its print button.
void answerPrintDialog()
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* print = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
        if (print)
            QTest::mouseClick(print, Qt::LeftButton);
        else
            dialog->accept();
    });
    timer->start();
}

QString qText(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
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
    void TearDown() override
    {
        viewApp().actualSize = false;
        viewApp().savedPrintOffsetX = viewApp().savedPrintOffsetY = 0;
        ProgramFrameFixture::TearDown();
    }

    // An A3 landscape drawing: the scan block on layer 0 and the line,
    // the page margins as given.
    CFsDoc& openDrawing(const double margins[4], bool solidFill = true)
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
        const auto addFill = [&doc](const MmBox& b, int32_t type, std::vector<double> params) {
            auto fill = std::make_unique<CKRVFill>();
            auto region = std::make_unique<CKRVFillSub>();
            region->patternType = type;
            region->params = std::move(params);
            region->vertices = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
            fill->boundaries.push_back(std::move(region));
            EXPECT_GT(doc->RootGroup()->AppendEntity(std::move(fill), 1), 0);
        };
        if (solidFill)
            addFill(kSolidFill, 0, {});
        addFill(kHatching, 1, {45, 3});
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

    // The printed page as pdftoppm renders it at the print resolution, or
    // scaled to `size`; in two colours where the drawing has two unless
    // antialiased.
    QImage pdfPicture(QSize size = {}, bool antialiased = false)
    {
        std::vector<std::string> args{"pdftoppm", "-r", std::to_string(kPrintDpi)};
        if (size.isValid())
            args = {"pdftoppm", "-scale-to-x", std::to_string(size.width()), "-scale-to-y",
                    std::to_string(size.height())};
        // Without antialiasing a hairline stays dark, as on the view's
        // page.
        const char* aa = antialiased ? "yes" : "no";
        for (const char* a : {"-aa", aa, "-aaVector", aa, "-png", "-singlefile"})
            args.emplace_back(a);
        args.push_back(path("out.pdf"));
        args.push_back(path("page"));
        const ProcessResult render = runProcess(args);
        EXPECT_TRUE(render.exitedWith(0)) << describe(render);
        return QImage(QString::fromStdString(path("page.png")))
            .convertToFormat(QImage::Format_RGB32);
    }

    // The printed page's drawing operators as qpdf writes them out plain:
    // how many paths are stroked and how many filled.
    struct PathCounts {
        size_t strokes = 0, fills = 0;
        uintmax_t bytes = 0;
    };
    PathCounts pdfPaths()
    {
        PathCounts n;
        n.bytes = std::filesystem::file_size(dir / "out.pdf");
        const ProcessResult plain = runProcess(
            {"qpdf", "--qdf", "--object-streams=disable", path("out.pdf"), path("plain.pdf")});
        EXPECT_TRUE(plain.exitedWith(0)) << describe(plain);
        std::istringstream lines(readFile(dir / "plain.pdf"));
        std::string line;
        while (std::getline(lines, line)) {
            n.strokes += line == "S" || line == "s";
            n.fills += line == "f" || line == "f*" || line == "F";
        }
        return n;
    }

    // The pictures of a PDF's page as pdfimages lists them.
    struct PdfImage {
        std::string type;
        int width = 0, height = 0, bitsPerComponent = 0;
        double ppiX = 0, ppiY = 0;
    };
    std::vector<PdfImage> pdfImages(const std::string& name = "out.pdf")
    {
        const ProcessResult list =
            runProcess({"pdfimages", "-list", path(name)}, {}, {dir / "images.txt", {}});
        EXPECT_TRUE(list.exitedWith(0)) << describe(list);
        std::istringstream lines(readFile(dir / "images.txt"));
        std::string line;
        std::vector<PdfImage> images;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            int page = 0, num = 0, comp = 0, object = 0, id = 0;
            std::string colour, encoding, interpolate;
            PdfImage image;
            if (fields >> page >> num >> image.type >> image.width >> image.height >> colour >>
                comp >> image.bitsPerComponent >> encoding >> interpolate >> object >> id >>
                image.ppiX >> image.ppiY)
                images.push_back(image); // else the heading
        }
        return images;
    }

    int printDialogs = 0;
    bool printDialogAnswer = true;
};

// Answers the first message box shown with OK and keeps its text.
class FirstMessageAnswered {
public:
    FirstMessageAnswered()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer_.stop();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        timer_.start();
    }
    void Stop() { timer_.stop(); }
    QString text;

private:
    QTimer timer_;
};

// The File menu's print of an A3 drawing to PDF: the page is A3 landscape
// whatever the printer had; Poppler's picture of it shows what the view
// draws on a page of that resolution, the fills among it (no dark pixel
// of either more than two pixels from one of the other), and the scan
// block, the line and the fills where the fitted placement by hand puts
// them.
TEST_F(PrintFrameTest, PrintedPdfShowsTheViewsDrawing)
{
    const double margins[4] = {10, 8, 10, 8};
    CFsDoc& doc = openDrawing(margins);
    int32_t sheetW = 0, sheetH = 0;
    doc.GetSheetSize(sheetW, sheetH);
    ASSERT_EQ(sheetW, 420);
    ASSERT_EQ(sheetH, 297);
    Options().General.standardPrinting = 0; // a raster printer's bands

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
    const QImage drawn =
        RenderPrintPage(activeView(), PrinterPageCaps(app->Printer().pageLayout(), kPrintDpi));
    ASSERT_FALSE(drawn.isNull());
    EXPECT_LE(std::abs(printed.width() - drawn.width()), 1);
    EXPECT_LE(std::abs(printed.height() - drawn.height()), 1);
    const int64_t inked = darkCount(drawn, drawn.rect());
    EXPECT_GT(inked, 100000) << "the view's page holds the drawing";
    // The page is drawn at the scan's 133 dpi, whose pixels are 1.13 of
    // these, and Poppler strokes its one-pixel lines two pixels wide: the
    // ends of the hatching's slanted lines reach a pixel further.
    EXPECT_EQ(strays(printed, drawn, 3), 0);
    EXPECT_EQ(strays(drawn, printed, 2), 0);
    // Strokes a device pixel wide at the scan's 133 dpi are 1.1 pixels
    // here: a few more pixels are dark.
    EXPECT_NEAR(double(darkCount(printed, printed.rect())), double(inked), inked * 0.1);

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
    // Its end on the 133 dpi grid: within one of its pixels more.
    EXPECT_LE(std::abs(foundLine.right() - lineBox.right()), 3) << foundLine.right();
    EXPECT_LE(std::abs(foundLine.center().y() - lineBox.top()), 2) << foundLine.center().y();
    EXPECT_LE(foundLine.height(), 6) << "a thin line";
    const QRect solid = toPixels(kSolidFill);
    EXPECT_GE(darkCount(printed, solid.adjusted(2, 2, -2, -2)),
              int64_t(solid.width() - 4) * (solid.height() - 4))
        << "the solid fill covers its square";
    const QRect hatching = toPixels(kHatching);
    const int64_t hatched = darkCount(printed, hatching);
    EXPECT_GT(hatched, int64_t(hatching.width()) * hatching.height() / 20) << "the hatching";
    EXPECT_LT(hatched, int64_t(hatching.width()) * hatching.height() / 2);
    EXPECT_TRUE(hatching.adjusted(-3, -3, 3, 3)
                    .contains(darkBox(printed, hatching.adjusted(-20, -20, 20, 20))))
        << "nothing beyond it";

    // Cancelling the print dialog writes nothing.
    std::filesystem::remove(dir / "out.pdf");
    printDialogAnswer = false;
    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT));
    EXPECT_EQ(printDialogs, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
}

// A PDF that cannot be written (its folder is missing) is no silent
// success: the print says it could not start, which file and why, in the
// system's words for the error.
TEST_F(PrintFrameTest, UnwritablePdfSaysSo)
{
    const double none[4] = {};
    (void)openDrawing(none);
    const QString file = QString::fromStdString(path("missing/out.pdf"));
    app->Printer().setOutputFileName(file);
    FirstMessageAnswered answer;
    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT));
    EXPECT_EQ(answer.text, qText(kPrintFailed) + "\n" + file + "\n" +
                               QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// Printing over an old PDF when the disk takes only part of the new one
// (a limit on the size of files stands in for a full disk): the old file
// stays as it was, byte for byte, nothing is left beside it, and the user
// is told that the file could not be saved, which file (as named) and why.
// Without the limit the new one takes its place; through a link, in the
// file the link leads to.
TEST_F(PrintFrameTest, APdfThatCannotBeWrittenWholeKeepsTheOldFile)
{
    const double none[4] = {};
    (void)openDrawing(none);
    std::filesystem::create_directories(dir / "kept");
    std::filesystem::create_symlink("kept/real.pdf", dir / "out.pdf");
    std::ofstream(dir / "kept" / "real.pdf", std::ios::binary) << "%PDF-1.4 the old one";
    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT));
    ASSERT_TRUE(std::filesystem::is_symlink(dir / "out.pdf"));
    const std::string old = readFile(dir / "kept" / "real.pdf");
    ASSERT_GT(old.size(), 1000u) << "a real PDF";
    ASSERT_EQ(old.rfind("%%EOF"), old.size() - 6);
    const auto folderEntries = [this] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir / "kept"))
            names.push_back(e.path().filename().string());
        return names;
    };

    FirstMessageAnswered answer;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN); // a write beyond fails with EFBIG
    rlimit limited = saved;
    limited.rlim_cur = old.size() / 2; // the new one is as large
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    runMenuItem(ID_FILE_PRINT);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    answer.Stop();
    EXPECT_EQ(answer.text, QString::fromUtf16(u"ファイルを保存することができません\n") +
                               QString::fromStdString(path("out.pdf")) + "\n" +
                               QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(readFile(dir / "kept" / "real.pdf"), old);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"real.pdf"});
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "out.pdf"));
}

// A read-only PDF is refused as the document save refuses a read-only
// file, and stays as it was with nothing left beside it; once it may be
// written, the print replaces it.
TEST_F(PrintFrameTest, AReadOnlyPdfIsRefused)
{
    const double none[4] = {};
    (void)openDrawing(none);
    const std::string old = "%PDF-1.4 the old one";
    std::ofstream(dir / "out.pdf", std::ios::binary) << old;
    std::filesystem::permissions(dir / "out.pdf", std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
    FirstMessageAnswered answer;
    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT));
    answer.Stop();
    EXPECT_EQ(answer.text, qText(kReadOnlyTarget));
    EXPECT_EQ(readFile(dir / "out.pdf"), old);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find("out.pdf") != std::string::npos)
            names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"out.pdf"});

    std::filesystem::permissions(dir / "out.pdf", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT));
    EXPECT_GT(readFile(dir / "out.pdf").size(), 1000u);
}

// The finished PDF gets its name while the print still holds it: another
// save of the same name clears the replacements nobody holds, and one
// closed before its rename would be cleared under it. The kernel's
// notices of the folder show each close of a written file and each
// rename, under the names they had then: no replacement is closed under
// its own name, and the PDF is closed once it is named.
TEST_F(PrintFrameTest, PdfIsHeldUntilItHasItsName)
{
    const double none[4] = {};
    (void)openDrawing(none);
    std::ofstream(dir / "out.pdf", std::ios::binary) << "%PDF-1.4 the old one";
    const int notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(notices, 0);
    ASSERT_GE(
        ::inotify_add_watch(notices, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO), 0);
    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT));
    std::vector<std::string> seen;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(notices, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(at);
            const std::string name = e->len ? e->name : "";
            if (name.find("out.pdf") != std::string::npos)
                seen.push_back((e->mask & IN_CLOSE_WRITE)  ? "closed " + name
                               : (e->mask & IN_MOVED_FROM) ? "renamed from " + name
                                                           : "renamed to " + name);
            at += sizeof(inotify_event) + e->len;
        }
    ::close(notices);
    std::string told;
    for (const std::string& line : seen)
        told += line + "\n";
    ASSERT_EQ(seen.size(), 3u) << told;
    EXPECT_EQ(seen[0].rfind("renamed from .out.pdf.", 0), 0u) << told;
    EXPECT_EQ(seen[1], "renamed to out.pdf") << told;
    EXPECT_EQ(seen[2], "closed out.pdf") << told;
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

// The printed PDF keeps the drawing's vectors and its scan apart: the
// page's only pictures are 1-bit and at the scan's own resolution on the
// paper (its 127 dpi on a sheet of 420 mm fitted into the 400 mm between
// the margins: 133.35 pixels per inch), the scan block drawn directly a
// picture of its own 100 × 80 mm, 500 × 400 pixels of the scan; the line
// and the hatching are stroked paths (qpdf shows the page's operators).
// In the raster printer's bands and drawn directly, as a plotter would.
TEST_F(PrintFrameTest, PrintedPdfHoldsVectorsAndOneBitRaster)
{
    const double margins[4] = {10, 8, 10, 8};
    (void)openDrawing(margins);
    for (int32_t standard : {0, 1}) {
        SCOPED_TRACE(standard ? "drawn directly" : "in bands");
        Options().General.standardPrinting = standard;
        std::filesystem::remove(dir / "out.pdf");
        ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT));
        ASSERT_TRUE(std::filesystem::exists(dir / "out.pdf"));

        const std::vector<PdfImage> images = pdfImages();
        int64_t largest = 0;
        int largestW = 0, largestH = 0;
        for (const PdfImage& image : images) {
            const int w = image.width, h = image.height;
            SCOPED_TRACE(testing::Message() << w << " x " << h);
            EXPECT_EQ(image.bitsPerComponent, 1);
            EXPECT_EQ(image.type, "image");
            EXPECT_NEAR(image.ppiX, 133, 1);
            EXPECT_NEAR(image.ppiY, 133, 1);
            if (int64_t(w) * h > largest) {
                largest = int64_t(w) * h;
                largestW = w;
                largestH = h;
            }
        }
        EXPECT_GE(images.size(), 1u);
        if (standard) {
            EXPECT_NEAR(largestW, 500, 3) << "the scan block at the scan's resolution";
            EXPECT_NEAR(largestH, 400, 3);
        }

        const ProcessResult plain = runProcess(
            {"qpdf", "--qdf", "--object-streams=disable", path("out.pdf"), path("plain.pdf")});
        ASSERT_TRUE(plain.exitedWith(0)) << describe(plain);
        const std::string text = readFile(dir / "plain.pdf");
        size_t strokes = 0;
        for (size_t at = text.find("\nS\n"); at != std::string::npos;
             at = text.find("\nS\n", at + 1))
            ++strokes;
        size_t segments = 0;
        for (size_t at = text.find(" l\n"); at != std::string::npos; at = text.find(" l\n", at + 1))
            ++segments;
        // The line and the hatching's lines (80 × 60 mm at 3 mm: 30 or
        // more), each a path of its own.
        EXPECT_GE(strokes, 30u);
        EXPECT_GE(segments, 30u);
    }
}

// A solid fill prints as the one filled path it is: beside the same
// drawing without it, its page holds no stroke more, a filled path or two
// (the fill, its clip) and hardly more bytes; drawn directly and in bands.
// A translucent one over the scan lets the scan show through as a picture,
// where the page's black under it stays as the view draws it.
TEST_F(PrintFrameTest, SolidFillPrintsAsOneFilledPath)
{
    const double margins[4] = {10, 8, 10, 8};
    constexpr MmBox kOverScan{100, 60, 200, 100}; // half of it over the scan block
    struct Case {
        const char* name;
        int32_t type;
        std::vector<double> params;
    } const cases[] = {{"solid", 0, {}}, {"translucent", 15, {50}}};
    for (const Case& c : cases)
        for (int32_t standard : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (standard ? ", drawn directly" : ", in bands"));
            Options().General.standardPrinting = standard;
            PathCounts with, without;
            for (const bool filled : {false, true}) {
                CFsDoc& doc = openDrawing(margins, false);
                doc.vectorMode = 1; // a translucent fill tints only in vector mode
                if (filled) {
                    auto fill = std::make_unique<CKRVFill>();
                    auto region = std::make_unique<CKRVFillSub>();
                    region->patternType = c.type;
                    region->params = c.params;
                    region->vertices = {{kOverScan.x0, kOverScan.y0},
                                        {kOverScan.x1, kOverScan.y0},
                                        {kOverScan.x1, kOverScan.y1},
                                        {kOverScan.x0, kOverScan.y1}};
                    fill->boundaries.push_back(std::move(region));
                    ASSERT_GT(doc.RootGroup()->AppendEntity(std::move(fill), 1), 0);
                }
                std::filesystem::remove(dir / "out.pdf");
                ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT));
                (filled ? with : without) = pdfPaths();
            }
            EXPECT_EQ(with.strokes, without.strokes);
            EXPECT_GE(with.fills, without.fills + 1);
            EXPECT_LE(with.fills, without.fills + 2);
            EXPECT_LT(with.bytes, without.bytes + 8192) << without.bytes;

            // Inside the fill, black (the scan showing through) where the
            // view's page is black, within a pixel or two of the scan's.
            const QImage printed = pdfPicture();
            const QImage drawn = RenderPrintPage(
                activeView(), PrinterPageCaps(app->Printer().pageLayout(), kPrintDpi));
            ASSERT_FALSE(printed.isNull());
            ASSERT_FALSE(drawn.isNull());
            const Placement at =
                fitted(printed.width(), printed.height(), 420, 297, margins, 420, 297);
            const QRect inside(QPoint(int(at.left + kOverScan.x0 * at.scale) + 4,
                                      int(at.top + kOverScan.y0 * at.scale) + 4),
                               QPoint(int(at.left + kOverScan.x1 * at.scale) - 4,
                                      int(at.top + kOverScan.y1 * at.scale) - 4));
            const auto black = [&inside](const QImage& image) {
                QImage mask(inside.size(), QImage::Format_RGB32);
                for (int y = 0; y < mask.height(); ++y)
                    for (int x = 0; x < mask.width(); ++x)
                        mask.setPixel(x, y,
                                      qGray(image.pixel(inside.left() + x, inside.top() + y)) < 64
                                          ? qRgb(0, 0, 0)
                                          : qRgb(255, 255, 255));
                return mask;
            };
            const QImage printedBlack = black(printed), drawnBlack = black(drawn);
            EXPECT_GT(darkCount(drawnBlack, drawnBlack.rect()), 20000);
            EXPECT_EQ(strays(printedBlack, drawnBlack, 2), 0);
            EXPECT_EQ(strays(drawnBlack, printedBlack, 2), 0);
        }
}

// The program's own preview at actual size, from the File menu: its bar
// has no other page to go to, the page shows the drawing where the paper
// does, and the user drags the drawing 60 and 45 window pixels; the
// preview's print button prints through the File menu's print with the
// drawing there (the PDF, scaled to the preview's paper, shows the same
// drawing as the preview's page, and its scan block moved by the dragged
// millimetres), and the next print from the menu puts it back.
TEST_F(PrintFrameTest, ActualSizePreviewDragsTheDrawingAndPrintsIt)
{
    const double none[4] = {};
    (void)openDrawing(none);
    Options().General.standardPrinting = 0;
    // The actual-size toggle through its menu item.
    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_OPTION_PRINTMODE));
    ASSERT_TRUE(viewApp().actualSize);
    double draggedX = 0, draggedY = 0;
    QImage previewPage;
    int previews = 0;
    app->runActualSizePreview = [&](PrnPreviewDialog& dialog) {
        ++previews;
        EXPECT_TRUE(viewApp().previewOpen);
        dialog.resize(1000, 760);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        CkPViewBar& bar = dialog.Bar();
        EXPECT_TRUE(bar.print->isEnabled());
        EXPECT_FALSE(bar.nextPage->isEnabled());
        EXPECT_FALSE(bar.previousPage->isEnabled());
        EXPECT_FALSE(bar.twoPages->isEnabled());
        EXPECT_TRUE(bar.zoomIn->isEnabled());
        EXPECT_FALSE(bar.zoomOut->isEnabled());

        PrnPreviewPage& page = dialog.Page();
        const QRect paper = page.PaperRect();
        ASSERT_GT(paper.width(), 300);
        const double ratio = page.Ratio();
        // All of the sheet's edges lie on the A3 paper: four marks.
        EXPECT_EQ(dialog.Layout().PageMarks().size(), 4u);

        const QPoint from = paper.center();
        const QPoint to = from + QPoint(60, 45);
        QTest::mousePress(&page, Qt::LeftButton, {}, from);
        QTest::mouseMove(&page, from + QPoint(30, 20));
        EXPECT_TRUE(dialog.Layout().dragging);
        QTest::mouseRelease(&page, Qt::LeftButton, {}, to);
        EXPECT_FALSE(dialog.Layout().dragging);
        const double perMm = ratio * dialog.Layout().pixelsPerMmX;
        draggedX = 60 / perMm;
        draggedY = 45 / perMm;
        EXPECT_NEAR(dialog.Layout().panX, draggedX, 1e-6);
        EXPECT_NEAR(dialog.Layout().panY, draggedY, 1e-6);
        // The drawing's right and bottom edges went off the paper.
        EXPECT_EQ(dialog.Layout().PageMarks().size(), 2u);
        // A print setup that keeps the paper keeps the drawing there.
        int setups = 0;
        app->runPrintSetupDialog = [&setups](QPrinter&) { ++setups; };
        QTest::mouseClick(bar.printSetup, Qt::LeftButton);
        EXPECT_EQ(setups, 1);
        EXPECT_NEAR(dialog.Layout().panX, draggedX, 1e-6);
        QTest::qWait(0);
        EXPECT_GT(colouredPixels(page.grab().toImage()), 50) << "the marks show";
        previewPage = page.PaperImage().copy();
        EXPECT_EQ(colouredPixels(previewPage), 0) << "the page itself has none";
        QTest::mouseClick(bar.print, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    };
    std::filesystem::remove(dir / "out.pdf");
    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT_PREVIEW));
    EXPECT_EQ(previews, 1);
    ASSERT_GT(draggedX, 1) << "the drag moved the drawing";
    EXPECT_EQ(printDialogs, 1) << "the preview's print is the File menu's";
    ASSERT_TRUE(std::filesystem::exists(dir / "out.pdf"));
    EXPECT_FALSE(viewApp().previewOpen);
    EXPECT_EQ(activeView().printOffsetX, 0);
    EXPECT_EQ(activeView().printOffsetY, 0);

    // The preview's page and the paper: the same drawing, within two
    // pixels of the preview's scale. The preview shrinks the page with
    // its thin lines turning grey, so Poppler renders it shrunk the same
    // way (antialiased), and any ink counts.
    ASSERT_FALSE(previewPage.isNull());
    const QImage printedSmall = pdfPicture(previewPage.size(), true);
    ASSERT_EQ(printedSmall.size(), previewPage.size());
    const auto anyInk = [](QImage image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(
                    x, y, qGray(image.pixel(x, y)) < 224 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        return image;
    };
    const QImage shownInk = anyInk(previewPage), printedInk = anyInk(printedSmall);
    const int64_t shown = darkCount(shownInk, shownInk.rect());
    EXPECT_GT(shown, 2000);
    EXPECT_LE(strays(printedInk, shownInk, 2), shown / 200);
    EXPECT_LE(strays(shownInk, printedInk, 2), shown / 200);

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

    // Closed without printing, the preview leaves nothing to the next
    // print.
    app->runActualSizePreview = [](PrnPreviewDialog& dialog) {
        dialog.show();
        PrnPreviewPage& page = dialog.Page();
        const QPoint from = page.PaperRect().center();
        QTest::mousePress(&page, Qt::LeftButton, {}, from);
        QTest::mouseRelease(&page, Qt::LeftButton, {}, from + QPoint(50, 50));
        QTest::mouseClick(dialog.Bar().close, Qt::LeftButton);
    };
    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT_PREVIEW));
    EXPECT_EQ(printDialogs, 2);
    EXPECT_EQ(viewApp().savedPrintOffsetX, 0);
    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT));
    const QRect again = blockAt();
    EXPECT_LE(std::abs(again.left() - s * kScanBlock.x0), 2) << again.left();
}

// Every print path sends the scan at its own resolution: the File menu's
// print, the fitted preview's print button at any zoom and the
// actual-size preview's print each put the scan block, drawn directly,
// into the PDF as one 1-bit picture of its 100 × 80 mm at the scan's 5
// pixels per mm, 500 × 400 pixels, at the scan's resolution on the paper:
// 133 ppi fitted into the 400 mm between the margins, its own 127 at
// actual size. The fitted preview's button printed the page it showed,
// reduced to the zoom × 96 dpi of the screen.
TEST_F(PrintFrameTest, EveryPrintPathSendsTheScanAtItsOwnResolution)
{
    const double margins[4] = {10, 8, 10, 8};
    (void)openDrawing(margins);
    Options().General.standardPrinting = 1;
    enum class From { Menu, FittedPreview, ActualSizePreview };
    struct Case {
        From from;
        double zoom; // the fitted preview's
        double ppi;
    };
    const Case cases[] = {
        {From::Menu, 0, 127.0 * 420 / 400},
        {From::FittedPreview, 0.3, 127.0 * 420 / 400},
        {From::FittedPreview, 0.61, 127.0 * 420 / 400},
        {From::FittedPreview, 1.0, 127.0 * 420 / 400},
        {From::FittedPreview, 2.5, 127.0 * 420 / 400},
        {From::ActualSizePreview, 0, 127},
    };
    for (const Case& c : cases) {
        const std::string name = "out" + std::to_string(&c - cases) + ".pdf";
        SCOPED_TRACE(testing::Message() << name << ": from " << int(c.from) << ", zoom " << c.zoom);
        app->Printer().setOutputFileName(QString::fromStdString(path(name)));
        viewApp().actualSize = c.from == From::ActualSizePreview;
        bool previewed = false;
        app->runActualSizePreview = [&previewed](PrnPreviewDialog& dialog) {
            dialog.show();
            QTest::mouseClick(dialog.Bar().print, Qt::LeftButton);
            previewed = true;
        };
        app->runPrintPreview = [&](QPrintPreviewDialog& dialog) {
            dialog.resize(900, 700);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            auto* widget = dialog.findChild<QPrintPreviewWidget*>();
            ASSERT_NE(widget, nullptr);
            widget->setZoomMode(QPrintPreviewWidget::CustomZoom);
            widget->setZoomFactor(c.zoom);
            QTest::qWait(100);
            QWidget* print = previewPrintButton(dialog);
            ASSERT_NE(print, nullptr);
            // Qt asks for the printer itself: the PDF file it was given.
            answerPrintDialog();
            QTest::mouseClick(print, Qt::LeftButton);
            EXPECT_FALSE(dialog.isVisible());
            previewed = true;
        };
        ASSERT_NO_FATAL_FAILURE(
            runMenuItem(c.from == From::Menu ? ID_FILE_PRINT : ID_FILE_PRINT_PREVIEW));
        EXPECT_EQ(previewed, c.from != From::Menu);
        ASSERT_TRUE(std::filesystem::exists(dir / name));
        const std::vector<PdfImage> images = pdfImages(name);
        ASSERT_FALSE(images.empty());
        const PdfImage& largest = *std::max_element(
            images.begin(), images.end(), [](const PdfImage& a, const PdfImage& b) {
                return int64_t(a.width) * a.height < int64_t(b.width) * b.height;
            });
        EXPECT_NEAR(largest.width, 500, 3);
        EXPECT_NEAR(largest.height, 400, 3);
        EXPECT_EQ(largest.bitsPerComponent, 1);
        EXPECT_NEAR(largest.ppiX, c.ppi, 1);
        EXPECT_NEAR(largest.ppiY, c.ppi, 1);
    }
    EXPECT_FALSE(viewApp().previewOpen);
}

// The device resolution of the page: with a scan, one device pixel per
// pixel of the scan on the paper (127 dpi at 1:1; fitted on A3 with 10
// mm side margins the 420 mm sheet shrinks into 400 mm, so 127 × 420 /
// 400 = 133); without one the printer's own up to 600 dpi; never so fine
// that an A0 page passes 512 million pixels (√(512e6 / (33.11 × 46.81
// in²)) = 574 dpi).
TEST_F(PrintFrameTest, ResolutionFollowsTheScanOrThePrinter)
{
    const double margins[4] = {10, 0, 10, 0};
    CFsDoc& doc = openDrawing(margins);
    QPrinter& printer = app->Printer();
    ApplyPageSetup(printer, doc);
    struct Case {
        bool actualSize;
        bool blank;
        QPageSize::PageSizeId paper;
        int printerDpi;
        int32_t expected;
    };
    const Case cases[] = {
        {true, false, QPageSize::A3, 150, 127},  {false, false, QPageSize::A3, 150, 133},
        {false, true, QPageSize::A3, 150, 150},  {false, true, QPageSize::A3, 1200, 600},
        {false, true, QPageSize::A0, 1200, 574}, {false, true, QPageSize::A4, 50, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.printerDpi << " dpi, actual size " << c.actualSize
                                        << ", blank " << c.blank);
        viewApp().actualSize = c.actualSize;
        doc.Layer(0).blank = c.blank ? 1 : 0;
        printer.setResolution(c.printerDpi);
        (void)printer.setPageSize(QPageSize(c.paper));
        (void)printer.setPageOrientation(QPageLayout::Landscape);
        EXPECT_EQ(PrintResolution(activeView(), printer), c.expected);
    }
}

// A text prints as text: Poppler finds its characters on the page, and
// their boxes together cover what the view draws of it on a page of its
// own (within 2 mm for the face's side bearings and leading). The A3 sheet fills the A3 paper without margins, so a
// millimetre of the sheet is one of the paper.
TEST_F(PrintFrameTest, PrintedTextIsTextInItsPlace)
{
    const double none[4] = {};
    CFsDoc& doc = openDrawing(none);
    auto text = std::make_unique<CKRVText>();
    text->text = u"TM図";
    text->height = 10;
    text->insert = {200, 260};
    ASSERT_GT(doc.RootGroup()->AppendEntity(std::move(text), 1), 0);
    ASSERT_NO_FATAL_FAILURE(runMenuItem(ID_FILE_PRINT));
    const ProcessResult found =
        runProcess({"pdftotext", "-bbox", path("out.pdf"), path("words.html")});
    ASSERT_TRUE(found.exitedWith(0)) << describe(found);
    const std::string words = readFile(dir / "words.html");
    // The words' boxes in mm: the characters may come as words of their
    // own.
    QRectF box;
    std::string letters;
    for (size_t at = words.find("<word "); at != std::string::npos;
         at = words.find("<word ", at + 1)) {
        const auto attribute = [&](const char* name) {
            const size_t a = words.find(std::string(name) + "=\"", at);
            return std::stod(words.substr(a + std::strlen(name) + 2)) * 25.4 / 72;
        };
        const size_t open = words.find('>', at) + 1;
        letters += words.substr(open, words.find('<', open) - open);
        box = box.united(QRectF(QPointF(attribute("xMin"), attribute("yMin")),
                                QPointF(attribute("xMax"), attribute("yMax"))));
    }
    EXPECT_NE(letters.find("TM"), std::string::npos) << words;
    EXPECT_NE(letters.find("図"), std::string::npos) << words;

    const QImage drawn =
        RenderPrintPage(activeView(), PrinterPageCaps(app->Printer().pageLayout(), kPrintDpi));
    ASSERT_FALSE(drawn.isNull());
    const double perMm = kPrintDpi / 25.4;
    const QRect ink = darkBox(drawn, QRect(QPoint(int(180 * perMm), int(230 * perMm)),
                                           QPoint(int(260 * perMm), int(275 * perMm))));
    ASSERT_FALSE(ink.isEmpty());
    const double slack = 2;
    EXPECT_NEAR(box.left(), ink.left() / perMm, slack);
    EXPECT_NEAR(box.right(), (ink.right() + 1) / perMm, slack);
    EXPECT_LE(box.top(), ink.top() / perMm + slack);
    EXPECT_GE(box.bottom(), (ink.bottom() + 1) / perMm - slack);
    EXPECT_LE(box.height(), 2 * (ink.height() / perMm) + slack);
}
