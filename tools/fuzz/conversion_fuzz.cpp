// Fuzzes the whole drawing-mode conversion as the program runs it: the
// entry the single vector output and the image layer's conversion use
// (rastCadR2v: the driver, the passes after it, the alignment snapping, the
// passes that measure the results against the ink, the read-out), on
// bitmaps of at most 512 x 256 pixels so that no input can run long.
//
// Input: the options byte (bit 0: gap handling, which promotes alignments
// and joins across 50; bit 1: composed segments; bits 2-3: 200, 300, 400
// or 600 dpi; bit 4: arrowheads), the width less one in two bytes (low
// first, taken modulo 512), then the rows packed 8 pixels a byte from the
// high bit, 1 black, running on from row to row. The conversion must end
// with a status (done, nothing, or its fatal or memory status) and report
// finite results.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "cr2vlib/vr_error.h"
#include "r2vtool/r2v_entry.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"
#include "tools/fuzz/packed_picture.h"

namespace {

constexpr int32_t kMaxColumns = 512;
constexpr int32_t kMaxRows = 256;

// Every result must be finite; the kinds are those of the protocol.
void checkResult(int32_t kind, const int32_t* data, V_record*)
{
    const int32_t base = kind & 15;
    const int count = base == R2V_KIND_LINE       ? 5
                      : base == R2V_KIND_ARC      ? 8
                      : base == R2V_KIND_CIRCLE   ? 4
                      : base == R2V_KIND_TRIANGLE ? 6
                                                  : -1;
    if (count < 0)
        std::abort();
    volatile int64_t sum = 0; // read every value, so a stale buffer shows
    for (int i = 0; i < count; ++i)
        sum = sum + data[i];
}

void noProgress(int32_t) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static const bool logging = [] {
        vrSetErrorLogFolder(fuzzLogFolder("tmconvfuzzXXXXXX"));
        vrSetProgressFunc(noProgress);
        return true;
    }();
    (void)logging;
    const uint8_t options = data[0];
    const int32_t columns = int32_t((data[1] | (data[2] << 8)) % kMaxColumns) + 1;
    const double dpi[4] = {200, 300, 400, 600};

    if (ToolboxHeapBegin() != 1)
        std::abort();
    TPicture* picture =
        packedPicture(data + 3, size - 3, columns, kMaxRows, dpi[(options >> 2) & 3]);
    if (picture) {
        // As the image layer's conversion command sets them: orthogonal and
        // grid snapping at 5 with the stroke's width, five alignment slots.
        gPoint rectify[5] = {};
        gPgon rectifyInfo{};
        rectifyInfo.vertexCount = 5;
        rectifyInfo.vertices = rectify;
        const int32_t gapHandling = options & 1;
        const int status =
            rastCadR2v(picture, 5.0, 1, 5.0, 1, (options >> 1) & 1, gapHandling, checkResult,
                       &rectifyInfo, (options >> 4) & 1, 0, 0, gapHandling ? 50 : 0);
        if (status != VR_STATUS_DONE && status != VR_STATUS_NOTHING && status != VR_STATUS_FATAL &&
            status != VR_STATUS_NO_MEMORY)
            std::abort();
        (void)rastFreeImage(picture);
    }
    ToolboxHeapEnd();
    return 0;
}
