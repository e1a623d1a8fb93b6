// The interpreter's module state, its raster-layer table, the work images
// and the display routine that every command uses to show its result.
//
// The layer table is an array of record pointers that grows 8 entries at a
// time; records are created zeroed on first use. Both live in a private
// heap of the interpreter's (so a test can make them fail through the
// heap's failure hook). Growth takes the new storage before it lets go of
// the old one, so a failure leaves the table (and whatever layer is
// current) exactly as it was.
#include "raster/edit/redit_state.h"

#include "platform/heap.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/rast_transform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

namespace {

RasterEditState gState;
HeapHandle gTableHeap = nullptr;

// Kept display runs: outside the state, which reditResetState replaces.
struct DisplayRun {
    int32_t start, end, row;
};
struct KeptDisplay {
    const TPicture* image = nullptr;
    uint64_t changes = 0;
    int32_t offsx = 0, offsy = 0, ncols = 0, nrows = 0;
    gExtents viewport{};
    uint64_t lastUse = 0;
    std::vector<DisplayRun> runs;
};
// A few displays (the layers of a frame, the selection), their runs 12 bytes
// each and some 24 MB in all: a window of 1920 x 1080 pixels of the finest
// checkerboard has a million runs, a dense drawing's a tenth of that.
constexpr size_t kKeptDisplays = 4;
constexpr size_t kKeptRunsAll = 2'000'000;
// Canvases beyond a large screen's (a page drawn for printing or a file)
// are drawn once: they are not recorded.
constexpr int64_t kKeptCanvasPixels = int64_t{8192} * 4320;
uint64_t gPictureChanges = 0;
int32_t gChangingCommands = 0;
uint64_t gDisplayUses = 0;
std::vector<KeptDisplay> gKept;
// The display being recorded and the function it draws through.
std::vector<DisplayRun>* gRecording = nullptr;
bool gRecordingLost = false;
LineSegmentCallback gRecordedFunction = nullptr;

void recordRun(int32_t start, int32_t end, int32_t row)
{
    if (!gRecordingLost) {
        if (gRecording->size() >= kKeptRunsAll) {
            gRecordingLost = true;
        } else {
            try {
                gRecording->push_back({start, end, row});
            } catch (const std::bad_alloc&) {
                gRecordingLost = true;
            }
        }
    }
    gRecordedFunction(start, end, row);
}

bool sameViewport(const gExtents& a, const gExtents& b)
{
    return a.xmin == b.xmin && a.ymin == b.ymin && a.xmax == b.xmax && a.ymax == b.ymax;
}

// The line-draw display of one image, from kept runs when its key matches.
int displayAsLines(const TPicture* image, LineSegmentCallback function)
{
    const RasterEditState& st = gState;
    const auto direct = [&] {
        return rastDisplayImageAsLineDraw(image, function, st.offsx, st.offsy, st.ncols, st.nrows,
                                          &st.viewport);
    };
    if (gChangingCommands > 0 || gRecording || int64_t{st.ncols} * st.nrows > kKeptCanvasPixels)
        return direct();
    std::erase_if(gKept, [](const KeptDisplay& k) { return k.changes != gPictureChanges; });
    ++gDisplayUses;
    for (KeptDisplay& k : gKept) {
        if (k.image == image && k.offsx == st.offsx && k.offsy == st.offsy && k.ncols == st.ncols &&
            k.nrows == st.nrows && sameViewport(k.viewport, st.viewport)) {
            k.lastUse = gDisplayUses;
            for (const DisplayRun& r : k.runs)
                function(r.start, r.end, r.row);
            return 1;
        }
    }
    KeptDisplay made;
    made.image = image;
    made.changes = gPictureChanges;
    made.offsx = st.offsx;
    made.offsy = st.offsy;
    made.ncols = st.ncols;
    made.nrows = st.nrows;
    made.viewport = st.viewport;
    made.lastUse = gDisplayUses;
    struct Recording {
        explicit Recording(std::vector<DisplayRun>& runs) { gRecording = &runs; }
        ~Recording() { gRecording = nullptr; } // also when a callback throws
        Recording(const Recording&) = delete;
        Recording& operator=(const Recording&) = delete;
    };
    int drawn;
    {
        const Recording recording(made.runs);
        gRecordingLost = false;
        gRecordedFunction = function;
        drawn = rastDisplayImageAsLineDraw(image, recordRun, st.offsx, st.offsy, st.ncols, st.nrows,
                                           &st.viewport);
    }
    // A display the callbacks changed pictures during is not kept either.
    if (drawn != 1 || gRecordingLost || made.changes != gPictureChanges)
        return drawn;
    // The least lately used make room.
    const auto kept = [] {
        size_t runs = 0;
        for (const KeptDisplay& k : gKept)
            runs += k.runs.size();
        return runs;
    };
    while (!gKept.empty() &&
           (gKept.size() >= kKeptDisplays || kept() + made.runs.size() > kKeptRunsAll))
        gKept.erase(std::min_element(gKept.begin(), gKept.end(), [](const auto& a, const auto& b) {
            return a.lastUse < b.lastUse;
        }));
    try {
        gKept.push_back(std::move(made));
    } catch (const std::bad_alloc&) {
        // Not kept: the next display reads the picture again.
    }
    return drawn;
}

HeapHandle tableHeap()
{
    if (!gTableHeap)
        gTableHeap = heapCreate(0);
    return gTableHeap;
}

bool growTable(int32_t needed)
{
    RasterEditState& st = gState;
    if (needed <= st.layerCapacity)
        return true;
    // Layer numbers are never reused, so every open of a document takes
    // 255 more: the table doubles rather than growing a step at a time,
    // which made each open copy and clear the whole table some 32 times.
    const int32_t capacity =
        std::max((needed + 7) / 8 * 8, std::min(st.layerCapacity, INT32_MAX / 2) * 2);
    HeapHandle heap = tableHeap();
    auto* table = heap ? static_cast<RasterLayerRecord**>(heapAllocZeroed(
                             heap, sizeof(RasterLayerRecord*) * static_cast<size_t>(capacity)))
                       : nullptr;
    if (!table)
        return false;
    for (int32_t i = 0; i < st.layerCount; ++i)
        table[i] = st.layers[i];
    if (st.layers)
        heapFree(gTableHeap, st.layers);
    st.layers = table;
    st.layerCapacity = capacity;
    return true;
}

void freeRecord(RasterLayerRecord* rec)
{
    if (!rec)
        return;
    rastFreeImage(rec->image);
    std::free(rec->formatExtension);
    heapFree(gTableHeap, rec);
}

bool displayable(const TPicture* image)
{
    const RasterEditState& st = gState;
    return st.displayOn && image && st.ncols != 0 && st.nrows != 0;
}

// Draws one image on the canvas now in the state: through the zoom
// function as line drawing when one is installed, else through the
// buffered display functions.
void drawImage(const TPicture* image)
{
    RasterEditState& st = gState;
    const reditFunction& f = st.display;
    int drawn = 1;
    if (f.address) {
        drawn = displayAsLines(image, f.address);
    } else if (f.slineAddress || f.bitmapAddress) {
        drawn = rastDisplayImage(image, f.context, f.initAddress, f.termAddress, f.slineBuffer,
                                 f.slineAddress, f.bitmapBuffer, f.bitmapAddress, st.offsx,
                                 st.offsy, st.ncols, st.nrows, &st.viewport);
    }
    // A display failure changes no state, but a page drawn for a file
    // must not lose part of its image unnoticed.
    if (!drawn && rastTestLastError(RAST_OUT_OF_MEMORY))
        st.displayOutOfMemory = true;
}

// The layer display routine: the layer's canvas and viewport, then the
// image in the colour pair.
void displayLayer(int32_t layer, const TPicture* image, int32_t color, int32_t foreground)
{
    RasterEditState& st = gState;
    (void)reditRestoreLayerZoom(layer); // a layer without a record keeps the present canvas
    if (!displayable(image))
        return;
    if (st.colorCallback)
        st.colorCallback(static_cast<uint32_t>(color), static_cast<uint32_t>(foreground));
    drawImage(image);
}

} // namespace

