// The print preview fitted to the printable area, from the real main
// frame's File menu, offscreen: a scan's one-pixel line shown at 61 %, or
// at other zooms, stays one unbroken stroke on the preview page, as the
// view shows it.
#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "app/fs_view_widget.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

constexpr int32_t kDpi = 200;

// What the preview shows of the scan's stroke at one zoom: the columns
// between its ends that hold no ink, and those that do.
struct ShownStroke {
    double zoom = 0;
    std::vector<int> emptyColumns;
    int inkedColumns = 0;
};

std::ostream& operator<<(std::ostream& out, const ShownStroke& s)
{
    out << "zoom " << std::round(s.zoom * 10000) / 100 << " %: " << s.inkedColumns
        << " columns inked, empty:";
    for (int x : s.emptyColumns)
        out << ' ' << x;
    return out;
}

ShownStroke shownStroke(QPrintPreviewWidget& widget, double zoom)
{
    widget.setZoomMode(QPrintPreviewWidget::CustomZoom);
    widget.setZoomFactor(zoom);
    QTest::qWait(200);
    const QImage shown = widget.grab().toImage();
    // The stroke's columns: every column between its ends holds ink. Only
    // the paper counts: its white, not the view's frame, scroll bars or the
    // paper's shadow.
    int left = shown.width(), top = shown.height(), right = -1, bottom = -1;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (qGray(shown.pixel(x, y)) == 255) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    const QRect paper = QRect(QPoint(left + 1, top + 1), QPoint(right - 1, bottom - 1)) &
                        shown.rect().adjusted(10, 10, -30, -30);
    std::vector<bool> inked(size_t(shown.width()), false);
    for (int y = paper.top(); y <= paper.bottom(); ++y)
        for (int x = paper.left(); x <= paper.right(); ++x)
            if (qGray(shown.pixel(x, y)) < 128)
                inked[size_t(x)] = true;
    int first = -1, last = -1;
    for (int x = 0; x < shown.width(); ++x)
        if (inked[size_t(x)]) {
            first = first < 0 ? x : first;
            last = x;
        }
    ShownStroke stroke;
    stroke.zoom = zoom;
    for (int x = first; first >= 0 && x <= last; ++x) {
        if (!inked[size_t(x)])
            stroke.emptyColumns.push_back(x);
        stroke.inkedColumns += inked[size_t(x)];
    }
    return stroke;
}

class FittedPreviewFrameTest : public ProgramFrameFixture {
protected:
    void SetUp() override
    {
        ProgramFrameFixture::SetUp();
        QPrinter& printer = app->Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path("out.pdf")));
        printer.setResolution(600);
    }
    void TearDown() override
    {
        viewApp().actualSize = false;
        ProgramFrameFixture::TearDown();
    }
    // An A4 landscape scan at 200 dpi with one line a pixel thick, rising one
    // pixel in seven across most of the sheet, shown in the fitted preview at
    // each of `zooms`.
    std::vector<ShownStroke> previewThinLine(std::initializer_list<double> zooms)
    {
        const int32_t w = 2339, h = 1654;
        BitModel scan(static_cast<uint32_t>(h), static_cast<uint32_t>(w));
        for (int32_t x = 200; x < 2100; ++x)
            scan.at(uint32_t(x), uint32_t(600 + (x - 200) / 7)) = true;
        writeTiff(path("scan.tif"), scan, kDpi, kDpi);
        auto doc = std::make_unique<CFsDoc>();
        std::vector<ShownStroke> shown;
        if (!doc->AllocLayerTable() || doc->Layer(0).CreateBlankImage(w, h, kDpi, kDpi) != 1 ||
            !doc->CreateMissingLayers())
            return shown;
        doc->resolutionX = doc->resolutionY = kDpi;
        doc->pixelsPerMmX = doc->pixelsPerMmY = kDpi / 25.4;
        doc->paperIndex = 3; // A2
        doc->orientation = 1;
        for (double& margin : doc->margins)
            margin = 0;
        doc->UpdateSheetSize();
        if (doc->Layer(0).PasteFileFloating(u16("scan.tif")) != 1 ||
            doc->Layer(0).CancelSelection() != 1)
            return shown;
        doc->Layer(0).blank = 0;
        doc->Operations().StartOperation(CMD_SELECT);
        if (!mainFrame->AddDocumentWindow(std::move(doc)))
            return shown;
        QTest::qWait(0);

        app->runPrintPreview = [&](QPrintPreviewDialog& dialog) {
            dialog.resize(900, 700);
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog))
                return;
            if (auto* widget = dialog.findChild<QPrintPreviewWidget*>())
                for (double zoom : zooms)
                    shown.push_back(shownStroke(*widget, zoom));
            dialog.close();
        };
        QAction* item = ShownMenuItem(ID_FILE_PRINT_PREVIEW);
        if (!item || !item->isEnabled())
            return shown;
        item->trigger();
        QTest::qWait(0);
        return shown;
    }
};

