#include "operations/correct/correct_record.h"

#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "platform/ui.h"

bool CorrectionRecord::Open(int32_t type, const UndoParam& param)
{
    open_ = change_.OpenOrRefuse(type, param, 0);
    return open_;
}

void CorrectionRecord::Commit()
{
    open_ = false;
    change_.Close(1);
}

void CorrectionRecord::Fail(const char16_t* message)
{
    if (open_) {
        open_ = false;
        change_.Close(0);
        // The record kept every image it covers as it was: its undo is the
        // way back, and the record goes with the redo tail.
        CKUndoMgr& undo = doc_.UndoManager();
        (void)undo.Undo();
        undo.TruncateAfter(undo.CurrentIndex());
    }
    (void)ui().messageBox(message, u"", MessageButtons::Ok, MessageIcon::Warning);
}
