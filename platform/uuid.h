// Unique ids: 16 random bytes in place of the platform's GUID service.
//
//   newGuid        a fresh version-4 (random) id
//   Guid::isNull   true for the all-zero id, which marks "no id"
//   toString       registry form, e.g. {6B29FC40-CA47-4067-B31D-00DD010662DA}
//
// The bytes lie as the platform's GUID record lies in files: a 32-bit and
// two 16-bit fields in little-endian order, then eight single bytes. The
// string form reads the first three fields as numbers, so it shows the
// version digit 4 at the start of the third group and the variant (8, 9, A
// or B) at the start of the fourth, as the platform's own ids do.
#pragma once

#include <compare>
#include <cstdint>
#include <cstring>
#include <string>

struct Guid {
    uint8_t bytes[16] = {};

    bool isNull() const;
    // The bytes compared whole: the defaulted comparison compares them one
    // at a time, and every frame compares the ids of the entities it draws.
    friend bool operator==(const Guid& a, const Guid& b)
    {
        return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
    }
    friend auto operator<=>(const Guid&, const Guid&) = default;
};

// Draws from a generator of the thread seeded from the kernel's random
// source (getrandom), or from std::random_device should that be
// unavailable.
Guid newGuid();

std::string toString(const Guid& id);
