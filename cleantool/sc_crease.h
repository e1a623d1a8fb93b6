// Two-page crease detection: the dark bands of a scanned book or sheet
// (shadows along the page edges and the gutter of a spread), which of them
// are crease lines, the gutter, and the outline of the page content (one
// quadrilateral, or two for a spread split at the gutter).
//
//   detect_crease          examines the large objects along the content's
//                          edges; the page outlines and the mode
//   content_box            the box of the objects of at least a size
//   free_crease_pictures   the crease objects' pictures
//   find_bands, sample_band, classify_band, resolve_band_pairs,
//   choose_gutter, make_page_outlines   the steps
//   scCreaseGutterLimit    G: the thickness above which a band is a crease
//
// Method. A large object near the content's edges is moved out of the page
// into a picture of its own (type SC_TYPE_CREASE; the band erasing puts it
// back or replaces it). Bands are runs of non-white tiles of at least 1.5
// inches along a direction, grown down the tile rows (across the transposed
// picture for vertical bands). Each band is sampled by strips across it
// every tenth of an inch: its thickness is the most common strip width.
// Solid bands thicker than G (15 pixels below 320 dpi, dpi / 20 above;
// doubled for small pages) are crease lines; thinner ones must be steady
// enough; straight uniform bands (a ruler, a table border) are told apart.
// Bands that end well inside the content on both sides are rejected. A band
// across the middle third, near the content's middle and long enough, is
// the gutter.
//
// Records live on the layout heap; the pictures are freed with the context.
#pragma once

#include "cleantool/sc_page_layout.h"
#include "raster/picture/rast_geometry.h"

#include <cstdint>

constexpr uint8_t SC_TYPE_CREASE = 7;

constexpr int32_t SC_CREASE_ONE_PAGE = 0;
constexpr int32_t SC_CREASE_HORIZONTAL_GUTTER = 1;
constexpr int32_t SC_CREASE_VERTICAL_GUTTER = 2;

constexpr int32_t SC_BAND_NONE = 0;
constexpr int32_t SC_BAND_CREASE = 1;
constexpr int32_t SC_BAND_HOLES = 2;
constexpr int32_t SC_BAND_STRAIGHT = 3;
constexpr int32_t SC_BAND_REJECTED = 16;

struct scStrip {
    int32_t position;
    int32_t first; // first black pixel across, -1 for none
    int32_t end;   // end of the last black run, exclusive; -1 for none
    int16_t width; // negated inside a crossing band's span
    int16_t gaps;  // white pixels between the first and the last run
};

struct scCreaseCandidate {
    scCreaseCandidate* next;
    int32_t x1, y1, x2, y2;
    int32_t first[4]; // (x, y), (x, y) across the band at its first strip
    int32_t last[4];
    int32_t side; // 0 top, 1 middle, 2 bottom; 3 left, 4 middle, 5 right
    int32_t offset;
    int32_t length;
    int32_t thickness;
    int32_t kind;
    int32_t done;
    int32_t stripCount;
    scStrip* strips;
    int32_t peaks[3][2];
    int32_t vertical; // a band down the page
};

struct scCreasePair {
    scCreasePair* next;
    uint8_t code;
    uint8_t horizontal; // index among the object's horizontal candidates
    uint8_t xcode;      // 8 left edges together, 16 right edges, else 12
    uint8_t vertical;
    uint8_t ycode; // 1 top edges together, 3 bottom edges, else 2
    scCreaseCandidate* h;
    scCreaseCandidate* v;
};

struct scCreaseObject {
    scCreaseObject* next;
    scObject* object;
    TPicture* picture;
    TPicture* transposed;
    int32_t candidateCount, horizontalCount, verticalCount;
    int32_t pairCount;
    int32_t stripSpacing;
    int32_t maxStrips;
    scCreaseCandidate* candidates; // horizontal ones first
    scCreaseCandidate* firstVertical;
    scCreasePair* pairs;
};

struct scCrease {
    scCreaseObject* objects;
    int32_t* rowBuffer;
    gPgon outlines[2];
    gPoint corners[2][4];
    int32_t mode;
    scCreaseCandidate* gutter;
};

constexpr int32_t SC_OUTLINE_FLAGS = 0x20000;

int32_t scCreaseGutterLimit(int32_t dpi, int32_t columns, int32_t rows);
[[nodiscard]] int detect_crease(scPageLayout* layout, int32_t mode);
int32_t content_box(scObject* const* objects, int32_t count, int32_t width, int32_t height,
                    int32_t minWidth, int32_t minHeight, double box[4]);
void free_crease_pictures(scPageLayout* layout);
