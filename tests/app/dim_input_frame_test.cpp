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
#include <memory>
#include <vector>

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

// Each test opens a 100 × 50 mm drawing holding the given entities,
// starts the input from its menu item and clicks through the view.
class DimInputFrameTest : public ProgramFrameFixture {
protected:
    CFsDoc& Open(std::vector<std::unique_ptr<CKRsVt>> entities)
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394); // 100 × 50 mm
        doc->vectorMode = 1;
        for (auto& e : entities)
            EXPECT_GT(doc->RootGroup()->AppendEntity(std::move(e), 1), 0);
        window = mainFrame->AddDocumentWindow(std::move(doc));
        EXPECT_NE(window, nullptr);
        QTest::qWait(0);
        return window->Document();
    }
    // The menu item, enabled, starts the command, which asks its first
    // prompt.
    void StartFromMenu(uint32_t command, const char16_t* prompt)
    {
        QAction* item = ShownMenuItem(command);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QTest::qWait(0);
        EXPECT_EQ(window->Document().Operations().CurrentOperation(), command);
        if (prompt)
            EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(), QString::fromUtf16(prompt));
    }
    // A move and a click at the pixel of p; the drawing point that pixel
    // stands for.
    tagDVT2D Click(tagDVT2D p)
    {
        CFsView& view = window->ViewWidget().View();
        QWidget* viewport = window->ViewWidget().viewport();
        DcPoint at{};
        view.DrawingToDevice(p, at);
        EXPECT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
        tagDVT2D picked{};
        view.DeviceToDrawing(at, picked);
        return picked;
    }
    std::unique_ptr<CKRsVt> Line(tagDVT2D start, tagDVT2D end)
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = start;
        line->end = end;
        return line;
    }

    DocumentWindow* window = nullptr;
};

TEST_F(DimInputFrameTest, MenuAndThreeClicksPlaceAHorizontalDimension)
{
    CFsDoc& document = Open({});
    ASSERT_NE(window, nullptr);
    StartFromMenu(ID_INPUT_DIM_LENGTH_H, u"測定点１を指定してください。");
    tagDVT2D picked[3] = {};
    int n = 0;
    for (const tagDVT2D& p : {tagDVT2D{20, 30}, tagDVT2D{70, 25}, tagDVT2D{45, 10}})
        picked[n++] = Click(p);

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
    std::vector<std::unique_ptr<CKRsVt>> lines;
    lines.push_back(Line({10, 25}, {90, 25}));
    lines.push_back(Line({50, 5}, {50, 45}));
    CFsDoc& document = Open(std::move(lines));
    ASSERT_NE(window, nullptr);
    StartFromMenu(ID_INPUT_DIM_ANGLE, u"中心点/直線/円/円弧を指定してください。");

    // The right half of the level line, the upper half of the upright one,
    // then the arc between them: a quarter turn about their crossing.
    for (const tagDVT2D& p : {tagDVT2D{75, 25}, tagDVT2D{50, 12}, tagDVT2D{60, 17}})
        (void)Click(p);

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
    std::vector<std::unique_ptr<CKRsVt>> circles;
    auto circle = std::make_unique<CKRVCircle>();
    circle->centre = {50, 25};
    circle->radius = 15;
    circles.push_back(std::move(circle));
    CFsDoc& document = Open(std::move(circles));
    ASSERT_NE(window, nullptr);
    StartFromMenu(ID_INPUT_DIM_RADIUS, u"円、円弧を指定してください。");
    for (const tagDVT2D& p : {tagDVT2D{65, 25}, tagDVT2D{60, 15}, tagDVT2D{65, 10}})
        (void)Click(p);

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
    std::vector<std::unique_ptr<CKRsVt>> lines;
    lines.push_back(Line({30, 40}, {70, 10}));
    CFsDoc& document = Open(std::move(lines));
    ASSERT_NE(window, nullptr);
    StartFromMenu(ID_INPUT_DIM_ANGLE, nullptr);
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

    (void)Click({65, 13.75}); // on the line, near its upper end
    EXPECT_FALSE(extend->isEnabled());
    (void)Click({85, 30}); // right of the line: the horizontal through (30, 40)
    (void)Click({85, 35});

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
