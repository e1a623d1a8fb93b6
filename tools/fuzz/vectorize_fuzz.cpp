// Fuzzes the drawing-mode conversion on small bitmaps: the driver and every
// pass after it, then the database checker. The first byte chooses the
// options (bit 0: the join distance 50 of gap handling, bit 1: arrowheads,
// bits 2-3: 200, 300, 400 or 600 dpi), the second is the width less one;
// the rest are the rows, packed 8 pixels a byte from the high bit, 1 black.
// A conversion must end done and leave a database the checker accepts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "cr2vlib/vr_check.h"
#include "cr2vlib/vr_driver.h"
#include "cr2vlib/vr_error.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"

namespace {

constexpr int32_t kMaxRows = 160;

const std::filesystem::path& logFolder()
{
    static const std::filesystem::path dir = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "tmvecfuzzXXXXXX").string();
        if (!::mkdtemp(templ.data()))
            std::abort();
        return std::filesystem::path(templ);
    }();
    return dir;
}

// The bits as a picture; null when the input holds no whole row.
TPicture* pictureOf(const uint8_t* bits, size_t size, int32_t columns, double dpi)
{
    const int32_t rows = static_cast<int32_t>(
        std::min<size_t>(size * 8 / static_cast<size_t>(columns), size_t(kMaxRows)));
    if (rows == 0)
        return nullptr;
    TPicture* p = rastAllocImage(rows, columns);
    if (!p)
        std::abort();
    (void)rastSetImageDPI(p, dpi, dpi);
    const auto black = [&](int32_t x, int32_t y) {
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(columns) + size_t(x);
        return (bits[i / 8] >> (7 - i % 8)) & 1;
    };
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns;) {
            if (!black(x, y)) {
                ++x;
                continue;
            }
            int32_t end = x;
            while (end + 1 < columns && black(end + 1, y))
                ++end;
            if (FillSpanTPicture(p, uint32_t(y), uint32_t(x), uint32_t(end), 1) != 1)
                std::abort();
            x = end + 1;
        }
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static const bool logging = [] {
        vrSetErrorLogFolder(logFolder());
        return true;
    }();
    (void)logging;
    const uint8_t options = data[0];
    const int32_t columns = data[1] + 1;
    const double dpi[4] = {200, 300, 400, 600};

    if (ToolboxHeapBegin() != 1 || QOV_initOGMMPool() != 1)
        std::abort();
    TPicture* picture = pictureOf(data + 2, size - 2, columns, dpi[(options >> 2) & 3]);
    vrRecogParam* param = picture ? vrCreateVrRecogParam(1) : nullptr;
    if (param) {
        // What the conversion commands set.
        param->dpi = static_cast<int16_t>(dpi[(options >> 2) & 3]);
        param->speckMinSize = 0;
        param->speckSize = 4;
        param->findArrowheads = (options >> 1) & 1;
        param->smallObjectMinSize = 0;
        param->smallObjectSize = 0;
        param->maxLineWidth = 64;
        param->joinDistance = (options & 1) ? 50 : 0;
        int consistent = 1;
        const int status = vrRunTrapped(
            [&] {
                VrDatabasePair* pair = vrCadR2v(picture, param, nullptr);
                if (pair && pair->first->objects) {
                    vrCadPostProcess(pair->first, param, nullptr);
                    V_Set_current_database(pair->first->objects);
                    V_Set_current_object(pair->first->objects);
                    vrSetCheckErrorSlot(1, pair->first->objects);
                    consistent = DBG_vr_check_database(350);
                    vrClearCheckErrorSlot();
                }
                vrCadFreeWorkState();
                return VR_STATUS_DONE;
            },
            [] {
                V_Iterate_end();
                vrCadFreeWorkState();
            });
        V_Iterate_end();
        V_Set_current_database(nullptr);
        V_Set_current_object(nullptr);
        if (status != VR_STATUS_DONE || consistent != 1) {
            std::fprintf(stderr, "conversion status %d, checker %d\n", status, consistent);
            std::abort();
        }
        vrFreeVrRecogParam(param);
    }
    if (picture)
        (void)rastFreeImage(picture);
    OGMMDestroyHeap();
    ToolboxHeapEnd();
    return 0;
}
