#include "geometry/crossings.h"

#include <stdexcept>

#include "platform/bytestream.h"

void CMxCrsAr::InsertAt(int64_t i, const CMxCrs& c)
{
    if (i < 0)
        throw std::invalid_argument("CMxCrsAr::InsertAt: negative index");
    if (i >= GetSize()) {
        SetSize(i + 1);
        items_[static_cast<size_t>(i)] = c;
        return;
    }
    items_.insert(items_.begin() + i, c);
}

void CMxCrsAr::Serialize(Archive& ar)
{
    SerializeRecords(ar, 53687091, "crossing count exceeds the archive");
}

int InsertCrossingSorted(CMxCrsAr& list, const CMxCrs& c, int32_t spanA, int32_t spanB)
{
    const int64_t n = list.GetSize();
    if (spanA < 0) {
        list.Add(c);
        return 1;
    }
    int64_t i = 0;
    while (i < n && list[i].t1 < c.t1)
        ++i;
    if (i == n || list[i].t1 != c.t1) {
        list.InsertAt(i, c);
        return 1;
    }
    if (spanB < 0)
        return 0;
    // Only among the records of equal t1, so the list stays ordered by t1.
    while (i < n && list[i].t1 == c.t1 && list[i].t2 < c.t2)
        ++i;
    if (i < n && list[i].t1 == c.t1 && list[i].t2 == c.t2)
        return 0;
    list.InsertAt(i, c);
    return 1;
}
