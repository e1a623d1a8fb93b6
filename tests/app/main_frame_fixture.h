// An offscreen main frame with its application object and the Qt
// document frame installed, as the program puts them together; what each
// suite hooks in comes after `createFrame`.
#pragma once

#include <memory>

#include "app/fsc_app.h"
#include "app/main_frame.h"
#include "app/qt_document_frame.h"
#include "document/fs_view.h"
#include "environment/color_table.h"
#include "platform/profile.h"
#include "tests/document/fs_doc_object_support.h"
#include "tests/support/qt_application.h"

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
