// Loads and stores of a compiler vector (vector_size) at any address: the
// word and pixel loops that work a vector at a time read and write their
// rows and tiles through these, which compile to one unaligned move each.
#pragma once

#include <cstring>

template <typename Vector, typename T>
inline Vector loadVector(const T* p)
{
    Vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename Vector, typename T>
inline void storeVector(T* p, Vector v)
{
    std::memcpy(p, &v, sizeof v);
}
