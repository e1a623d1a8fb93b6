// The real main frame with its toolbars, on a settings folder of the
// test's own; the toolbar hooks and the fixed position go back to the
// program's own after each test.
#pragma once

#include <filesystem>

#include <gtest/gtest.h>

#include "app/frame/tm_toolbar_mgr.h"
#include "tests/app/main_frame_fixture.h"

class ToolbarFrameFixture : public MainFrameFixture {
protected:
    SettingsPaths paths;

    void SetUp() override
    {
        MainFrameFixture::SetUp();
        std::filesystem::create_directories(dir / "settings");
        setSettingsFolder(dir / "settings");
        paths.settingsFolder = dir / "settings";
        paths.optionIni = dir / "settings" / "TessmarlineLT.INI";
    }
    void TearDown() override
    {
        releaseFrame();
        SetToolbarIconSource(nullptr);
        SetGroupButtonFactory(nullptr);
        SetToolbarFixPos(0);
        MainFrameFixture::TearDown();
    }

    CTmToolBarMgr& manager() { return *mainFrame->ToolBarManager(); }
    CkExMFCToolBar& bar(uint32_t id)
    {
        CkExMFCToolBar* found = manager().GetToolBar(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }
};
