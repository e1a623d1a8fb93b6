// Gathering and changing the attributes of all selected dimensions at
// once, for the dimension property page and the dimension editing
// operations. They work on the active document's root group and selection
// record; without an active document they answer 0 and change nothing.
// Entities of the selection that are not dimensions are passed over.
//
//   DimDirectionCode            which way a dimension runs (0 … 3)
//   SwapSidePairs               first and second side of a style record
//   CollectSelectedDimAttrs     the common style of the selection
//   CollectSelectedDimTextAttrs the common text attributes
//   CollectTextAttrChanges      the entities whose text attributes differ
//   CollectSelectedForDimTest   the dimensions whose number format differs
//   ApplyDimTextAttrs, ApplyDimStyle, RefreshDimTexts, RestyleDimsByIndex
//   SetTextOfSelectedDims, ApplyDimStyleToSelected, MoveSelectedDims,
//   CollectDimensionedArcs
//
// A dimension with an odd direction code runs backwards: the side pairs of
// its style (terminators, extension lines) are exchanged whenever its
// style is read into a common record or applied from one, so "first side"
// means the same side on the sheet for every dimension.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "entities/dimensions/dim_records.h"
#include "geometry/dvt2d.h"

class CKRsVt;
class CKRsVtGrp;
class CKRVDim;
struct CMxFont;

// 0 or 1: the dimension runs mostly along x, forwards or backwards; 2 or 3
// mostly along y. Entities that are not dimensions give 0.
int DimDirectionCode(const CKRsVt& entity);
void SwapSidePairs(DimStyleRecord& record);
void SwapSidePairs(DimStyleMask& mask);

// The style of the first selected dimension merged with the others;
// direction: the first one's code × 16 plus, in the low four bits, its own
// code when it alone is selected, else the largest code of the others;
// textDiffers: 0x80 when some text differs from the first one's. The
// number of selected entities, 0 when none of them is a dimension.
int CollectSelectedDimAttrs(DimStyleRecord& style, DimStyleMask* mask, int32_t* direction,
                            int32_t* textDiffers);
int CollectSelectedDimTextAttrs(CMxFont& attrs, DimFontMask& mask);
// Over the listed entities, or the selection when list is null.
int CollectTextAttrChanges(const std::vector<int32_t>* list, std::vector<int32_t>& result,
                           const CMxFont& attrs, const DimFontMask& mask);
int CollectSelectedForDimTest(std::vector<int32_t>& result, const DimStyleRecord& style,
                              const DimStyleMask& mask);

void ApplyDimTextAttrs(const std::vector<int32_t>& indices, const CMxFont& attrs,
                       const DimFontMask& mask);
void ApplyDimStyle(CKRsVtGrp& group, const std::vector<int32_t>& indices,
                   const DimStyleRecord& style, const DimStyleMask& mask);
void RefreshDimTexts(CKRsVtGrp& group, const std::vector<int32_t>& indices);
// The listed linear, radius and diameter dimensions whose text is not
// frozen recompose their texts; 1 when there was one.
int RestyleDimsByIndex(CKRsVtGrp& group, const std::vector<int32_t>& indices);

// Sets the text (and the second text) of every selected dimension but
// those of style 24. 0 when nothing is selected.
int SetTextOfSelectedDims(CKRsVtGrp& group, const std::u16string& text,
                          const std::u16string* second);
// Applies the property page: scale text, text attributes, style and
// number format where they differ. 0 when nothing had to change; else 1
// with the box to redraw.
int ApplyDimStyleToSelected(CKRsVtGrp& group, const CMxFont& attrs, const DimFontMask& attrMask,
                            const DimStyleRecord& style, const DimStyleMask& styleMask, DBox& box);
// The arcs and circles of the active root group that a radius or
// diameter dimension measures: hit at its leader point (its circle point
// when the two coincide), about its centre, at its radius, and hit by
// `point` when one is given, each within the pick tolerance. Their count;
// other dimensions give 0.
int CollectDimensionedArcs(const CKRVDim& dim, const tagDVT2D* point, double tolerance,
                           std::vector<int32_t>* out);

// Places every selected dimension again through the point, as one undo
// step; 1 with the box of the selected dimensions when any of them moved.
// A radius or diameter dimension takes the arc or circle at root-group
// index `curve` as its measured curve (-1: the one under it).
int MoveSelectedDims(CKRsVtGrp& group, DBox& box, tagDVT2D point, int32_t curve = -1);
