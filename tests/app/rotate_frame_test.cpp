// Free rotation through the real main frame, offscreen, with the program's
// operations: the menu item starts it, three clicks in the view give the
// centre and the two directions, and the selected line turns a quarter
// turn clockwise on the screen.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "document/doc_operations.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/program/program_factory.h"
#include "platform/qt_ui.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

QAction* findAction(QMenu& menu, uint32_t command, QMenu*& owner)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = findAction(*sub, command, owner))
                return found;
        } else if (CommandOf(*action) == command) {
            owner = &menu;
            return action;
        }
    }
    return nullptr;
}

class RotateFrameTest : public MainFrameFixture {
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        savedPointMode = Options().PointMode.on;
        Options().PointMode.on = 0; // the clicks as they come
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
        Options().PointMode.on = savedPointMode;
        MainFrameFixture::TearDown();
    }

    QtUi qtUi;
    UiServices* previousUi = nullptr;
    decltype(Options().PointMode.on) savedPointMode{};
};

TEST_F(RotateFrameTest, ThreeClicksTurnTheSelectedLine)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->vectorMode = 1;
    auto line = std::make_unique<CKRVLine>();
    line->start = {20, 20};
    line->end = {80, 20};
    ASSERT_GT(doc->RootGroup()->AppendEntity(std::move(line), 1), 0);
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    ASSERT_EQ(document.SelectEntity(0), 1);
    QTest::qWait(0);

    QAction* item = nullptr;
    QMenu* menu = nullptr;
    for (QAction* top : mainFrame->MenuBar().actions())
        if (QMenu* sub = top->menu(); sub && !item)
            item = findAction(*sub, ID_EDIT_ROTATE, menu);
    ASSERT_NE(item, nullptr);
    emit menu->aboutToShow();
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_EDIT_ROTATE});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"中心点を指定してください。"));

    // The centre at (50, 20), the start direction 100 pixels right of it
    // and the end direction 100 pixels below: a turn of −π/2.
    CFsView& view = window->ViewWidget().View();
    DcPoint centre{};
    view.DrawingToDevice({50, 20}, centre);
    const DcPoint clicks[] = {centre, {centre.x + 100, centre.y}, {centre.x, centre.y + 100}};
    QWidget* viewport = window->ViewWidget().viewport();
    for (const DcPoint& at : clicks) {
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    }

    // A point d from the centre c goes to c + (−d.y, d.x).
    tagDVT2D c{};
    view.DeviceToDrawing(centre, c);
    const auto turned = [&](tagDVT2D p) { return tagDVT2D{c.x - (p.y - c.y), c.y + (p.x - c.x)}; };
    ASSERT_EQ(document.RootGroup()->Count(), 1);
    const auto* after = dynamic_cast<const CKRVLine*>(document.RootGroup()->At(0));
    ASSERT_NE(after, nullptr);
    const tagDVT2D start = turned({20, 20}), end = turned({80, 20});
    EXPECT_NEAR(after->start.x, start.x, 1e-9);
    EXPECT_NEAR(after->start.y, start.y, 1e-9);
    EXPECT_NEAR(after->end.x, end.x, 1e-9);
    EXPECT_NEAR(after->end.y, end.y, 1e-9);
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 0);
}

} // namespace
