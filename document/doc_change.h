// One change of the document by a command, from its undo record to the
// redraw. A command opens the record (Open, or OpenOrRefuse where a change
// that cannot be taken back is refused with a message), makes the change,
// keeps the state after it (Close) and ends with Commit: the document is
// marked modified, the views are updated and the command is stored as the
// main frame's last command. A record opened and never closed is
// abandoned when the change goes out of scope: the record is dropped and
// nothing else happens.
//
// Commit does not need a record: a command whose record was refused, or
// that records through a helper of its own, still ends the same way.
// Commands that mark the document modified before their record opens,
// whether or not it opens, keep marking it themselves.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "document/undo_mgr.h"
#include "geometry/dvt2d.h"

class CFsDoc;

class DocumentChange {
public:
    // No last command stored on commit.
    static constexpr uint32_t kNoCommand = 0;

    explicit DocumentChange(CFsDoc& doc, uint32_t command = kNoCommand);
    ~DocumentChange();
    DocumentChange(const DocumentChange&) = delete;
    DocumentChange& operator=(const DocumentChange&) = delete;

    // Opens the undo record of the type (CKUndoMgr::BeginRecord); false
    // when the manager refused it, with nothing changed.
    [[nodiscard]] bool Open(int32_t type, const UndoParam& param = {}, int32_t count = 0);
    // As Open; a refusal is told with an error message.
    [[nodiscard]] bool OpenOrRefuse(int32_t type, const UndoParam& param = {}, int32_t count = 0);
    // Keeps the state after the change in the open record, which stays a
    // step of its own; a result of 0 keeps no state after (EndRecord).
    void Close(int32_t result);
    // Drops the open record; the caller has put the document back.
    void Abandon();
    // Closes a record still open as a success, marks the document
    // modified, updates the views (hint 0 everything, 1 the box) and
    // stores the last command.
    void Commit(int hint = 0, const DBox* box = nullptr);

private:
    CFsDoc& doc_;
    uint32_t command_;
    bool open_ = false; // opened here and neither closed nor abandoned
};
