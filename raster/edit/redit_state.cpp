// The interpreter's module state, its raster-layer table, the work images
// and the display routine that every command uses to show its result.
//
// The layer table is an array of (number, record) entries in increasing
// order of number, found by binary search; records are created zeroed on
// first use. Layer numbers are handed out once per process, each document
// taking 255 more, so a table indexed by number would grow by 255 entries
// with every open and never shrink while any low-numbered record stayed;
// this one holds only the layers that have records, and a close takes its
// entry out. New numbers are the highest, so an entry mostly goes at the
// end; one taken out moves the entries after it, a few hundred pointers.
// Table and records live in a private heap of the interpreter's (so a test
// can make them fail through the heap's failure hook). Growth takes the
// new storage before it lets go of the old one, so a failure leaves the
// table (and whatever layer is current) exactly as it was.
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
// A display keeps its runs row by row with the source rows each row was
// made from; the next display of the picture with the same columns (offset,
// width and window across) takes a row from them when the same source rows
// make it and none of their tile rows is marked changed since, and reads
// the picture for the other rows only. So after an edit only the rows over
// the changed tile rows are read again, and after a scroll up or down only
// those that came into view.
struct DisplayRun {
    int32_t start, end;
};
struct KeptRow {
    uint32_t firstSource, lastSource; // the source rows the row ORs
    uint32_t firstRun, endRun;        // its runs
};
// Source rows reduced across, one slot each, for rows read again: after a
// scroll at a reduction whose bands do not fall on the kept ones, a row is
// the OR of source rows mostly reduced for the frame before.
struct ReducedCache {
    uint32_t count = 0;           // words per row
    std::vector<uint32_t> slotOf; // per source row: its slot + 1, or 0
    std::vector<uint64_t> seenOf; // per slot: the picture's change count then
    std::vector<uint32_t> words;  // count words per slot
};
// At most 4 M words (16 MB) of them per display: a window of 1920 columns
// over 60,000 source rows.
constexpr size_t kReducedWords = size_t{4} << 20;

struct KeptDisplay {
    const TPicture* image = nullptr;
    uint64_t serial = 0;  // the picture's watch serial
    uint64_t seen = 0;    // its change count when drawn
    uint64_t changes = 0; // gPictureChanges when drawn
    int32_t offsx = 0, offsy = 0, ncols = 0, nrows = 0;
    gExtents viewport{};
    uint64_t lastUse = 0;
    std::vector<DisplayRun> runs;
    std::vector<KeptRow> rows; // in drawing order
    ReducedCache reduced;      // taken over by the display made from this one
    size_t size() const { return runs.size() + rows.size(); }
};
// A few displays (the layers of a frame, the selection), their runs 8 bytes
// and rows 16 bytes each, some 24 MB in all: a window of 1920 x 1080 pixels
// of the finest checkerboard has a million runs, a dense drawing's a tenth
// of that.
constexpr size_t kKeptDisplays = 4;
constexpr size_t kKeptRunsAll = 2'000'000;
// Canvases beyond a large screen's (a page drawn for printing or a file)
// are drawn once: they are not recorded.
constexpr int64_t kKeptCanvasPixels = int64_t{8192} * 4320;
uint64_t gPictureChanges = 0;
int32_t gChangingCommands = 0;
uint64_t gDisplayUses = 0;
uint64_t gRowsMade = 0;
std::vector<KeptDisplay> gKept;

// The display being drawn: the kept one it takes rows from (or none), the
// one it makes, and the function it draws through.
struct Drawing {
    const KeptDisplay* from = nullptr;
    const TPictureChanges* marks = nullptr;
    size_t next = 0; // the first row of `from` not passed yet
    KeptDisplay* made = nullptr;
    bool lost = false; // out of room or memory: nothing is kept
    LineSegmentCallback function = nullptr;
    uint32_t sourceRows = 0; // the picture's
};
Drawing* gDrawing = nullptr;

