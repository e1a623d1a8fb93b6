// Drawing steps shared by the line-like kinds' Draw (draw_lines.cpp).
#pragma once

#include <cstdint>

#include "entities/draw/draw_context.h"

tagDVT2D GhostOrSelf(const CKDrawContext& ctx, tagDVT2D p);

double GhostScale(const CKDrawContext& ctx);

void SegmentWithLineType(const CKDrawContext& ctx, int32_t lineType, DcPoint p1, DcPoint p2);
