/*
 * Copies the hatch options to and from a flat array through one table of member pointers, and maps
 * a pattern kind to the array positions it uses. The block, settings and display tables all hold
 * indices into that array, so the order of kFields decides what each number in them means, and
 * reordering it means renumbering them all. The spans handed out view constants with static
 * lifetime, so a caller may keep them without owning anything.
 */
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
// Block order differs from record order here: slot 1 of the block takes record value 8 (DL_S) and
// slot 2 takes value 7 (DL_G). kDoubleFields holds the same indices in record order, so the two
// tables are not interchangeable.
constexpr int kDoubleBlock[] = {6, 8, 7};
constexpr int kDoubleFields[] = {6, 7, 8};
constexpr int kGround[] = {9, 10};
constexpr int kCylinder[] = {11, 12, 13};
constexpr int kStackBond[] = {14, 15, 16, 17, 18};
constexpr int kRunningBond[] = {19, 20, 21, 22, 23};
constexpr int kTripleBlock[] = {24, 26, 25};
constexpr int kTripleFields[] = {24, 25, 26};

// Lengths must be positive: the smallest accepted one is 0.000001, so zero is already out of
// range.
constexpr double kLeast = 1e-6, kMost = 1e15;
constexpr HatchField Angle(int index)
{
    // The fallback -361 lies outside -180 to 180 and so cannot equal an accepted angle; the
    // spacing and gap fallbacks are likewise below their minimum.
    return {u"角度(&A)", -180, 180, -361, index};
}
constexpr HatchField Spacing(int index)
{
    return {u"間隔(&N)", kLeast, kMost, -1, index};
}
constexpr HatchField Gap(int index)
{
    return {u"隙間(&G)", kLeast, kMost, -361, index};
}

constexpr HatchField kSolidShown[] = {{u"透明度(&T)", 0, 100, 100, 27}};
constexpr HatchField kSingleShown[] = {Angle(0), Spacing(1)};
// Each angle is followed by its own spacing, so the indices run 2, 4, 3, 5 instead of in record
// order.
constexpr HatchField kCrossShown[] = {Angle(2),
                                      Spacing(4),
                                      {u"角度２(&R)", -180, 180, -361, 3},
                                      {u"間隔２(&V)", kLeast, kMost, -1, 5}};
constexpr HatchField kDoubleShown[] = {Angle(6), Spacing(8), Gap(7)};
constexpr HatchField kGroundShown[] = {Angle(9), Spacing(10)};
constexpr HatchField kCylinderShown[] = {
    Angle(11), Spacing(12), {u"間隔増加率(&G)", 1, kMost, -361, 13}};
constexpr HatchField Block(int first)
{
    return {u"ブロック高さ(&L)", kLeast, kMost, -1, first};
}
constexpr HatchField kStackBondShown[] = {Angle(14),
                                          Block(15),
                                          {u"ブロック幅(&W)", kLeast, kMost, -1, 16},
                                          {u"水平方向の隙間(&G)", kLeast, kMost, -1, 17},
                                          {u"垂直方向の隙間(&V)", kLeast, kMost, -1, 18}};
constexpr HatchField kRunningBondShown[] = {Angle(19),
                                            Block(20),
                                            {u"ブロック幅(&W)", kLeast, kMost, -1, 21},
                                            {u"水平方向の隙間(&G)", kLeast, kMost, -1, 22},
                                            {u"垂直方向の隙間(&V)", kLeast, kMost, -1, 23}};
constexpr HatchField kTripleShown[] = {Angle(24), Spacing(26), Gap(25)};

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
    // Kind 0 must be caught before the default, because HatchFields(0) gives the transparency
    // index 27. Kind 15 does take the default and gets that index.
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
    // Kinds 4 to 7, 9 and 11 have a name in HatchPatternName but end here, as do numbers outside
    // the list.
    default: return {};
    }
}

std::span<const HatchField> HatchShownFields(int32_t kind)
{
    switch (kind) {
    case 0:
    case 15: return kSolidShown;
    case 1: return kSingleShown;
    case 2: return kCrossShown;
    case 3: return kDoubleShown;
    case 8: return kGroundShown;
    case 10: return kCylinderShown;
    case 12: return kStackBondShown;
    case 13: return kRunningBondShown;
    case 14: return kTripleShown;
    default: return {};
    }
}

std::u16string_view HatchPatternName(int32_t kind)
{
    static constexpr std::u16string_view kNames[kHatchPatternCount] = {
        u"塗りつぶし",       u"シングル",         u"クロス",  u"ダブル", u"細い砂", u"粗い砂",
        u"細いコンクリート", u"粗いコンクリート", u"地面",    u"木目",   u"円柱",   u"水",
        u"イモメジ",         u"ウマメジ",         u"トリプル"};
    // This has to come before the range check, which would reject 15 as one past the last name,
    // index 14.
    if (kind == 15)
        kind = 0;
    return kind >= 0 && kind < kHatchPatternCount ? kNames[kind] : std::u16string_view{};
}
