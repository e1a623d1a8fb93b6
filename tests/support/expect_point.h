// Point comparison for geometric tests, one coordinate at a time so that a
// failure names the coordinate that is off.
#pragma once

#include <gtest/gtest.h>

#include "geometry/dvt2d.h"

inline void ExpectNear(tagDVT2D got, tagDVT2D want, double tol = 1e-9)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}
