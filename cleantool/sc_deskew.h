// Deskew: the skew of a scanned page measured from its text rows and long
// lines, and the page turned by it.
//
//   Deskew                 measures and rotates; the angle applied
//   scMeasureSkew          measures only
//   RotateImage            turns a whole picture in place about its centre
//   scReplaceContent       a picture's content replaced by another's, whole
//   scClusterReset, scClusterAdd, scClusterBest   the angle clusters
//   scDeskewRows           row slopes through the object grid
//   scChainRow             one row of objects, left to right
//   scDeskewLines          the angle of the long straight lines
//   scMeasureObjectAngle   the line angles of one object
//   scConvertObject        one object through the drawing-mode vectorizer
//   scRefineSkew           the angle sharpened by the page's profiles
//
// Method. The page's objects are binned into cells of a fifth of an inch.
// The text height is the main peak of the smoothed histogram of object
// heights; rows are chained from each text-size object to the nearest one
// on its right that overlaps it vertically, and a row of at least six
// letters spanning half an inch gives its slope, weighted by the letters
// that lie on the line through its first and last letter. This is done in
// the page's frame and in the transposed frame (text read down the page).
// Slopes within 0.005 rad of each other share a cluster; a cluster of more
// than two rows decides. Otherwise the long line-like objects are converted
// to vectors and the angles of their lines (within 20 degrees of an axis,
// away from the border) are clustered by length.
//
// The angle found so comes from a few row ends or line pieces, each a pixel
// uncertain: a row half an inch long gives the slope to 1/150 at 300 dpi,
// and ragged edges move the ends, so an upright page may read 0.001 and be
// turned. It is sharpened by the page's own profiles: the ink counted along
// lines at angle t across the page (rows) and down it (columns) is most
// peaked at the skew, and the sum of the squared differences of adjacent
// counts (Leptonica's measure) is taken over t within 0.008 of the angle,
// in steps of 0.0004 and then 0.00004, on every other pixel of every other
// row in bins of two pixels. Along a line of the sample the bin moves by
// one only where the slope's offset crosses a half, so a profile is the sum
// of runs of positions of one shift. The sample is read once into bit masks
// of each position's lines (a bit per sample pixel for each profile), and
// each sweep walks a profile's positions once for all its slopes, holding
// the running counts of one position: a run takes the counts where it
// starts off its shift's bins and adds them where it ends, at small angles
// a few dozen passes per slope instead of every ink pixel.
//
// Angles are radians, positive when rows descend to the right (x right, y
// down); turning by the angle makes them horizontal. Angles below 0.0005
// are not applied. Pages below 14 inches are turned by 15-bit fixed-point
// sampling of the source; larger ones by the toolbox rotation.
//
// Failure: nothing is changed until the turned page is complete. When
// memory runs out anywhere (the measurement, the vectorizer, the turn)
// Deskew answers null with the angle 0, the page as it was and rast error 1
// set; a turn that cannot be made is never reported as applied. Nothing
// ends the process: the error log's throw is caught here.
//
// Module state (the clusters, their limits and the page size) lives for one
// call; nothing here is re-entrant.
#pragma once

#include "cleantool/sc_levels.h"
#include "r2vtool/r2v_entry.h"

#include <cstdint>

struct TPicture;

constexpr int32_t SC_CLUSTER_SLOTS = 20;

struct scAngleCluster {
    int32_t count;
    int32_t weight;
    double mean;
};

// The picture turned (the same one, or a new one for pages of 14 inches and
// more, the old one freed), or null when it could not be measured or
// turned; then the picture is unchanged. `angle` receives the angle
// applied.
[[nodiscard]] TPicture* Deskew(TPicture* picture, double* angle);
// The skew Deskew would apply (0 when none is found or it is below
// 0.0005); 0 with the angle 0 when memory ran out, else 1. The picture is
// not changed.
[[nodiscard]] int scMeasureSkew(TPicture* picture, double* angle);
// The angle within 0.008 of `angle` at which the page's row and column
// profiles are sharpest; `angle` itself for a page without ink.
double scRefineSkew(const TPicture* picture, double angle);
// The sharpness of the page's row and column profiles at slope t: the sum
// of the squared differences of adjacent counts.
int64_t scProfileSharpness(const TPicture* picture, double t);
// 1 when the picture holds its turned content, 0 when memory ran out (the
// picture then as it was).
[[nodiscard]] int RotateImage(TPicture* picture, double angle);

// Puts the content of `source` (of the same size) into `picture`: every
// tile the copy needs is taken first, so the picture changes only when the
// copy cannot fail. Entries are recorded for undo when the picture records
// it. 1, or 0 with the picture as it was.
[[nodiscard]] int scReplaceContent(TPicture* picture, const TPicture* source);

void scClusterReset(double maxAngle, double minLength, int32_t columns, int32_t rows);
void scClusterAdd(double angle, double tolerance, int32_t weight);
int32_t scClusterBest(int32_t minCount, double* angle);
const scAngleCluster* scClusterTable();

int scDeskewRows(scObjectLevel* level0, scObjectGrid* grid, int32_t textHeight, int32_t largerPeak,
                 int32_t negate);
int32_t scChainRow(scObject* start, scObjectGrid* grid, int32_t textHeight);
int scDeskewLines(scObjectLevel* level0, double* angle);
int32_t scMeasureObjectAngle(TPicture* picture, scObject* object, double maxAngle, double minLength,
                             int32_t minCount, int32_t keep, double* angle);
int scConvertObject(TPicture* picture, const scObject* object, int32_t joinDistance,
                    R2vResultCallback callback);
