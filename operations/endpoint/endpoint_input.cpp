/*
 * Keeps an entity's selected bit and the document's selection record in step, and decides when
 * previews are drawn and views repainted. SelectOne and DeselectOne ignore indices outside the
 * root group.
 */
#include "operations/endpoint/endpoint_input.h"

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "operations/operate.h"

namespace endpoint {

bool DrawsBand(const CKDrawContext& ctx)
{
    return ctx.dc && !ctx.IsPrinting() && ctx.DeviceTechnology() == Technology::RasterDisplay;
}

void SelectOne(CFsDoc& doc, int32_t index)
{
    CKRsVtGrp& root = *doc.RootGroup();
    if (index < 0 || index >= root.Count())
        return;
    CKRsVt* e = root.At(index);
    // An entity already selected is left alone, so the selection record is not updated twice for
    // it.
    if (e->IsSelected())
        return;
    e->OrStatus(kStatusSelected);
    doc.selection.UpdateEntity(*e, static_cast<uint32_t>(index), 0);
}

void DeselectOne(CFsDoc& doc, int32_t index)
{
    CKRsVtGrp& root = *doc.RootGroup();
    if (index < 0 || index >= root.Count())
        return;
    CKRsVt* e = root.At(index);
    if (!e->IsSelected())
        return;
    // The bit is cleared first, then the record is told with 1, where selecting passes 0.
    e->AndStatus(~kStatusSelected);
    doc.selection.UpdateEntity(*e, static_cast<uint32_t>(index), 1);
}

void ClearSelectionAtStart(CFsDoc* doc)
{
    // With nothing selected there is no repaint.
    if (doc && !doc->selection.indices.empty()) {
        (void)doc->ClearSelection(0);
        RedrawAllViews(*doc);
    }
}

void RedrawAllViews(CFsDoc& doc)
{
    documentFrame().UpdateAllViews(doc, 0, nullptr);
}

} // namespace endpoint
