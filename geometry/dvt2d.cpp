#include "geometry/dvt2d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/bytestream.h"

CKTVt2Ds::~CKTVt2Ds() { std::free(data_); }

void CKTVt2Ds::SetSize(int64_t n, int64_t step)
{
    if (n < 0)
        throw std::invalid_argument("CKTVt2Ds::SetSize: negative size");
    if (step >= 0)
        step_ = step;
    if (n == 0) {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
        return;
    }
    if (!data_) {
        int64_t cap = std::max(n, step_);
        data_ = static_cast<tagDVT2D*>(std::calloc(static_cast<size_t>(cap), sizeof(tagDVT2D)));
        if (!data_)
            throw std::bad_alloc();
        capacity_ = cap;
        size_ = n;
        return;
    }
    if (n <= capacity_) {
        if (n > size_)
            std::memset(static_cast<void*>(data_ + size_), 0, static_cast<size_t>(n - size_) * sizeof(tagDVT2D));
        size_ = n;
        return;
    }
    int64_t grow = step_;
    if (grow == 0)
        grow = std::clamp<int64_t>(size_ / 8, 4, 1024);
    int64_t cap = std::max(capacity_ + grow, n);
    auto* fresh = static_cast<tagDVT2D*>(std::calloc(static_cast<size_t>(cap), sizeof(tagDVT2D)));
    if (!fresh)
        throw std::bad_alloc();
    std::memcpy(static_cast<void*>(fresh), data_, static_cast<size_t>(size_) * sizeof(tagDVT2D));
    std::free(data_);
    data_ = fresh;
    capacity_ = cap;
    size_ = n;
}

void CKTVt2Ds::Add(tagDVT2D p)
{
    SetSize(size_ + 1);
    data_[size_ - 1] = p;
}

namespace {
constexpr int64_t kRun = 0x7FFFFFF;  // elements per raw block
}

void CKTVt2Ds::Serialize(Archive& ar)
{
    if (ar.isStoring()) {
        ar.writeCount(static_cast<uint64_t>(size_));
        for (int64_t done = 0; done < size_; done += kRun) {
            int64_t run = std::min(kRun, size_ - done);
            ar.write(data_ + done, static_cast<size_t>(run) * sizeof(tagDVT2D));
        }
        return;
    }
    uint64_t count = ar.readCount();
    int64_t left = ar.stream().remaining();
    if (left < 0 || count > static_cast<uint64_t>(left) / sizeof(tagDVT2D))
        throw ArchiveException(ArchiveException::Cause::BadCount, "point count exceeds the archive");
    SetSize(static_cast<int64_t>(count), -1);
    for (int64_t done = 0; done < size_; done += kRun) {
        int64_t run = std::min(kRun, size_ - done);
        ar.read(data_ + done, static_cast<size_t>(run) * sizeof(tagDVT2D));
    }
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
