#include "geometry/dvt2d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/bytestream.h"

void CKTVt2Ds::Add(tagDVT2D p)
{
    SetSize(size_ + 1);
    data_[size_ - 1] = p;
}

void CKTVt2Ds::Serialize(Archive& ar)
{
    SerializeRecords(ar, 0x7FFFFFF, "point count exceeds the archive");
}

int CKTVt2Ds::AddUniquePoint(tagDVT2D p, double tolerance)
{
    for (int64_t i = 0; i < size_; ++i)
        if (std::fabs(p.x - data_[i].x) < tolerance && std::fabs(p.y - data_[i].y) < tolerance)
            return 0;
    SetSize(size_ + 1);
    data_[size_ - 1] = p;
    return 1;
}
