// What the conversion and display-order operations share: the one-click
// pick and the replacement of one entity by another.
//
//   kUnlimitedPick       the reach of a pick that has no tolerance
//   NearestShownEntity   the root-group index of the entity nearest a point
//   PrepareReplacement   the room a replacement needs, made beforehand
//   ReplaceEntity        one entity swapped for another, which cannot fail
//
// A replacement stays in the array slot of the entity it replaces, so that
// it keeps that entity's place in its entity group (a head followed by its
// members): an entity appended at the end would leave the group and join
// whichever group ends the array. Its id either takes the old id's place
// in the draw-order list or goes to the end of that list.
#pragma once

#include <cstdint>
#include <memory>

#include "geometry/dvt2d.h"

class CFsDoc;
class CKRsVt;
class CKRsVtGrp;

// Large enough to reach across any sheet, small enough that a square of
// it (the kinds compare squared distances) stays finite.
inline constexpr double kUnlimitedPick = 1e100;

// Among the entities on shown layers (construction lines while they are
// shown); -1 for none.
int32_t NearestShownEntity(const CFsDoc& doc, tagDVT2D p);

enum class DrawPlace {
    Replace, // the new id where the old one stood
    ListEnd, // the new id last in its list
};

// Reserves what ReplaceEntity will use, so that after it the swap cannot
// run out of memory; false, with nothing changed, when it could not.
[[nodiscard]] bool PrepareReplacement(CKRsVtGrp& root, const CKRsVt& replacement);
// Takes the entity at `index` out of the array and its draw-order list and
// puts `replacement` (with its own id) into that slot and list. Returns the
// entity taken out. Needs the room PrepareReplacement made.
std::unique_ptr<CKRsVt> ReplaceEntity(CKRsVtGrp& root, int32_t index,
                                      std::unique_ptr<CKRsVt> replacement, DrawPlace place);
