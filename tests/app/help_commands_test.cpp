// The help commands through the real main frame: without a help viewer
// each of them says that help could not be started, none is greyed.
#include <filesystem>

#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include "app/frame/tm_toolbar_mgr.h"
#include "platform/ui.h"
#include "tests/app/main_frame_fixture.h"

namespace {

// Runs the help commands through a real main frame that uses an empty settings folder under the
// test directory, and judges them by the messages recorded by the headless UI. The recorder is
// shared state: it is cleared after the frame is built and again after each check, so every
// expected warning has to be the only one recorded.
class HelpCommandsTest : public MainFrameFixture {
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        SettingsPaths paths;
        std::filesystem::create_directories(dir / "settings");
        setSettingsFolder(dir / "settings");
        paths.settingsFolder = dir / "settings";
        paths.optionIni = dir / "settings" / "TessmarlineLT.INI";
        ASSERT_NO_FATAL_FAILURE(createFrame(paths));
        // Anything reported while the frame was being created would otherwise count against the
        // exactly one message that expectHelpFailed wants.
        headlessUi().reset();
    }

    void expectHelpFailed()
    {
        ASSERT_EQ(headlessUi().messages().size(), 1u);
        EXPECT_EQ(headlessUi().messages()[0].text, u"ヘルプの起動に失敗しました。");
        EXPECT_EQ(headlessUi().messages()[0].icon, MessageIcon::Warning);
        headlessUi().reset();
    }
};

TEST_F(HelpCommandsTest, EveryHelpCommandSaysHelpCannotStart)
{
    ASSERT_FALSE(std::filesystem::exists(CkExMDIFrameWnd::HelpFilePath()));
    for (const uint32_t command : {uint32_t(ID_HELP_INDEX), uint32_t(ID_HELP)}) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(mainFrame->IsCommandEnabled(command));
        EXPECT_TRUE(mainFrame->OnKeyCommand(command));
        expectHelpFailed();
    }
    // Shift+F1 asks for the help of what is clicked next.
    EXPECT_TRUE(mainFrame->IsCommandEnabled(ID_CONTEXT_HELP));
    EXPECT_TRUE(mainFrame->OnKeyCommand(ID_CONTEXT_HELP));
    EXPECT_TRUE(headlessUi().messages().empty());
    ASSERT_TRUE(mainFrame->InHelpMode());
    QToolBar* view = mainFrame->ToolBarManager()->GetToolBar(141);
    ASSERT_NE(view, nullptr);
    QWidget* zoomAll = view->widgetForAction(view->actions().at(0));
    ASSERT_NE(zoomAll, nullptr);
    // In help mode this click asks for the button's help: it ends the mode and brings up the same
    // single warning.
    QTest::mouseClick(zoomAll, Qt::LeftButton);
    EXPECT_FALSE(mainFrame->InHelpMode());
    expectHelpFailed();
}

} // namespace
