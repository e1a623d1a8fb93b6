// The survey frame's axes on the sheet: frame coordinates are sheet
// millimetres measured along the frame's axes from its origin.
//
//   ToRotatedFrame    a sheet point into the frame
//   FromRotatedFrame  a frame point onto the sheet
//
// With origin (ox, oy), angle a and flip f a frame point (x, y) lies on the
// sheet at (x cos a − y' sin a + ox, y' cos a + x sin a + oy), y' = f ? −y : y.
// A frame with no offset, rotation or flip is the sheet itself, and both
// return such points untouched.
#pragma once

#include "geometry/dvt2d.h"

struct SurveyFrame;

// Turns by 2π − a (by nothing when |a| < 1e-6, so that a frame turned by
// a hair's breadth reads as square), then negates y under a flip.
tagDVT2D ToRotatedFrame(const SurveyFrame& frame, tagDVT2D p);
tagDVT2D FromRotatedFrame(const SurveyFrame& frame, tagDVT2D p);
