// A small list of integers: selection indices handed between operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CKIntList {
public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }

    // Empties the list and releases its memory.
    void Free();
    // n > 0: room for n integers, the list unchanged; n = 0: Free.
    int Alloc(int32_t n);
    // Index of the appended value.
    int32_t Append(int32_t value);
    // n values, or 0 … n − 1 without values.
    void Assign(int32_t n, const int32_t* values);

    int32_t& operator[](int32_t i) { return items_[static_cast<size_t>(i)]; }
    int32_t operator[](int32_t i) const { return items_[static_cast<size_t>(i)]; }
    int32_t* Data() { return items_.data(); }

private:
    std::vector<int32_t> items_;
};
