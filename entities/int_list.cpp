#include "entities/int_list.h"

void CKIntList::Free()
{
    items_.clear();
    items_.shrink_to_fit();
}

int CKIntList::Alloc(int32_t n)
{
    if (n <= 0) {
        Free();
        count = 0;
        return 1;
    }
    items_.assign(static_cast<size_t>(n), 0);
    return 1;
}

int32_t CKIntList::Append(int32_t value)
{
    if (items_.empty() || count + 1 >= Capacity())
        items_.resize(items_.size() + 256, 0);
    items_[static_cast<size_t>(count)] = value;
    return count++;
}

void CKIntList::Assign(int32_t n, const int32_t* values)
{
    if (Capacity() < n)
        items_.resize(static_cast<size_t>(n), 0);
    for (int32_t i = 0; i < n; ++i)
        items_[static_cast<size_t>(i)] = values ? values[i] : i;
    count = n;
}
