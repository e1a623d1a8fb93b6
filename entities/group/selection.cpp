/*
 * Keeps the list of selected indices and the counts by kind in step, moving each by one entity per
 * call.
 */
#include "entities/group/selection.h"

#include "entities/rsvt.h"

void CKSelection::UpdateEntity(const CKRsVt& entity, uint32_t index, int remove)
{
    const int d = remove ? -1 : 1;
    // Status is read at the time of the call, so the group bits must be the same at removal as at
    // adding, or the counts drift.
    const uint32_t st = entity.GetStatus();
    if (st & kStatusGroupHead)
        groupHeads += d;
    else if (st & kStatusGroupMember)
        groupMembers += d;

    const int32_t type = entity.GetType();
    bool counted = true;
    if (type >= 1 && type <= 15)
        perType[type - 1] += d;
    else if (type == kTypeCline)
        constructionLines += d;
    else if (type == kTypeGroup)
        groups += d;
    else
        counted = false;
    if (counted)
        total += d;

    if (!remove) {
        indices.push_back(index);
        return;
    }
    if (total == 0) {
        indices.clear();
        return;
    }
    // Searched from the end: of an index listed twice the later entry goes, and the rest keep
    // their selection order.
    for (size_t i = indices.size(); i-- > 0;) {
        if (indices[i] == index) {
            indices.erase(indices.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
}

void CKSelection::Empty()
{
    indices.clear();
    total = groups = constructionLines = groupHeads = groupMembers = 0;
    for (auto& c : perType)
        c = 0;
}
