// The object panel through the real main frame, offscreen: a double click
// on a circle in the selection opens the sheet's face, the radius typed
// into its circle page is applied under one undo record; a double click
// on a hatching opens its fill page.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/controls/qt_jx_edit.h"
#include "app/fs_view_widget.h"
#include "dialogs/qt_dialog_host.h"
#include "document/doc_operations.h"
#include "document/undo_mgr.h"
#include "entities/circle.h"
#include "entities/fill.h"
#include "operations/program/program_factory.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"
#include "tests/support/modal_dialog.h"

namespace {

class PropSheetFrameTest : public MainFrameFixture {
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        (void)installOperationFactory(MakeProgramOperationManager);
        ASSERT_NO_FATAL_FAILURE(createFrame(SettingsPaths{}));
        faces = std::make_unique<QtDialogHost>(mainFrame.get());
        previousHost = installDialogHost(faces.get());
    }
    void TearDown() override
    {
        (void)installDialogHost(previousHost);
        releaseFrame();
        (void)installOperationFactory(nullptr);
        MainFrameFixture::TearDown();
    }

    std::unique_ptr<QtDialogHost> faces;
    DialogHost* previousHost = nullptr;
};

} // namespace

TEST_F(PropSheetFrameTest, ADoubleClickedCircleTakesTheTypedRadius)
{
    // 100 × 50 mm in vector mode, one circle about (50, 25) of radius 10.
    auto drawing = std::make_unique<CFsDoc>();
    build(*drawing, 787, 394);
    drawing->vectorMode = 1;
    auto circle = std::make_unique<CKRVCircle>();
    circle->centre = {50, 25};
    circle->radius = 10;
    ASSERT_GT(drawing->RootGroup()->AppendEntity(std::move(circle), 1), 0);
    drawing->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(drawing));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QString caption;
    QStringList tabs;
    QString radiusShown;
    onDialog([&](QDialog& dialog) {
        caption = dialog.windowTitle();
        if (auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("pages")))
            for (int i = 0; i < pages->count(); ++i)
                tabs << pages->tabText(i);
        auto* edit = dialog.findChild<JxLineEdit*>(QStringLiteral("circ.radius"));
        ASSERT_NE(edit, nullptr);
        radiusShown = edit->text();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QStringLiteral("15"));
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("circ.radius.apply"));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked()) << "typing turns the box on";
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    DcPoint at{};
    window->ViewWidget().View().DrawingToDevice({60, 25}, at);
    QWidget* viewport = window->ViewWidget().viewport();
    QTest::mouseMove(viewport, QPoint(at.x, at.y));
    // A double click as the window system gives it: press, release, then
    // the double click in place of the second press, and its release.
    const QPoint point(at.x, at.y);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    QTest::qWait(0);
    ASSERT_EQ(document.selection.indices.size(), 1u) << "the first click selects";
    const QPointF global = viewport->mapToGlobal(QPointF(point));
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(point), global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &twice);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
    QTest::qWait(0);

    EXPECT_EQ(caption, QStringLiteral("オブジェクトパネル"));
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("円"), QStringLiteral("色と線形")}));
    EXPECT_EQ(radiusShown, QStringLiteral("10"));
    const auto* after = dynamic_cast<const CKRVCircle*>(document.RootGroup()->At(0));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->radius, 15.0);
    EXPECT_EQ(after->centre, (tagDVT2D{50, 25}));
    EXPECT_EQ(document.UndoManager().RecordCount(), 1);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t(ID_EDIT_PROPERTY));
}

// A double click on a hatching opens its page: the values sit under their
// labels, another pattern relabels and refills the slots, and the typed
// angle is still there on coming back; OK writes it in one undo record.
TEST_F(PropSheetFrameTest, ADoubleClickedHatchingOpensItsPage)
{
    // One single hatching over the square (40, 15) … (60, 35).
    auto drawing = std::make_unique<CFsDoc>();
    build(*drawing, 787, 394);
    drawing->vectorMode = 1;
    auto fill = std::make_unique<CKRVFill>();
    auto region = std::make_unique<CKRVFillSub>();
    region->patternType = 1;
    region->params = {30, 2};
    region->vertices = {{40, 15}, {60, 15}, {60, 35}, {40, 35}};
    fill->boundaries.push_back(std::move(region));
    ASSERT_GT(drawing->RootGroup()->AppendEntity(std::move(fill), 1), 0);
    drawing->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(drawing));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QStringList tabs;
    QStringList single, cross, back; // value1 … value3 texts, "-" when hidden
    QString thirdLabel;
    onDialog([&](QDialog& dialog) {
        if (auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("pages")))
            for (int i = 0; i < pages->count(); ++i)
                tabs << pages->tabText(i);
        const auto texts = [&dialog] {
            QStringList shown;
            for (int s = 1; s <= 3; ++s) {
                auto* edit = dialog.findChild<JxLineEdit*>(QStringLiteral("fill.value%1").arg(s));
                shown << (edit && !edit->isHidden() ? edit->text() : QStringLiteral("-"));
            }
            return shown;
        };
        single = texts();
        auto* angle = dialog.findChild<JxLineEdit*>(QStringLiteral("fill.value1"));
        auto* patterns = dialog.findChild<QComboBox*>(QStringLiteral("fill.pattern.box"));
        ASSERT_NE(angle, nullptr);
        ASSERT_NE(patterns, nullptr);
        angle->setFocus();
        angle->selectAll();
        QTest::keyClick(angle, Qt::Key_Backspace);
        QTest::keyClicks(angle, QStringLiteral("20"));
        patterns->setFocus();
        QTest::keyClick(patterns, Qt::Key_Down); // クロス
        cross = texts();
        if (auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("fill.value3.apply")))
            thirdLabel = box->text();
        QTest::keyClick(patterns, Qt::Key_Up); // シングル again
        back = texts();
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    DcPoint at{};
    window->ViewWidget().View().DrawingToDevice({60, 25}, at);
    QWidget* viewport = window->ViewWidget().viewport();
    const QPoint point(at.x, at.y);
    QTest::mouseMove(viewport, point);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    QTest::qWait(0);
    ASSERT_EQ(document.selection.indices.size(), 1u) << "the first click selects";
    const QPointF global = viewport->mapToGlobal(QPointF(point));
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(point), global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &twice);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
    QTest::qWait(0);

    EXPECT_EQ(tabs, (QStringList{QStringLiteral("ハッチング"), QStringLiteral("色と線形")}));
    EXPECT_EQ(single, (QStringList{"30", "2", "-"}));
    // The options' cross values: angle, spacing, angle 2.
    EXPECT_EQ(cross, (QStringList{"45", "10", "135"}));
    EXPECT_EQ(thirdLabel, QStringLiteral("角度２(&R)"));
    EXPECT_EQ(back, (QStringList{"20", "2", "-"}));
    const auto* after = dynamic_cast<const CKRVFill*>(document.RootGroup()->At(0));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->boundaries.at(0)->patternType, 1);
    EXPECT_EQ(after->boundaries.at(0)->params, (std::vector<double>{20, 2}));
    EXPECT_EQ(document.UndoManager().RecordCount(), 1);
}
