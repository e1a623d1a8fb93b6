// Text placement through the real main frame, offscreen, with the
// program's operations and dialog faces: the menu item starts it, two
// clicks give the baseline and a third the height, and the text typed in
// the dialog's face is previewed by the operation and goes in with "入力(&I)".
#include <QAction>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "dialogs/model/text_settings.h"
#include "dialogs/qt_dialog_host.h"
#include "document/doc_operations.h"
#include "entities/draw/font_table.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "operations/draw/op_text.h"
#include "operations/op_cmd_manager.h"
#include "operations/program/program_factory.h"
#include "platform/qt_font.h"
#include "platform/qt_ui.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"
#include "tests/support/modal_dialog.h"

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

class DrawTextFrameTest : public ProgramFrameFixture {
protected:
    void SetUp() override
    {
        ResetTextSettings();
        ProgramFrameFixture::SetUp();
        dialogs = std::make_unique<QtDialogHost>(mainFrame.get());
        previousHost = installDialogHost(dialogs.get());
    }
    void TearDown() override
    {
        (void)installDialogHost(previousHost);
        dialogs.reset();
        ProgramFrameFixture::TearDown();
        ResetTextSettings();
    }

    std::unique_ptr<QtDialogHost> dialogs;
    DialogHost* previousHost = nullptr;
};

TEST_F(DrawTextFrameTest, ThreeClicksAndTheDialogPlaceAText)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* item = ShownMenuItem(ID_INPUT_CHAR);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("文字入力と置換(&E)"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_CHAR});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"開始位置を指定してください。"));

    // The baseline 120 pixels to the right, the height 30 pixels up.
    CFsView& view = window->ViewWidget().View();
    DcPoint start{};
    view.DrawingToDevice({20, 30}, start);
    const DcPoint clicks[] = {start, {start.x + 120, start.y}, {start.x + 120, start.y - 30}};
    bool answered = false;
    onDialog([&](QDialog& dialog) {
        answered = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("文字入力と置換"));
        auto* text = dialog.findChild<QPlainTextEdit*>(QStringLiteral("text"));
        ASSERT_NE(text, nullptr);
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("AB"));
        // Each change went through the frame to the operation's preview.
        const auto* manager = dynamic_cast<const COpCmdManager*>(&document.Operations());
        const auto* op = manager ? dynamic_cast<const VCKOpText*>(manager->CurrentOp()) : nullptr;
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->Template().text, u"AB");
        EXPECT_EQ(op->GetStep(), 3);
        auto* input = dialog.findChild<QPushButton*>(QStringLiteral("input"));
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->text(), QStringLiteral("入力(&I)"));
        input->click();
    });
    QWidget* viewport = window->ViewWidget().viewport();
    for (const DcPoint& at : clicks) {
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    }
    EXPECT_TRUE(answered);

    ASSERT_EQ(document.RootGroup()->Count(), 1);
    const auto* text = dynamic_cast<const CKRVText*>(document.RootGroup()->At(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, u"AB");
    tagDVT2D p0{}, p1{};
    view.DeviceToDrawing(clicks[0], p0);
    view.DeviceToDrawing(clicks[1], p1);
    EXPECT_NEAR(text->insert.x, p0.x, 1e-9);
    EXPECT_NEAR(text->insert.y, p0.y, 1e-9);
    EXPECT_NEAR(text->dir.x, 1, 1e-12);
    EXPECT_NEAR(text->dir.y, 0, 1e-12);
    EXPECT_GT(text->height, 0);
    EXPECT_EQ(document.IsModified(), 1);
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 0);
}

