// Picture import and export (function index in tileio.h).
//
// Scaled import. With sx, sy the target DPI over the file's DPI, a row of W
// pixels becomes one of W' = ceil(W sx); run positions move by
// x' = floor(x kx / 32768), kx = trunc(32768 sx), and when the row shrinks
// NormalizeSline keeps every run at least one pixel wide and joins runs
// that come to touch. Rows are placed by an accumulator a:
//   shrinking (H' < H), step ky = trunc(32768 sy): each source row is ORed
//     into target row y'; a += ky, and when a exceeds 32768, a -= 32768 and
//     y' moves on. With sy = 1/2, target row 0 gets source rows 0-2 and row
//     k >= 1 rows 2k + 1 and 2k + 2.
//   enlarging (H' > H), step ky = trunc(32768 / sy): the source row is
//     painted into target rows while a < 32768, a += ky per row; then
//     a -= 32768.
// Factors beyond 32768 either way cannot be expressed in these steps and
// are refused, and so is an enlarged picture beyond the largest sheet at
// the highest resolution (TILEIO_SCALE_MAX_LONG_SIDE): enlarging paints
// every target row, so its work is the target's area, not the file's (a
// picture kept or shrunk costs what reading the file costs).
//
// The band. Rows are ORed into a band of 32 rows laid out tile by tile
// (the 32 words of tile column c at 32 c), painted run by run: a head mask,
// whole words, a tail mask. When a row of the next tile row arrives, or the
// import ends, each tile column's words are tested for all white and all
// black and only the rest copied into tiles: a tile is tested and copied as
// one block, and no directory entry is looked at per row.
//
// Import memory. A picture being imported grows its directory as its tile
// rows are stored (GrowTPictureDirectory) and is completed at the end. Its
// memory is counted as its pool blocks plus a reservation of twice its
// whole directory and row table (growth holds the old and the new
// directory at once) and the band; before a tile row is stored the import
// asks whether that, plus its mixed tiles, fits TILEIO_IMPORT_MEMORY.
//
// Export closes the transfer before it answers, and a transfer whose
// trailer or close step failed, or a stream (or the caller's FILE) that
// could not take all the bytes, is a failed export: the file is not whole.
#include "raster/io/tileio.h"

#include "platform/file.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/sline.h"
#include "raster/picture/tile_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <utility>