const uint32_t* findReduced(void* context, uint32_t y, uint32_t count)
{
    const Drawing& d = *static_cast<const Drawing*>(context);
    const ReducedCache& c = d.made->reduced;
    if (c.count != count || y >= c.slotOf.size() || c.slotOf[y] == 0)
        return nullptr;
    const uint32_t slot = c.slotOf[y] - 1;
    if (d.marks->rows[y >> 5] > c.seenOf[slot])
        return nullptr;
    return c.words.data() + size_t{slot} * count;
}

void keepReduced(void* context, uint32_t y, const uint32_t* words, uint32_t count)
{
    const Drawing& d = *static_cast<const Drawing*>(context);
    ReducedCache& c = d.made->reduced;
    try {
        if (c.count != count || c.slotOf.size() != d.sourceRows) {
            c = ReducedCache{};
            c.count = count;
            c.slotOf.assign(d.sourceRows, 0);
        }
        if (y >= c.slotOf.size())
            return;
        uint32_t slot = c.slotOf[y];
        if (slot == 0) {
            if (c.words.size() + count > kReducedWords)
                return;
            c.words.resize(c.words.size() + count);
            c.seenOf.push_back(0);
            slot = static_cast<uint32_t>(c.seenOf.size());
            c.slotOf[y] = slot;
        }
        std::copy(words, words + count, c.words.begin() + ptrdiff_t(size_t{slot - 1} * count));
        c.seenOf[slot - 1] = d.marks->count;
    } catch (const std::bad_alloc&) {
        c = ReducedCache{}; // only a cache: the rows are made from the picture
    }
}

bool unchangedSince(const TPictureChanges* marks, uint64_t seen, uint32_t first, uint32_t last)
{
    for (uint32_t r = first >> 5; r <= last >> 5; ++r)
        if (marks->rows[r] > seen)
            return false;
    return true;
}

void openRow(Drawing& d, uint32_t firstSource, uint32_t lastSource)
{
    if (d.lost)
        return;
    try {
        const auto at = static_cast<uint32_t>(d.made->runs.size());
        d.made->rows.push_back({firstSource, lastSource, at, at});
    } catch (const std::bad_alloc&) {
        d.lost = true;
    }
}

void recordRun(int32_t start, int32_t end, int32_t row)
{
    Drawing& d = *gDrawing;
    if (!d.lost) {
        if (d.made->size() >= kKeptRunsAll) {
            d.lost = true;
        } else {
            try {
                d.made->runs.push_back({start, end});
                d.made->rows.back().endRun = static_cast<uint32_t>(d.made->runs.size());
            } catch (const std::bad_alloc&) {
                d.lost = true;
            }
        }
    }
    d.function(start, end, row);
}

// Before each row the picture would be read for: a kept row made from the
// same source rows, none of them changed since, is drawn instead.
bool rowWanted(void* context, int32_t row, uint32_t firstSource, uint32_t lastSource)
{
    Drawing& d = *static_cast<Drawing*>(context);
    if (d.from) {
        const std::vector<KeptRow>& rows = d.from->rows;
        while (d.next < rows.size() &&
               (rows[d.next].firstSource < firstSource ||
                (rows[d.next].firstSource == firstSource && rows[d.next].lastSource < lastSource)))
            ++d.next;
        if (d.next < rows.size() && rows[d.next].firstSource == firstSource &&
            rows[d.next].lastSource == lastSource &&
            unchangedSince(d.marks, d.from->seen, firstSource, lastSource)) {
            const KeptRow& kept = rows[d.next];
            openRow(d, firstSource, lastSource);
            for (uint32_t k = kept.firstRun; k < kept.endRun; ++k) {
                const DisplayRun& r = d.from->runs[k];
                recordRun(r.start, r.end, row);
            }
            return false;
        }
    }
    openRow(d, firstSource, lastSource);
    ++gRowsMade;
    return true;
}

bool sameViewport(const gExtents& a, const gExtents& b)
{
    return a.xmin == b.xmin && a.ymin == b.ymin && a.xmax == b.xmax && a.ymax == b.ymax;
}

