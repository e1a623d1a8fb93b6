// Text language and orientation of a page: Latin script (English) rather
// than Japanese, and, for Latin text, a page lying upside down.
//
//   set_isEnglish     decides both flags from the page's text rows, once
//   scIsEnglish, scIsUpsidedown   the page flags: -1 undecided, 0 or 1
//
// Japanese rows are dominated by square characters of the row's full
// height, with flat and tall strokes among them; a row where more than 5
// percent of the members are square and some are flat or tall is a kanji
// row. A page with less than a quarter of its row width in kanji rows is
// Latin. Latin ascenders (crossing the level halfway between a row's top
// and its top line) outnumber descenders (crossing the level halfway
// between its base line and its bottom): more descenders than ascenders
// mean the page is upside down. Fewer than 10 crossings of either level
// decide nothing.
//
// The flags are module state; the row cleaning resets scIsEnglish to -1 for
// each page.
#pragma once

#include "cleantool/sc_rows.h"

#include <cstdint>

extern int32_t scIsEnglish;
extern int32_t scIsUpsidedown;

void set_isEnglish(scPageLayout* layout);
