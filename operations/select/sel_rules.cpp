/*
 * Holds the decisions that selection operations share: click or window, grips on or off, which
 * option controls to offer, and how a vector selection is finished. The functions keep no state of
 * their own and read the document, the global options and the operation passed in.
 */
#include "operations/select/sel_rules.h"

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "environment/option_values.h"
#include "operations/op_cmd_manager.h"
#include "operations/operate.h"

namespace {

constexpr int32_t kModeCombo = 101;
constexpr int32_t kFilterCheck = 126;
constexpr int32_t kFilterButton = 127;

} // namespace

bool IsClickGesture(tagDVT2D first, tagDVT2D second, double tolerance)
{
    const double dx = second.x - first.x;
    const double dy = second.y - first.y;
    // Compares squares to avoid a root; 0.25 is one half squared. With a tolerance of 4 the limit
    // is 4, so a distance of exactly 2 is still a click.
    return dx * dx + dy * dy <= tolerance * tolerance * 0.25;
}

bool SelectionGripsEnabled()
{
    const GeneralOptions& g = Options().General;
    return g.dynamicDrag != 0 && g.dragPointEntityMax > 0;
}

bool SelectionGripsShown(const CFsDoc* doc, VCKOperate& op)
{
    if (!doc || doc->grips.empty())
        return false;
    const GeneralOptions& g = Options().General;
    const int32_t count = doc->selection.total;
    return (count >= 1 && g.dynamicDrag != 0 && count <= g.dragPointEntityMax) ||
           op.ForcesGripDisplay() != 0;
}

std::vector<int32_t> SelectionOptionControls(const CFsDoc* doc)
{
    // A manager of another type gives null here, which leaves only the mode combo.
    const auto* manager = doc ? dynamic_cast<const COpCmdManager*>(&doc->Operations()) : nullptr;
    const VCKOperate* current = manager ? manager->CurrentOp() : nullptr;
    if (doc && doc->vectorMode && current && !current->GetTitle().empty())
        return {kModeCombo, kFilterCheck, kFilterButton};
    return {kModeCombo};
}

void FinishVectorSelection(VCKOperate& op, CFsDoc& doc, int changed, int gripDragState,
                           int dragStarted)
{
    if (SelectionGripsEnabled())
        op.RebuildGrips(1, 1);
    documentFrame().UpdateAllViews(doc, 0, nullptr);
    // A selection changed during a grip drag meets neither condition, so the dimension selection
    // stays as it is.
    if (changed && gripDragState == 0)
        doc.SyncDimSelectMode();
    if (!changed && !dragStarted)
        doc.LeaveDimSelectMode();
}
