// The document's undo manager: records of numbered types around every
// change the user can take back.
#pragma once

#include <array>
#include <cstdint>

#include "raster/edit/img_layer.h"

class CFsDoc;

// The turn command's parameter block (type 4).
struct UndoTurnBlock {
    double angle = 0;                              // radians
    std::array<int32_t, IMG_LAYER_COUNT> turned{}; // 1: the layer was turned
    int32_t paperIndex = -1;                       // before the turn; -1: the page was kept
    int32_t userWidth = 0;                         // mm, before the turn
    int32_t userHeight = 0;
};

struct UndoParam {
    int32_t value = 0;
    const UndoTurnBlock* turn = nullptr; // type 4

    UndoParam() = default;
    UndoParam(int32_t plain) : value(plain) {} // NOLINT: implicit on purpose
};
class CKRsVtGrp;

class CKUndoMgr {
public:
    CKUndoMgr(CFsDoc& doc, CKRsVtGrp& root) : doc_(doc), root_(root) {}
    CKUndoMgr(const CKUndoMgr&) = delete;
    CKUndoMgr& operator=(const CKUndoMgr&) = delete;

    // Refuses every record until the record family exists.
    [[nodiscard]] int BeginRecord(int32_t /*type*/, const UndoParam& /*param*/, int32_t /*count*/)
    {
        return 0;
    }
    void EndRecord(int32_t /*result*/) {}
    // The open turn record's page before the turn (its after-state).
    void SetTurnPage(int32_t /*paperIndex*/, int32_t /*width*/, int32_t /*height*/) {}
    // Takes the after-state of an open track record and closes it.
    void CloseTrackRecord() {}
    void Clear() {}
    void TruncateAfter(int32_t /*index*/) {}
    int Undo() { return 0; }
    int Redo() { return 0; }
    int32_t RecordCount() const { return 0; }
    int32_t CurrentIndex() const { return -1; }

private:
    [[maybe_unused]] CFsDoc& doc_;
    [[maybe_unused]] CKRsVtGrp& root_;
};
