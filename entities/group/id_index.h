// A lookup from entity id to index for one pass over a large group (the
// writer's draw-order positions): open addressing over a power-of-two
// table, one probe sequence per lookup, no allocation per entry.
#pragma once

#include <cstdint>
#include <vector>

#include "entities/entity_id.h"

class EntityIdIndex {
public:
    explicit EntityIdIndex(size_t expected);
    // Keeps the first index given for an id.
    void Insert(const EntityId& id, int32_t index);
    // The index of the id, or -1.
    int32_t Find(const EntityId& id) const;

private:
    size_t Slot(const EntityId& id) const;

    struct Entry {
        EntityId id;
        int32_t index = -1;
    };
    std::vector<Entry> table_;
    size_t mask_ = 0;
};