// Small texts on the screen keep their underscore. Texts "MIDDLE_CENTER"
// of the fixed-pitch face a DXF file's texts get, from a few pixels high
// to some tens, upright and turned by right angles, at two zooms: under
// the "_" every pixel along it that its outline spans whole has ink across
// it where its outline touches (capitals put no ink below their baseline).
// Aliased, the underscores of the smaller ones were thinner than half a
// pixel and fell between the pixels' centres.
TEST_F(DrawTextFrameTest, SmallTextsShowTheirUnderscore)
{
    const FontTable savedFonts = GlobalFontTable;
    FontTableEntry face;
    face.weight = 400;
    face.charSet = 1;
    face.quality = 1;
    face.pitchAndFamily = 1; // fixed pitch
    const std::u16string_view name = u"ＭＳ ゴシック";
    std::copy(name.begin(), name.end(), face.faceName);
    GlobalFontTable.entries = {face};
    struct Restore {
        const FontTable& fonts;
        ~Restore() { GlobalFontTable = fonts; }
    } restore{savedFonts};
    // Heights in tenths of a millimetre.
    const int heights[] = {10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 24, 27, 30, 34, 40};
    for (const int degrees : {0, 90, 180, 270}) {
        SCOPED_TRACE(std::to_string(degrees) + " degrees");
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394); // 100 × 50 mm
        const double turn = degrees * std::numbers::pi / 180;
        std::vector<tagDVT2D> places;
        for (size_t i = 0; i < std::size(heights); ++i) {
            auto text = std::make_unique<CKRVText>();
            text->text = u"MIDDLE_CENTER";
            text->height = heights[i] / 10.0;
            text->dir = {std::round(std::cos(turn)), std::round(std::sin(turn))};
            // Upright and upside down in two columns of eight; turned a
            // quarter, side by side, running up from the foot or down
            // from the head of the sheet.
            const double k = double(i);
            text->insert = degrees == 0 ? tagDVT2D{6 + 48.0 * double(i / 8), 45 - 5.5 * (i % 8)}
                           : degrees == 180
                               ? tagDVT2D{46 + 48.0 * double(i / 8), 48 - 5.5 * (i % 8)}
                           : degrees == 90 ? tagDVT2D{2 + 6 * k, 4}
                                           : tagDVT2D{7 + 6 * k, 46};
            places.push_back(text->insert);
            ASSERT_GT(doc->RootGroup()->AppendEntity(std::move(text), 1), 0);
        }
        doc->Operations().StartOperation(CMD_SELECT);
        DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
        ASSERT_NE(window, nullptr);
        QTest::qWait(20);
        CFsView& view = window->ViewWidget().View();
        std::vector<int> sizes; // the pixel sizes checked
        for (int zoom = 0; zoom < 2; ++zoom) {
            if (zoom > 0) {
                ASSERT_TRUE(mainFrame->OnCommand(ID_ZOOM_OUT));
                QTest::qWait(20);
            }
            const QImage shown = window->ViewWidget().viewport()->grab().toImage();
            const QColor paper = shown.pixelColor(shown.width() - 1, shown.height() - 1);
            for (size_t i = 0; i < places.size(); ++i) {
                // The face as the text is drawn: its em the text's height in pixels.
                const int px = static_cast<int>(view.Context().scaleX * heights[i] / 10.0 + 0.5);
                LogFont font;
                ASSERT_EQ(MakeLogFont(0, px, 1, 0, font), 1);
                const QFont q = qtFont(font);
                QPainterPath outline;
                outline.addText(0, 0, q, QStringLiteral("_"));
                // Left-aligned on its insertion point, the cell's bottom
                // there, turned about it.
                const double pen = QFontMetricsF(q).horizontalAdvance(QStringLiteral("MIDDLE"));
                const QRectF bar =
                    outline.boundingRect().translated(pen, -QFontMetrics(q).descent());
                // Turned as the view turns it: the way from the insertion
                // point along the text's direction, on the screen.
                DcPoint at{}, ahead{};
                view.DrawingToDevice(places[i], at);
                view.DrawingToDevice(
                    {places[i].x + 10 * std::cos(turn), places[i].y + 10 * std::sin(turn)}, ahead);
                const double way =
                    std::atan2(ahead.y - at.y, ahead.x - at.x) * 180 / std::numbers::pi;
                const QRectF box = QTransform().translate(at.x, at.y).rotate(way).mapRect(bar);
                // Along the bar the pixels it spans whole; across it every
                // pixel it touches (turned, a pixel more either side: a
                // turned text's glyphs may round their baseline the other
                // way than its outline).
                const bool across = degrees % 180 != 0;
                const int slack = degrees == 0 ? 0 : 1;
                const double alongLo = across ? box.top() : box.left();
                const double alongHi = across ? box.bottom() : box.right();
                const double acrossLo = across ? box.left() : box.top();
                const double acrossHi = across ? box.right() : box.bottom();
                const int first = static_cast<int>(std::ceil(alongLo - 1e-9));
                const int last = static_cast<int>(std::floor(alongHi + 1e-9)) - 1;
                const int near = static_cast<int>(std::floor(acrossLo + 1e-9)) - slack;
                const int far = static_cast<int>(std::ceil(acrossHi - 1e-9)) - 1 + slack;
                const auto pixel = [&](int along, int side) {
                    return across ? QPoint(side, along) : QPoint(along, side);
                };
                if (px < 4 || first > last || !shown.rect().contains(pixel(first, near)) ||
                    !shown.rect().contains(pixel(last, far)))
                    continue;
                sizes.push_back(px);
                int bare = 0;
                for (int t = first; t <= last; ++t) {
                    bool inked = false;
                    for (int u = near; u <= far && !inked; ++u)
                        inked = shown.pixelColor(pixel(t, u)) != paper;
                    bare += inked ? 0 : 1;
                }
                EXPECT_EQ(bare, 0) << "text " << px << " px high: along " << first << ".." << last
                                   << ", across " << near << ".." << far;
            }
        }
        // Both zooms met texts, small ones among them.
        ASSERT_GE(sizes.size(), std::size(heights));
        EXPECT_LE(*std::min_element(sizes.begin(), sizes.end()), 6);
        EXPECT_GE(*std::max_element(sizes.begin(), sizes.end()), 20);
    }
}

} // namespace