namespace {

const char* const IMPORT = "ImportTPicture";
const char* const IMPORT_SCALE = "ImportScaleTPicture";
const char* const EXPORT = "ExportTPictureWindow";

std::string gLogFolder;

// One line of the export failure log: "debug.out" opened for appending,
// written and closed again, so that a crash loses nothing already logged.
void logLine(const char* format, int a, int b = 0)
{
    if (gLogFolder.empty())
        return;
    const std::string path = gLogFolder + "/debug.out";
    FileHandle f = openFile(path, "a");
    if (!f)
        return;
    std::fprintf(f.get(), format, a, b);
    (void)closeFile(std::move(f)); // a diagnostic log: losing a line is no failure
}

void logFailure(int line)
{
    logLine("Failed in tileio line %d\n", line);
}

// The reader's extension block goes to the caller when asked for; a read
// transfer never frees it, so otherwise it is released here.
void handOverExtension(RCB* rcb, uint8_t** extension)
{
    uint8_t* block = rioGetExtension(rcb);
    rioSetExtension(rcb, nullptr);
    if (extension)
        *extension = block;
    else
        std::free(block);
}

// On the way out of a failed or stopped transfer, already reported.
void closeTransfer(RCB* rcb, rioStream* stream)
{
    (void)rioCloseRaster(rcb);
    (void)rioCloseStream(stream);
}

// The stream and read transfer of an import.
struct ImportSource {
    rioStream* stream = nullptr;
    RCB* rcb = nullptr;
};

int openImport(FILE* file, int32_t format, uint8_t** extension, rioReadCallback driverCallback,
               const char* context, ImportSource* source)
{
    if (extension)
        *extension = nullptr;
    source->stream = rioOpenStream(file, "r");
    if (!source->stream)
        return rastReportError(RAST_OUT_OF_MEMORY, context);
    int status = 0;
    source->rcb = rioOpenRasterRead(source->stream, format, &status, driverCallback);
    if (!source->rcb) {
        SetRastErrorFromRioStatus(status, context);
        (void)rioCloseStream(source->stream); // a read stream, after a reported failure
        return 0;
    }
    return 1;
}

// The picture an import fills, within the import's memory ceiling, and the
// band of 32 rows it is filled through.
enum TileKind : uint8_t { WHITE_TILE, BLACK_TILE, MIXED_TILE };

struct ImportTarget {
    TPicture* picture = nullptr;
    uint64_t reserved = 0;    // twice the whole directory and row table, and the band
    uint32_t* band = nullptr; // tile-major: the 32 words of tile column c at band[32 c]
    uint8_t* kinds = nullptr; // per tile column, while the band is stored: a TileKind
    uint32_t bandTileRow = 0; // the tile row the band holds
    bool bandHoldsRows = false;
    // Tile columns the band's runs touched: only these can be other than
    // white, so a wide picture of sparse rows is not scanned whole per band.
    uint32_t inkFirst = UINT32_MAX, inkLast = 0;
};

uint64_t poolBytes(const TPicture* p)
{
    return p->tilePool.blockCount * uint64_t(BLOCK_POOL_ALLOCATION);
}

uint64_t bandBytes(uint64_t tileColumns)
{
    return tileColumns * (32 * sizeof(uint32_t) + 1);
}

// Allocates the picture (its directory still empty) and the band; false
// with rast error 9 for a size no picture can have, 1 when even its
// directory and band would not fit the ceiling or no memory is left.
bool openTarget(uint32_t rows, uint32_t columns, const char* context, ImportTarget* target)
{
    const uint64_t tileRows = (uint64_t(rows) + 31) / 32,
                   tileColumns = (uint64_t(columns) + 31) / 32;
    const uint64_t reserved =
        2 * TPictureDirectoryBytes(tileRows, tileColumns) + bandBytes(tileColumns);
    if (rows > 0 && columns > 0 && reserved > TILEIO_IMPORT_MEMORY)
        return rastReportError(RAST_OUT_OF_MEMORY, context);
    target->picture = AllocGrowingTPicture(rows, columns);
    if (!target->picture)
        return false;
    target->reserved = reserved;
    target->band = static_cast<uint32_t*>(ToolboxCalloc(bandBytes(tileColumns), 1));
    if (!target->band) {
        FreeTPicture(target->picture);
        target->picture = nullptr;
        return rastReportError(RAST_OUT_OF_MEMORY, context);
    }
    target->kinds = reinterpret_cast<uint8_t*>(target->band + 32 * tileColumns);
    return true;
}

void closeTarget(ImportTarget* target)
{
    ToolboxFree(target->band);
    target->band = nullptr;
}

// Stores the band as tile row `bandTileRow` and clears it: all-white tiles
// leave their entries white, all-black ones make black entries, the others
// are copied into tiles. Pixels beyond the picture are never painted, so an
// edge tile is never all black. The memory the tiles could need is checked
// against the ceiling and the directory grown before anything is taken;
// false (rast error 1) when that does not fit or memory runs out.
bool storeBand(ImportTarget* target, const char* context)
{
    TPicture* p = target->picture;
    const uint32_t n = p->tileColumns;
    uint32_t* band = target->band;
    uint8_t* kinds = target->kinds;
    uint64_t tiles = 0;
    const uint32_t first = target->inkFirst, last = std::min(target->inkLast, n - 1);
    target->inkFirst = UINT32_MAX;
    target->inkLast = 0;
    target->bandHoldsRows = false;
    if (first > last)
        return true; // all white: the directory's entries stay white
    for (uint32_t c = first; c <= last; ++c) {
        const uint32_t* t = band + 32 * uint64_t(c);
        tile_detail::Vec any = tile_detail::load(t, 0), all = any;
#pragma GCC unroll 8
        for (int i = 1; i < 8; ++i) {
            const tile_detail::Vec v = tile_detail::load(t, i);
            any |= v;
            all &= v;
        }
        const TileKind kind = (any[0] | any[1]) == 0              ? WHITE_TILE
                              : (all[0] & all[1]) == ~uint64_t(0) ? BLACK_TILE
                                                                  : MIXED_TILE;
        kinds[c] = kind;
        tiles += kind == MIXED_TILE;
    }
    constexpr uint64_t tilesPerBlock = (BLOCK_POOL_BLOCK_SIZE - BLOCK_POOL_LINK_SIZE) / TILE_BYTES;
    const uint64_t blocks = (tiles + tilesPerBlock - 1) / tilesPerBlock + 1;
    const uint32_t r = target->bandTileRow;
    if (poolBytes(p) + blocks * BLOCK_POOL_ALLOCATION + target->reserved > TILEIO_IMPORT_MEMORY ||
        !GrowTPictureDirectory(p, r + 1))
        return rastReportError(RAST_OUT_OF_MEMORY, context);
    uint64_t* entries = p->rowTable[r];
    NoteTPictureTileRows(p, r, r);
    for (uint32_t c = first; c <= last; ++c) {
        if (kinds[c] == WHITE_TILE)
            continue;
        uint32_t* t = band + 32 * uint64_t(c);
        if (kinds[c] == MIXED_TILE) {
            uint32_t* tile = AllocTileBlock(p);
            if (!tile)
                return rastReportError(RAST_OUT_OF_MEMORY, context);
            CopyTileWords(t, tile);
            entries[c] = TileEntryFromPointer(tile);
        } else {
            entries[c] = TILE_ENTRY_BLACK;
        }
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
            tile_detail::store(t, i, tile_detail::Vec{0, 0});
    }
    return true;
}

// ORs the runs of `sline` into row k of the band, cut to `columns` pixels.
void paintBandRow(ImportTarget* target, uint32_t k, const int32_t* sline, uint32_t columns)
{
    uint32_t* row = target->band + k;
    // The terminator, like any start outside the row, ends it.
    for (const int32_t* r = sline;; r += 2) {
        const auto s = static_cast<uint32_t>(r[0]);
        if (s >= columns)
            break;
        if (r[1] <= r[0])
            continue;
        const uint32_t e = std::min(static_cast<uint32_t>(r[1]), columns);
        // Masks in pixel order (first pixel in bit 31): pixels s.. of the
        // first word, ..e - 1 of the last.
        const uint32_t c0 = s >> 5, c1 = (e - 1) >> 5;
        target->inkFirst = std::min(target->inkFirst, c0);
        target->inkLast = std::max(target->inkLast, c1);
        const uint32_t head = 0xFFFFFFFFu >> (s & 31), tail = 0xFFFFFFFFu << ((0u - e) & 31);
        if (c0 == c1) {
            row[32 * uint64_t(c0)] |= SwapBytes32(head & tail);
            continue;
        }
        row[32 * uint64_t(c0)] |= SwapBytes32(head);
        for (uint32_t c = c0 + 1; c < c1; ++c)
            row[32 * uint64_t(c)] = 0xFFFFFFFFu;
        row[32 * uint64_t(c1)] |= SwapBytes32(tail);
    }
}

// ORs a row given as its bitmap (bytes in file order, whole words) into row
// k of the band, cut to `columns` pixels. The band holds words in the same
// byte order, so a word goes in as it stands.
void paintBandBitmapRow(ImportTarget* target, uint32_t k, const uint32_t* bits, uint32_t columns)
{
    uint32_t* row = target->band + k;
    const uint32_t words = (columns + 31) >> 5;
    const uint32_t lastMask = SwapBytes32(0xFFFFFFFFu << ((0u - columns) & 31));
    for (uint32_t c = 0; c < words; ++c) {
        const uint32_t w = c + 1 == words ? bits[c] & lastMask : bits[c];
        if (w == 0)
            continue;
        target->inkFirst = std::min(target->inkFirst, c);
        target->inkLast = std::max(target->inkLast, c);
        row[32 * uint64_t(c)] |= w;
    }
}

// Makes the band hold the tile row of row y, storing the rows it held
// before. False (rast error 1) when storing fails.
bool bandForRow(ImportTarget* target, uint32_t y, const char* context)
{
    const uint32_t r = y >> 5;
    if (target->bandHoldsRows && r != target->bandTileRow && !storeBand(target, context))
        return false;
    target->bandTileRow = r;
    target->bandHoldsRows = true;
    return true;
}

// ORs `sline` into row y; rows come in ascending order (a row may come
// again), and the band is stored when a row of the next tile row arrives.
// False (rast error 1) when storing fails.
bool paintRow(ImportTarget* target, uint32_t y, const int32_t* sline, const char* context)
{
    TPicture* p = target->picture;
    if (y >= p->rows)
        return true;
    if (!bandForRow(target, y, context))
        return false;
    paintBandRow(target, y & 31, sline, p->columns);
    return true;
}

// The row the transfer read last, as its bitmap when the reader gave one.
bool paintReadRow(ImportTarget* target, uint32_t y, const RCB* rcb, const char* context)
{
    const uint32_t* bits = rioGetRowBitmap(rcb);
    if (!bits)
        return paintRow(target, y, rioGetSline(rcb), context);
    TPicture* p = target->picture;
    if (y >= p->rows)
        return true;
    if (!bandForRow(target, y, context))
        return false;
    paintBandBitmapRow(target, y & 31, bits, p->columns);
    return true;
}

// Ends an import: stores the rows still in the band, hands back the format
// and the extension block, maps the transfer's status and closes it.
// Returns the picture, or null (freeing it) when memory ran out.
TPicture* finishImport(ImportSource* source, ImportTarget* target, bool outOfMemory,
                       int32_t* formatRead, uint8_t** extension, const char* context)
{
    TPicture* picture = target->picture;
    if (formatRead)
        *formatRead = rioGetFormat(source->rcb);
    handOverExtension(source->rcb, extension);
    if (!outOfMemory) {
        const int status = rioGetStatus(source->rcb);
        SetRastErrorFromRioStatus(status, context);
        outOfMemory = status == RIO_ENOMEM;
    }
    if (!outOfMemory && target->bandHoldsRows && !storeBand(target, context))
        outOfMemory = true;
    closeTarget(target);
    // The rows that never came are white: the rest of the directory.
    if (!outOfMemory && !CompleteTPicture(picture)) {
        rastReportError(RAST_OUT_OF_MEMORY, context);
        outOfMemory = true;
    }
    closeTransfer(source->rcb, source->stream);
    if (outOfMemory) {
        FreeTPicture(picture);
        return nullptr;
    }
    return picture;
}

// A transfer that opened but gives no picture: its extension block is
// released with it.
TPicture* abandonImport(ImportSource* source)
{
    handOverExtension(source->rcb, nullptr);
    closeTransfer(source->rcb, source->stream);
    return nullptr;
}

uint32_t fileSide(int32_t side)
{
    return side > 0 ? static_cast<uint32_t>(side) : 0;
}

// ceil(n f) as a picture side; false when it is none.
bool scaledSide(uint32_t n, double f, uint32_t* out)
{
    const double v = double(n) * f;
    const double t = std::trunc(v);
    const double side = t + (v != t ? 1 : 0);
    if (!(side >= 1 && side <= double(TPICTURE_MAX_SIDE)))
        return false;
    *out = static_cast<uint32_t>(side);
    return true;
}

} // namespace