// Whether a kept display's rows serve a display of the same picture: the
// same columns, so a row made from the same source rows is the same row.
bool sameColumns(const KeptDisplay& k, const TPicture* image, uint64_t serial, int32_t offsx,
                 int32_t ncols, const gExtents& viewport)
{
    return k.image == image && k.serial == serial && k.offsx == offsx && k.ncols == ncols &&
           k.viewport.xmin == viewport.xmin && k.viewport.xmax == viewport.xmax;
}

// The line-draw display of one image, from kept rows where they serve.
int displayAsLines(const TPicture* image, LineSegmentCallback function)
{
    const RasterEditState& st = gState;
    const auto direct = [&] {
        return rastDisplayImageAsLineDraw(image, function, st.offsx, st.offsy, st.ncols, st.nrows,
                                          &st.viewport);
    };
    if (gChangingCommands > 0 || gDrawing || int64_t{st.ncols} * st.nrows > kKeptCanvasPixels)
        return direct();
    const TPictureChanges* marks = WatchTPictureChanges(image);
    if (!marks)
        return direct();
    std::erase_if(gKept, [](const KeptDisplay& k) { return k.changes != gPictureChanges; });
    ++gDisplayUses;
    KeptDisplay* from = nullptr;
    for (KeptDisplay& k : gKept) {
        if (!sameColumns(k, image, marks->serial, st.offsx, st.ncols, st.viewport))
            continue;
        if (k.seen == marks->count && k.offsy == st.offsy && k.nrows == st.nrows &&
            sameViewport(k.viewport, st.viewport)) {
            // Nothing changed: the same runs, without a word of the picture.
            k.lastUse = gDisplayUses;
            for (const KeptRow& row : k.rows)
                for (uint32_t i = row.firstRun; i < row.endRun; ++i)
                    function(k.runs[i].start, k.runs[i].end,
                             st.offsy + static_cast<int32_t>(&row - k.rows.data()));
            return 1;
        }
        // The latest: the one made after the one it took rows from holds the
        // reduced source rows.
        if (!from || k.lastUse >= from->lastUse)
            from = &k;
    }
    KeptDisplay made;
    made.image = image;
    made.serial = marks->serial;
    made.seen = marks->count;
    made.changes = gPictureChanges;
    made.offsx = st.offsx;
    made.offsy = st.offsy;
    made.ncols = st.ncols;
    made.nrows = st.nrows;
    made.viewport = st.viewport;
    made.lastUse = gDisplayUses;
    Drawing drawing;
    drawing.from = from;
    drawing.marks = marks;
    drawing.made = &made;
    drawing.function = function;
    drawing.sourceRows = image->rows;
    // Rows are reduced one source row at a time only where a display went
    // before: a first display ORs each group of rows and reduces it once.
    if (from)
        made.reduced = std::move(from->reduced);
    // About as many runs as the display before: room for them at once
    // rather than copies of them at every doubling.
    if (from) {
        try {
            made.runs.reserve(from->runs.size() + from->runs.size() / 8);
            made.rows.reserve(from->rows.size() + from->rows.size() / 8);
        } catch (const std::bad_alloc&) {
            // Grown as the runs come, as without a display before.
        }
    }
    const ReducedRows reduced{findReduced, keepReduced, &drawing};
    struct Current {
        explicit Current(Drawing& d) { gDrawing = &d; }
        ~Current() { gDrawing = nullptr; } // also when a callback throws
        Current(const Current&) = delete;
        Current& operator=(const Current&) = delete;
    };
    int drawn;
    {
        const Current current(drawing);
        drawn = rastDisplayImageAsLineDraw(image, recordRun, st.offsx, st.offsy, st.ncols, st.nrows,
                                           &st.viewport, rowWanted, &drawing,
                                           from ? &reduced : nullptr);
    }
    // A display the callbacks changed pictures during is not kept either.
    if (drawn != 1 || drawing.lost || made.changes != gPictureChanges || made.seen != marks->count)
        return drawn;
    // It replaces a display of the same picture, canvas and window; others
    // stay (a view scrolled back and forth shows both), the least lately
    // used making room.
    if (from)
        from->lastUse = gDisplayUses;
    std::erase_if(gKept, [&](const KeptDisplay& k) {
        return sameColumns(k, image, made.serial, made.offsx, made.ncols, made.viewport) &&
               k.offsy == made.offsy && k.nrows == made.nrows &&
               sameViewport(k.viewport, made.viewport);
    });
    const auto kept = [] {
        size_t size = 0;
        for (const KeptDisplay& k : gKept)
            size += k.size();
        return size;
    };
    while (!gKept.empty() && (gKept.size() >= kKeptDisplays || kept() + made.size() > kKeptRunsAll))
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
    const int32_t capacity =
        std::max((needed + 7) / 8 * 8, std::min(st.layerCapacity, INT32_MAX / 2) * 2);
    HeapHandle heap = tableHeap();
    auto* table = heap ? static_cast<RasterLayerEntry*>(heapAllocZeroed(
                             heap, sizeof(RasterLayerEntry) * static_cast<size_t>(capacity)))
                       : nullptr;
    if (!table)
        return false;
    if (st.layerEntries > 0)
        std::memcpy(table, st.layers, sizeof(RasterLayerEntry) * size_t(st.layerEntries));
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

int32_t reditFirstLayerEntryFrom(int32_t n)
{
    const RasterEditState& st = gState;
    const RasterLayerEntry* begin = st.layers;
    const RasterLayerEntry* at =
        std::lower_bound(begin, begin + st.layerEntries, n,
                         [](const RasterLayerEntry& e, int32_t v) { return e.number < v; });
    return static_cast<int32_t>(at - begin);
}

void reditFreeLayerRecord(int32_t n)
{
    RasterEditState& st = gState;
    const int32_t i = reditFirstLayerEntryFrom(n);
    if (i == st.layerEntries || st.layers[i].number != n)
        return;
    heapFree(gTableHeap, st.layers[i].record);
    std::memmove(st.layers + i, st.layers + i + 1,
                 sizeof(RasterLayerEntry) * size_t(st.layerEntries - i - 1));
    --st.layerEntries;
    st.layerCount = st.layerEntries > 0 ? st.layers[st.layerEntries - 1].number + 1 : 0;
    if (st.layerEntries == 0) {
        heapFree(gTableHeap, st.layers);
        st.layers = nullptr;
        st.layerCapacity = 0;
    }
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
}

ReditChangingCommand::~ReditChangingCommand()
{
    --gChangingCommands;
}

uint64_t reditDisplayRowsMade()
{
    return gRowsMade;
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
    for (int32_t i = 0; i < st.layerEntries; ++i)
        freeRecord(st.layers[i].record);
    heapDestroy(gTableHeap);
    gTableHeap = nullptr;
    gState = RasterEditState{};
}

RasterLayerRecord* reditFindLayer(int32_t n)
{
    const RasterEditState& st = gState;
    const int32_t i = reditFirstLayerEntryFrom(n);
    return i < st.layerEntries && st.layers[i].number == n ? st.layers[i].record : nullptr;
}

RasterLayerRecord* reditFindOrCreateLayer(int32_t n)
{
    RasterEditState& st = gState;
    if (n < 0)
        return nullptr;
    const int32_t i = reditFirstLayerEntryFrom(n);
    if (i < st.layerEntries && st.layers[i].number == n)
        return st.layers[i].record;
    // The table grows and the record is made before either is counted, so
    // a failure leaves the table as it was.
    if (!growTable(st.layerEntries + 1))
        return nullptr;
    HeapHandle heap = tableHeap();
    auto* rec =
        heap ? static_cast<RasterLayerRecord*>(heapAllocZeroed(heap, sizeof(RasterLayerRecord)))
             : nullptr;
    if (!rec)
        return nullptr;
    std::memmove(st.layers + i + 1, st.layers + i,
                 sizeof(RasterLayerEntry) * size_t(st.layerEntries - i));
    st.layers[i] = {n, rec};
    ++st.layerEntries;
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
        for (int32_t i = 0; i < st.layerEntries; ++i) {
            const auto [n, rec] = st.layers[i];
            if (n == current || !rec->visible)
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
