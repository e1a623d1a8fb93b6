// What partial and section erase share beside the apply step.
//
//   RecordErasePiece      an erase record into the path, once
//   DeselectAllEntities   nothing selected, the record emptied
//   RedrawElementIn       every view of the document redraws an element
//   DrawsEraseBand        the band goes onto screens only
#pragma once

#include <cstdint>

class CFsDoc;
class CKRsVt;
class CMxTrackPath;
struct CKDrawContext;
struct CMxPtrk;

// Update hints: an element's highlight changed; an element redrawn.
inline constexpr int kHintElementChanged = 18;
inline constexpr int kHintEntityRedraw = 3;

// Appends the record with the box of its section unless an equal record is
// there already; that one is removed instead when `replaces` is non-zero.
void RecordErasePiece(CMxTrackPath& path, const CMxPtrk& record, int replaces);
void DeselectAllEntities(CFsDoc& doc);
void RedrawElementIn(const CFsDoc& doc, const CKRsVt& element, int hint);
bool DrawsEraseBand(const CKDrawContext& ctx);
