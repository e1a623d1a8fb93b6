/*
 * Finds the box round the current selection, from the root group in vector mode or from the given
 * raster layer otherwise. Only the vector box is widened to a minimum size.
 */
#include "operations/select/selection_box.h"

#include "document/fs_doc.h"
#include "entities/group/group.h"
#include "operations/select/sel_raster.h"

namespace {

// Widens [lo, hi] about its middle so that its half-size is at least `half`.
void widen(double& lo, double& hi, double half)
{
    // With half 4, [0, 2] has a half-size of 1 and grows by 3 each way to [-3, 5].
    const double now = (hi - lo) / 2;
    if (now < half) {
        lo -= half - now;
        hi += half - now;
    }
}

int vectorSelectionBox(CFsDoc& doc, DBox& box)
{
    DBox selected;
    if (doc.selection.total < 1 || !doc.RootGroup()->GetSelectedBoundingBox(selected))
        return 0;
    widen(selected.minX, selected.maxX, doc.screenFactor);
    widen(selected.minY, selected.maxY, doc.screenFactor);
    box = selected;
    return 1;
}

} // namespace

int GetSelectionBox(CFsDoc& doc, DBox& box, int32_t layer)
{
    return doc.vectorMode ? vectorSelectionBox(doc, box) : GetRasterSelectionBox(doc, box, layer);
}
