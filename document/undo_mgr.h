// The document's undo manager: records of numbered types around every
// change the user can take back.
#pragma once

#include <cstdint>

class CFsDoc;
class CKRsVtGrp;

class CKUndoMgr {
public:
    CKUndoMgr(CFsDoc& doc, CKRsVtGrp& root) : doc_(doc), root_(root) {}
    CKUndoMgr(const CKUndoMgr&) = delete;
    CKUndoMgr& operator=(const CKUndoMgr&) = delete;

    // Refuses every record until the record family exists.
    [[nodiscard]] int BeginRecord(int32_t /*type*/, int32_t /*param*/, int32_t /*count*/)
    {
        return 0;
    }
    void EndRecord(int32_t /*result*/) {}
    // Takes the after-state of an open track record and closes it.
    void CloseTrackRecord() {}
    void Clear() {}
    int Undo() { return 0; }
    int Redo() { return 0; }
    int32_t RecordCount() const { return 0; }
    int32_t CurrentIndex() const { return -1; }

private:
    [[maybe_unused]] CFsDoc& doc_;
    [[maybe_unused]] CKRsVtGrp& root_;
};