void reditFreeLayerRecord(RasterLayerRecord* rec)
{
    if (rec)
        heapFree(gTableHeap, rec);
}

void reditFreeLayerTable()
{
    RasterEditState& st = gState;
    if (st.layers)
        heapFree(gTableHeap, st.layers);
    st.layers = nullptr;
    st.layerCapacity = 0;
}

RasterEditState& reditState()
{
    return gState;
}

void reditNotePicturesChanged()
{
    ++gPictureChanges;
}

bool reditCommandChanges(int command)
{
    switch (command) {
    case REDIT_REDRAW:
    case REDIT_HIGHLIGHT_REDRAW:
    case REDIT_FOREGROUND_REDRAW:
    case REDIT_FUNCTION:
    case REDIT_COLOR:
    case REDIT_SET_COLOR_BY_LAYER:
    case REDIT_SET_LAYER_VISIBLE:
    case REDIT_LAYER_ZOOM:
    case REDIT_LAYER_STATUS: return false;
    default: return true;
    }
}

ReditChangingCommand::ReditChangingCommand()
{
    ++gChangingCommands;
    ++gPictureChanges;
}

ReditChangingCommand::~ReditChangingCommand()
{
    --gChangingCommands;
    ++gPictureChanges;
}

void reditForgetDisplayRuns()
{
    gKept.clear();
    gKept.shrink_to_fit();
}

