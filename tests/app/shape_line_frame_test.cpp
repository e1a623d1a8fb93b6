// "寸法形状線の設定(&N)..." through the real main frame, offscreen: the
// Options menu item opens the shape-line settings dialog on the running
// values; OK changes them for the run, Cancel keeps them.
#include <QAction>
#include <QTest>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_op_dimn.h"
#include "environment/option_values.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class ShapeLineFrameTest : public ProgramFrameFixture {};

TEST_F(ShapeLineFrameTest, OptionsCommandEditsTheRunningValues)
{
    Options().DimLine.markSize = 8;
    QAction* item = ShownMenuItem(ID_OPTION_DIMN);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"寸法形状線の設定(&N)..."));
    ASSERT_TRUE(item->isEnabled());

    dialogs.Queue(DialogKind::OpDimn, {{{"markSize", 12.0}, {"termStyle", 2.0}}, kIdOk});
    item->trigger();
    QTest::qWait(0);
    ASSERT_EQ(dialogs.ShownCount(DialogKind::OpDimn), 1u);
    EXPECT_EQ(std::get<std::u16string>(dialogs.Loaded(DialogKind::OpDimn).front().at("markSize")),
              u"8");
    EXPECT_EQ(Options().DimLine.markSize, 12);
    EXPECT_EQ(Options().DimLine.termStyle, 2);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_OPTION_DIMN});

    dialogs.Queue(DialogKind::OpDimn, {{{"markSize", 3.0}}, kIdCancel});
    ShownMenuItem(ID_OPTION_DIMN)->trigger();
    QTest::qWait(0);
    EXPECT_EQ(Options().DimLine.markSize, 12);
}

} // namespace
