// Ordering cut points along the plain curves, shared by their
// SortPointsAlong (sort_along.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "entities/rsvt.h"
#include "entities/trace/trace_path.h"

std::vector<int> OrderByKey(const std::vector<double>& key);

// `order` must list the points as met on the walk, which for `reversed` goes from ends.end to
// ends.start.
int AddOpenCurvePieces(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, EndPoints ends,
                       const std::vector<tagDVT2D>& points, const std::vector<int>& order,
                       bool reversed);

int SortAlongOpenArc(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, int n,
                     const tagDVT2D* points, tagDVT2D centre, EndPoints ends, int32_t direction);

// The centre must lie inside the curve, since only polar angles about it set the order.
int SortAlongClosed(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, int n,
                    const tagDVT2D* points, tagDVT2D centre);
