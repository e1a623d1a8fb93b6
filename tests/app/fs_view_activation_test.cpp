// Switching between the main frame's document windows, offscreen: the view
// that loses the activation and the one that gains it are told in that
// order, the active document follows, and the layer combo is refreshed.
#include <QMdiArea>
#include <QTest>

#include "app/fs_view_widget.h"
#include "app/main_frame.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/qt_application.h"

class FsViewActivationTest : public DocObjectTest {
protected:
    std::unique_ptr<CMainFrame> mainFrame;

    void SetUp() override
    {
        TestApplication();
        DocObjectTest::SetUp();
        viewApp() = ViewApp{};
        mainFrame = std::make_unique<CMainFrame>();
        mainFrame->resize(800, 600);
        mainFrame->show();
        mainFrame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainFrame.get()));
    }
    void TearDown() override
    {
        mainFrame.reset();
        viewApp() = ViewApp{};
        DocObjectTest::TearDown();
    }

    DocumentWindow* addWindow()
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        return mainFrame->AddDocumentWindow(std::move(doc));
    }
};

TEST_F(FsViewActivationTest, TheViewsHearOfTheSwitchInOrder)
{
    frame.operation = 33451;
    DocumentWindow* first = addWindow();
    DocumentWindow* second = addWindow();
    ASSERT_EQ(mainFrame->ActiveDocumentWindow(), second);
    frame.viewActivations.clear();
    frame.promptUpdates.clear();
    const int combos = frame.layerComboRefreshes;

    mainFrame->MdiArea().setActiveSubWindow(first);
    ASSERT_EQ(mainFrame->ActiveDocumentWindow(), first);
    ASSERT_EQ(frame.viewActivations.size(), 2u);
    EXPECT_EQ(frame.viewActivations[0].view, &second->ViewWidget().View());
    EXPECT_EQ(frame.viewActivations[0].state, 0);
    EXPECT_EQ(frame.viewActivations[1].view, &first->ViewWidget().View());
    EXPECT_EQ(frame.viewActivations[1].state, 5);
    EXPECT_EQ(frame.promptUpdates, std::vector<int>{0});
    EXPECT_EQ(frame.layerComboRefreshes, combos + 1);
    EXPECT_EQ(docApp().active, &first->Document());

    // Without an operation the command bar and the status bar are reset.
    frame.operation = 0;
    frame.viewActivations.clear();
    const int bars = frame.noOperationRefreshes;
    mainFrame->MdiArea().setActiveSubWindow(second);
    EXPECT_TRUE(frame.viewActivations.empty());
    EXPECT_EQ(frame.noOperationRefreshes, bars + 1);
    EXPECT_EQ(headlessUi().statusText(), u"レディ");
    EXPECT_EQ(docApp().active, &second->Document());

    // Closing the active window hands the activation to the other one.
    frame.operation = 33451;
    second->close();
    QTest::qWait(0);
    EXPECT_EQ(docApp().active, &first->Document());
    ASSERT_FALSE(frame.viewActivations.empty());
    EXPECT_EQ(frame.viewActivations.back().view, &first->ViewWidget().View());
    EXPECT_EQ(frame.viewActivations.back().state, 5);
}
