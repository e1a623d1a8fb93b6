// The undo record of a point move of one line, as the point-move command
// keeps it: the line's end moved half a unit right, the edit noted by the
// line's index so that its place in the box index moves.
#pragma once

#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/line.h"

#include <cstdint>
#include <cstdlib>

inline void recordLinePointMove(CFsDoc& doc, int32_t index)
{
    constexpr int32_t kUndoPntMove = 26;
    CKRsVtGrp& root = *doc.RootGroup();
    CKUndoMgr& undo = doc.UndoManager();
    UndoParam param;
    param.indices = {index};
    if (undo.BeginRecord(kUndoPntMove, param, 1) == 0)
        std::abort();
    auto* line = dynamic_cast<CKRVLine*>(root.At(index));
    if (!line)
        std::abort();
    line->end.x += 0.5;
    root.NoteEdited(index);
    undo.EndRecord(1);
}