void reditResetState()
{
    reditNotePicturesChanged();
    reditForgetDisplayRuns();
    RasterEditState& st = gState;
    reditFreeWorkImages();
    if (st.curLayerRec) {
        // The current record shares the image and the extension with the state.
        st.curLayerRec->image = nullptr;
        st.curLayerRec->formatExtension = nullptr;
    }
    rastFreeImage(st.curImage);
    std::free(st.formatExtension);
    rastFreeImage(st.pasteBuffer);
    for (int32_t i = 0; i < st.layerCount; ++i)
        freeRecord(st.layers[i]);
    heapDestroy(gTableHeap);
    gTableHeap = nullptr;
    gState = RasterEditState{};
}

RasterLayerRecord* reditFindLayer(int32_t n)
{
    const RasterEditState& st = gState;
    if (n < 0 || n >= st.layerCount)
        return nullptr;
    return st.layers[n];
}

RasterLayerRecord* reditFindOrCreateLayer(int32_t n)
{
    RasterEditState& st = gState;
    if (n < 0)
        return nullptr;
    if (n < st.layerCount && st.layers[n])
        return st.layers[n];
    // The table grows and the record is made before either is counted, so
    // a failure leaves the table as it was.
    if (!growTable(n + 1))
        return nullptr;
    HeapHandle heap = tableHeap();
    auto* rec =
        heap ? static_cast<RasterLayerRecord*>(heapAllocZeroed(heap, sizeof(RasterLayerRecord)))
             : nullptr;
    if (!rec)
        return nullptr;
    st.layers[n] = rec;
    st.layerCount = std::max(st.layerCount, n + 1);
    return rec;
}

bool reditRestoreLayerZoom(int32_t n)
{
    RasterEditState& st = gState;
    const RasterLayerRecord* rec = reditFindLayer(n);
    if (!rec)
        return false;
    st.ncols = rec->ncols;
    st.nrows = rec->nrows;
    st.offsx = rec->offsx;
    st.offsy = rec->offsy;
    st.viewport = rec->viewport;
    return true;
}

