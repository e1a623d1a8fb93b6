// Crease band erasing: what of each large object the crease detection took
// out of the page goes back. An object without crease lines, or framing the
// content with a straight uniform band, goes back unchanged; from one with
// irregular crease lines (shadows, a book's gutter) the band areas are
// erased and the rest goes back. Content touching a band (a block attached
// to it, the corner where two bands meet, text running into the shadow) is
// cut out of the area to be erased.
//
//   clean_crease_objects   every crease object still out of the page
//   erase_crease_bands     the erase mask of one object, and what is left
//
// An object whose erasing cannot be completed (memory, or a band to be
// carved without a sampled strip) goes back into the page unchanged: the
// cleaning may leave a shadow, never lose content.
#pragma once

#include "cleantool/sc_crease.h"
#include "cleantool/sc_rows.h"

#include <cstdint>

// Types set: SC_TYPE_NOT_TEXT (no crease line, back unchanged),
// SC_TYPE_FRAMING (back unchanged), SC_TYPE_ROW (bands erased).
constexpr uint8_t SC_TYPE_FRAMING = 32;

int clean_crease_objects(scPageLayout* layout);
[[nodiscard]] int erase_crease_bands(scPageLayout* layout, scCreaseObject* object);
