/*
 * Ties one command's undo record to the modified mark and the redraw. `open_` guards the record's
 * end: Close and Abandon both clear it, so whichever comes first counts and a later one, the
 * destructor's included, does nothing.
 */
#include "document/doc_change.h"

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "platform/ui.h"

namespace {

// A change that could not be taken back is not made.
constexpr char16_t kNotRecorded[] = u"元に戻す情報を保存できないため、実行できませんでした。";

} // namespace

DocumentChange::DocumentChange(CFsDoc& doc, uint32_t command) : doc_(doc), command_(command) {}

DocumentChange::~DocumentChange()
{
    Abandon();
}

bool DocumentChange::Open(int32_t type, const UndoParam& param, int32_t count)
{
    open_ = doc_.UndoManager().BeginRecord(type, param, count) != 0;
    return open_;
}

bool DocumentChange::OpenOrRefuse(int32_t type, const UndoParam& param, int32_t count)
{
    if (Open(type, param, count))
        return true;
    (void)ui().messageBox(kNotRecorded, u"", MessageButtons::Ok, MessageIcon::Error);
    return false;
}

void DocumentChange::Close(int32_t result)
{
    if (!open_)
        return;
    open_ = false;
    doc_.UndoManager().EndRecord(result);
}

void DocumentChange::Abandon()
{
    if (!open_)
        return;
    open_ = false;
    CKUndoMgr& undo = doc_.UndoManager();
    undo.EndRecord(0);
    // The record is ended first and then cut off: with it at index 5, everything after 4 goes.
    undo.TruncateAfter(undo.CurrentIndex() - 1); // the record is the current one
}

void DocumentChange::Commit(int hint, const DBox* box)
{
    // Does nothing when the command has closed its record already, so the result given there
    // stands.
    Close(1);
    doc_.SetModifiedFlag(1);
    DocumentFrame& frame = documentFrame();
    frame.UpdateAllViews(doc_, hint, box);
    if (command_ != kNoCommand)
        frame.SetLastCommand(command_);
}
