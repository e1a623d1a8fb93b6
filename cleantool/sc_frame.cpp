#include "cleantool/sc_frame.h"

#include "cleantool/sc_object.h"
#include "cr2vlib/vr_driver.h"
#include "cr2vlib/vr_error.h"
#include "cr2vlib/vr_raster.h"
#include "raster/picture/toolbox_memory.h"

namespace {

constexpr const char* kSource = "cleantool/source/scframe";
constexpr const char* kFailure = "scFrameCreator - Insufficient memory";

int addRun(void* context, int32_t x, int32_t row, int32_t length)
{
    return VrRasterAddRun(static_cast<VrRaster*>(context), uint16_t(x), uint16_t(row),
                          uint16_t(length));
}

} // namespace

VrFrame* scFrameCreator(TPicture* picture, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax,
                        int32_t pixelCount, int32_t seedX)
{
    const auto failed = [](VrFrame* frame, VrRaster* raster) -> VrFrame* {
        VrRasterFree(raster);
        vrFreeFrame(frame);
        try {
            LogToolboxError(kSource, __LINE__, VR_LOG_FATAL, VR_CODE_NO_MEMORY, kFailure, nullptr,
                            0);
        } catch (const VrFatalError&) {
            // The fatal hook unwinds; here the caller learns it from the null.
        }
        return nullptr;
    };
    // The frame's bounds are 16-bit, as the vectorizer's rasters are.
    if (!picture || xmin < 0 || ymin < 0 || xmax < xmin || ymax < ymin || xmax > 0xFFFF ||
        ymax > 0xFFFF)
        return failed(nullptr, nullptr);
    auto* frame = static_cast<VrFrame*>(OGMMPoolCalloc(1, sizeof(VrFrame)));
    if (!frame)
        return failed(nullptr, nullptr);
    frame->pixelCount = pixelCount;
    frame->xmin = uint16_t(xmin);
    frame->xmax = uint16_t(xmax);
    frame->ymin = uint16_t(ymin);
    frame->ymax = uint16_t(ymax);
    const int32_t rows = ymax - ymin + 1;
    VrRaster* raster = VrRasterCreate(rows, xmax + 1);
    if (!raster)
        return failed(frame, nullptr);

    // The picker copies the object's runs into the raster and restores the
    // picture.
    const scWindow window{xmin, ymin, xmax, ymax};
    const int32_t seed[2] = {seedX, ymin};
    const scSeedList seeds{1, seed};
    const scRunCollector collector{addRun, raster};
    if (!PickAndMoveObject(picture, nullptr, &window, &seeds, &collector, ymin, 1))
        return failed(frame, raster);
    // Every row of an object's box holds some of it; a row without runs
    // means the seed found another object or none.
    for (int32_t row = 0; row < rows; ++row)
        if (!raster->rowTable[row])
            return failed(frame, raster);
    try {
        VrFrameRow* previous = nullptr;
        for (int32_t row = 0; row < rows; ++row) {
            VrFrameRow* r = CreateFrameRecd(raster, row);
            r->prev = previous;
            if (previous)
                previous->next = r;
            else
                frame->firstRow = r;
            previous = r;
        }
        frame->lastRow = previous;
    } catch (const VrFatalError&) {
        return failed(frame, raster);
    }
    VrRasterFree(raster);
    return frame;
}
