// CPlainArray: the growable array of plain records behind CKTVt2Ds and
// CMxCrsAr. New slots are value-initialised records; growth follows the
// application's arrays: the stored step, or when none is set an eighth of
// the size clamped to 4 … 1024, or the requested size when that is larger.
// Its archive form is the count in the archive's count encoding followed by
// the raw records in blocks of a bounded size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "platform/bytestream.h"

template <typename T>
class CPlainArray {
    static_assert(std::is_trivially_copyable_v<T>, "records are moved as raw bytes");

public:
    CPlainArray() = default;
    CPlainArray(const CPlainArray&) = delete;
    CPlainArray& operator=(const CPlainArray&) = delete;
    ~CPlainArray() { std::free(data_); }

    // n < 0 raises std::invalid_argument; a failed allocation std::bad_alloc.
    // step >= 0 replaces the stored growth step, -1 keeps it.
    void SetSize(int64_t n, int64_t step = -1)
    {
        if (n < 0)
            throw std::invalid_argument("SetSize: negative size");
        if (step >= 0)
            step_ = step;
        if (n == 0) {
            std::free(data_);
            data_ = nullptr;
            size_ = capacity_ = 0;
            return;
        }
        if (n > capacity_) {
            const int64_t grow = step_ ? step_ : std::clamp<int64_t>(size_ / 8, 4, 1024);
            const int64_t cap = data_ ? std::max(capacity_ + grow, n) : std::max(n, step_);
            auto* fresh = static_cast<T*>(std::malloc(static_cast<size_t>(cap) * sizeof(T)));
            if (!fresh)
                throw std::bad_alloc();
            if (size_)
                std::memcpy(static_cast<void*>(fresh), data_, static_cast<size_t>(size_) * sizeof(T));
            std::free(data_);
            data_ = fresh;
            capacity_ = cap;
        }
        for (int64_t i = size_; i < n; ++i)
            data_[i] = T{};
        size_ = n;
    }

    int64_t GetSize() const { return size_; }
    int64_t GetCapacity() const { return capacity_; }
    T* GetData() { return data_; }
    const T* GetData() const { return data_; }
    T& operator[](int64_t i) { return data_[i]; }
    const T& operator[](int64_t i) const { return data_[i]; }

protected:
    // Stores or loads the array in blocks of at most `run` records. A count
    // larger than what remains of the stream raises ArchiveException before
    // anything is allocated; a short read raises it at the end of file.
    void SerializeRecords(Archive& ar, int64_t run, const char* tooMany)
    {
        if (ar.isStoring()) {
            ar.writeCount(static_cast<uint64_t>(size_));
            for (int64_t done = 0; done < size_; done += run)
                ar.write(data_ + done, static_cast<size_t>(std::min(run, size_ - done)) * sizeof(T));
            return;
        }
        const uint64_t count = ar.readCount();
        const int64_t left = ar.stream().remaining();
        if (left < 0 || count > static_cast<uint64_t>(left) / sizeof(T))
            throw ArchiveException(ArchiveException::Cause::BadCount, tooMany);
        SetSize(static_cast<int64_t>(count), -1);
        for (int64_t done = 0; done < size_; done += run)
            ar.read(data_ + done, static_cast<size_t>(std::min(run, size_ - done)) * sizeof(T));
    }

    T* data_ = nullptr;
    int64_t size_ = 0;
    int64_t capacity_ = 0;
    int64_t step_ = 0;
};