void reditStoreCurrentImage()
{
    RasterEditState& st = gState;
    if (!st.curLayerRec)
        return;
    st.curLayerRec->image = st.curImage;
    st.curLayerRec->formatExtension = st.formatExtension;
}

void reditFreeWorkImages()
{
    RasterEditState& st = gState;
    for (TPicture** p : {&st.selImage, &st.pickImage, &st.addedImage}) {
        if (*p)
            rastFreeImage(*p);
        *p = nullptr;
    }
}

bool reditMakeWorkImages()
{
    RasterEditState& st = gState;
    reditFreeWorkImages();
    if (!st.curImage)
        return false;
    st.pickImage = rastAllocRegisterImage(st.curImage);
    st.addedImage = st.pickImage ? rastAllocRegisterImage(st.curImage) : nullptr;
    st.selImage = st.addedImage ? rastAllocRegisterImage(st.curImage) : nullptr;
    if (!st.selImage || !rastUndoProtectImage(st.selImage)) {
        reditFreeWorkImages();
        return false;
    }
    rastUndoDisableImage(st.selImage);
    st.slotOrder = REDIT_SELMODE_ADD; // a fresh selection beside the image
    return true;
}

void reditFreeImage()
{
    RasterEditState& st = gState;
    reditFreeWorkImages();
    if (st.curImage)
        rastFreeImage(st.curImage);
    st.curImage = nullptr;
    std::free(st.formatExtension);
    st.formatExtension = nullptr;
    if (st.curLayerRec) {
        st.curLayerRec->image = nullptr;
        st.curLayerRec->formatExtension = nullptr;
        st.curLayerRec->deferred.pending = 0;
    }
    st.loadedFormat = 0;
}

int32_t reditRemakePickImage()
{
    RasterEditState& st = gState;
    if (st.pickImage)
        rastFreeImage(st.pickImage);
    st.pickImage = st.curImage ? rastAllocRegisterImage(st.curImage) : nullptr;
    if (st.pickImage || !st.curImage)
        return REDIT_OK;
    return RasterEdit(REDIT_RELEASE, nullptr);
}

void reditAnnounceColor(int32_t color)
{
    RasterEditState& st = gState;
    st.lastDrawColor = color;
    st.lastForeground = st.fgColor;
    if (st.colorCallback && st.displayOn)
        st.colorCallback(static_cast<uint32_t>(color), static_cast<uint32_t>(st.fgColor));
}

void reditDisplay(TPicture* image)
{
    RasterEditState& st = gState;
    const int32_t current = st.curLayer;
    const int32_t drawColor = st.lastDrawColor, foreground = st.lastForeground;
    if (image && image == st.curImage) {
        for (int32_t n = 0; n < st.layerCount; ++n) {
            const RasterLayerRecord* rec = st.layers[n];
            if (n == current || !rec || !rec->visible)
                continue;
            displayLayer(n, rec->image, rec->color, rec->hiliteColor);
        }
    }
    if (st.curLayerRec && !st.curLayerRec->visible)
        return;
    displayLayer(current, image, drawColor, foreground);
}

void reditDisplayInColor(TPicture* image, int32_t color)
{
    reditAnnounceColor(color);
    reditDisplay(image);
}

void reditColorReset()
{
    const RasterEditState& st = gState;
    if (st.selMode == REDIT_SELMODE_ADD)
        reditAnnounceColor(st.hlColor);
    else if (st.selMode == REDIT_SELMODE_REMOVE && st.speckle && st.speckleMode == 0)
        reditAnnounceColor(st.bgColor);
    else
        reditAnnounceColor(st.fgColor);
}

bool reditNameFits(const char* name)
{
    return name && std::memchr(name, '\0', REDIT_NAME_SIZE) != nullptr;
}

bool reditNameUsable(const char* name)
{
    return reditNameFits(name) && name[0] != '\0';
}
