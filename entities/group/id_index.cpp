/*
 * Linear probing in a table sized once, by the constructor: Insert and Find walk the same slots
 * from Slot(id) until they meet the id or a free entry.
 */
#include "entities/group/id_index.h"

#include <cstring>

EntityIdIndex::EntityIdIndex(size_t expected)
{
    // While no more ids than expected go in, at least half the entries stay free, which ends every
    // probe; 9 expected gives 32.
    size_t size = 16;
    while (size < 2 * expected)
        size *= 2;
    table_.resize(size);
    mask_ = size - 1;
}

size_t EntityIdIndex::Slot(const EntityId& id) const
{
    // Ids are random, so eight of their bytes mixed once spread well; the
    // mix keeps sequential or hand-made ids from clustering.
    uint64_t h;
    std::memcpy(&h, id.bytes + 8, sizeof h);
    uint64_t lo;
    std::memcpy(&lo, id.bytes, sizeof lo);
    h ^= lo * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    return static_cast<size_t>(h) & mask_;
}

void EntityIdIndex::Insert(const EntityId& id, int32_t index)
{
    for (size_t s = Slot(id);; s = (s + 1) & mask_) {
        Entry& e = table_[s];
        // A negative index marks a free entry, so stored indices must be 0 or more.
        if (e.index < 0) {
            e.id = id;
            e.index = index;
            return;
        }
        if (e.id == id)
            return;
    }
}

int32_t EntityIdIndex::Find(const EntityId& id) const
{
    for (size_t s = Slot(id);; s = (s + 1) & mask_) {
        const Entry& e = table_[s];
        if (e.index < 0)
            return -1;
        if (e.id == id)
            return e.index;
    }
}
