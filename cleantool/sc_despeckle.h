// The page-cleaning entry: deskew, the two-page search, and the layout
// analysis and cleaning of the whole page or of each page of a spread,
// each page deskewed on its own and put back at its place.
//
//   Despeckle   cleans a page; a second picture, when given, receives the
//               deskewed page before cleaning
//
// A spread is split only on a page that was deskewed and is at most 20
// inches on its larger side (below 13 inches in the 10 to 15 inch class).
// The cleaned pages are assembled apart and put into the page in one step
// (scReplaceContent), so a failure at any point after the deskew leaves the
// page deskewed but whole.
#pragma once

#include "cleantool/sc_page_layout.h"

#include <cstdint>

// The page picture: the same object, or the one Deskew made for a large
// page; null only for a null picture.
[[nodiscard]] TPicture* Despeckle(TPicture* picture, TPicture* second, int32_t mode);
