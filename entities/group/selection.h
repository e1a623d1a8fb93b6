// The document's selection record: indices of the selected entities of the
// root group in selection order, with counts by kind. It mirrors the
// entities' selected bits; whoever sets or clears a bit updates it here.
#pragma once

#include <cstdint>
#include <vector>

class CKRsVt;

class CKSelection {
public:
    std::vector<uint32_t> indices;
    int32_t total = 0;        // entities of the counted types below
    int32_t groups = 0;       // type 199604
    int32_t perType[15] = {}; // types 1 … 15
    int32_t constructionLines = 0;
    int32_t groupHeads = 0;
    int32_t groupMembers = 0;

    // Adds (remove = 0) or removes the entity at index. It does not touch
    // the status word and does not check for duplicates.
    void UpdateEntity(const CKRsVt& entity, uint32_t index, int remove);
    void Empty();
};
