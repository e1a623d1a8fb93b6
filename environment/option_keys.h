// Key tables of the option groups: each row names a key, the field it
// fills and the range a value must lie in. Readers and writers walk the
// rows in order, so a group's keys, their order and their forms are stated
// once. A row for the same key built on two records (the one read into and
// a fresh one) gives the field and its default.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "environment/ck_profile.h"

struct OptionKey {
    std::u16string name;
    std::variant<int32_t*, uint8_t*, double*, std::u16string*> field;
    // Inclusive range of a number; for a text, hi is its longest length.
    double lo = std::numeric_limits<int32_t>::min();
    double hi = std::numeric_limits<int32_t>::max();
    const char* format = "%g"; // reals only
};

// Reads every row of `keys` from `section`; `defaults` holds the same rows
// on a record that holds the defaults.
void ReadOptionKeys(const CkProfile& profile, const char16_t* section,
                    const std::vector<OptionKey>& keys, const std::vector<OptionKey>& defaults);
[[nodiscard]] bool WriteOptionKeys(const CkProfile& profile, const char16_t* section,
                                   const std::vector<OptionKey>& keys);

// One row's value read as the row's form: nothing when missing, not a
// number or out of range.
bool ReadOptionValue(const CkProfile& profile, const char16_t* section, const OptionKey& key);
