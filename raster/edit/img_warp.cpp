// Image layer: warp of the selected raster (REDIT_WARP) through the work
// files. The selected pixels go to the cut work file and the whole image to
// the second work file; a fresh engine layer is built from the image
// without the selected pixels, the selection is warped on a scratch layer
// of its own, and the warped pixels are pasted floating over the fresh
// layer.
//
// The record changes only at the end, when that fresh layer is complete:
// it then takes the fresh engine layer and the old one is closed. Any
// failure before that (the warp refused or out of memory, a work file
// that cannot be written or read) closes the scratch layers and leaves the
// record's own raster as it was; the result is 1 only when the warp
// itself succeeded.
#include "raster/edit/img_layer.h"

#include <memory>
#include <utility>
#include <vector>

int CKImgLayer::WarpImage(const gPoint* source, const gPoint* dest, int count)
{
    if (count == 0)
        return 1; // nothing to move: the picture stays as it is
    if (count < 0 || !source || !dest)
        return 0;
    const std::u16string cutFile = CutWorkFilePath().u16string();
    const std::u16string restFile = SecondWorkFilePath().u16string();
    const auto finish = [this](int result) {
        currentRasterLayerNumber = engineLayer;
        if (engineLayer >= 0 && engineLayer != engineCurrentLayerNumber) {
            reditCurRastLayer h{engineLayer};
            (void)RasterEdit(REDIT_SET_CUR_RAST_LAYER, &h); // back to the record's own
            engineCurrentLayerNumber = engineLayer;
        }
        return result;
    };
    // The scratch records close their engine layers when they go, so the
    // record's own layer is made current again only after them.
    const auto warp = [&]() -> int {
        currentRasterLayerNumber = engineLayer;
        if (!SaveRasterToFile(cutFile, 0, 1))
            return 0;
        // The selected pixels go home, so that the record's image stays
        // whole whatever happens next, and the whole image is kept.
        (void)RasterEdit(REDIT_CANCEL, nullptr); // nothing selected is no failure
        (void)RasterEdit(REDIT_PICK_SELECT, nullptr);
        hasSelection = 0;
        if (!SaveRasterToFile(restFile, 0, 0))
            return 0;
        // The rest: the whole image without the selected pixels. (Erasing a
        // paste would bring back what lay under it, so the selected pixels
        // are removed as the complement of the inverted image with them.)
        auto fresh = std::make_unique<CKImgLayer>();
        if (!fresh->LoadImageFile(restFile, -1) || !fresh->InvertImage() ||
            !fresh->PasteFileFloating(cutFile) || !fresh->CancelSelection() ||
            !fresh->InvertImage())
            return 0;
        {
            // The selected pixels alone on a scratch layer, warped there.
            CKImgLayer scratch;
            if (!scratch.LoadImageFile(cutFile, -1))
                return 0;
            (void)RasterEdit(REDIT_PICK_SELECT, nullptr);
            (void)RasterEdit(REDIT_ADD, nullptr);
            // The command divides its points in place: it gets copies.
            std::vector<gPoint> from(source, source + count), to(dest, dest + count);
            reditWarp h{1, count, from.data(), to.data()};
            if (RasterEdit(REDIT_WARP, &h) != REDIT_OK)
                return 0;
            // The current image now holds only the warped pixels (the
            // selection image the ones before): it is written whole.
            if (!SaveRasterToFile(cutFile, 0, 0))
                return 0;
        }
        // The record takes the fresh layer and the old one is closed before
        // the warped pixels float in: a layer change would drop them.
        std::swap(engineLayer, fresh->engineLayer);
        guid = fresh->guid;
        fresh.reset();
        if (!PasteFileFloating(cutFile)) {
            // The whole image before the warp, from its work file.
            currentRasterLayerNumber = engineLayer;
            (void)LoadImageFile(restFile, engineLayer); // best effort
            UpdateSelectionFlag();
            return 0;
        }
        UpdateSelectionFlag();
        blank = 0;
        return 1;
    };
    const int result = warp();
    return finish(result);
}
