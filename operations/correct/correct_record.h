// The undo record a raster correction runs in, and its roll-back: a
// correction that failed leaves the layers as the record kept them and no
// step behind, and tells the user.
#pragma once

#include <cstdint>

#include "document/doc_change.h"

class CFsDoc;
struct UndoParam;

class CorrectionRecord {
public:
    explicit CorrectionRecord(CFsDoc& doc) : doc_(doc), change_(doc) {}

    // Opens the record; when it cannot keep the state before, the user is
    // told and nothing is open.
    bool Open(int32_t type, const UndoParam& param);
    // Keeps the state after the change.
    void Commit();
    // Puts back what the record kept, drops it and shows `message`.
    void Fail(const char16_t* message);

private:
    CFsDoc& doc_;
    DocumentChange change_;
    bool open_ = false;
};
