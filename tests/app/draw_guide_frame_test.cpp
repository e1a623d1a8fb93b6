// Guide lines through the real main frame, offscreen, with the program's
// operations: 描画 › ガイドライン入力 › "水平(&H)", two clicks in the view
// and one horizontal guide across the sheet at the second click; then
// "ガイドライン全消去(&D)" takes it away and leaves object selection.
#include <QAction>
#include <QLabel>
#include <QTest>

#include <cmath>

#include "app/fs_view_widget.h"
#include "document/doc_operations.h"
#include "entities/cline.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class DrawGuideFrameTest : public ProgramFrameFixture {};

TEST_F(DrawGuideFrameTest, HorizontalGuideThenDeleteAll)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm at 200 dpi
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* item = ShownMenuItem(ID_INPUT_GUIDE_HORIZON_SINGLE);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"水平(&H)"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_GUIDE_HORIZON_SINGLE});
    const auto status = [&] { return mainFrame->StatusBar().Pane(0)->text(); };
    EXPECT_EQ(status(), QString::fromUtf16(u"通過点を指定してください。"));

    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    DcPoint from{}, to{};
    view.DrawingToDevice({20, 15}, from);
    view.DrawingToDevice({70, 30}, to);
    const QPoint a(from.x, from.y), b(to.x, to.y);
    ASSERT_TRUE(viewport->rect().contains(a));
    ASSERT_TRUE(viewport->rect().contains(b));
    QTest::mouseMove(viewport, a);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, a);
    QTest::qWait(0);
    EXPECT_EQ(document.RootGroup()->Count(), 0) << "the first click only starts the band";
    QTest::mouseMove(viewport, b);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, b);
    QTest::qWait(0);
    ASSERT_EQ(document.RootGroup()->Count(), 1);
    const auto* guide = dynamic_cast<const CKRVCline*>(document.RootGroup()->At(0));
    ASSERT_NE(guide, nullptr);

    // Where the second click lands, and one pixel, measured through the view.
    tagDVT2D clicked{}, next{};
    view.DeviceToDrawing(to, clicked);
    view.DeviceToDrawing({to.x, to.y + 1}, next);
    const double pixelMm = std::fabs(next.y - clicked.y);
    ASSERT_GT(pixelMm, 0);
    EXPECT_NEAR(clicked.y, 30, pixelMm);
    EXPECT_EQ(guide->first.x, 0);
    EXPECT_EQ(guide->second.x, 100);
    EXPECT_EQ(guide->first.y, clicked.y);
    EXPECT_EQ(guide->second.y, clicked.y);

    QAction* deleteAll = ShownMenuItem(ID_DELETE_GUIDE_ALL);
    ASSERT_NE(deleteAll, nullptr);
    EXPECT_EQ(deleteAll->text(), QString::fromUtf16(u"ガイドライン全消去(&D)"));
    ASSERT_TRUE(deleteAll->isEnabled());
    deleteAll->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.RootGroup()->Count(), 0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_SELECT_OBJECT});
}

} // namespace
