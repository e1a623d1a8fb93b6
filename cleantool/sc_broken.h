// Broken-line protection: dotted and dashed lines, and solid lines broken
// into short pieces by a poor scan, found with feature tables so that the
// cleaning does not erase their pieces as specks.
//
//   broken_line_pass_h, broken_line_pass_v   the passes: parameters for the
//                          page's resolution, table, marking, table freed
//   make_ftab_h, make_ftab_v   the feature table: per cell (320 x 8 pixels
//                          at 300 dpi for horizontal lines, 8 x 320 for
//                          vertical ones) the coverage of the small free
//                          objects along the cell, less the mean of the
//                          cells 2 and 3 rows (columns) away on either side
//   save_ftab_h, save_ftab_v   cells above the threshold: the pieces around
//                          the cell must lie on one line (small mass-weighted
//                          variance of their centres, enough mean mass);
//                          those of at least 3 x 3 pixels near the line get
//                          type SC_TYPE_BROKEN_LINE
//   scBrokenParamsFor      the parameters at a resolution
//   scFeatureTable, scFreeFeatureTable   the table of the running pass
//
// Coverage sums are 16-bit and saturate at 32767: a dense row (a hatch, a
// solid band) reads as the strongest line rather than wrapping to a
// negative value that would hide the line. The parameters are fixed; no
// file can change them.
#pragma once

#include "cleantool/sc_rows.h"

#include <cstdint>

struct scBrokenParams {
    int32_t xsize, ysize;
    int32_t ext; // xext for the horizontal pass, yext for the vertical one
    int32_t minsize;
    int32_t countsave;
    int32_t lthresh;
    double varthresh;
    int32_t linetol;
    int32_t minmeanmass;
};

scBrokenParams scBrokenParamsFor(int32_t dpi, bool horizontal);

void make_ftab_h(scPageLayout* layout, int32_t xsize, int32_t ysize, int32_t xext, int32_t minsize,
                 int32_t countsave);
void make_ftab_v(scPageLayout* layout, int32_t xsize, int32_t ysize, int32_t yext, int32_t minsize,
                 int32_t countsave);
[[nodiscard]] int save_ftab_h(scPageLayout* layout, int32_t xsize, int32_t ysize, int32_t xext,
                              int32_t lthresh, double varthresh, int32_t linetol,
                              int32_t minmeanmass);
[[nodiscard]] int save_ftab_v(scPageLayout* layout, int32_t xsize, int32_t ysize, int32_t yext,
                              int32_t lthresh, double varthresh, int32_t linetol,
                              int32_t minmeanmass);
int broken_line_pass_h(scPageLayout* layout);
int broken_line_pass_v(scPageLayout* layout);

// The table of the running pass, row by row (null when there is none).
const int16_t* scFeatureTable(int32_t* columns, int32_t* rows);
void scFreeFeatureTable();
