// CKRsVtAr: the entity pointer array several operations keep, with a flag
// that says whether it owns what it holds. An owning array deletes every
// entity it still holds when it is destroyed; a lending one only forgets
// them. Entities are deleted through their own destructors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "entities/rsvt.h"

class CKRsVtAr {
public:
    explicit CKRsVtAr(int32_t owns = 0) : owns_(owns) {}
    ~CKRsVtAr()
    {
        if (owns_)
            DeleteAll();
    }
    CKRsVtAr(const CKRsVtAr&) = delete;
    CKRsVtAr& operator=(const CKRsVtAr&) = delete;

    int32_t Owns() const { return owns_; }
    void SetOwns(int32_t owns) { owns_ = owns; }

    size_t GetSize() const { return items_.size(); }
    CKRsVt* GetAt(size_t i) const { return items_[i]; }
    // Taken over when the array owns its entities.
    void Add(CKRsVt* entity) { items_.push_back(entity); }
    // Forgets the pointers, deleting nothing.
    void RemoveAll() { items_.clear(); }
    // Deletes every entity held, whatever the flag, and empties the array.
    void DeleteAll()
    {
        for (CKRsVt* entity : items_)
            delete entity;
        items_.clear();
    }

private:
    std::vector<CKRsVt*> items_;
    int32_t owns_ = 0;
};
