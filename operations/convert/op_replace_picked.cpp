/*
 * Carries a conversion from pick to clean-up within one click. step_ is 1 from the pick until the
 * answer has been dealt with, which lets a derived class draw its feedback while the question is
 * open.
 */
#include "operations/convert/op_replace_picked.h"

#include <new>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "entities/group/group.h"
#include "operations/convert/convert_pick.h"
#include "platform/ui.h"

int VCKOpReplacePicked::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    CFsDoc& doc = *document_;
    DocumentFrame& frame = documentFrame();
    (void)doc.ClearSelection(0);
    const int32_t index = NearestShownEntity(doc, snapped);
    // The selection is already cleared here, so a click that finds nothing suitable also
    // deselects.
    if (index < 0 || doc.RootGroup()->At(index)->GetType() != type_) {
        UpdatePrompt(1);
        return 0;
    }
    entityIndex_ = index;
    doc.lastInputPoint = snapped;
    (void)doc.SelectEntity(index);
    step_ = 1;
    frame.UpdateAllViews(doc, 0, nullptr);
    (void)ToggleFeedback();

    const MessageAnswer answer =
        ui().messageBox(question_, u"", MessageButtons::OkCancel, MessageIcon::Question);
    if (answer == MessageAnswer::Ok) {
        (void)ToggleFeedback();
        busy_ = 1;
        // Caught here so that busy_ and step_ are reset even when memory runs out; otherwise the
        // operation would stay at step 1.
        try {
            Replace(doc, index);
        } catch (const std::bad_alloc&) {
            // The swap is made whole or not at all (entity_swap.h).
        }
        busy_ = 0;
    } else {
        (void)doc.ClearSelection(0);
    }
    step_ = 0;
    frame.UpdateAllViews(doc, 0, nullptr);
    UpdatePrompt(1);
    return 1;
}

int VCKOpReplacePicked::OnKeyIn()
{
    return OnTypedPoint();
}
