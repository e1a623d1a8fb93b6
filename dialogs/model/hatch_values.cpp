#include "dialogs/model/hatch_values.h"

#include "environment/option_values.h"

namespace {

// The option group's fields in record order.
constexpr double HatchOptions::*kFields[kHatchValueCount] = {
    &HatchOptions::SL_A,  &HatchOptions::SL_S,  &HatchOptions::SC_A0, &HatchOptions::SC_A1,
    &HatchOptions::SC_S0, &HatchOptions::SC_S1, &HatchOptions::DL_A,  &HatchOptions::DL_G,
    &HatchOptions::DL_S,  &HatchOptions::EA_A,  &HatchOptions::EA_S,  &HatchOptions::CY_A,
    &HatchOptions::CY_S,  &HatchOptions::CY_F,  &HatchOptions::SB_A,  &HatchOptions::SB_H,
    &HatchOptions::SB_W,  &HatchOptions::SB_X,  &HatchOptions::SB_Y,  &HatchOptions::RB_A,
    &HatchOptions::RB_H,  &HatchOptions::RB_W,  &HatchOptions::RB_X,  &HatchOptions::RB_Y,
    &HatchOptions::TL_A,  &HatchOptions::TL_G,  &HatchOptions::TL_S,  &HatchOptions::ST_A,
};

constexpr int kSolid[] = {27};
constexpr int kSingle[] = {0, 1};
constexpr int kCross[] = {2, 3, 4, 5};
constexpr int kDoubleBlock[] = {6, 8, 7};
constexpr int kDoubleFields[] = {6, 7, 8};
constexpr int kGround[] = {9, 10};
constexpr int kCylinder[] = {11, 12, 13};
constexpr int kStackBond[] = {14, 15, 16, 17, 18};
constexpr int kRunningBond[] = {19, 20, 21, 22, 23};
constexpr int kTripleBlock[] = {24, 26, 25};
constexpr int kTripleFields[] = {24, 25, 26};

} // namespace

HatchValues HatchValuesOf(const HatchOptions& hatch)
{
    HatchValues values{};
    for (int i = 0; i < kHatchValueCount; ++i)
        values[size_t(i)] = hatch.*kFields[i];
    return values;
}

void StoreHatchValues(const HatchValues& values, HatchOptions& hatch)
{
    for (int i = 0; i < kHatchValueCount; ++i)
        hatch.*kFields[i] = values[size_t(i)];
}

std::span<const int> HatchBlock(int32_t kind)
{
    switch (kind) {
    case 0: return {}; // no pattern chosen
    case 3: return kDoubleBlock;
    case 14: return kTripleBlock;
    default: return HatchFields(kind);
    }
}

std::span<const int> HatchFields(int32_t kind)
{
    switch (kind) {
    case 0:
    case 15: return kSolid;
    case 1: return kSingle;
    case 2: return kCross;
    case 3: return kDoubleFields;
    case 8: return kGround;
    case 10: return kCylinder;
    case 12: return kStackBond;
    case 13: return kRunningBond;
    case 14: return kTripleFields;
    default: return {};
    }
}