TEST_F(FittedPreviewFrameTest, ThinScanLineStaysWholeAt61Percent)
{
    // 1900 scan pixels at 200 dpi shown at 61 % of the screen's 96 dpi.
    // Sampled down by the preview the stroke showed as dots, two columns
    // in five empty; reduced as the view reduces it and only enlarged by
    // the showing, every column between its ends holds ink.
    const std::vector<ShownStroke> shown = previewThinLine({0.61});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_GT(shown[0].inkedColumns, 300);
    EXPECT_TRUE(shown[0].emptyColumns.empty()) << shown[0];
}

// Drawn a little above the resolution it is shown at, the page was sampled
// down by the preview, which dropped a row every hundred or so: the stroke
// lost the few columns it spends on that row at most zooms from 20 % to
// 80 % (38 %: two seams). Also a zoom the page is drawn at exactly (50 %)
// and one above the print's own resolution (137 %).
TEST_F(FittedPreviewFrameTest, ThinScanLineStaysWholeAtOtherZooms)
{
    const std::vector<ShownStroke> shown =
        previewThinLine({0.2, 0.33, 0.38, 0.43, 0.47, 0.56, 0.7, 0.8, 0.125, 0.5, 0.99, 1.37});
    ASSERT_EQ(shown.size(), 12u);
    for (const ShownStroke& s : shown) {
        EXPECT_GT(s.inkedColumns, 100) << s;
        EXPECT_TRUE(s.emptyColumns.empty()) << s;
    }
}

// A zoom less than 1 % below the one the pages were drawn for (a fit to a
// window made a little smaller): the pages drawn at 48 and 72 dpi shown
// at 47.5 and 71.3 were sampled down and the stroke broke; any zoom that
// shows them below the resolution drawn draws them again.
TEST_F(FittedPreviewFrameTest, ThinScanLineStaysWholeJustBelowTheDrawnZoom)
{
    const std::vector<ShownStroke> shown = previewThinLine({0.5, 0.4952, 0.75, 0.7431});
    ASSERT_EQ(shown.size(), 4u);
    for (const ShownStroke& s : shown) {
        EXPECT_GT(s.inkedColumns, 100) << s;
        EXPECT_TRUE(s.emptyColumns.empty()) << s;
    }
}

// Below 8.3 %: the pages were drawn at no less than 8 dpi, above the
// resolution shown, and sampled down (at 7 % three seams, at 5 % nine).
TEST_F(FittedPreviewFrameTest, ThinScanLineStaysWholeAtTheSmallestZooms)
{
    const std::vector<ShownStroke> shown = previewThinLine({0.07, 0.05, 0.03});
    ASSERT_EQ(shown.size(), 3u);
    for (const ShownStroke& s : shown) {
        EXPECT_GT(s.inkedColumns, 40) << s;
        EXPECT_TRUE(s.emptyColumns.empty()) << s;
    }
}

} // namespace
