// Switching between the main frame's document windows, offscreen: the view
// that loses the activation and the one that gains it are told in that
// order, the active document follows, and the layer combo is refreshed.
// Each document has operations of its own: they log into one list here, so
// that the order across documents shows.
#include <QMdiArea>
#include <QTest>

#include "app/fs_view_widget.h"
#include "app/main_frame.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/qt_application.h"

namespace {

using ViewActivation = HeadlessDocumentOperations::ViewActivation;

class LoggingOperations : public HeadlessDocumentOperations {
public:
    explicit LoggingOperations(std::vector<ViewActivation>& log) : log_(log) {}
    void OperationViewActivate(CFsView& view, int state) override
    {
        HeadlessDocumentOperations::OperationViewActivate(view, state);
        log_.push_back({&view, state});
    }

private:
    std::vector<ViewActivation>& log_;
};

} // namespace

class FsViewActivationTest : public DocObjectTest {
protected:
    std::unique_ptr<CMainFrame> mainFrame;
    std::vector<ViewActivation> viewActivations; // of every document, in order

    void SetUp() override
    {
        TestApplication();
        DocObjectTest::SetUp();
        (void)installOperationFactory(
            [this](CFsDoc&) { return std::make_unique<LoggingOperations>(viewActivations); });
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
        (void)installOperationFactory(nullptr);
        viewApp() = ViewApp{};
        DocObjectTest::TearDown();
    }

    DocumentWindow* addWindow()
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        return mainFrame->AddDocumentWindow(std::move(doc));
    }
    static void setOperation(std::initializer_list<DocumentWindow*> windows, uint32_t operation)
    {
        for (DocumentWindow* window : windows)
            operations(window->Document()).operation = operation;
    }
};

TEST_F(FsViewActivationTest, TheViewsHearOfTheSwitchInOrder)
{
    DocumentWindow* first = addWindow();
    DocumentWindow* second = addWindow();
    ASSERT_EQ(mainFrame->ActiveDocumentWindow(), second);
    setOperation({first, second}, 33451);
    viewActivations.clear();
    const int combos = frame.layerComboRefreshes;

    mainFrame->MdiArea().setActiveSubWindow(first);
    ASSERT_EQ(mainFrame->ActiveDocumentWindow(), first);
    ASSERT_EQ(viewActivations.size(), 2u);
    EXPECT_EQ(viewActivations[0].view, &second->ViewWidget().View());
    EXPECT_EQ(viewActivations[0].state, 0);
    EXPECT_EQ(viewActivations[1].view, &first->ViewWidget().View());
    EXPECT_EQ(viewActivations[1].state, 5);
    EXPECT_EQ(operations(first->Document()).promptUpdates, std::vector<int>{0});
    EXPECT_TRUE(operations(second->Document()).promptUpdates.empty());
    EXPECT_EQ(frame.layerComboRefreshes, combos + 1);
    EXPECT_EQ(docApp().active, &first->Document());

    // Without an operation the command bar and the status bar are reset.
    setOperation({first, second}, 0);
    viewActivations.clear();
    const int bars = operations(second->Document()).noOperationRefreshes;
    mainFrame->MdiArea().setActiveSubWindow(second);
    EXPECT_TRUE(viewActivations.empty());
    EXPECT_EQ(operations(second->Document()).noOperationRefreshes, bars + 1);
    EXPECT_EQ(headlessUi().statusText(), u"レディ");
    EXPECT_EQ(docApp().active, &second->Document());

    // Closing the active window hands the activation to the other one.
    setOperation({first, second}, 33451);
    second->close();
    QTest::qWait(0);
    EXPECT_EQ(docApp().active, &first->Document());
    ASSERT_FALSE(viewActivations.empty());
    EXPECT_EQ(viewActivations.back().view, &first->ViewWidget().View());
    EXPECT_EQ(viewActivations.back().state, 5);
}
