// Consistency checker of the vector database: list links, record fields,
// owners, topological references both ways, crossovers, curves and the
// rings of polylines and line-style groups.
//
//   DBG_vr_data_consistent   check of a handle's database, logged on failure
//   DBG_vr_check_database    the whole check on the current database
//   DBG_Get_topo_ref         the checker's own reference access
//   vrSetCheckErrorSlot, vrClearCheckErrorSlot, vrCheckErrorSlot
//
// Every violation is printed as one "DBG:" line on the standard output and
// makes the answer 0. The check only runs after junction processing has
// filled the error slot (just before it ends a conversion with an internal
// error); with the slot empty it answers 1 at once, so a conversion that
// has not failed pays nothing for it.
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "cr2vlib/vr_db_record.h"

#include <cstdint>

constexpr int VR_CHECK_ERROR = 57;

struct VrCheckErrorSlot {
    int32_t
        code; // 1 parent missing from a junction's references, 2 a replaced junction still named
    V_record* record;
};

void vrSetCheckErrorSlot(int32_t code, V_record* record);
void vrClearCheckErrorSlot();
VrCheckErrorSlot vrCheckErrorSlot();

int DBG_vr_data_consistent(const char* sourceFile, long line, VrDatabaseHandle* handle);
int DBG_vr_check_database(int16_t level);
V_record* DBG_Get_topo_ref(const V_record* junction, int i);
