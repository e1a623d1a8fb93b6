// Output tests on the default options and an empty settings folder: no
// FontName.Lst there, so the default face maps apply.
#pragma once

#include <gtest/gtest.h>

#include "environment/option_values.h"
#include "platform/profile.h"
#include "tests/support/scratch_folder.h"

class DxfDefaultSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        setSettingsFolder(settings_.path());
    }
    void TearDown() override
    {
        setSettingsFolder({});
        ResetOptionValues();
    }
    ScratchFolder settings_;
};
