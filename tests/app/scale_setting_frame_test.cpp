// The scale setting through the real main frame, offscreen, outside survey
// mode: the menu item opens the scale dialog, its "測定" starts the
// measuring, two clicks in the view and the real length give 1 / 100,
// which the scale dialog's OK stores in the document.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <cstdio>

#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "dialogs/model/dlg_measure.h"
#include "document/doc_operations.h"
#include "environment/option_values.h"
#include "geometry/vectors.h"
#include "operations/program/program_factory.h"
#include "platform/qt_ui.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class ScaleSettingFrameTest : public ProgramFrameFixture {
protected:
    void SetUp() override
    {
        ProgramFrameFixture::SetUp();
        Options().General.surveyMode = 0;
    }
};

TEST_F(ScaleSettingFrameTest, MeasureButtonThenTwoClicksSetTheScale)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* item = ShownMenuItem(ID_OPTION_MEASURE);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    dialogs.Queue(DialogKind::SetMeasure, {{}, kIdCancel, {"measure"}});
    item->trigger();
    QTest::qWait(0);
    ASSERT_EQ(dialogs.ShownCount(DialogKind::SetMeasure), 1u);
    EXPECT_EQ(dialogs.ShownCount(DialogKind::SetMeasure2), 0u);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_OPTION_MEASURE});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"測定点１を指定してください。"));

    // Two clicks 120 pixels apart; the real length is a hundred times what
    // they measure on the sheet.
    CFsView& view = window->ViewWidget().View();
    DcPoint first{};
    view.DrawingToDevice({20, 20}, first);
    const DcPoint clicks[] = {first, {first.x + 120, first.y}};
    tagDVT2D a{}, b{};
    view.DeviceToDrawing(clicks[0], a);
    view.DeviceToDrawing(clicks[1], b);
    char real[64];
    (void)std::snprintf(real, sizeof real, "%.6f", PointDistance(a, b) * 100);
    dialogs.Queue(
        DialogKind::Measure2P,
        {{{"real", std::u16string(real, real + std::char_traits<char>::length(real))}}, kIdOk, {}});
    dialogs.Queue(DialogKind::SetMeasure, {{}, kIdOk, {}});
    QWidget* viewport = window->ViewWidget().viewport();
    for (const DcPoint& at : clicks) {
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    }
    ASSERT_EQ(dialogs.ShownCount(DialogKind::SetMeasure), 2u);
    const auto& shown = dialogs.Shown<CDlgSetMeasure>(DialogKind::SetMeasure, 1);
    EXPECT_EQ(shown.numerator, 1);
    EXPECT_EQ(shown.denominator, 100);
    EXPECT_EQ(document.scaleNumerator, 1);
    EXPECT_EQ(document.scaleDenominator, 100);
    // Object selection takes over once the posted command runs.
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_SELECT_OBJECT});
}

} // namespace
