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

#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "dialogs/model/text_settings.h"
#include "dialogs/qt_dialog_host.h"
#include "document/doc_operations.h"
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

} // namespace
