// The papers a drawing's sheet is made of, and the largest sheet the
// program takes.
//
//   kPaperSizes       long side × short side in mm by paper index
//   kPaperUser        the paper index of the user's own size
//   kMaxSheetShort, kMaxSheetLong
//                     the largest sheet, 364 × 515 mm (B4 with a margin)
//   UnsupportedSheet  whether a sheet exceeds it, either way round
//   kMinUserPaperMm, kMaxUserPaperMm, kMaxPageMarginMm
//                     the range of the user's own paper and of a margin
//
// The table is the program's own rounding of the ISO and JIS sizes (A1
// 840 × 594, B3 514 × 364): documents store the paper index, so the sizes
// must stay as they are.
#pragma once

#include <algorithm>
#include <cstdint>

inline constexpr int32_t kPaperUser = 12;
inline constexpr int32_t kPaperSizes[12][2] = {
    {210, 148}, {297, 210}, {420, 297}, {594, 420}, {840, 594},  {1188, 840},
    {257, 182}, {364, 257}, {514, 364}, {728, 514}, {1028, 728}, {1456, 1028},
};

// The user's own paper as the new-file dialog takes it, and a margin as the
// page layout dialog does.
inline constexpr int32_t kMinUserPaperMm = 1;
inline constexpr int32_t kMaxUserPaperMm = 4000;
inline constexpr double kMaxPageMarginMm = 1000;

inline constexpr int32_t kMaxSheetShort = 364;
inline constexpr int32_t kMaxSheetLong = 515;

inline bool UnsupportedSheet(double widthMm, double heightMm)
{
    return std::min(widthMm, heightMm) > kMaxSheetShort ||
           std::max(widthMm, heightMm) > kMaxSheetLong;
}
