// The set-up the output tests share: option values at their defaults, a
// headless UI and a settings folder of the test's own (no FontName.Lst:
// the default font maps), all undone when the test ends.
#pragma once

#include "tests/document/undo_support.h"

#include "document/doc_frame.h"
#include "environment/option_values.h"
#include "platform/profile.h"
#include "platform/ui.h"
#include "tests/support/scratch_folder.h"

class OutputTest : public UndoTest {
protected:
    ScratchFolder settingsFolder;

    void SetUp() override
    {
        ResetOptionValues();
        UndoTest::SetUp();
        headlessUi().reset();
        setSettingsFolder(settingsFolder.path());
    }
    void TearDown() override
    {
        SetActiveDocument(nullptr);
        setSettingsFolder({});
        UndoTest::TearDown();
        ResetOptionValues();
        headlessUi().reset();
    }
};
