// Database handle; see vr_db_handle.h.
#include "cr2vlib/vr_db_handle.h"

#include "cr2vlib/vr_error.h"
#include "raster/picture/toolbox_memory.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/vrdbutil";
// Junctions and the links that own regres blocks or continuation records.
constexpr int kFreedTypes[] = {V_BLOB,
                               V_LINE,
                               V_FLAT_ARC,
                               V_ARC,
                               V_JOINED_LINE,
                               V_CIRCLE,
                               V_JOINED_STRAIGHT_RUN,
                               V_JOINED_ARC,
                               V_JOINED_CIRCLE,
                               V_NODE};

// While this is null, vrFreeVrDatabaseHandle leaves a handle's rawObjects unreleased.
VrRawObjectFree gRawObjectFree = nullptr;

} // namespace

VrDatabaseHandle* vrCreateVrDatabaseHandle()
{
    // The zeroed block is what makes a new handle start with an empty object list and no raw
    // objects.
    void* block = OGMMHeapCalloc(1, sizeof(VrDatabaseHandle));
    if (!block)
        LogToolboxError(kSource, __LINE__, VR_LOG_FATAL, VR_CODE_NO_MEMORY,
                        "vrCreateVrDatabaseHandle() - out of memory", nullptr, 0);
    return static_cast<VrDatabaseHandle*>(block);
}

// Pushes at the front, so the newest object comes first. The handle then owns the object and frees
// it with OGMMHeapFree, so it must come from that heap and be in no other list.
void vrAddObjectToHandle(V_record* object, VrDatabaseHandle* handle)
{
    object->prev = nullptr;
    object->next = handle->objects;
    if (handle->objects)
        handle->objects->prev = object;
    handle->objects = object;
}

void vrIterateBegin(VrDatabaseHandle* handle, uint16_t mask)
{
    // vrIterateNext takes no handle, so the database has to be made current here before the
    // iteration begins.
    V_Set_current_database(handle->objects);
    V_Iterate_begin(mask, 1);
}

V_record* vrIterateNext()
{
    return V_Iterate_next();
}

int vrVrObjectEmpty(const V_record* object)
{
    if (!object) {
        // A null object is logged but still answers 1, the same as one whose list heads are all
        // null.
        LogToolboxError(kSource, __LINE__, VR_LOG_WARNING, VR_CODE_LOGIC, "vrVrObjectEmpty",
                        nullptr, 0);
        return 1;
    }
    for (const V_record* head : object->object.lists)
        if (head)
            return 0;
    return 1;
}

void vrRemoveFirstObject(VrDatabaseHandle* handle)
{
    V_record* first = handle->objects;
    if (!first)
        return;
    handle->objects = first->next;
    if (handle->objects)
        handle->objects->prev = nullptr;
    // The current database and object are moved to the next object, or to null after the last,
    // before the free; otherwise they would point at released memory. The records on the object's
    // lists are not freed here.
    if (V_Get_current_database() == first)
        V_Set_current_database(handle->objects);
    if (V_Get_current_object() == first)
        V_Set_current_object(handle->objects);
    (void)OGMMHeapFree(first); // always 1
}

void vrFreeVrDatabaseHandle(VrDatabaseHandle* handle)
{
    if (!handle)
        return;
    V_Iterate_end();
    // Compared while the list head is still valid, before the loop releases it.
    if (V_Get_current_database() == handle->objects)
        V_Set_current_database(nullptr);
    for (V_record* object = handle->objects; object;) {
        V_record* next = object->next;
        for (int type : kFreedTypes) {
            for (V_record* r = object->object.lists[type]; r;) {
                // The successor is read first because V_Free_record gives up the record that holds
                // the link.
                V_record* after = r->next;
                V_Free_record(r);
                r = after;
            }
        }
        if (V_Get_current_object() == object)
            V_Set_current_object(nullptr);
        (void)OGMMHeapFree(object); // always 1
        object = next;
    }
    if (handle->rawObjects && gRawObjectFree)
        gRawObjectFree(handle->rawObjects);
    (void)OGMMHeapFree(handle); // always 1
}

void vrFreeVrDatabasePair(VrDatabasePair* pair)
{
    if (!pair)
        return;
    // Either half may be null, since vrFreeVrDatabaseHandle returns at once for it.
    vrFreeVrDatabaseHandle(pair->first);
    vrFreeVrDatabaseHandle(pair->second);
    (void)OGMMHeapFree(pair); // always 1
}

void vrSetRawObjectFree(VrRawObjectFree release)
{
    gRawObjectFree = release;
}
