// Where an infinite line leaves the sheet.
//
//   ClipLineToSheet   the two ends of the line through a point along a
//                     direction on the sheet rectangle 0 … w × 0 … h
//
// Sheet millimetres with y pointing down. Guide lines are stored with these
// two ends, so every guide spans the whole sheet.
#pragma once

#include <cstdint>

#include "geometry/dvt2d.h"

// 1 and the ends a and b of the line through p along d on the sheet of
// w × h mm: a on the top edge (y = 0) or, failing that, a side edge, b on
// the bottom edge (y = h) or a side edge. A direction within 1e−6 of an
// axis counts as that axis. 0, with a and b untouched, when the line misses
// the sheet or only touches one of its corners.
[[nodiscard]] int ClipLineToSheet(int32_t w, int32_t h, tagDVT2D p, tagDVT2D d, tagDVT2D& a,
                                  tagDVT2D& b);
