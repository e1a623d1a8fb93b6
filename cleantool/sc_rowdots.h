// Row dot cleaning: specks among the characters of the text rows, removed
// only from rows whose surroundings are noticeably specked, and never
// anything as heavy as the page's punctuation dots or a fifth of its
// characters.
//
//   clean_rows        every region's rows: learns the dot and character
//                     masses, deletes the light specks of specked rows
//   row_rho           a row's speck density: free objects under 12 pixels
//                     around it per 100,000 pixels, cached in the row
//   scDotMassLimit    the heaviest speck a region may lose
//
// Dots are learnt near the base lines (near the top lines on an upside-down
// page); on a Latin page the mean of the dots but the largest pulls the
// limit towards them. A deleted member gets type SC_TYPE_DELETED (a
// broken-line piece keeps its type) and leaves its row's member list; the
// layout analysis erases by type.
#pragma once

#include "cleantool/sc_layout.h"

#include <cstdint>

constexpr uint8_t SC_TYPE_DELETED = 2;
constexpr int32_t SC_ROW_SPECKED = 30; // rows below this density are left alone

void clean_rows(scPageLayout* layout);
int32_t row_rho(scPageLayout* layout, scRow* row, int32_t* smallCount, int32_t* area);
// D of a region from its mean character mass, its dots and the page.
int32_t scDotMassLimit(int32_t charMass, int32_t dotCount, int64_t dotMassSum, int32_t largestDot,
                       bool english, int32_t dpi);
