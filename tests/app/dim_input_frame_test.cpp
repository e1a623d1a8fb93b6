// Dimension input through the real main frame, offscreen, with the
// program's operations: a menu item starts it and clicks in the view place
// one dimension. The horizontal dimension takes two measured points and
// the dimension line; the angular dimension two crossing lines and the
// arc; the radius dimension a circle, a point on its rim and the
// dimension point.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <cmath>

#include "app/frame/command_bar.h"
#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "document/doc_operations.h"
#include "entities/circle.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/dimensions/op_dim.h"
#include "operations/program/program_factory.h"
#include "platform/qt_ui.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class DimInputFrameTest : public ProgramFrameFixture {};

TEST_F(DimInputFrameTest, MenuAndThreeClicksPlaceAHorizontalDimension)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->vectorMode = 1;
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* item = ShownMenuItem(ID_INPUT_DIM_LENGTH_H);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_DIM_LENGTH_H});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"測定点１を指定してください。"));

    CFsView& view = window->ViewWidget().View();
    DcPoint first{}, second{}, place{};
    view.DrawingToDevice({20, 30}, first);
    view.DrawingToDevice({70, 25}, second);
    view.DrawingToDevice({45, 10}, place);
    QWidget* viewport = window->ViewWidget().viewport();
    tagDVT2D picked[3] = {};
    int n = 0;
    for (const DcPoint& at : {first, second, place}) {
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
        view.DeviceToDrawing(at, picked[n++]);
    }

    ASSERT_EQ(document.RootGroup()->Count(), 1);
    const auto* dim = dynamic_cast<const CKRVDiml*>(document.RootGroup()->At(0));
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->m_nDimStyle, 2);
    EXPECT_NEAR(dim->GetMeasuredValue(0), picked[1].x - picked[0].x, 1e-9);
    EXPECT_NEAR(dim->m_ptLine1.y, picked[2].y, 1e-9);
    EXPECT_NEAR(dim->m_ptLine2.y, picked[2].y, 1e-9);
    EXPECT_NEAR(dim->m_ptLine1.x, picked[0].x, 1e-9);
    EXPECT_NEAR(dim->m_ptLine2.x, picked[1].x, 1e-9);
}

TEST_F(DimInputFrameTest, MenuAndThreeClicksPlaceAnAngleBetweenTwoLines)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->vectorMode = 1;
    const tagDVT2D ends[][2] = {{{10, 25}, {90, 25}}, {{50, 5}, {50, 45}}};
    for (const auto& e : ends) {
        auto line = std::make_unique<CKRVLine>();
        line->start = e[0];
        line->end = e[1];
        ASSERT_GT(doc->RootGroup()->AppendEntity(std::move(line), 1), 0);
    }
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* item = ShownMenuItem(ID_INPUT_DIM_ANGLE);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_DIM_ANGLE});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"中心点/直線/円/円弧を指定してください。"));

    // The right half of the level line, the upper half of the upright one,
    // then the arc between them: a quarter turn about their crossing.
    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    for (const tagDVT2D& p : {tagDVT2D{75, 25}, tagDVT2D{50, 12}, tagDVT2D{60, 17}}) {
        DcPoint at{};
        view.DrawingToDevice(p, at);
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    }

    ASSERT_EQ(document.RootGroup()->Count(), 3);
    const auto* dim = dynamic_cast<const CKRVDima*>(document.RootGroup()->At(2));
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->m_nDimStyle, 8);
    EXPECT_NEAR(dim->m_ptVertex.x, 50, 1e-9);
    EXPECT_NEAR(dim->m_ptVertex.y, 25, 1e-9);
    EXPECT_NEAR(dim->GetMeasuredValue(0), 90, 1e-9);
}

TEST_F(DimInputFrameTest, MenuAndThreeClicksPlaceARadius)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->vectorMode = 1;
    auto circle = std::make_unique<CKRVCircle>();
    circle->centre = {50, 25};
    circle->radius = 15;
    ASSERT_GT(doc->RootGroup()->AppendEntity(std::move(circle), 1), 0);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* item = ShownMenuItem(ID_INPUT_DIM_RADIUS);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_DIM_RADIUS});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"円、円弧を指定してください。"));

    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    for (const tagDVT2D& p : {tagDVT2D{65, 25}, tagDVT2D{60, 15}, tagDVT2D{65, 10}}) {
        DcPoint at{};
        view.DrawingToDevice(p, at);
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    }

    ASSERT_EQ(document.RootGroup()->Count(), 2);
    const auto* dim = dynamic_cast<const CKRVDimr*>(document.RootGroup()->At(1));
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->m_nDimStyle, 10);
    EXPECT_NEAR(dim->m_ptCentre.x, 50, 1e-9);
    EXPECT_NEAR(dim->m_ptCentre.y, 25, 1e-9);
    EXPECT_NEAR(dim->GetMeasuredValue(0), 15, 1e-9);
}

// "拡張切替" clicked on the command bar reaches the angular input: one
// line at atan(3/4) from its lower end and a click beside it measure the
// angle against the horizontal. The box is greyed out while the line is
// picked, usable again afterwards, and the chain combo shows "単独".
TEST_F(DimInputFrameTest, ExtendCheckBoxMeasuresOneLineAgainstTheHorizontal)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->vectorMode = 1;
    auto line = std::make_unique<CKRVLine>();
    line->start = {30, 40};
    line->end = {70, 10};
    ASSERT_GT(doc->RootGroup()->AppendEntity(std::move(line), 1), 0);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* item = ShownMenuItem(ID_INPUT_DIM_ANGLE);
    ASSERT_NE(item, nullptr);
    item->trigger();
    QTest::qWait(0);
    CCommandBar* bar = mainFrame->CommandBar();
    ASSERT_NE(bar, nullptr);
    auto* extend = qobject_cast<QCheckBox*>(bar->OptionWidget(kDimExtendButton));
    auto* chain = qobject_cast<QComboBox*>(bar->OptionWidget(kDimChainCombo));
    ASSERT_NE(extend, nullptr);
    ASSERT_NE(chain, nullptr);
    ASSERT_TRUE(extend->isEnabled());
    ASSERT_FALSE(extend->isChecked());
    QTest::mouseClick(extend, Qt::LeftButton, {}, QPoint(4, extend->height() / 2));
    QTest::qWait(0);
    ASSERT_TRUE(extend->isChecked());

    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    auto click = [&](tagDVT2D p) {
        DcPoint at{};
        view.DrawingToDevice(p, at);
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    };
    click({65, 13.75}); // on the line, near its upper end
    EXPECT_FALSE(extend->isEnabled());
    click({85, 30}); // right of the line: the horizontal through (30, 40)
    click({85, 35});

    ASSERT_EQ(document.RootGroup()->Count(), 2);
    const auto* dim = dynamic_cast<const CKRVDima*>(document.RootGroup()->At(1));
    ASSERT_NE(dim, nullptr);
    EXPECT_NEAR(dim->m_ptVertex.x, 30, 1e-6);
    EXPECT_NEAR(dim->m_ptVertex.y, 40, 1e-6);
    EXPECT_NEAR(dim->GetMeasuredValue(0), std::atan2(3.0, 4.0) * 180 / 3.14159265358979323846,
                1e-6);
    EXPECT_TRUE(extend->isEnabled());
    EXPECT_TRUE(extend->isChecked());
    EXPECT_EQ(chain->currentIndex(), 1);
}

} // namespace
