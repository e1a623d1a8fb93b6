// Hatching through the real main frame, offscreen, with the program's
// operations: the menu item starts it, the command bar's combos choose the
// closed-loop picking and the pattern, a click inside a rectangle of lines
// picks its loop, "設定" edits the pattern's values and "配置" makes the
// fill. The options command opens the hatch parameter dialog on the
// option record.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/frame/command_bar.h"
#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_op_hatch.h"
#include "document/doc_operations.h"
#include "document/undo_mgr.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/fill/op_in_fill.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

// The dialogs go to the fixture's scripted answers (`dialogs`).
class FillFrameTest : public ProgramFrameFixture {};

// The rectangle (20, 10)-(80, 40) of four lines, filled with "シングル"
// after its spacing was set to 4 through "設定".
TEST_F(FillFrameTest, MenuPickSettingsAndPlace)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->vectorMode = 1;
    const tagDVT2D corners[] = {{20, 10}, {80, 10}, {80, 40}, {20, 40}};
    for (int i = 0; i < 4; ++i) {
        auto line = std::make_unique<CKRVLine>();
        line->start = corners[i];
        line->end = corners[(i + 1) % 4];
        ASSERT_GT(doc->RootGroup()->AppendEntity(std::move(line), 1), 0);
    }
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* item = ShownMenuItem(ID_INPUT_FILL);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"ハッチング(&H)"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    ASSERT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_FILL});

    CCommandBar* bar = mainFrame->CommandBar();
    ASSERT_NE(bar, nullptr);
    auto* loopMode = qobject_cast<QComboBox*>(bar->OptionWidget(104));
    auto* patterns = qobject_cast<QComboBox*>(bar->OptionWidget(106));
    ASSERT_NE(loopMode, nullptr);
    ASSERT_NE(patterns, nullptr);
    EXPECT_EQ(patterns->count(), 15);
    loopMode->setCurrentIndex(0); // "自動閉ループ"
    QTest::qWait(0);
    patterns = qobject_cast<QComboBox*>(bar->OptionWidget(106));
    ASSERT_NE(patterns, nullptr);
    patterns->setCurrentIndex(1); // "シングル"
    QTest::qWait(0);
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"輪郭を指定してください。"));

    CFsView& view = window->ViewWidget().View();
    DcPoint inside{};
    view.DrawingToDevice({50, 25}, inside);
    QWidget* viewport = window->ViewWidget().viewport();
    ASSERT_TRUE(viewport->rect().contains(QPoint(inside.x, inside.y)));
    QTest::mouseMove(viewport, QPoint(inside.x, inside.y));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(inside.x, inside.y));
    QTest::qWait(0);

    // "設定" opens the dialog on the operation's values with "シングル".
    dialogs.Queue(DialogKind::OpHatch, {{{"value2", 4.0}}, kIdOk});
    auto* settings = qobject_cast<QPushButton*>(bar->OptionWidget(114));
    ASSERT_NE(settings, nullptr);
    settings->click();
    QTest::qWait(0);
    ASSERT_EQ(dialogs.ShownCount(DialogKind::OpHatch), 1u);
    const auto& shown = dialogs.Shown<CDlgOpHatch>(DialogKind::OpHatch);
    EXPECT_EQ(shown.Mode(), 0);
    EXPECT_EQ(shown.PatternCode(), 1);
    // The bar may have made its controls anew meanwhile.
    patterns = qobject_cast<QComboBox*>(bar->OptionWidget(106));
    ASSERT_NE(patterns, nullptr);
    EXPECT_EQ(patterns->currentIndex(), 1);

    auto* place = qobject_cast<QPushButton*>(bar->OptionWidget(113));
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->text(), QString::fromUtf16(u"配置"));
    place->click();
    QTest::qWait(0);

    ASSERT_EQ(document.RootGroup()->Count(), 5);
    const auto* fill = dynamic_cast<const CKRVFill*>(document.RootGroup()->At(4));
    ASSERT_NE(fill, nullptr);
    ASSERT_EQ(fill->BoundaryCount(), 1);
    EXPECT_EQ(fill->boundaries[0]->patternType, 1);
    EXPECT_EQ(fill->boundaries[0]->params, (std::vector<double>{45, 4}));
    EXPECT_EQ(document.hatchValues[1], 4);
    EXPECT_EQ(document.UndoManager().RecordCount(), 1);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_FILL});
}

// "ハッチング間隔の設定(&H)..." edits the option record's values in
// options mode; Cancel keeps them.
TEST_F(FillFrameTest, OptionsCommandEditsTheOptionValues)
{
    QAction* item = ShownMenuItem(ID_OPTION_HATCH);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"ハッチング間隔の設定(&H)..."));
    ASSERT_TRUE(item->isEnabled());

    dialogs.Queue(DialogKind::OpHatch, {{{"value1", 30.0}}, kIdOk});
    item->trigger();
    QTest::qWait(0);
    ASSERT_EQ(dialogs.ShownCount(DialogKind::OpHatch), 1u);
    const auto& shown = dialogs.Shown<CDlgOpHatch>(DialogKind::OpHatch);
    EXPECT_EQ(shown.Mode(), 1);
    EXPECT_EQ(shown.PatternNames().size(), 9u);
    EXPECT_EQ(Options().Hatch.ST_A, 30);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_OPTION_HATCH});

    dialogs.Queue(DialogKind::OpHatch, {{{"value1", 70.0}}, kIdCancel});
    ShownMenuItem(ID_OPTION_HATCH)->trigger();
    QTest::qWait(0);
    EXPECT_EQ(Options().Hatch.ST_A, 30);
}

} // namespace
