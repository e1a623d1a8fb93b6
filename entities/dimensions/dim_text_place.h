// Where a dimension's text goes and which way it reads.
//
//   DimDocument, DimDocumentOf
//                          the active document's root group and sheet
//                          height, as drawing and placement use them
//   ToPageCoords           a sheet point in page coordinates (y from the
//                          raster sheet's height)
//   ProjectOnDimLine, PlaceDimTextOnLine, TextAlignFromDirection,
//   RotateOutsideTextOffset
//                          helpers of the editing operations
//   SplitDimTextLines      a text cut at its line breaks
//
// The members of CKRVDim and CKRVDiml that place texts are declared with
// their classes: SetTextDirections, RefreshTextDirection, PlaceTextPoint,
// BuildTextLayout; UpdateTextPlacement, TextOffsetOnLine,
// TextOffsetDirection, ProgressiveTextOffset.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "entities/dimensions/dim_kinds.h"

class CKRsVtGrp;

// A document as the dimension code sees it: its root group and
// the height in millimetres of its raster sheet (image height over pixels
// per millimetre; 0 when no raster layer holds an image).
struct DimDocument {
    CKRsVtGrp* root = nullptr;
    double sheetHeight = 0.0;
};
// From the document the group belongs to (DocumentOf); none when there is
// no document or it has no root group.
std::optional<DimDocument> DimDocumentOf(const CKRsVtGrp* group);

// Page coordinates: y measured down from the sheet's height, both rounded
// to 1e-4 mm half away from zero. Without an active document the point
// itself.
void ToPageCoords(tagDVT2D p, double& x, double& y);

// The foot of p on the line a-b, the outward direction at the nearer end
// and that end's code (5: a, 4: b); 1 when the foot lies between a and b.
int ProjectOnDimLine(tagDVT2D a, tagDVT2D b, tagDVT2D p, tagDVT2D& foot, tagDVT2D& outward,
                     int& endCode);

// Puts a linear dimension's text outside its line at the pick; returns the
// anchor code (1 or 7).
int PlaceDimTextOnLine(CKRVDiml& dim, tagDVT2D pick, tagDVT2D& textPoint);

// A free text along a leader: anchor, mode (2 or 3), reading direction and
// offset a - b into the record; returns `mode`.
uint8_t* TextAlignFromDirection(tagDVT2D direction, tagDVT2D a, tagDVT2D b, CMxFont& font,
                                uint8_t* mode);

// Turns an outside text's offset with its end when the line turns.
void RotateOutsideTextOffset(int mode, double& x, double& y, uint8_t& anchor,
                             const tagDVT2D oldEnds[2], const tagDVT2D newEnds[2],
                             const tagDVT2D& direction);

// The lines of a text cut at U+E084, CR LF, CR and LF, whole whatever
// their length; the last piece is there even when empty.
std::vector<std::u16string> SplitDimTextLines(const std::u16string& text);
