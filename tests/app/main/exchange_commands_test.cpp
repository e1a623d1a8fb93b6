// The single vector output on the main frame as the program's entry adds
// it: the File menu's item with its status text, disabled without a
// drawing and enabled with one open; its save dialog shown by the
// program's dialog host.
#include <fstream>
#include <iterator>
#include <string>

#include <QAction>
#include <QMenu>

#include "app/main/exchange_commands.h"
#include "app/main_frame.h"
#include "app/main_menu.h"
#include "app/qt_document_frame.h"
#include "dialogs/qt_dialog_host.h"
#include "entities/line.h"
#include "environment/color_table.h"
#include "platform/profile.h"
#include "platform/ui.h"
#include "tests/app/file_dialog_answer.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/qt_application.h"

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

class ExchangeCommandsTest : public DocObjectTest {
protected:
    void SetUp() override
    {
        TestApplication();
        DocObjectTest::SetUp();
        setSettingsFolder(dir / "settings");
        BuildColorTable(Background::White);
    }
    void TearDown() override
    {
        (void)installDialogHost(&dialogs);
        qtDialogs.reset();
        frame.reset();
        qtFrame.reset();
        setSettingsFolder({});
        DocObjectTest::TearDown();
    }
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<QtDocumentFrame> qtFrame;
    std::unique_ptr<QtDialogHost> qtDialogs;

    // The main frame with the exchange commands, as the program makes it.
    void createFrame()
    {
        SettingsPaths paths;
        paths.settingsFolder = dir / "settings";
        paths.optionIni = dir / "settings" / "TessmarlineLT.INI";
        // The recognizer's training file, as a first start copies it.
        std::filesystem::create_directories(paths.settingsFolder);
        std::ofstream(paths.settingsFolder / "default.icr", std::ios::binary).flush();
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->Create(paths));
        qtFrame = std::make_unique<QtDocumentFrame>(*frame, nullptr);
        (void)installDocumentFrame(qtFrame.get()); // the fixture puts its own back
        qtDialogs = std::make_unique<QtDialogHost>(frame.get());
        (void)installDialogHost(qtDialogs.get());
        AddExchangeCommands(*frame);
    }
    // A drawing of one line in a window of the frame.
    void openDrawingWithALine()
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        auto line = std::make_unique<CKRVLine>();
        line->end = {50, 20};
        ASSERT_NE(doc->Root().AppendEntity(std::move(line), 1), 0);
        frame->AddDocumentWindow(std::move(doc));
    }
};

TEST_F(ExchangeCommandsTest, SingleOutputOnTheFileMenu)
{
    ASSERT_NO_FATAL_FAILURE(createFrame());

    QAction* item = nullptr;
    for (QAction* a : frame->MenuBar().actions().front()->menu()->actions())
        if (CommandOf(*a) == 33306)
            item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("単一(&S)..."));
    EXPECT_EQ(item->statusTip(), QStringLiteral("作業中のファイルをベクタ変換して保存します"));
    EXPECT_FALSE(frame->IsCommandEnabled(33306)) << "no drawing open";

    ASSERT_NO_FATAL_FAILURE(openDrawingWithALine());
    EXPECT_TRUE(frame->IsCommandEnabled(33306));
}

// Typing "plan" for the A2K DXF filter writes plan.dxf, so an existing
// plan.dxf is asked about: No leaves it as it was, Yes replaces it.
TEST_F(ExchangeCommandsTest, SingleOutputAsksBeforeReplacingTheFileItWrites)
{
    ASSERT_NO_FATAL_FAILURE(createFrame());
    ASSERT_NO_FATAL_FAILURE(openDrawingWithALine());

    const std::filesystem::path plan = dir / "plan.dxf";
    std::ofstream(plan) << "old";
    const auto content = [&plan] {
        std::ifstream in(plan);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const QString typed = QString::fromStdU16String((dir / "plan").u16string());

    headlessUi().queueAnswer(MessageAnswer::No);
    answerFileDialog(1, typed);
    ASSERT_TRUE(frame->OnCommand(33306));
    ASSERT_EQ(headlessUi().messages().size(), 1u);
    EXPECT_EQ(headlessUi().messages()[0].text,
              plan.u16string() + u" は既に存在します。\n上書きしますか?");
    EXPECT_EQ(content(), "old");

    headlessUi().queueAnswer(MessageAnswer::Yes);
    answerFileDialog(1, typed);
    ASSERT_TRUE(frame->OnCommand(33306));
    EXPECT_EQ(headlessUi().messages().size(), 2u);
    EXPECT_NE(content().find("SECTION"), std::string::npos) << "a DXF file now";
    EXPECT_FALSE(std::filesystem::exists(dir / "plan.dxf.dxf"));
}

} // namespace
