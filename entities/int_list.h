// A small growable list of integers (capacity grows in steps of 256).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CKIntList {
public:
    int32_t count = 0;

    void Free();
    // n > 0: room for n integers (the count is kept); n = 0: frees, count 0.
    int Alloc(int32_t n);
    // Index of the appended value.
    int32_t Append(int32_t value);
    // n values, or 0 … n − 1 without values; the count becomes n.
    void Assign(int32_t n, const int32_t* values);

    int32_t Capacity() const { return static_cast<int32_t>(items_.size()); }
    int32_t& operator[](int32_t i) { return items_[static_cast<size_t>(i)]; }
    int32_t operator[](int32_t i) const { return items_[static_cast<size_t>(i)]; }
    int32_t* Data() { return items_.data(); }

private:
    std::vector<int32_t> items_;  // its size is the capacity
};
