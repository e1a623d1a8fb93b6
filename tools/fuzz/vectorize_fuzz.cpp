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
#include "tools/fuzz/packed_picture.h"

namespace {

constexpr int32_t kMaxRows = 160;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static const bool logging = [] {
        vrSetErrorLogFolder(fuzzLogFolder("tmvecfuzzXXXXXX"));
        return true;
    }();
    (void)logging;
    const uint8_t options = data[0];
    const int32_t columns = data[1] + 1;
    const double dpi[4] = {200, 300, 400, 600};

    if (ToolboxHeapBegin() != 1 || QOV_initOGMMPool() != 1)
        std::abort();
    TPicture* picture =
        packedPicture(data + 2, size - 2, columns, kMaxRows, dpi[(options >> 2) & 3]);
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
