// The apply step that partial and section erase share: the erase records
// (pieces of elements, CMxPtrk) gathered in a trace path are cut out of the
// drawing under one undo record.
//
//   ApplyPieceErase   split every recorded element at the records' cut
//                     points, erase the pieces that lie on a recorded
//                     section, keep the others in the element's place
//
// Method: the cut points of an element's records order it into pieces
// (SortPointsAlong). A piece is erased when its middle and both its ends
// lie within 0.01 mm of one record's section; the others become new
// entities with the element's attributes, new ids and, in piece order, the
// element's draw-order place. An element without cut points, or cut into
// fewer than two pieces, goes whole. Everything that needs memory is made
// before the drawing changes; nothing to erase opens no undo record. The
// record (type 63) keeps the element before and the kept pieces after, so
// undo gives back the element where it stood.
#pragma once

#include <cstdint>

class CFsDoc;
class CMxTrackPath;
class VCKOperate;

inline constexpr int32_t kClipEraseUndo = 63;

// The selection must be exactly the recorded elements. Empties the path
// whatever happens, leaves nothing selected and has the views redrawn.
// 1 when something was erased (the operation then marks the document
// modified and refreshes its grips), else 0.
int ApplyPieceErase(VCKOperate& op, CFsDoc& doc, CMxTrackPath& records);

// The kinds an erase can cut: line, arc, circle, ellipse, elliptic arc and
// spline.
bool IsErasableKind(int32_t type);
