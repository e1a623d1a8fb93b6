// Text-row finding: where character-sized objects cluster, which way their
// text runs (Japanese text runs either way), the rows grown from seed
// characters, and each row's character height, top line and base line.
//
//   find_rows             every row of the page; vertical rows stored
//                         transposed, so that later passes see only
//                         horizontal ones
//   adjust_row            a row extended over ascenders and descenders, or
//                         sized to a height, then given the free objects
//                         that touch it
//   query_object_grid     the objects of the grid cells around a window
//   get_result_list, release_result_list   pooled result lists
//   classify_area         text-like (4), other (5) or frame-like (6)
//   make_row_mask         character areas: the boxes of character-sized
//                         objects reduced by 8 (16 above 400 dpi) and by
//                         twice that
//   estimate_char_size    the character size from the peaks of the object
//                         size histogram, and the thresholds made from it
//   find_rows_in_areas    seeds and rows, area by area, heaviest first
//   scan_row_seeds, make_row, grow_row_h, grow_row_v
//
// Method. Rows start from seeds (the leftmost, or topmost, character-sized
// object of a cell inside an area) and grow along their direction by
// nearest neighbours through the object grid: an object joins when it lies
// within a gap of two character heights (at most a seventh of an inch) and
// overlaps the row across it; a full-size pick moves the search on. A seed
// that grows into fewer than two full members one way is tried the other
// way. Lines are the most common top and bottom edges of the members of
// the common height.
//
// Objects taken into rows get type SC_TYPE_ROW and leave the grid; rows,
// result lists and the row word buffer live on the layout heap until the
// context is closed.
#pragma once

#include "cleantool/sc_page_layout.h"

#include <cstdint>

constexpr uint8_t SC_TYPE_TAKEN = 1;
constexpr uint8_t SC_TYPE_ROW = 4;
constexpr uint8_t SC_TYPE_BROKEN_LINE = 8;
constexpr uint8_t SC_TYPE_NOT_TEXT = 16;

constexpr int32_t SC_AREA_TEXT = 4;
constexpr int32_t SC_AREA_OTHER = 5;
constexpr int32_t SC_AREA_FRAME = 6;

struct scRow {
    scRow* next;
    scRow** prevLink;
    scObject box; // box, size and transposed flag, as an object's
    int32_t topLine;
    int32_t baseLine;
    int32_t charHeight;
    scObject* members; // in reading order, linked through their list links
    int32_t memberCount;
    int32_t direction;  // 1 grown horizontally, 0 vertically
    int32_t adjustKind; // 0 none, 1 above, 2 below, 3 both or sized, 4 lines reset
    int32_t speckDensity;
    int32_t fullMembers;
};

struct scResultList {
    scResultList* next;
    int32_t inUse;
    int32_t count;
    int32_t step;
    int32_t capacity;
    scObject** objects;
    HeapHandle heap;
};

[[nodiscard]] int find_rows(scPageLayout* layout);
[[nodiscard]] int adjust_row(scPageLayout* layout, scRow* row, int32_t target);

[[nodiscard]] int query_object_grid(const scObjectGrid* grid, int32_t x1, int32_t y1, int32_t x2,
                                    int32_t y2, int32_t margin, scResultList* list, int32_t inside,
                                    int32_t typemask);
scResultList* get_result_list(scPageLayout* layout);
void release_result_list(scResultList* list);
int32_t classify_area(const scPageLayout* layout, const scObject* object);

[[nodiscard]] int make_row_mask(scPageLayout* layout);
[[nodiscard]] int estimate_char_size(scPageLayout* layout);
// The character-size thresholds from the size c and the larger estimate g.
scCharSizes scCharSizesFor(int32_t c, int32_t g);
[[nodiscard]] int find_rows_in_areas(scPageLayout* layout);
[[nodiscard]] int scan_row_seeds(scPageLayout* layout, scObject* area, int32_t horizontal);
// The row made from the seed, or null when none was made.
scRow* make_row(scPageLayout* layout, scObject* seed, int32_t horizontal);
