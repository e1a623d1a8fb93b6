// What the end-point operations share: typed points, the band's device,
// the selection bits of single entities and the redraw after a change.
#pragma once

#include <cstdint>

class CFsDoc;
struct CKDrawContext;
class VCKOperate;

namespace endpoint {

// A typed "x,y" handed to OnPoint as a click without key flags; a reading
// error is shown on the command bar and nothing else happens. 1 when read.
int KeyInAsClick(VCKOperate& op);
// Rubber bands go onto screens only, never onto paper.
bool DrawsBand(const CKDrawContext& ctx);
// The root group's entity at `index` selected or deselected, with the
// selection record following.
void SelectOne(CFsDoc& doc, int32_t index);
void DeselectOne(CFsDoc& doc, int32_t index);
// The start of the right-angle move and the stretch: a selection made
// before the command is cleared and the views repainted.
void ClearSelectionAtStart(CFsDoc* doc);
// Every view of the document repainted later (no hint).
void RedrawAllViews(CFsDoc& doc);

} // namespace endpoint