void SetTileioLogFolder(const char* folder)
{
    gLogFolder = folder ? folder : "";
}

void SetRastErrorFromRioStatus(int32_t status, const char* context)
{
    int32_t code;
    switch (status) {
    case RIO_OK:
    case RIO_EOP: return;
    case RIO_EFORMAT:
    case RIO_EHEADER: code = RAST_BAD_FILE_HEADER; break;
    case RIO_ENOMEM: code = RAST_OUT_OF_MEMORY; break;
    case RIO_EIO:
    case RIO_EEOF: code = RAST_FILE_IO_FAILED; break;
    case RIO_EDATA: code = RAST_BAD_RASTER_DATA; break;
    case RIO_ECOLUMNS:
    case RIO_EROWS: code = RAST_SIZE_OUT_OF_RANGE; break;
    case RIO_ENOTIMPL: code = RAST_NOT_AVAILABLE; break;
    default: code = RAST_COLOR_OUT_OF_RANGE; break;
    }
    rastReportError(code, context);
}

// ---------------------------------------------------------------------------
// Import

TPicture* ImportTPicture(FILE* file, int32_t format, TileioProgress progress, int32_t* formatRead,
                         uint8_t** extension, rioReadCallback driverCallback)
{
    ImportSource source;
    if (!openImport(file, format, extension, driverCallback, IMPORT, &source))
        return nullptr;
    const uint32_t rows = fileSide(rioGetRows(source.rcb));
    ImportTarget target;
    if (!openTarget(rows, fileSide(rioGetColumns(source.rcb)), IMPORT, &target))
        return abandonImport(&source);
    TPicture* picture = target.picture;
    picture->columnDPI = static_cast<float>(rioGetColumnDPI(source.rcb));
    picture->rowDPI = static_cast<float>(rioGetRowDPI(source.rcb));

    bool outOfMemory = false;
    uint32_t y = 0;
    rioPreferBitmapRows(source.rcb, 1);
    while (rioReadRasterSline(source.rcb)) {
        if (!paintReadRow(&target, y, source.rcb, IMPORT)) {
            outOfMemory = true;
            break;
        }
        rioNextSline(source.rcb);
        ++y;
        if (progress && !progress(rows, y)) {
            rastReportError(RAST_CANCELLED, IMPORT);
            break;
        }
    }
    return finishImport(&source, &target, outOfMemory, formatRead, extension, IMPORT);
}

