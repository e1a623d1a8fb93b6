// Storage for entities made in bulk, as a document's vector section is
// read: while an EntityArena lives, the entities made on its thread are
// placed one after another in slabs of whole large pages instead of each
// in a heap block of its own, so that a million of them take a few
// hundred page faults rather than tens of thousands.
//
// Ownership does not change: every entity is still owned and deleted on
// its own (CKRsVt's operator delete finds which storage it came from). A
// slab goes back to the system when its last entity is deleted and the
// arena that filled it has ended; the room of an entity deleted before
// then is not reused.
#pragma once

#include <cstddef>

struct EntitySlab;

class EntityArena {
public:
    // Entities made on this thread come from the arena until it ends;
    // arenas nest, the innermost one serving.
    EntityArena();
    ~EntityArena();
    EntityArena(const EntityArena&) = delete;
    EntityArena& operator=(const EntityArena&) = delete;

    // Room for an entity of `bytes` from the thread's arena; null without
    // an arena, for an object too large or when no slab can be mapped
    // (the caller then takes a heap block).
    [[nodiscard]] static void* Allocate(size_t bytes) noexcept;
    // Gives back an entity's room when it lies in a slab; false, with
    // nothing done, for any other block.
    static bool Free(void* entity, size_t bytes) noexcept;
    // Slabs still mapped in the process (for tests).
    static size_t SlabCount() noexcept;

private:
    void* Take(size_t bytes) noexcept;

    EntityArena* outer_;
    EntitySlab* slab_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
};
