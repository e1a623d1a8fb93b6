// Runs each test inside a raster command: the toolbox heap and the OGMM
// heap exist, no injected allocation failure is left over, no database is
// current, and the error log goes to a scratch folder of the test's own.
#pragma once

#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_error.h"
#include "platform/heap.h"
#include "raster/picture/toolbox_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct VrTest : ::testing::Test {
    std::filesystem::path scratch;

    void SetUp() override
    {
        heapFailNthAllocation(0);
        std::string pattern = (std::filesystem::temp_directory_path() / "vrtestXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        vrSetErrorLogFolder(scratch);
        vrSetErrorLogCap(VR_ERROR_LOG_DEFAULT_CAP);
        ASSERT_EQ(ToolboxHeapBegin(), 1);
        ASSERT_EQ(QOV_initOGMMPool(), 1);
        V_Set_current_database(nullptr);
        V_Set_current_object(nullptr);
    }
    void TearDown() override
    {
        heapFailNthAllocation(0);
        V_Iterate_end();
        V_Set_current_database(nullptr);
        V_Set_current_object(nullptr);
        OGMMDestroyHeap();
        ToolboxHeapEnd();
        std::error_code error;
        std::filesystem::remove_all(scratch, error);
    }

    std::string logText() const
    {
        std::ifstream in(scratch / VR_ERROR_LOG_NAME);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// Runs `work` under the trap as an entry point would; the status it gives.
template <typename Work>
int trapped(Work&& work)
{
    return vrRunTrapped(
        [&] {
            work();
            return VR_STATUS_DONE;
        },
        [] {});
}
