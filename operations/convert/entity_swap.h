// One entity replaced by a new one under one undo record: the replacing
// step the arc-to-circle and polyline-to-curve operations share.
//
//   SwapEntityWithUndo   the replacement, all or nothing
//   DrawsOnScreen        whether a feedback goes to this context
#pragma once

#include <cstdint>
#include <memory>

#include "operations/convert/convert_pick.h"

class CFsDoc;
class CKRsVt;
struct CKDrawContext;

// Replaces the root-group entity at `index` by `replacement`, which gets a
// fresh id and the entity's array slot (convert_pick.h), under an undo
// record of `type` given that entity; the document is marked modified and
// the selection is left empty. Everything the swap needs is made before
// the record opens: when memory or the record is refused, the drawing, its
// draw order, its selection and the undo steps stay as they were and the
// answer is false.
bool SwapEntityWithUndo(CFsDoc& doc, int32_t index, std::unique_ptr<CKRsVt> replacement,
                        int32_t type, DrawPlace place);

// A screen, not paper.
bool DrawsOnScreen(const CKDrawContext& ctx);
