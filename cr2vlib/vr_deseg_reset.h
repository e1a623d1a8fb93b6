// Undoing and compacting joins: the spatial passes start from plain
// records, and a spatial chain folds pieces that meet at one junction into
// one record.
//
//   vrResetDesegObject       joined records take their plain types, their
//                            pieces go, junctions name the joined records
//   vrResetJoinedRecords     its last step alone: joined records lose their
//                            work state and join the lists of their plain
//                            types
//   vrResetDesegPerObject    the reset on every object of a handle, when the
//                            handle holds joined records
//   Combine_recs             the kept piece absorbs the next one
//   vrRemoveCombinedRecords  records combined away leave the blobs and go
//   VrObjectScope            one object as the whole current database
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "cr2vlib/vr_db_record.h"

#include <cstdint>

constexpr int VR_COMBINE_ERROR = 57;

void vrResetDesegObject();
// Over the current database: the visit stamp and work bits go, the marks
// too unless a polyline holds the record; then each joined list (joined
// line, straight run, arc, circle) moves onto its plain type's list.
void vrResetJoinedRecords();
void vrResetDesegPerObject(VrDatabaseHandle* handle);
// `kind` 1 (line) or 3 (arc); `swapped` tells, in and out, whether the
// kept record's ends have been turned. Returns 1.
int Combine_recs(V_record* kept, V_record* absorbed, V_record* junction, int kind, int* swapped);
void vrRemoveCombinedRecords(uint16_t mask);

// A work copy of one object record, with no neighbours, is the current
// database and current object while the scope lasts; the lists go back to
// the object record and the previous database and object are restored on
// every way out, an unwinding fatal error included.
class VrObjectScope {
public:
    explicit VrObjectScope(V_record* object);
    ~VrObjectScope();
    VrObjectScope(const VrObjectScope&) = delete;
    VrObjectScope& operator=(const VrObjectScope&) = delete;

private:
    V_record* object_;
    V_record work_;
    V_record* savedDatabase_;
    V_record* savedObject_;
};
