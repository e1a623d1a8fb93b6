// Text placement through the real main frame, offscreen, with the
// program's operations and dialog faces: the menu item starts it, two
// clicks give the baseline and a third the height, and the text typed in
// the dialog's face is previewed by the operation and goes in with "入力(&I)".
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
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

// Small texts on the screen keep their underscore: a text "MIDDLE_CENTER"
// at the heights where the aliased glyphs dropped its thin stroke shows,
// below the letters' baseline, a run of ink as wide as a good part of a
// letter (capitals have nothing else below their baseline).
TEST_F(DrawTextFrameTest, SmallTextsShowTheirUnderscore)
{
    // The texts name entry 0 of the font table: the Japanese gothic face.
    const FontTable savedFonts = GlobalFontTable;
    FontTableEntry face;
    face.weight = 400;
    face.charSet = 1;
    face.quality = 1;
    face.pitchAndFamily = 1; // fixed pitch, as a DXF file's texts get it
    const std::u16string_view name = u"ＭＳ ゴシック";
    std::copy(name.begin(), name.end(), face.faceName);
    GlobalFontTable.entries = {face};
    struct Restore {
        const FontTable& fonts;
        ~Restore() { GlobalFontTable = fonts; }
    } restore{savedFonts};
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    // Heights in tenths of a millimetre, a text each, in two columns.
    const int heights[] = {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
    double y = 44;
    size_t n = 0;
    std::vector<tagDVT2D> places;
    for (const int tenths : heights) {
        auto text = std::make_unique<CKRVText>();
        text->text = u"MIDDLE_CENTER";
        text->height = tenths / 10.0;
        text->insert = {6 + 48.0 * double(n / 7), y};
        places.push_back(text->insert);
        ASSERT_GT(doc->RootGroup()->AppendEntity(std::move(text), 1), 0);
        y = ++n % 7 == 0 ? 44 : y - 6;
    }
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    QTest::qWait(20);
    CFsView& view = window->ViewWidget().View();
    const QImage shown = window->ViewWidget().viewport()->grab().toImage();
    const QColor paper = shown.pixelColor(shown.width() - 1, shown.height() - 1);
    for (size_t i = 0; i < places.size(); ++i) {
        DcPoint at{}, up{};
        view.DrawingToDevice(places[i], at);
        view.DrawingToDevice({places[i].x, places[i].y + heights[i] / 10.0}, up);
        const int h = std::abs(up.y - at.y); // the text's height in pixels
        // The text's ink: from one and a half heights above its insertion
        // point to half a height below, thirteen letters to its right.
        const QRect box =
            QRect(at.x - h, at.y - 3 * h / 2, 12 * h, 2 * h).intersected(shown.rect());
        const auto inked = [&](int x, int yy) { return shown.pixelColor(x, yy) != paper; };
        // The baseline: the row where most columns' ink ends.
        std::vector<int> ends(size_t(shown.height()), 0);
        for (int x = box.left(); x <= box.right(); ++x)
            for (int yy = box.bottom(); yy >= box.top(); --yy)
                if (inked(x, yy)) {
                    ++ends[size_t(yy)];
                    break;
                }
        const int baseline = int(std::max_element(ends.begin(), ends.end()) - ends.begin());
        ASSERT_GT(ends[size_t(baseline)], h) << "no text " << h << " px high";
        int widest = 0;
        for (int yy = baseline + 1; yy <= box.bottom(); ++yy)
            for (int x = box.left(), run = 0; x <= box.right(); ++x) {
                run = inked(x, yy) ? run + 1 : 0;
                widest = std::max(widest, run);
            }
        EXPECT_GE(widest, h / 3) << "text " << h << " px high, baseline at " << baseline;
    }
}

} // namespace
