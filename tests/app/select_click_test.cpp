// A left click on a line in the real view widget of the main frame,
// offscreen, with the program's operations: the line ends up selected and
// the status bar's first pane shows what the selection asks for next.
#include <QLabel>
#include <QTest>

#include "app/fs_view_widget.h"
#include "document/doc_operations.h"
#include "entities/line.h"
#include "operations/select/select_factory.h"
#include "platform/qt_ui.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class SelectClickTest : public MainFrameFixture {
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        (void)installOperationFactory(MakeProgramOperationManager);
        ASSERT_NO_FATAL_FAILURE(createFrame(SettingsPaths{}));
        qtUi.parentWindow = mainFrame.get();
        qtUi.statusSink = [this](std::u16string_view text) { mainFrame->SetMessageText(text); };
        previousUi = installUiServices(&qtUi);
    }
    void TearDown() override
    {
        (void)installUiServices(previousUi);
        releaseFrame();
        (void)installOperationFactory(nullptr);
        MainFrameFixture::TearDown();
    }

    QtUi qtUi;
    UiServices* previousUi = nullptr;
};

TEST_F(SelectClickTest, ClickOnALineSelectsIt)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->vectorMode = 1;
    auto line = std::make_unique<CKRVLine>();
    line->start = {20, 20};
    line->end = {80, 20};
    ASSERT_GT(doc->RootGroup()->AppendEntity(std::move(line), 1), 0);
    // What New and Open do once the drawing is there.
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    DcPoint at{};
    window->ViewWidget().View().DrawingToDevice({50, 20}, at);
    QWidget* viewport = window->ViewWidget().viewport();
    ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
    QTest::qWait(0);

    EXPECT_EQ(document.RootGroup()->At(0)->IsSelected(), 1);
    EXPECT_EQ(document.selection.total, 1);
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"ゾーン1点目を指定してください。"));
}

} // namespace
