// Text recognition through the real main frame, offscreen, with the real
// outside recognizer (tesseract with its Japanese data; the test is
// skipped without them): a line of text drawn into the raster by the
// program's own text drawing, "文字認識" from the menu, two clicks around
// the line, the recognition dialog's face answered with "文字列配置(&A)",
// and a text entity holding the drawn characters at the zone's lower-left
// corner.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <iterator>
#include <string>

#include "app/fs_view_widget.h"
#include "dialogs/qt_dialog_host.h"
#include "document/doc_operations.h"
#include "entities/draw/font_table.h"
#include "entities/group/group.h"
#include "entities/text.h"
#include "platform/process.h"
#include "platform/qt_font.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

// Fontconfig keeps its configuration until process exit by design; the
// glyphs drawn and the faces' fonts reach it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr char16_t kDrawn[] = u"図面番号";

class OcrFrameTest : public ProgramFrameFixture {
protected:
    // Whether `tesseract` runs here and has its Japanese data.
    bool RecognizerReady()
    {
        const std::string listed = path("langs.txt");
        const ProcessResult r =
            runProcess({"tesseract", "--list-langs"}, {}, ProcessRedirects{listed, listed});
        if (!r.exitedWith(0))
            return false;
        std::ifstream in(listed);
        const std::string all((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        return all.find("\njpn") != std::string::npos;
    }

    // The line drawn as a saved raster holds it: a text entity of a scratch
    // document rendered to 1 bit, written as TIFF.
    void DrawLine(const std::string& file)
    {
        const FontTable savedFonts = GlobalFontTable;
        FontTableEntry e;
        e.weight = 400;
        const std::u16string_view face = u"ＭＳ ゴシック";
        std::copy(face.begin(), face.end(), e.faceName);
        GlobalFontTable.entries = {e};
        const QtGlyphPainter painter;
        const GlyphPainter* previous = installGlyphPainter(&painter);
        CFsDoc scratch;
        build(scratch, 787, 394); // 100 × 50 mm at 200 dpi
        auto text = std::make_unique<CKRVText>();
        text->text = kDrawn;
        text->height = 6;
        text->insert = {10, 30};
        ASSERT_NE(scratch.Root().AppendEntity(std::move(text), 1), 0);
        const std::optional<RenderedDib> dib =
            scratch.RenderToDib(RENDER_RASTER | RENDER_FILLS | RENDER_ENTITIES, 0, 1);
        (void)installGlyphPainter(previous);
        GlobalFontTable = savedFonts;
        ASSERT_TRUE(dib);
        // Bottom-up rows of 1 bit, padded to 32 bits.
        const int32_t w = dib->header.width, h = dib->header.height;
        const size_t stride = size_t((w + 31) / 32) * 4;
        const uint8_t black = dib->palette[1].red == 0 ? 1 : 0;
        BitModel model{uint32_t(h), uint32_t(w)};
        size_t count = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t byte = dib->bits[size_t(h - 1 - y) * stride + size_t(x / 8)];
                if (((byte >> (7 - x % 8)) & 1) == black) {
                    model.at(uint32_t(x), uint32_t(y)) = 1;
                    ++count;
                }
            }
        ASSERT_GT(count, 500u) << "the glyphs were drawn";
        writeTiff(path(file), model, 200, 200);
    }
};

TEST_F(OcrFrameTest, RecognizesALineDrawnIntoTheRaster)
{
    if (!RecognizerReady())
        GTEST_SKIP() << "tesseract with the Japanese data is not installed";
    ASSERT_NO_FATAL_FAILURE(DrawLine("line.tif"));

    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394);
    doc->pixelsPerMmX = doc->pixelsPerMmY = 200 / 25.4;
    ASSERT_EQ(doc->Layer(0).PasteFileFloating(u16("line.tif")), 1);
    ASSERT_EQ(doc->Layer(0).CancelSelection(), 1);
    doc->Layer(0).blank = 0;
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);
    document.MakeEngineLayerCurrent(0);

    QtDialogHost faces(mainFrame.get());
    DialogHost* previousHost = installDialogHost(&faces);
    QAction* item = ShownMenuItem(ID_EDIT_OCRTEXT);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"文字認識(&O)"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_EDIT_OCRTEXT});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"ゾーン1点目を指定してください。"));

    // The dialog shows while the second click is handled: its text is
    // noted and placed.
    QString shown, caption;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer.stop();
        caption = dialog->windowTitle();
        // A message (nothing recognized, no recognizer) is noted and closed.
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            shown = box->text();
            box->accept();
            return;
        }
        if (auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("text")))
            shown = text->toPlainText();
        if (auto* place = dialog->findChild<QPushButton*>(QStringLiteral("place")))
            place->click();
    });
    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    const auto client = [&view](double x, double y) {
        DcPoint at{};
        view.DrawingToDevice({x, y}, at);
        return QPoint(at.x, at.y);
    };
    const QPoint first = client(5, 18), second = client(60, 34);
    ASSERT_TRUE(viewport->rect().contains(first));
    ASSERT_TRUE(viewport->rect().contains(second));
    QTest::mouseMove(viewport, first);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, first);
    QTest::qWait(0);
    QTest::mouseMove(viewport, second);
    answer.start();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, second);
    QTest::qWait(0);
    answer.stop();
    installDialogHost(previousHost);

    EXPECT_EQ(caption, QString::fromUtf16(u"文字認識"));
    EXPECT_TRUE(shown.contains(QString::fromUtf16(kDrawn))) << shown.toStdString();
    ASSERT_EQ(document.RootGroup()->Count(), 1);
    const auto* text = dynamic_cast<const CKRVText*>(document.RootGroup()->At(0));
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->text.find(kDrawn), std::u16string::npos);
    tagDVT2D lowerLeft{};
    view.DeviceToDrawing({first.x(), second.y()}, lowerLeft);
    EXPECT_NEAR(text->insert.x, lowerLeft.x, 1e-9);
    EXPECT_NEAR(text->insert.y, lowerLeft.y, 1e-9);
    EXPECT_GT(text->height, 0);
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 0);
}

} // namespace
