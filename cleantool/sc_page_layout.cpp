/*
 * Opens the working context of one page cleaning and closes it again. Opening sets the module
 * flags from the mode, may turn the page, derives the pixel thresholds from its dpi, then builds
 * the object levels and buffers; a failure on the way frees what was made and turns the page back.
 * Closing returns crease content to the page before anything is freed, and turns the page back
 * last. The in-place transpose is the fallback for when the ordinary mirror fails.
 */
#include "cleantool/sc_page_layout.h"

#include "cleantool/sc_crease.h"
#include "cleantool/sc_rows.h"
#include "raster/picture/picture_boolean.h"

#include "raster/picture/mirror.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture.h"

#include <algorithm>
#include <utility>

// Both flags are rewritten by each opening and keep their values after the close; border-only also
// switches margin-only on.
int32_t scMarginOnly = 0;
int32_t scBorderOnly = 0;

namespace {

rastGC gLayoutGC{1, 1}; // black, one pixel wide

constexpr int32_t kSizeClassInches[] = {9, 15, 20, 31, 40};

// The heap handle is copied first because the layout itself lies in that heap. The grid, levels
// and work picture are reached through the layout, so they must go before it.
void freeLayout(scPageLayout* layout)
{
    HeapHandle heap = layout->heap;
    scFreeGrid(&layout->grid);
    scFreeLevels(layout->levels);
    scFreeLevels(layout->rowMaskLevels);
    if (layout->workPicture)
        FreeTPicture(layout->workPicture);
    DestroyPrivateHeap(heap); // the context and its buffers with it
}

// The directory of a tr x tc tile grid transposed in place: the entry at
// k = r tc + c goes to c tr + r, which is k tr modulo n - 1 (the first and
// last entries stay). Each cycle is moved once, from its smallest index.
void transposeDirectoryInPlace(uint64_t* d, uint64_t tr, uint64_t tc)
{
    // With fewer than three entries only the fixed first and last exist. Otherwise tr * tc is 1
    // modulo n - 1, so the steps permute the indices and every walk returns to its start.
    const uint64_t n = tr * tc;
    if (n < 3)
        return;
    const uint64_t m = n - 1;
    for (uint64_t s = 1; s < m; ++s) {
        // Looks along the cycle for an index smaller than s without storing any marks. For 2 x 3
        // tiles the cycle 1, 2, 4, 3 is moved at s = 1; from s = 2 the walk meets 1 and skips.
        uint64_t k = s * tr % m;
        while (k > s)
            k = k * tr % m;
        if (k < s)
            continue; // moved with a smaller index's cycle
        uint64_t carried = d[s];
        uint64_t at = s;
        do {
            at = at * tr % m;
            std::swap(carried, d[at]);
        } while (at != s);
    }
}

} // namespace

int scTransposeBack(TPicture* p)
{
    if (!p || TPictureRecordsUndo(p))
        return 0;
    // The usual way. What follows runs only when it fails, and needs no work buffer.
    if (MirrorDiagonalTPicture(p))
        return 1;
    rastClearLastError(); // answered here
    NoteTPictureChanged(p);
    // The permutation needs the old tile counts, so it comes before they are exchanged.
    transposeDirectoryInPlace(TPictureDirectory(p), p->tileRows, p->tileColumns);
    const uint32_t rows = p->rows, tileRows = p->tileRows;
    p->rows = p->columns;
    p->columns = rows;
    p->tileRows = p->tileColumns;
    p->tileColumns = tileRows;
    std::swap(p->rowDPI, p->columnDPI);
    // The row table has room for either orientation.
    uint64_t* d = TPictureDirectory(p);
    // Covers the longer orientation, so row pointers left from the old shape are cleared to null.
    const uint32_t slots = std::max(p->tileRows, p->tileColumns);
    for (uint32_t r = 0; r < slots; ++r)
        p->rowTable[r] = r < p->tileRows ? d + uint64_t(r) * p->tileColumns : nullptr;
    // Moving the entries only put the tiles in place; the pixels inside each still have to be
    // turned.
    for (uint32_t i = 0; i < p->tileCount; ++i)
        if (TileEntryTile(d[i]))
            TransposeTile(TileEntryPointer(d[i]), TileEntryPointer(d[i]));
    return 1;
}

int32_t scSizeClass(uint32_t rows, uint32_t columns, int32_t dpi)
{
    // Whole inches, rounded down: at 300 dpi 4799 pixels are 15 inches and class 1, while 4800 are
    // 16 and class 2. The lower bound of 1 keeps a dpi of 0 from dividing by zero.
    const uint32_t inches = std::max(rows, columns) / uint32_t(std::max(dpi, 1));
    int32_t k = 0;
    for (const int32_t limit : kSizeClassInches) {
        if (uint32_t(limit) >= inches)
            return k;
        ++k;
    }
    return k;
}

