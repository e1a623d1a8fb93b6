#include "entities/int_list.h"

void CKIntList::Free()
{
    items_.clear();
    items_.shrink_to_fit();
}

int CKIntList::Alloc(int32_t n)
{
    if (n <= 0)
        Free();
    else
        items_.reserve(static_cast<size_t>(n));
    return 1;
}

int32_t CKIntList::Append(int32_t value)
{
    items_.push_back(value);
    return Count() - 1;
}

void CKIntList::Assign(int32_t n, const int32_t* values)
{
    items_.resize(static_cast<size_t>(n > 0 ? n : 0));
    for (int32_t i = 0; i < n; ++i)
        items_[static_cast<size_t>(i)] = values ? values[i] : i;
}
