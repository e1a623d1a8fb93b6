// The 28 parameters of the hatch patterns as one record, in the order of
// their settings keys ("HatchSL_A" … "HatchST_A"): the option group, each
// document's copy and the hatch operation's working copy share it.
//
//   HatchValues       the record
//   HatchValuesOf     the option group as a record
//   StoreHatchValues  a record into the option group
//   HatchBlock        the values a pattern kind keeps in each boundary
//   HatchFields       the values a pattern's settings cover
//   HatchShownFields  the values a pattern shows, with labels and limits
//   HatchPatternName  the name a pattern kind is chosen by
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

struct HatchOptions;

inline constexpr int kHatchValueCount = 28;
using HatchValues = std::array<double, kHatchValueCount>;

HatchValues HatchValuesOf(const HatchOptions& hatch);
void StoreHatchValues(const HatchValues& values, HatchOptions& hatch);

// The record indices of a fill boundary's parameter block for pattern kind
// `kind`, in block order: double and triple keep (angle, spacing, gap)
// where the settings keep (angle, gap, spacing). Empty for kinds without
// parameters and for kind 0, which no pattern choice gives.
std::span<const int> HatchBlock(int32_t kind);
// The record indices a pattern kind's settings cover, in record order; 0
// and 15 (solid) both cover the transparency. Empty for kinds without
// parameters.
std::span<const int> HatchFields(int32_t kind);

// A value as the hatch dialogs show it: its label, its limits, the value
// the range check falls back on and its index in the record.
struct HatchField {
    std::u16string_view label;
    double min, max, fallback;
    int index;
};
// The values pattern kind `kind` shows, in field order (0 and 15: the
// transparency); empty for kinds without parameters.
std::span<const HatchField> HatchShownFields(int32_t kind);

// The pattern kinds a user chooses from, 0 (solid) … 14; a solid fill is
// stored as kind 15.
inline constexpr int32_t kHatchPatternCount = 15;
// The name of kind 0 … 14 (15 is named as 0); empty for others.
std::u16string_view HatchPatternName(int32_t kind);
