// The line-type change through the real main frame, offscreen: its button
// stands beside the line-type combo, is greyed until a line is selected,
// and a click opens the change dialog whose answer the selected line takes
// under one undo step.
#include <filesystem>
#include <fstream>
#include <memory>

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/frame/tm_toolbar_mgr.h"
#include "entities/line.h"
#include "resources/command_ids.h"
#include "resources/command_table.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class LineTypeChangeFrameTest : public MainFrameFixture {
protected:
    SettingsPaths paths;

    void SetUp() override
    {
        MainFrameFixture::SetUp();
        std::filesystem::create_directories(dir / "settings");
        setSettingsFolder(dir / "settings");
        paths.settingsFolder = dir / "settings";
        paths.optionIni = dir / "settings" / "TessmarlineLT.INI";
        ASSERT_NO_FATAL_FAILURE(createFrame(paths));
        mainFrame->resize(1600, 900);
        mainFrame->openDocument = [](CFsDoc& doc, const std::filesystem::path&) {
            build(doc, 787, 394);
            doc.vectorMode = 1;
            auto line = std::make_unique<CKRVLine>();
            line->start = {10, 10};
            line->end = {90, 10};
            return doc.Root().AppendEntity(std::move(line), 1) != 0 ? 1 : 0;
        };
    }

    CkExMFCToolBar& lineTypeBar()
    {
        CkExMFCToolBar* bar = mainFrame->ToolBarManager()->GetToolBar(143);
        EXPECT_NE(bar, nullptr);
        return *bar;
    }
    std::pair<int32_t, int32_t> pen(CFsDoc& doc)
    {
        int32_t type = -1, width = -1;
        EXPECT_TRUE(doc.Root().At(0)->GetLineAttr(type, width));
        return {type, width};
    }
};

TEST_F(LineTypeChangeFrameTest, ButtonBesideTheComboChangesTheSelectedLine)
{
    std::ofstream(dir / "plan.rvk") << "x"; // the hook reads nothing
    DocumentWindow* window = mainFrame->OpenDocumentWindow(dir / "plan.rvk");
    ASSERT_NE(window, nullptr);
    CFsDoc& doc = window->Document();
    QTest::qWait(0);

    // Right after the line-type combo, with the icon and tip of its row.
    CkExMFCToolBar& bar = lineTypeBar();
    ASSERT_GE(bar.actions().size(), 3);
    QAction* action = bar.actions()[2];
    EXPECT_EQ(action->data().toUInt(), uint32_t(CMD_LINE_TYPE_CHANGE));
    EXPECT_EQ(bar.CommandAction(CMD_LINE_TYPE_CHANGE), action);
    EXPECT_FALSE(action->icon().isNull());
    EXPECT_EQ(action->toolTip(), QStringLiteral("線種の変更..."));
    auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(action));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());

    // Nothing selected: greyed, and a click changes nothing.
    mainFrame->ToolBarManager()->UpdateCommandStates();
    QTRY_VERIFY(!button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(dialogs.ShownCount(DialogKind::LineTypeChange), 0u);

    ASSERT_EQ(doc.SelectEntity(0), 1);
    QTRY_VERIFY(button->isEnabled());
    ASSERT_EQ(pen(doc), (std::pair<int32_t, int32_t>{0, 0}));
    dialogs.Queue(DialogKind::LineTypeChange, {{{"lineType", 3.0}, {"widthClass", 5.0}}, kIdOk});
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(dialogs.ShownCount(DialogKind::LineTypeChange), 1u);
    EXPECT_EQ(pen(doc), (std::pair<int32_t, int32_t>{3, 5}));
    EXPECT_NE(doc.IsModified(), 0);
    doc.OnEditUndo();
    EXPECT_EQ(pen(doc), (std::pair<int32_t, int32_t>{0, 0}));
}

} // namespace