TPicture* ImportScaleTPicture(FILE* file, int32_t format, TileioProgress progress,
                              int32_t* formatRead, uint8_t** extension, int32_t rotation,
                              double targetRowDPI, double targetColumnDPI, int32_t, int32_t,
                              rioReadCallback driverCallback)
{
    ImportSource source;
    if (!openImport(file, format, extension, driverCallback, IMPORT_SCALE, &source))
        return nullptr;
    if (rotation != 0) {
        rastReportError(RAST_NOT_AVAILABLE, IMPORT_SCALE);
        return abandonImport(&source);
    }
    const uint32_t rows = fileSide(rioGetRows(source.rcb));
    const uint32_t columns = fileSide(rioGetColumns(source.rcb));
    const double columnDPI = rioGetColumnDPI(source.rcb), rowDPI = rioGetRowDPI(source.rcb);

    uint32_t targetRows = rows, targetColumns = columns;
    uint32_t kx = 32768, ky = 32768;
    if (columnDPI != 0 && rowDPI != 0 && rows > 0 && columns > 0) {
        const double sx = targetColumnDPI / columnDPI, sy = targetRowDPI / rowDPI;
        if (!scaledSide(columns, sx, &targetColumns) || !scaledSide(rows, sy, &targetRows) ||
            !(sx <= 32768 && sy <= 32768) ||
            ((targetRows > rows || targetColumns > columns) &&
             (std::max(targetRows, targetColumns) > TILEIO_SCALE_MAX_LONG_SIDE ||
              std::min(targetRows, targetColumns) > TILEIO_SCALE_MAX_SHORT_SIDE))) {
            rastReportError(RAST_SIZE_OUT_OF_RANGE, IMPORT_SCALE);
            return abandonImport(&source);
        }
        kx = static_cast<uint32_t>(32768 * sx);
        // Rows kept one for one (a side rounded back up to itself) take no
        // step, and 32768 / sy could pass any integer there.
        if (targetRows != rows)
            ky = static_cast<uint32_t>(targetRows < rows ? 32768 * sy : 32768 / sy);
    }
    ImportTarget target;
    if (!openTarget(targetRows, targetColumns, IMPORT_SCALE, &target))
        return abandonImport(&source);
    TPicture* picture = target.picture;
    picture->columnDPI = static_cast<float>(targetColumnDPI);
    picture->rowDPI = static_cast<float>(targetRowDPI);

    int32_t* scaled = nullptr;
    int32_t* merged = nullptr;
    bool outOfMemory = false;
    if (targetColumns != columns) {
        scaled = alloc_sline(static_cast<int32_t>(columns));
        merged = scaled ? alloc_sline(static_cast<int32_t>(columns)) : nullptr;
        outOfMemory = !merged;
    }

    uint32_t read = 0, y = 0;
    int64_t a = 0; // row accumulator, in 1/32768 of a row
    while (!outOfMemory && rioReadRasterSline(source.rcb)) {
        int32_t* sline = rioGetSline(source.rcb);
        if (scaled) {
            CopySline(sline, scaled);
            ScaleSlineFixed(scaled, kx);
            sline = scaled;
            if (targetColumns < columns) {
                NormalizeSline(scaled, merged);
                sline = merged;
            }
        }
        if (targetRows < rows) {
            if (y < targetRows && !paintRow(&target, y, sline, IMPORT_SCALE))
                outOfMemory = true;
            a += ky;
            if (a > 32768) {
                a -= 32768;
                ++y;
            }
        } else if (targetRows == rows) {
            if (y < targetRows && !paintRow(&target, y, sline, IMPORT_SCALE))
                outOfMemory = true;
            ++y;
        } else {
            for (; a < 32768 && y < targetRows && !outOfMemory; ++y, a += ky)
                outOfMemory = !paintRow(&target, y, sline, IMPORT_SCALE);
            a -= 32768;
        }
        if (outOfMemory)
            break;
        rioNextSline(source.rcb);
        ++read;
        if (progress && !progress(rows, read)) {
            rastReportError(RAST_CANCELLED, IMPORT_SCALE);
            break;
        }
    }
    free_sline(scaled);
    free_sline(merged);
    return finishImport(&source, &target, outOfMemory, formatRead, extension, IMPORT_SCALE);
}

