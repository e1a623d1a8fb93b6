/*
 * Exercises the handle that owns a chain of objects: adding at the head, iterating by type mask,
 * testing for emptiness, removing the first object and freeing, singly or as a pair. Objects are
 * built detached by a helper and enter a chain only when added to a handle. Iteration runs on
 * shared library state, so a begin is matched by an end before the handle is freed.
 */
#include "cr2vlib/vr_db_handle.h"
#include "vr_fixture.h"

#include <vector>

namespace {

using VrHandle = VrTest;

// Makes the new object current first, because V_Link_record puts records into the current object's
// lists. The object stays current on return but belongs to no handle, so the caller must add it to
// one or free it.
V_record* objectWith(std::initializer_list<int> types)
{
    V_record* object = V_Create_record(V_OBJECT);
    V_Set_current_object(object);
    for (int type : types) {
        V_record* r = V_Create_record(type);
        if (V_Type_in_mask(r, V_MASK_RADIUS_FORM | V_MASK_LINES))
            r->link.regres = V_Create_regres();
        V_Link_record(r);
    }
    return object;
}

TEST_F(VrHandle, EmptyHandleIteratesNothing)
{
    VrDatabaseHandle* handle = vrCreateVrDatabaseHandle();
    EXPECT_EQ(handle->objects, nullptr);
    EXPECT_EQ(handle->junctionsDone, 0);
    vrIterateBegin(handle, 0xFFFF);
    EXPECT_EQ(vrIterateNext(), nullptr);
    V_Iterate_end();
    vrFreeVrDatabaseHandle(handle);
}

TEST_F(VrHandle, ObjectsGoToTheHeadAndIterationSkipsMarks)
{
    VrDatabaseHandle* handle = vrCreateVrDatabaseHandle();
    V_record* first = objectWith({V_LINE, V_BLOB});
    V_record* second = objectWith({V_LINE});
    vrAddObjectToHandle(first, handle);
    vrAddObjectToHandle(second, handle);
    EXPECT_EQ(handle->objects, second);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(first->prev, second);
    EXPECT_EQ(second->prev, nullptr);
    // Sets a mark bit on the first object's line, which the handle's iteration must then pass
    // over.
    first->object.lists[V_LINE]->typeWord |= 0x0400;
    std::vector<V_record*> seen;
    vrIterateBegin(handle, 0x0003);
    while (V_record* r = vrIterateNext())
        seen.push_back(r);
    V_Iterate_end();
    // Mask 0x0003 selects types 0 and 1, blobs and lines. Types are the outer loop: the blob comes
    // first although its object is second in the chain, then the one unmarked line.
    EXPECT_EQ(seen,
              (std::vector<V_record*>{first->object.lists[V_BLOB], second->object.lists[V_LINE]}));
    EXPECT_EQ(V_Get_current_database(), second);
    vrFreeVrDatabaseHandle(handle);
}

TEST_F(VrHandle, ObjectEmptinessAndRemovingTheFirstObject)
{
    VrDatabaseHandle* handle = vrCreateVrDatabaseHandle();
    V_record* old = objectWith({V_ARC});
    V_record* fresh = objectWith({});
    vrAddObjectToHandle(old, handle);
    vrAddObjectToHandle(fresh, handle);
    EXPECT_EQ(vrVrObjectEmpty(fresh), 1);
    EXPECT_EQ(vrVrObjectEmpty(old), 0);
    vrRemoveFirstObject(handle);
    EXPECT_EQ(handle->objects, old);
    EXPECT_EQ(old->prev, nullptr);
    // Each list type on its own makes an object non-empty.
    for (int type = 0; type < V_TYPE_LISTS; ++type) {
        V_record* object = objectWith({type});
        EXPECT_EQ(vrVrObjectEmpty(object), 0) << type;
        V_Free_record(object->object.lists[type]);
        // The emptiness test reads the list heads, so the slot must be cleared once its record is
        // freed.
        object->object.lists[type] = nullptr;
        EXPECT_EQ(vrVrObjectEmpty(object), 1);
        V_Free_record(object);
    }
    // A null object is a warning, not the end of the work.
    EXPECT_EQ(trapped([] { EXPECT_EQ(vrVrObjectEmpty(nullptr), 1); }), VR_STATUS_DONE);
    EXPECT_NE(logText().find("(warning level)\n     vrVrObjectEmpty\n"), std::string::npos);
    vrFreeVrDatabaseHandle(handle);
}

void* gReleased = nullptr;

TEST_F(VrHandle, FreeingAPairFreesBothHandlesAndTheirRawObjects)
{
    vrSetRawObjectFree([](void* raw) { gReleased = raw; });
    int raw = 0;
    // In the second pass the zeroed allocation leaves pair->second null, which freeing has to
    // accept.
    for (bool withSecond : {true, false}) {
        gReleased = nullptr;
        auto* pair = static_cast<VrDatabasePair*>(OGMMHeapCalloc(1, sizeof(VrDatabasePair)));
        pair->first = vrCreateVrDatabaseHandle();
        vrAddObjectToHandle(objectWith({V_BLOB, V_LINE, V_ARC, V_NODE, V_JOINED_CIRCLE}),
                            pair->first);
        pair->first->rawObjects = &raw;
        if (withSecond) {
            pair->second = vrCreateVrDatabaseHandle();
            vrAddObjectToHandle(objectWith({V_CIRCLE}), pair->second);
        }
        vrFreeVrDatabasePair(pair);
        EXPECT_EQ(gReleased, &raw);
    }
    vrSetRawObjectFree(nullptr);
}

TEST_F(VrHandle, CreationFailureIsTheMemoryStatus)
{
    heapFailNthAllocation(1);
    EXPECT_EQ(trapped([] { (void)vrCreateVrDatabaseHandle(); }), VR_STATUS_NO_MEMORY);
    // Zero switches the forced failure off again, so later allocations succeed.
    heapFailNthAllocation(0);
    EXPECT_NE(logText().find("vrCreateVrDatabaseHandle() - out of memory"), std::string::npos);
}

} // namespace
