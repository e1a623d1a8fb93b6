// The line type, point mode, fixed text size and filter size settings
// through the real main frame, offscreen: each menu item opens its dialog
// on the running values, and what OK leaves takes effect in the program.
#include <QAction>
#include <QTest>

#include <fstream>

#include "app/controls/qt_jx_combo.h"
#include "app/frame/tm_toolbar_mgr.h"
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_maker_text_new.h"
#include "dialogs/model/dlg_op_fixed_text.h"
#include "dialogs/model/dlg_opt_lt.h"
#include "dialogs/model/dlg_set_pmode.h"
#include "dialogs/model/text_settings.h"
#include "environment/option_values.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

// Fontconfig keeps its configuration until process exit by design; the
// font lookups of the menus and panes reach it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

class OptionValuesFrameTest : public ProgramFrameFixture {
protected:
    void SetUp() override
    {
        ProgramFrameFixture::SetUp();
        ResetTextSettings();
        CDlgMakerTextNew::Remembered(CDlgMakerTextNew::kMarkerKind) = {};
    }
    void TearDown() override
    {
        ResetTextSettings();
        CDlgMakerTextNew::Remembered(CDlgMakerTextNew::kMarkerKind) = {};
        ProgramFrameFixture::TearDown();
    }
    // Triggers the menu item of `command` as a user picks it.
    void Pick(uint32_t command, const char16_t* text)
    {
        QAction* item = ShownMenuItem(command);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QString::fromUtf16(text));
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QTest::qWait(0);
    }
};

// OK takes the widths into the running program, whose width classes
// follow them; the toolbar's width combo shows the new default width.
TEST_F(OptionValuesFrameTest, LineTypesTakeEffect)
{
    mainFrame->lastCommand = 1;
    dialogs.Queue(DialogKind::OptLT, {{{"widthNo", 1.0}}, kIdCancel, {"widthNo"}});
    Pick(ID_OPTION_LTYPE, u"線種の設定(&L)...");
    ASSERT_EQ(dialogs.ShownCount(DialogKind::OptLT), 1u);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_OPTION_LTYPE});
    EXPECT_EQ(std::get<std::u16string>(dialogs.Loaded(DialogKind::OptLT).front().at("width")),
              u"0.15");
    EXPECT_EQ(Options().CurrentLineWidths.ClassOf(0.35), 1);

    dialogs.Queue(DialogKind::OptLT,
                  {{{"maximum", 0.3}, {"defaultWidthNo", 3.0}}, kIdOk, {"defaultWidthNo"}});
    Pick(ID_OPTION_LTYPE, u"線種の設定(&L)...");
    EXPECT_EQ(Options().CurrentLineWidths.thresholds[0], 0.3);
    EXPECT_EQ(Options().CurrentLineWidths.ClassOf(0.25), 0);
    EXPECT_EQ(Options().MparamDrawSettings.widthClass, 3);
    CTmToolBarMgr* bars = mainFrame->ToolBarManager();
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->ComboSelection(33801), 3);
}

// OK stores the kinds and writes the group; the snap kinds of the
// operations follow.
TEST_F(OptionValuesFrameTest, PointModeTakesEffect)
{
    Options().PointMode.kinds = 0x01;
    dialogs.Queue(DialogKind::SetPMode, {{{"end", 1.0}, {"angle", 30.0}}, kIdOk});
    Pick(ID_OPTION_PMODESET, u"設定(&S)...");
    ASSERT_EQ(dialogs.ShownCount(DialogKind::SetPMode), 1u);
    EXPECT_EQ(Options().PointMode.kinds, 0x03);
    EXPECT_EQ(Options().AngleStep, 30);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_OPTION_PMODESET});
}

TEST_F(OptionValuesFrameTest, FixedTextSizesTakeEffect)
{
    dialogs.Queue(DialogKind::OpFixedText, {{{"text", 6.0}, {"marker", 2.0}}, kIdOk});
    Pick(ID_OPTION_FIXEDTEXT, u"文字サイズ設定(&F)...");
    ASSERT_EQ(dialogs.ShownCount(DialogKind::OpFixedText), 1u);
    EXPECT_EQ(textSettings().fixedSizeMm, 6);
    EXPECT_EQ(CDlgMakerTextNew(CDlgMakerTextNew::kMarkerKind).size, 2) << "the marker dialog's";
    EXPECT_EQ(mainFrame->lastCommand, uint32_t{ID_OPTION_FIXEDTEXT});
}

// The filter size leaves the last command alone.
TEST_F(OptionValuesFrameTest, FilterSizeTakesEffect)
{
    mainFrame->lastCommand = 1;
    dialogs.Queue(DialogKind::FltSet, {{{"width", 2.5}}, kIdOk});
    Pick(CMD_OPEN_FILTER, u"フィルタサイズの設定(&Z)...");
    ASSERT_EQ(dialogs.ShownCount(DialogKind::FltSet), 1u);
    EXPECT_EQ(Options().SpeckleX, 2.5);
    EXPECT_EQ(Options().SpeckleY, 5);
    EXPECT_EQ(mainFrame->lastCommand, 1u);
}

} // namespace
