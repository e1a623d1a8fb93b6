// Runs each test inside a raster command's toolbox heap, with no injected
// allocation failure left over and the last error cleared.
#pragma once

#include "platform/heap.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/toolbox_memory.h"

#include <gtest/gtest.h>

struct ToolboxTest : ::testing::Test {
    void SetUp() override
    {
        heapFailNthAllocation(0);
        rastClearLastError();
        ASSERT_EQ(ToolboxHeapBegin(), 1);
    }
    void TearDown() override
    {
        heapFailNthAllocation(0);
        ToolboxHeapEnd();
    }
};
