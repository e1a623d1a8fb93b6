// What the end-point operations share: the band's device, the selection
// bits of single entities and the redraw after a change.
#pragma once

#include <cstdint>

class CFsDoc;
struct CKDrawContext;

namespace endpoint {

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