TPicture* ImportRotateTPicture(const void*, const void*)
{
    rastReportError(RAST_NOT_AVAILABLE, "ImportRotateTPicture");
    return nullptr;
}

// ---------------------------------------------------------------------------
// Export

int ExportTPicture(FILE* file, const TPicture* picture, int32_t format, uint8_t* extension,
                   TileioProgress progress, rioWriteCallback driverCallback)
{
    return ExportTPictureWindow(file, picture, format, extension, progress, driverCallback, 0, 0,
                                picture->rows - 1, picture->columns - 1, 1);
}

int ExportTPictureWindow(FILE* file, const TPicture* picture, int32_t format, uint8_t* extension,
                         TileioProgress progress, rioWriteCallback driverCallback, uint32_t y0,
                         uint32_t x0, uint32_t y1, uint32_t x1, int32_t inPlace)
{
    rioStream* stream = rioOpenStream(file, "w");
    if (!stream) {
        logFailure(594);
        return rastReportError(RAST_OUT_OF_MEMORY, EXPORT);
    }
    const uint32_t fileRows = inPlace ? y1 + 1 : y1 - y0 + 1;
    const uint32_t fileColumns = inPlace ? x1 + 1 : x1 - x0 + 1;
    int status = 0;
    RCB* rcb = rioOpenRasterWrite(stream, static_cast<int>(fileColumns), static_cast<int>(fileRows),
                                  format, &status, driverCallback);
    if (!rcb) {
        logFailure(609);
        SetRastErrorFromRioStatus(status, EXPORT);
        (void)rioCloseStream(stream); // nothing written yet; the failure is reported
        return 0;
    }
    rioSetColumnDPI(rcb, picture->columnDPI);
    rioSetRowDPI(rcb, picture->rowDPI);
    rioSetExtension(rcb, extension);
    // The writers read a block only within its size, which the caller's
    // malloc knows.
    rioSetExtensionSize(rcb, extension ? malloc_usable_size(extension) : 0);

    auto abandon = [&]() {
        SetRastErrorFromRioStatus(rioGetStatus(rcb), EXPORT);
        closeTransfer(rcb, stream);
        return 0;
    };
    if (inPlace) {
        for (uint32_t y = 0; y < y0; ++y) {
            rioEmptySline(rioGetSline(rcb));
            if (rioWriteRasterSline(rcb) != 0) {
                logFailure(635);
                return abandon();
            }
            rioNextSline(rcb);
        }
    }
    const uint32_t total = y1 - y0 + 1;
    for (uint32_t y = y0; y <= y1; ++y) {
        int32_t* sline = rioGetSline(rcb);
        ReadSlineTPicture(picture, y, sline, x0, x1, nullptr);
        if (!inPlace && x0 != 0)
            OffsetSline(sline, -static_cast<int32_t>(x0));
        const int written = rioWriteRasterSline(rcb);
        if (written != 0) {
            logFailure(658);
            logLine("rioWriteRasterSline status = %d expected %d\n", written, 0);
            return abandon();
        }
        rioNextSline(rcb);
        if (progress && !progress(total, y - y0 + 1)) {
            closeTransfer(rcb, stream);
            logFailure(677);
            return rastReportError(RAST_CANCELLED, EXPORT);
        }
    }
    const int closed = rioCloseRaster(rcb);
    const bool streamWhole = rioCloseStream(stream) == 1;
    const bool fileWhole = std::fflush(file) == 0 && !std::ferror(file);
    if (closed != 0) {
        logFailure(674);
        SetRastErrorFromRioStatus(closed, EXPORT);
        return 0;
    }
    if (!streamWhole || !fileWhole) {
        logFailure(674);
        return rastReportError(RAST_FILE_INCOMPLETE, EXPORT);
    }
    return 1;
}