scPageLayout* scOpenPageLayout(TPicture* picture, int32_t mode)
{
    if (!picture)
        return nullptr;
    (void)OGMMReleaseBlocks(0);
    scBorderOnly = (mode & SC_MODE_BORDER_ONLY) ? 1 : 0;
    scMarginOnly = (mode & SC_MODE_MARGIN_ONLY) || scBorderOnly ? 1 : 0;
    const int32_t dpi = scPageDpi(picture);
    const int32_t sizeClass = scSizeClass(picture->rows, picture->columns, dpi);
    int32_t transposed = 0;
    // Undo recording has to end first, because scTransposeBack refuses a picture that records it
    // and the page could not be turned back.
    if (sizeClass == 1 && picture->rows < picture->columns) {
        (void)rastUndoAbandonImage(picture);
        if (!MirrorDiagonalTPicture(picture))
            return nullptr;
        transposed = 1;
    }
    // Every failure after the turn must leave through here, or the caller would get its page back
    // sideways.
    const auto fail = [&](scPageLayout* made) -> scPageLayout* {
        if (made)
            freeLayout(made);
        if (transposed)
            (void)scTransposeBack(picture);
        return nullptr;
    };

    HeapHandle heap = CreatePrivateHeap(0, "scPageLayout");
    if (!heap)
        return fail(nullptr);
    auto* layout = static_cast<scPageLayout*>(heapAllocZeroed(heap, sizeof(scPageLayout)));
    if (!layout) {
        DestroyPrivateHeap(heap);
        return fail(nullptr);
    }
    // From here on the layout can release its own heap, so later failures hand it to fail.
    layout->heap = heap;
    layout->picture = picture;
    // Read after the possible transpose, so the sizes and the active area are those of the
    // analysis frame.
    layout->columns = int32_t(picture->columns);
    layout->rows = int32_t(picture->rows);
    layout->xmin = 0;
    layout->ymin = 0;
    layout->xmax = layout->columns - 1;
    layout->ymax = layout->rows - 1;
    layout->smallFloor = (mode & SC_MODE_SMALL_FLOOR) && !scBorderOnly ? 1 : 0;
    // At 200 dpi this gives 6, which the small floor raises to 10; from 300 dpi up the floor
    // changes nothing.
    layout->minObjectSize = std::max(dpi / 30, 5);
    if (layout->smallFloor)
        layout->minObjectSize = std::max(layout->minObjectSize, 10);
    layout->dpi = dpi;
    layout->dpi2 = dpi;
    layout->lineGap = std::max(dpi / 100, 2);
    layout->threeQuarterInch = int32_t(double(dpi) * 0.75);
    layout->sizeClass = sizeClass;
    layout->mpRatioKeep = 75;
    layout->fifthInch = dpi / 5;
    layout->transposed = transposed;
    layout->textExtract = (mode & SC_MODE_TEXT_EXTRACT) ? 1 : 0;
    layout->noDeskew = (mode & SC_MODE_NO_DESKEW) ? 1 : 0;
    layout->graphicsContext = &gLayoutGC;

    layout->levels = scBuildLevels(picture, scBorderOnly ? 0 : 1, 0);
    if (!layout->levels)
        return fail(layout);
    // These are borrowed from the levels and are freed with them, not separately.
    layout->levelObjectSet = layout->levels->objects;
    layout->objects = layout->levels->list;
    layout->objectArray = layout->levels->array;
    layout->objectCount = layout->levels->count;

    const size_t histogramBytes = size_t(2) * size_t(dpi) * sizeof(int32_t);
    layout->heightHistogram = static_cast<int32_t*>(heapAllocZeroed(heap, histogramBytes));
    layout->smoothed = static_cast<int32_t*>(heapAllocZeroed(heap, histogramBytes));
    layout->rowWordsCapacity = std::max(layout->columns / 8, 1);
    layout->rowWords = static_cast<scObject**>(
        heapAllocZeroed(heap, size_t(layout->rowWordsCapacity) * sizeof(scObject*)));
    if (!layout->heightHistogram || !layout->smoothed || !layout->rowWords)
        return fail(layout);
    return layout;
}

int scClosePageLayout(scPageLayout* layout)
{
    if (!layout)
        return 1;
    // Copied out because the layout is gone by the time the page is turned back.
    TPicture* picture = layout->picture;
    const bool transposed = layout->transposed != 0;
    int ok = 1;
    // What of a crease object is still in its own picture goes back into the
    // page, unless its bands were erased (it went back without them): nothing
    // the analysis took out may be lost.
    if (layout->crease)
        for (scCreaseObject* co = layout->crease->objects; co; co = co->next)
            if (co->picture && co->object && co->object->type != SC_TYPE_ROW &&
                !TPictureOrTPicture(picture, co->picture, 0))
                ok = 0;
    // Only after the loop above has read the pictures. The page is still in the analysis frame
    // there, as the crease content is, so turning back comes last.
    free_crease_pictures(layout);
    (void)OGMMReleaseBlocks(0);
    freeLayout(layout);
    scPickReset();
    if (transposed)
        (void)scTransposeBack(picture);
    return ok;
}
