// The entities of a group that bear the ids of its selected entities,
// looked up by id (group_edit.cpp and group_convert.cpp).
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "entities/group/group.h"

// The entity FindById answers for each id a selected entity bears, made
// in one pass over the array: the walks of the draw-order lists look
// an id up here instead of searching the array for each listed id, which
// took a million-entity drawing minutes. Whether the entity is selected is
// asked when it is met, so walks that deselect as they go read as before.
class SelectedIds final {
public:
    explicit SelectedIds(const CKRsVtGrp& group)
    {
        int32_t last = -1;
        for (int32_t i = 0; i < group.Count(); ++i)
            if (group.At(i)->IsSelected()) {
                byId_.emplace_back(group.At(i)->id, nullptr);
                last = i;
            }
        if (byId_.empty())
            return;
        std::sort(byId_.begin(), byId_.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        byId_.erase(std::unique(byId_.begin(), byId_.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    byId_.end());
        // The first entity with the id, selected or not, as FindById finds
        // it: never after the last selected entity, which bears one.
        for (int32_t i = 0; i <= last; ++i)
            if (auto* slot = Slot(group.At(i)->id); slot && !slot->second)
                slot->second = group.At(i);
    }

    // The entity of the id when a selected entity bears it, else null.
    CKRsVt* Find(const EntityId& id) const
    {
        const auto* slot = Slot(id);
        return slot ? slot->second : nullptr;
    }

private:
    using Entry = std::pair<EntityId, CKRsVt*>;
    Entry* Slot(const EntityId& id) const
    {
        auto at = std::lower_bound(byId_.begin(), byId_.end(), id,
                                   [](const Entry& a, const EntityId& b) { return a.first < b; });
        return at != byId_.end() && at->first == id ? const_cast<Entry*>(&*at) : nullptr;
    }

    std::vector<Entry> byId_;
};

// Entities of the group in drawing order (lists 0 to 4), selected ones
// only; an id listed twice, twice.
inline std::vector<CKRsVt*> SelectedInDrawOrder(const CKRsVtGrp& group)
{
    std::vector<CKRsVt*> found;
    const SelectedIds selected(group);
    for (const auto& list : group.drawOrder)
        for (const EntityId& listed : list)
            if (CKRsVt* e = selected.Find(listed); e && e->IsSelected())
                found.push_back(e);
    return found;
}
