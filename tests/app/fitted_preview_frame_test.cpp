// The print preview fitted to the printable area, from the real main
// frame's File menu, offscreen: a scan's one-pixel line shown at 61 %
// stays one unbroken stroke on the preview page, as the view shows it.
#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>

#include "app/fs_view_widget.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

constexpr int32_t kDpi = 200;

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
};

TEST_F(FittedPreviewFrameTest, ThinScanLineStaysWholeAt61Percent)
{
    // An A4 landscape scan at 200 dpi with one line a pixel thick, rising
    // one pixel in seven across most of the sheet.
    const int32_t w = 2339, h = 1654;
    BitModel scan(static_cast<uint32_t>(h), static_cast<uint32_t>(w));
    for (int32_t x = 200; x < 2100; ++x)
        scan.at(uint32_t(x), uint32_t(600 + (x - 200) / 7)) = true;
    writeTiff(path("scan.tif"), scan, kDpi, kDpi);
    auto doc = std::make_unique<CFsDoc>();
    ASSERT_TRUE(doc->AllocLayerTable());
    ASSERT_EQ(doc->Layer(0).CreateBlankImage(w, h, kDpi, kDpi), 1);
    ASSERT_TRUE(doc->CreateMissingLayers());
    doc->resolutionX = doc->resolutionY = kDpi;
    doc->pixelsPerMmX = doc->pixelsPerMmY = kDpi / 25.4;
    doc->paperIndex = 3; // A4
    doc->orientation = 1;
    for (double& margin : doc->margins)
        margin = 0;
    doc->UpdateSheetSize();
    ASSERT_EQ(doc->Layer(0).PasteFileFloating(u16("scan.tif")), 1);
    ASSERT_EQ(doc->Layer(0).CancelSelection(), 1);
    doc->Layer(0).blank = 0;
    doc->Operations().StartOperation(CMD_SELECT);
    ASSERT_NE(mainFrame->AddDocumentWindow(std::move(doc)), nullptr);
    QTest::qWait(0);

    int emptyColumns = -1, inkedColumns = 0;
    app->runPrintPreview = [&](QPrintPreviewDialog& dialog) {
        dialog.resize(900, 700);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* widget = dialog.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(widget, nullptr);
        widget->setZoomMode(QPrintPreviewWidget::CustomZoom);
        widget->setZoomFactor(0.61);
        QTest::qWait(200);
        const QImage shown = widget->grab().toImage();
        // The stroke's columns: every column between its ends holds ink.
        // The view's frame and scroll bars are left out.
        std::vector<bool> inked(size_t(shown.width()), false);
        for (int y = 10; y < shown.height() - 30; ++y)
            for (int x = 10; x < shown.width() - 30; ++x)
                if (qGray(shown.pixel(x, y)) < 128)
                    inked[size_t(x)] = true;
        int first = -1, last = -1;
        for (int x = 0; x < shown.width(); ++x)
            if (inked[size_t(x)]) {
                first = first < 0 ? x : first;
                last = x;
            }
        emptyColumns = 0;
        for (int x = first; first >= 0 && x <= last; ++x) {
            emptyColumns += !inked[size_t(x)];

            inkedColumns += inked[size_t(x)];
        }
        dialog.close();
    };
    QAction* item = ShownMenuItem(ID_FILE_PRINT_PREVIEW);
    ASSERT_TRUE(item && item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    // 1900 scan pixels at 200 dpi shown at 61 % of the screen's 96 dpi.
    // Sampled down by the preview the stroke showed as dots, two columns
    // in five empty; reduced as the view reduces it, it is whole but for
    // a seam of a few columns where the reduction's own rows meet.
    EXPECT_GT(inkedColumns, 300);
    EXPECT_LT(emptyColumns, inkedColumns / 100) << inkedColumns;
}

} // namespace
