// What the element filter compares of an entity, for the filter test and
// for the filter dialog that lists the values a drawing holds.
//
//   MergedFilterKind   the kind as the filter counts it
//   FilterLineType     the line type, −1 for kinds without one
//
// The width class is GetEntityStyleIndex (entities/group/group.h).
#pragma once

#include <cstdint>

class CKRsVt;

// The kind a grouped entity (head or member) counts as.
inline constexpr int32_t kFilterKindGroup = 999;

// Circles count as arcs, ellipses as elliptic arcs, every dimension as a
// linear one, and any grouped entity as kFilterKindGroup.
int32_t MergedFilterKind(const CKRsVt& entity);
// Lines, arcs, circles, polylines, ellipses, elliptic arcs and splines
// carry a line type; every other kind gives −1.
int32_t FilterLineType(const CKRsVt& entity);
