// The vectorizer's frame of one object of a picture, for converting single
// objects the page cleaning picks (the frame the drawing-mode entry for
// objects takes over).
//
//   scFrameCreator  the frame of the object found from a seed in a window
#pragma once

#include <cstdint>

#include "cr2vlib/vr_raster_frame.h"
#include "raster/picture/rast_image.h"

// The frame of the one object that `picture` holds at (seedX, ymin) inside
// the window xmin … xmax, ymin … ymax (inclusive), with `pixelCount` as its
// mass; rows are counted from ymin. The picture is left as it was. Null,
// with "scFrameCreator - Insufficient memory" in the error log, when memory
// runs out or the pick fails (a seed on white finds no object).
[[nodiscard]] VrFrame* scFrameCreator(TPicture* picture, int32_t xmin, int32_t ymin, int32_t xmax,
                                      int32_t ymax, int32_t pixelCount, int32_t seedX);
