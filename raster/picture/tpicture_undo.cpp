// Per-tile undo.
//
//   UndoProtectTPicture, UndoEnableTPicture, UndoDisableTPicture,
//   UndoAbandonTPicture, UndoResetTPicture, UndoToggleTPicture,
//   UndoDiffTPicture, RecordTPictureEntry
//
// The undo array has one record per directory entry; an entry is recorded at
// most once per step, so the array never overflows. Undo and redo are the
// same toggle: it swaps the current and saved value of every record.
#include "raster/picture/tpicture_undo.h"

#include "raster/picture/rast_error.h"
#include "raster/picture/tile_ops.h"

int UndoProtectTPicture(TPicture* picture)
{
    if (picture->undoArray)
        return 1;
    const uint64_t bytes = uint64_t(picture->tileCount) * sizeof(TPictureUndoRecord);
    auto* array = static_cast<TPictureUndoRecord*>(heapAlloc(TPictureHeap(picture), bytes));
    if (!array)
        return rastReportError(RAST_OUT_OF_MEMORY, "UndoProtectTPicture");
    picture->undoArray = array;
    picture->undoCount = 0;
    picture->undoRecording = 1;
    return 1;
}

int UndoEnableTPicture(TPicture* picture)
{
    if (!picture->undoArray)
        return 0;
    picture->undoRecording = 1;
    return 1;
}

int UndoDisableTPicture(TPicture* picture)
{
    if (!picture->undoArray)
        return 0;
    UndoResetTPicture(picture);
    picture->undoRecording = 0;
    return 1;
}

void UndoAbandonTPicture(TPicture* picture)
{
    if (!picture->undoArray)
        return;
    UndoResetTPicture(picture);
    heapFree(TPictureHeap(picture), picture->undoArray);
    picture->undoArray = nullptr;
    picture->undoCount = 0;
    picture->undoRecording = 0;
}

void UndoResetTPicture(TPicture* picture)
{
    for (int32_t i = 0; i < picture->undoCount; ++i) {
        TPictureUndoRecord& rec = picture->undoArray[i];
        if (!rec.entry)
            continue;
        if (TileEntryTile(rec.savedValue))
            FreeTileBlock(picture, TileEntryPointer(rec.savedValue));
        *rec.entry &= ~uint64_t(1);
    }
    picture->undoCount = 0;
}

int32_t UndoToggleTPicture(TPicture* picture)
{
    const uint64_t* base = TPictureDirectory(picture);
    for (int32_t i = 0; i < picture->undoCount; ++i) {
        TPictureUndoRecord& rec = picture->undoArray[i];
        if (!rec.entry)
            continue;
        const auto row = uint32_t(uint64_t(rec.entry - base) / picture->tileColumns);
        NoteTPictureTileRows(picture, row, row);
        const uint64_t old = rec.savedValue;
        rec.savedValue = *rec.entry & ~uint64_t(1);
        *rec.entry = old | 1;
    }
    return picture->undoCount;
}

bool RecordTPictureEntry(TPicture* picture, uint64_t* entry)
{
    if (!TPictureRecordsUndo(picture) || (*entry & 1))
        return false;
    picture->undoArray[picture->undoCount++] = {entry, *entry};
    return true;
}

int UndoDiffTPicture(TPicture* picture, TPicture* difference)
{
    if (difference->tileRows != picture->tileRows ||
        difference->tileColumns != picture->tileColumns)
        return rastReportError(RAST_VALUE_OUT_OF_RANGE, "UndoDiffTPicture");
    const uint64_t* base = TPictureDirectory(picture);
    uint64_t needed = 0;
    for (int32_t i = 0; i < picture->undoCount; ++i) {
        const TPictureUndoRecord& rec = picture->undoArray[i];
        if (!rec.entry)
            continue;
        const uint64_t c = *rec.entry & ~uint64_t(1), s = rec.savedValue;
        needed += TileEntryTile(c) || TileEntryTile(s);
    }
    TileReserve reserve;
    if (!ReserveTPictureTiles(difference, needed, &reserve))
        return rastReportError(RAST_OUT_OF_MEMORY, "UndoDiffTPicture");
    uint64_t* target = TPictureDirectory(difference);
    for (int32_t i = 0; i < picture->undoCount; ++i) {
        const TPictureUndoRecord& rec = picture->undoArray[i];
        if (!rec.entry)
            continue;
        const uint64_t c = *rec.entry & ~uint64_t(1), s = rec.savedValue;
        uint64_t& out = target[rec.entry - base];
        const auto row = uint32_t(uint64_t(rec.entry - base) / picture->tileColumns);
        NoteTPictureTileRows(difference, row, row);
        if (TileEntryTile(c) || TileEntryTile(s)) {
            uint32_t* tile = TakeReservedTile(&reserve);
            if (TileEntryTile(c)) {
                CopyTileWords(TileEntryPointer(c), tile);
                if (TileEntryTile(s))
                    XorTile(tile, TileEntryPointer(s));
                else if (TileEntryBlack(s))
                    InvertTile(tile);
            } else {
                CopyTileWords(TileEntryPointer(s), tile);
                if (TileEntryBlack(c))
                    InvertTile(tile);
            }
            out = TileEntryFromPointer(tile);
        } else if (c != s) {
            out = TILE_ENTRY_BLACK; // one white, one black; never at an edge
        }
    }
    ReleaseReservedTiles(difference, &reserve);
    return 1;
}
