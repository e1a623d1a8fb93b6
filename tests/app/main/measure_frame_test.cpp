// The distance measurement through the real main frame, offscreen: the
// menu item starts it, two clicks in the view open the result dialog's
// face with the distance between the two points clicked, and the face's
// clipboard button puts that text on the Qt clipboard.
#include <cmath>

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "dialogs/qt_dialog_host.h"
#include "document/doc_operations.h"
#include "environment/ck_profile.h"
#include "environment/option_values.h"
#include "operations/program/program_factory.h"
#include "platform/qt_ui.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"
#include "tests/support/modal_dialog.h"

namespace {

// Wires a real main frame to the program's operations, the Qt dialog host and the Qt UI services,
// then takes one command from its menu item through two view clicks to the dialog and the
// clipboard. SetUp changes settings and installed services that outlive a single test, so it keeps
// each previous value for TearDown to put back. The operation factory goes in before the frame is
// created, while the host and services follow it because they need its pointer. The test registers
// its dialog handler before clicking, since the dialog opens during the second click.
class MeasureFrameTest : public MainFrameFixture {
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        savedPointMode = Options().PointMode.on;
        savedUnit = Options().DisplayUnit;
        Options().PointMode.on = 0; // the clicks as they come
        Options().DisplayUnit = 0;
        (void)installOperationFactory(MakeProgramOperationManager);
        // A fatal failure in createFrame leaves SetUp here, so the lines below do not use a frame
        // that was never made.
        ASSERT_NO_FATAL_FAILURE(createFrame(SettingsPaths{}));
        faces = std::make_unique<QtDialogHost>(mainFrame.get());
        previousHost = installDialogHost(faces.get());
        qtUi.parentWindow = mainFrame.get();
        // The lambda looks up mainFrame at each call, so the services must be uninstalled before
        // the frame goes.
        qtUi.statusSink = [this](std::u16string_view text) { mainFrame->SetMessageText(text); };
        previousUi = installUiServices(&qtUi);
    }
    void TearDown() override
    {
        (void)installUiServices(previousUi);
        (void)installDialogHost(previousHost);
        releaseFrame();
        (void)installOperationFactory(nullptr);
        Options().PointMode.on = savedPointMode;
        Options().DisplayUnit = savedUnit;
        MainFrameFixture::TearDown();
    }

    // The menu item of the command, its menu refreshed as it opens.
    QAction* menuItem(uint32_t command)
    {
        std::vector<QMenu*> menus;
        for (QAction* top : mainFrame->MenuBar().actions())
            if (QMenu* menu = top->menu())
                menus.push_back(menu);
        // Depth-first walk with an explicit stack: submenus are pushed as they are met, so an item
        // is found at any nesting depth.
        while (!menus.empty()) {
            QMenu* menu = menus.back();
            menus.pop_back();
            for (QAction* action : menu->actions()) {
                if (QMenu* sub = action->menu()) {
                    menus.push_back(sub);
                } else if (CommandOf(*action) == command) {
                    // The menu is not really opened, so the signal is sent by hand; otherwise the
                    // caller could read a stale enabled state.
                    emit menu->aboutToShow();
                    return action;
                }
            }
        }
        return nullptr;
    }

    std::unique_ptr<QtDialogHost> faces;
    DialogHost* previousHost = nullptr;
    QtUi qtUi;
    UiServices* previousUi = nullptr;
    decltype(Options().PointMode.on) savedPointMode{};
    decltype(Options().DisplayUnit) savedUnit{};
};

} // namespace

TEST_F(MeasureFrameTest, TwoClicksShowTheDistanceAndItsButtonCopiesIt)
{
    auto drawing = std::make_unique<CFsDoc>();
    build(*drawing, 787, 394); // 100 × 50 mm
    drawing->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(drawing));
    ASSERT_NE(window, nullptr);
    // The unique_ptr was moved into the window, so the document is reached through the window from
    // here on.
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* item = menuItem(ID_CALC_LENGTH);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    ASSERT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_CALC_LENGTH});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"始点を指定してください。"));

    // The clicks land on whole pixels: the distance is that of the sheet
    // points those pixels stand for, about 40 mm.
    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    DcPoint a{}, b{};
    // The offsets are 24 and 32 mm, a 3-4-5 triangle with a hypotenuse of 40, before rounding to
    // pixels.
    view.DrawingToDevice({20, 10}, a);
    view.DrawingToDevice({44, 42}, b);
    tagDVT2D pa{}, pb{};
    view.DeviceToDrawing(a, pa);
    view.DeviceToDrawing(b, pb);
    const double distance = std::hypot(pb.x - pa.x, pb.y - pa.y);
    // Guards the expected value itself: a view mapping both points to one pixel would give 0 here.
    ASSERT_NEAR(distance, 40, 1);

    QString caption, value;
    onDialog([&](QDialog& dialog) {
        caption = dialog.windowTitle();
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("value"));
        // A failure here leaves only the lambda; value then stays empty and the comparison after
        // the clicks fails too.
        ASSERT_NE(edit, nullptr);
        value = edit->text();
        for (QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons())
            if (button->text() == QStringLiteral("クリップボード"))
                QTest::mouseClick(button, Qt::LeftButton);
    });
    for (const DcPoint& at : {a, b}) {
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    }

    // Six decimals are compared as text, so a nominal 40 would not do.
    const QString expected = QString::fromStdU16String(FormatReal(distance, "%.6f"));
    EXPECT_EQ(caption, QStringLiteral("2点間距離計測結果"));
    EXPECT_EQ(value, expected);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    // The command stays current and is back at its first step, ready for another pair of points.
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_CALC_LENGTH});
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 0);
}
