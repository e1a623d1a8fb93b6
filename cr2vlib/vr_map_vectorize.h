// Contour-mode vectorizer: the last stage for one frame in contour mode.
// It walks, partitions and fits the analysed chains as the drawing-mode
// vectorizer does (vr_vectorize.h: blobs, fills, nodes and the freeing of
// the input are the same), but wants smooth outlines rather than drawing
// geometry: a thin piece becomes one line when a line fits it, else one
// curve record that keeps the partition's vertices as its point chain, with
// a tangent line at each end. It makes no arcs or circles.
//
//   vrMapVectorizer   analysed object -> object record; frees the input
//
// Partition tolerance: 1 for a frame below 50 pixels both ways (such a
// frame gives only lines), else the user's smoothing, at least 1.
//
// Merging of a piece (residuals in 1/256 pixel): when one line fits the
// whole piece within a pixel the first item takes that fit; then the first
// item absorbs its successors while a line fits them within half a pixel
// (the whole-piece sums counted with them), and with three or more items
// left the last item is absorbed backwards the same way. More than one
// item left makes a curve of their vertices.
//
// Curve records: point chain in blocks of 18 packed entries (x low, y high
// 16 bits), the first block's previous link naming the curve, unused
// entries (0, 0); tangent1 runs from the first segment's end to the
// curve's start and names the start junction, tangent2 from the last
// segment's start to the curve's end and names the end junction. The
// tangents are in no list; they follow their curve's junctions when these
// become blobs.
//
// Memory as in the drawing mode; running out logs "vrMapVectorizer -
// Insufficient memory" at the fatal level.
#pragma once

#include "cr2vlib/vr_analyze.h"
#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_param.h"

constexpr int32_t VR_MAP_SMALL_EXTENT = 50;

[[nodiscard]] V_record* vrMapVectorizer(VrAnalysedObject* object, const vrRecogParam* param);
