// Grip helpers shared by the kinds' GetGrips and MoveGrip (grips.cpp).
#pragma once

#include <cstdint>

#include "entities/rsvt.h"

constexpr double kTol = 1e-6;

bool Same(tagDVT2D a, tagDVT2D b);

void Add(CKVt2DMNAr& grips, tagDVT2D p, int32_t flag, int32_t index);

// Empties the array, releasing its storage, and puts grip 0 first.
void Start(CKVt2DMNAr& grips, tagDVT2D whole);

tagDVT2D BoxCentre(const CKRsVt& e);

// Line and construction line share their rule: grip 1 and 2 are the two
// points, and neither may be dragged onto the other.
int MoveSegmentGrip(CKRsVt& e, tagDVT2D& p0, tagDVT2D& p1, tagDVT2D p, int n);
