// An offscreen main frame with its application object and the Qt
// document frame installed, as the program puts them together; what each
// suite hooks in comes after `createFrame`.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "app/fsc_app.h"
#include "app/main_frame.h"
#include "app/main_menu.h"
#include "app/qt_accelerators.h"
#include "app/qt_document_frame.h"
#include "document/doc_operations.h"
#include "document/fs_view.h"
#include "environment/color_table.h"
#include "environment/keyboard_map.h"
#include "environment/option_values.h"
#include "operations/program/program_factory.h"
#include "platform/profile.h"
#include "platform/qt_ui.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/qt_application.h"

// What an installed program's first start finds in its settings folder:
// the recognizer's training file, copied there from the program folder
// (empty, as the program ships it).
inline void installTrainingFile(const std::filesystem::path& settingsFolder)
{
    if (settingsFolder.empty())
        return;
    std::error_code ignored;
    std::filesystem::create_directories(settingsFolder, ignored);
    if (!std::filesystem::exists(settingsFolder / "default.icr", ignored))
        std::ofstream(settingsFolder / "default.icr", std::ios::binary).flush();
}

class MainFrameFixture : public DocObjectTest {
protected:
    std::unique_ptr<CMainFrame> mainFrame;
    std::unique_ptr<QtDocumentFrame> qtFrame;
    std::unique_ptr<CFscApp> app;

    void SetUp() override
    {
        TestApplication();
        DocObjectTest::SetUp();
        // The frame keeps its recent files in the application profile: each
        // test has its own, never the user's.
        setSettingsFolder(dir / "profile");
        BuildColorTable(Background::White);
        viewApp() = ViewApp{};
    }
    void TearDown() override
    {
        releaseFrame();
        setSettingsFolder({});
        DocObjectTest::TearDown();
    }
    // The frame and what it was given, gone before the folders are.
    void releaseFrame()
    {
        if (mainFrame) {
            mainFrame->saveModified = nullptr;
            mainFrame->application = nullptr;
        }
        app.reset();
        mainFrame.reset();
        qtFrame.reset();
        viewApp() = ViewApp{};
    }

    // The frame made from `paths`, shown at 800 × 600.
    void createFrame(const SettingsPaths& paths)
    {
        installTrainingFile(paths.settingsFolder);
        mainFrame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(mainFrame->Create(paths));
        app = std::make_unique<CFscApp>(*mainFrame);
        mainFrame->application = app.get();
        qtFrame = std::make_unique<QtDocumentFrame>(*mainFrame, nullptr);
        (void)installDocumentFrame(qtFrame.get()); // the fixture puts its own back
        mainFrame->resize(800, 600);
        mainFrame->show();
    }
};

// The frame with the program's operations and the Qt user interface, as a
// user meets them; clicks are taken where they fall (no point snapping).
// The options come back as they were.
class ProgramFrameFixture : public MainFrameFixture {
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        savedOptions = Options();
        Options().PointMode.on = 0;
        (void)installOperationFactory(MakeProgramOperationManager);
        ASSERT_NO_FATAL_FAILURE(createFrame(SettingsPaths{}));
        qtUi.parentWindow = mainFrame.get();
        qtUi.statusSink = [this](std::u16string_view text) { mainFrame->SetMessageText(text); };
        previousUi = installUiServices(&qtUi);
    }
    void TearDown() override
    {
        (void)installUiServices(previousUi);
        releaseFrame();
        (void)installOperationFactory(nullptr);
        Options() = savedOptions;
        MainFrameFixture::TearDown();
    }

    // The menu bar's item of `command` with the menu holding it, which has
    // been about to show, so that the item's update rule has run; null
    // when no menu holds it.
    QAction* ShownMenuItem(uint32_t command)
    {
        QMenu* owner = nullptr;
        QAction* item = nullptr;
        for (QAction* top : mainFrame->MenuBar().actions())
            if (QMenu* sub = top->menu(); sub && !item)
                item = findItem(*sub, command, owner);
        if (owner)
            emit owner->aboutToShow();
        return item;
    }

    // The program's built-in keys on the frame, as a start without a
    // keyboard map gives them (Enter is ID_ENTERKEY_DOWN).
    void InstallBuiltInKeys()
    {
        CkProfileMenuKey map;
        CjxKeyManager keys;
        const std::optional<std::vector<AccelRecord>> table = keys.BuildAccelTable(map);
        ASSERT_TRUE(table);
        CMainFrame* main = mainFrame.get();
        mainFrame->accelerators = *table;
        (void)InstallAccelerators(*main, *table,
                                  [main](uint16_t command) { (void)main->OnKeyCommand(command); });
    }

    QtUi qtUi;
    UiServices* previousUi = nullptr;
    OptionValues savedOptions;

private:
    static QAction* findItem(QMenu& menu, uint32_t command, QMenu*& owner)
    {
        for (QAction* action : menu.actions()) {
            if (QMenu* sub = action->menu()) {
                if (QAction* found = findItem(*sub, command, owner))
                    return found;
            } else if (CommandOf(*action) == command) {
                owner = &menu;
                return action;
            }
        }
        return nullptr;
    }
};
