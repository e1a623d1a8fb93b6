#include "document/child_frame_layout.h"

#include <cmath>

#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "environment/option_values.h"
#include "raster/edit/img_layer.h"
#include "resources/command_ids.h"

DcRect ChildFrameCreateRect(DcSize client, int32_t openDocuments, int32_t captionHeight)
{
    const int32_t n = openDocuments < 6 ? openDocuments : ((openDocuments - 6) % 5) + 1;
    const int32_t offset = (n - 1) * kChildFrameCascade;
    int32_t height = client.cy * 11 / 12;
    int32_t width = client.cx * 11 / 12;
    const int32_t limit = static_cast<int32_t>(std::trunc(1.414 * height)) - captionHeight - 16;
    if (width >= limit)
        width = limit;
    else
        height = static_cast<int32_t>(std::trunc((width + captionHeight + 16) / 1.414));
    return {offset, offset, offset + width, offset + height};
}

int32_t NextPlacementSlot(int32_t& counter)
{
    ++counter;
    // Unsigned, so that a counter past the int range still cycles.
    return static_cast<int32_t>((static_cast<uint32_t>(counter) - 1u) % kChildFrameSlots) + 1;
}

ChildFramePlacement ChildFramePlacementOf(int32_t slot, DcSize parentClient, int32_t step,
                                          bool backgroundOpen)
{
    // Documents opened for internal processing stay invisible, off screen.
    if (backgroundOpen)
        return {{-1000, -1000, 1, 1}, false};
    const int32_t inset = step * (kChildFrameSlots - slot);
    return {{step * (slot - 1), step * (slot - 1), parentClient.cx - inset - 1,
             parentClient.cy - inset - 1},
            true};
}

void OnChildFrameSize(CFsView* activeView, const CFsDoc& doc)
{
    if (!activeView)
        return;
    if (std::fabs(activeView->zoom - 1.0) <= 1e-6) {
        activeView->virtualWidth = 0;
        return;
    }
    (void)activeView->UpdateScrollSizes(); // a sheet it cannot size keeps its old area
    documentFrame().UpdateAllViews(doc, 0, nullptr);
}

namespace {

// The interpreter switches only for a layer with an image that is not
// already its current one: a switch stores the current layer's work
// images.
void makeActiveLayerCurrent(CFsDoc& doc)
{
    if (!doc.HasLayerTable())
        return;
    const int32_t engineLayer = doc.Layer(doc.activeLayer).engineLayer;
    currentRasterLayerNumber = engineLayer;
    if (engineLayer >= 0 && engineLayer != engineCurrentLayerNumber)
        (void)SetCurrentLayer(engineLayer); // a missing image shows in the next command
}

void leaveSelection(CFsDoc& doc)
{
    (void)doc.ClearSelection(0); // nothing selected is no failure
    if (doc.drawableOnly == 0)
        return;
    doc.drawableOnly = 0;
    if (!doc.HasLayerTable())
        return;
    // Both sizes by the horizontal resolution.
    (void)doc.Layer(doc.activeLayer)
        .SelectSpeckles(0, Options().SpeckleX * doc.pixelsPerMmX,
                        Options().SpeckleY * doc.pixelsPerMmX);
}

} // namespace

void OnChildFrameActivate(CFsView* activated, CFsView* deactivated)
{
    CFsDoc* on = activated ? &activated->Document() : nullptr;
    CFsDoc* off = deactivated ? &deactivated->Document() : nullptr;
    if (on && off && on == off)
        return;
    const bool eraserFollows = off && off->Operations().CurrentOperation() == ID_EDIT_RS_ERASE;
    if (eraserFollows)
        off->OnSelectEscape();
    if (off)
        leaveSelection(*off);
    if (!on)
        return;
    // The layer first: the eraser starts on the activated document's image.
    makeActiveLayerCurrent(*on);
    if (!eraserFollows)
        return;
    DocumentOperations& operations = on->Operations();
    operations.StartOperation(ID_EDIT_RS_ERASE);
    operations.OperationViewActivate(*activated, 5);
    documentFrame().UpdateAllViews(*on, 0, nullptr);
}
