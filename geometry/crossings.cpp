#include "geometry/crossings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/bytestream.h"

namespace {

constexpr int64_t kRun = 53687091;  // records per raw block

void ClearSlots(_CMxCrs* p, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        p[i] = _CMxCrs{};
}

}  // namespace

_CMxCrsAr::~_CMxCrsAr() { std::free(data_); }

void _CMxCrsAr::SetSize(int64_t n, int64_t step)
{
    if (n < 0)
        throw std::invalid_argument("_CMxCrsAr::SetSize: negative size");
    if (step >= 0)
        step_ = step;
    if (n == 0) {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
        return;
    }
    if (n > capacity_) {
        int64_t grow = step_ ? step_ : std::clamp<int64_t>(size_ / 8, 4, 1024);
        int64_t cap = data_ ? std::max(capacity_ + grow, n) : std::max(n, step_);
        auto* fresh = static_cast<_CMxCrs*>(std::malloc(static_cast<size_t>(cap) * sizeof(_CMxCrs)));
        if (!fresh)
            throw std::bad_alloc();
        if (size_)
            std::memcpy(static_cast<void*>(fresh), data_, static_cast<size_t>(size_) * sizeof(_CMxCrs));
        std::free(data_);
        data_ = fresh;
        capacity_ = cap;
    }
    if (n > size_)
        ClearSlots(data_ + size_, n - size_);
    size_ = n;
}

void _CMxCrsAr::InsertAt(int64_t i, const _CMxCrs& c)
{
    if (i < 0)
        throw std::invalid_argument("_CMxCrsAr::InsertAt: negative index");
    if (i >= size_) {
        SetSize(i + 1);
        data_[i] = c;
        return;
    }
    const int64_t old = size_;
    SetSize(old + 1);
    std::memmove(static_cast<void*>(data_ + i + 1), data_ + i, static_cast<size_t>(old - i) * sizeof(_CMxCrs));
    data_[i] = c;
}

void _CMxCrsAr::Serialize(Archive& ar)
{
    if (ar.isStoring()) {
        ar.writeCount(static_cast<uint64_t>(size_));
        for (int64_t done = 0; done < size_; done += kRun)
            ar.write(data_ + done, static_cast<size_t>(std::min(kRun, size_ - done)) * sizeof(_CMxCrs));
        return;
    }
    uint64_t count = ar.readCount();
    int64_t left = ar.stream().remaining();
    if (left < 0 || count > static_cast<uint64_t>(left) / sizeof(_CMxCrs))
        throw ArchiveException(ArchiveException::Cause::BadCount, "crossing count exceeds the archive");
    SetSize(static_cast<int64_t>(count), -1);
    for (int64_t done = 0; done < size_; done += kRun)
        ar.read(data_ + done, static_cast<size_t>(std::min(kRun, size_ - done)) * sizeof(_CMxCrs));
}

int InsertCrossingSorted(_CMxCrsAr& list, const _CMxCrs& c, int32_t spanA, int32_t spanB)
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
