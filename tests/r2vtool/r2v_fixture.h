// Each test runs inside a raster command: the toolbox and OGMM heaps exist,
// one empty object is current, no injected allocation failure is left over
// and the error log goes to a scratch folder of the test's own.
#pragma once

#include "cr2vlib/vr_check.h"
#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_error.h"
#include "platform/heap.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"
#include "tests/support/vr_consistency.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// The checker over a handle's database at the level its junction state
// asks: empty when it finds nothing, else what it printed ("answer 0" when
// it printed nothing). The current database and the checker's error slot
// are as they were afterwards.
inline std::string vrInconsistencyOf(VrDatabaseHandle* handle)
{
    V_record* const database = V_Get_current_database();
    const VrCheckErrorSlot slot = vrCheckErrorSlot();
    V_Set_current_database(handle->objects);
    vrSetCheckErrorSlot(1, handle->objects); // the checker only looks with the slot set
    ::testing::internal::CaptureStdout();
    const int answer = DBG_vr_check_database(handle->junctionsDone ? 351 : 350);
    std::string output = ::testing::internal::GetCapturedStdout();
    vrSetCheckErrorSlot(slot.code, slot.record);
    V_Set_current_database(database);
    if (answer == 1 && output.empty())
        return {};
    return output.empty() ? "answer 0" : output;
}

struct R2vTest : ::testing::Test {
    std::filesystem::path scratch;
    V_record* object = nullptr;

    void SetUp() override
    {
        heapFailNthAllocation(0);
        std::string pattern = (std::filesystem::temp_directory_path() / "r2vtestXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        vrSetErrorLogFolder(scratch);
        ASSERT_EQ(ToolboxHeapBegin(), 1);
        ASSERT_EQ(QOV_initOGMMPool(), 1);
        V_Set_current_database(nullptr);
        object = V_Create_object();
        ASSERT_NE(object, nullptr);
        V_Set_current_object(object);
    }
    void TearDown() override
    {
        heapFailNthAllocation(0);
        V_Iterate_end();
        V_Set_current_database(nullptr);
        V_Set_current_object(nullptr);
        OGMMDestroyHeap();
        ToolboxHeapEnd();
        vrSetErrorLogFolder({});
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

    // A new record of the type in the current object.
    static V_record* record(int type, bool extended = false)
    {
        V_record* r = V_Create_record(type);
        if (extended)
            r->typeWord |= V_EXTENDED;
        V_Link_record(r);
        return r;
    }

    // The consistency checker over the test's object finds nothing. It only
    // looks with its error slot set.
    void expectConsistent() const
    {
        V_record* const database = V_Get_current_database();
        V_Set_current_database(object);
        expectConsistentDatabase(object);
        V_Set_current_database(database);
    }

    // A blob referencing the links in order.
    static V_record* blob(std::initializer_list<V_record*> links)
    {
        V_record* b = record(V_BLOB);
        b->width = 20;
        for (V_record* l : links)
            (void)V_Add_topo_ref(b, l); // always 1
        return b;
    }

    static std::vector<V_record*> recordsOf(int type)
    {
        std::vector<V_record*> out;
        V_Iterate_begin(uint16_t(1u << type), 0);
        while (V_record* r = V_Iterate_next())
            out.push_back(r);
        V_Iterate_end();
        return out;
    }

    static std::vector<V_record*> refsOf(const V_record* junction)
    {
        std::vector<V_record*> out;
        for (int i = 0; i < V_Topo_ref_count(junction); ++i)
            out.push_back(V_Get_topo_ref(junction, i));
        return out;
    }
};

// Pictures at 300 dpi that the test draws and that go with it.
struct R2vPictureTest : R2vTest {
    std::vector<TPicture*> pictures;

    void TearDown() override
    {
        for (TPicture* p : pictures)
            (void)rastFreeImage(p);
        pictures.clear();
        R2vTest::TearDown();
    }

    TPicture* picture(int32_t rows, int32_t columns)
    {
        TPicture* p = rastAllocImage(rows, columns);
        EXPECT_NE(p, nullptr);
        (void)rastSetImageDPI(p, 300, 300);
        pictures.push_back(p);
        return p;
    }

    // Black where inside(x, y) holds for the pixel's centre.
    TPicture* draw(int32_t rows, int32_t columns, const std::function<bool(double, double)>& inside)
    {
        TPicture* p = picture(rows, columns);
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < columns; ++x)
                if (inside(x, y))
                    fillRect(p, x, y, x, y);
        return p;
    }

    // Black from (x0, y0) to (x1, y1), both included.
    static void fillRect(TPicture* p, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        for (int32_t y = y0; y <= y1; ++y)
            ASSERT_EQ(FillSpanTPicture(p, uint32_t(y), uint32_t(x0), uint32_t(x1), 1), 1);
    }
};
