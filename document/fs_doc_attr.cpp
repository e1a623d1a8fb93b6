// Commands that change where the selected entities lie or how their lines
// are drawn: the six alignments on the first selected item, the line-type
// dialog, the toolbar's current pen given to the selection, and the
// radius-and-centre dialog of the arc and circle input.
//
// Line attributes belong to the selected entities that carry a line: the
// selection less its construction lines, texts and groups. Changes of
// attributes open one undo record (type 25) only when something changes.
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_chx_ltype.h"
#include "dialogs/model/dlg_chx_r.h"
#include "document/doc_change.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "environment/option_values.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int32_t kUndoChxLtype = 25;
constexpr int32_t kUndoMoveTransVt = 41;

// The selected entities that can carry a line attribute.
int32_t lineCarriers(const CKSelection& s)
{
    return s.total - s.constructionLines - s.perType[kTypeText - 1] - s.groups;
}

// Line types and width classes of the selected carriers, in array order.
struct LineAttrBlock {
    std::vector<int32_t> types;
    std::vector<int32_t> widths;

    LineAttrBlock(const CKRsVtGrp& root, int32_t n)
        : types(static_cast<size_t>(n)), widths(static_cast<size_t>(n))
    {
        int32_t count = n;
        root.GetSelectedLineAttrs(count, types.data(), widths.data());
        types.resize(static_cast<size_t>(count));
        widths.resize(static_cast<size_t>(count));
    }
    bool Empty() const { return types.empty(); }
    // Whether every entity has the first one's type and width.
    bool AllAsFirst() const
    {
        return std::all_of(types.begin(), types.end(), [&](int32_t t) { return t == types[0]; }) &&
               std::all_of(widths.begin(), widths.end(), [&](int32_t w) { return w == widths[0]; });
    }
};

bool isGrouped(const CKRsVt& e)
{
    return (e.GetStatus() & (kStatusGroupHead | kStatusGroupMember)) != 0;
}

// The box of the selection entry at `k` (its whole group's for a grouped
// entity) and the entry past its run: a group's run reaches the entry of
// its last member.
size_t itemAt(const CKRsVtGrp& root, const std::vector<uint32_t>& entries, size_t k, DBox& box,
              bool& found)
{
    const auto index = static_cast<int32_t>(entries[k]);
    const CKRsVt& e = *root.At(index);
    if (!isGrouped(e)) {
        found = e.GetBoundingBox(box) != 0;
        return k + 1;
    }
    int32_t last = index;
    found = root.GetGroupExtent(index, box, last) != 0;
    size_t end = k;
    while (end < entries.size() && static_cast<int32_t>(entries[end]) != last)
        ++end;
    return end < entries.size() ? end + 1 : k + 1;
}

// The shift that aligns `box` on `reference` by the command.
tagDVT2D alignShift(uint32_t command, const DBox& reference, const DBox& box)
{
    const DBox& r = reference;
    switch (command) {
    case ID_MODIFY_ALIGN_LEFT: return {r.minX - box.minX, 0};
    case ID_MODIFY_ALIGN_CENTER: return {(r.minX + r.maxX) / 2 - (box.minX + box.maxX) / 2, 0};
    case ID_MODIFY_ALIGN_RIGHT: return {r.maxX - box.maxX, 0};
    case ID_MODIFY_ALIGN_TOP: return {0, r.minY - box.minY}; // sheet y grows downwards
    case ID_MODIFY_ALIGN_MIDDLE: return {0, (r.minY + r.maxY) / 2 - (box.minY + box.maxY) / 2};
    case ID_MODIFY_ALIGN_BOTTOM: return {0, r.maxY - box.maxY};
    default: return {0, 0};
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Align

void CFsDoc::AlignSelected(uint32_t command)
{
    documentFrame().SetLastCommand(command);
    CKRsVtGrp& root = root_;
    const std::vector<uint32_t> entries = selection.indices;
    if (entries.empty())
        return;
    DBox reference = DBox::Zero();
    bool found = false;
    size_t k = itemAt(root, entries, 0, reference, found);

    // The entities move whether or not the record opened.
    DocumentChange change(*this);
    (void)change.Open(kUndoMoveTransVt);
    bool moved = false;
    while (k < entries.size()) {
        DBox box = DBox::Zero();
        const size_t next = itemAt(root, entries, k, box, found);
        const tagDVT2D d = found ? alignShift(command, reference, box) : tagDVT2D{0, 0};
        if (d.x != 0 || d.y != 0) {
            for (size_t j = k; j < next; ++j)
                root.At(static_cast<int32_t>(entries[j]))->Move(d.x, d.y);
            moved = true;
        }
        k = next;
    }
    for (uint32_t index : entries) {
        root.At(static_cast<int32_t>(index))->GetExtent(nullptr, &root);
        root.NoteEdited(static_cast<int32_t>(index));
    }
    (void)root.GetSelectedExtent(nullptr);
    change.Close(1);
    if (moved)
        SetModifiedFlag(1);
    (void)root.SelectAll(1, &selection);
    documentFrame().UpdateAllViews(*this, 0, nullptr);
}

// ---------------------------------------------------------------------------
// Line type and pen

void CFsDoc::OnLineTypeChange()
{
    const int32_t n = lineCarriers(selection);
    if (n <= 0)
        return;
    const LineAttrBlock block(root_, n);
    if (block.Empty())
        return;
    const OptionValues& options = Options();
    CDlgChxLtype dialog(block.types[0], block.widths[0], options.CurrentLineWidths,
                        options.CurrentLineTypes, options.DisplayUnit);
    if (dialogHost().Show(dialog) != kIdOk)
        return;
    // A mixed selection takes the values shown even when they are the
    // first entity's.
    if (dialog.lineType == block.types[0] && dialog.widthClass == block.widths[0] &&
        block.AllAsFirst())
        return;
    SetModifiedFlag(1);
    DocumentChange change(*this);
    if (!change.OpenOrRefuse(kUndoChxLtype, {}, n))
        return;
    root_.SetSelectedLineAttr(dialog.lineType, dialog.widthClass, 0);
    change.Commit();
}

CFsDoc::CommandState CFsDoc::OnUpdateLineTypeChange() const
{
    return {lineCarriers(selection) >= 1, false};
}

void CFsDoc::ApplyPenToSelection(int which)
{
    const int32_t n = lineCarriers(selection);
    if (n <= 0)
        return;
    const LineAttrBlock block(root_, n);
    if (block.Empty())
        return;
    const int32_t type = Options().MparamDrawSettings.lineType;
    const int32_t width = Options().MparamDrawSettings.widthClass;
    if (block.types[0] == type && block.widths[0] == width && (n == 1 || block.AllAsFirst()))
        return;
    // No change without its undo step.
    DocumentChange change(*this);
    if (!change.OpenOrRefuse(kUndoChxLtype, {}, n))
        return;
    root_.SetSelectedLineAttr(type, width, which);
    change.Commit();
}

// ---------------------------------------------------------------------------
// Radius and centre

int CFsDoc::EditRadiusAndCenter(tagDVT2D& centre, double& radius)
{
    double widthMm = sheetWidth, heightMm = sheetHeight;
    if (HasLayerTable()) {
        MakeEngineLayerCurrent(activeLayer);
        const reditLayerStatus status = CurrentLayerStatus();
        widthMm = status.imageWidth / pixelsPerMmX;
        heightMm = status.imageHeight / pixelsPerMmY;
    }
    int32_t numerator = 1, denominator = 1;
    GetMeasureScale(numerator, denominator);
    const double ratio = numerator > 0 && denominator > 0 ? double(numerator) / denominator : 1;

    RadiusCenterRequest request;
    request.unit = Options().DisplayUnit;
    request.sheetWidthMm = widthMm / ratio;
    request.sheetHeightMm = heightMm / ratio;
    request.radiusMm = radius;
    request.xMm = centre.x;
    request.yMm = heightMm - centre.y;
    request.dpiX = resolutionX;
    request.dpiY = resolutionY;
    request.ratio = ratio;
    DlgChxR dialog(request);
    int changed = 0;
    if (dialogHost().Show(dialog) == kIdOk) {
        Options().DisplayUnit = dialog.Request().unit;
        if (dialog.radiusMm != request.radiusMm || dialog.xMm != request.xMm ||
            dialog.yMm != request.yMm) {
            radius = dialog.radiusMm;
            centre = {dialog.xMm, heightMm - dialog.yMm};
            changed = 1;
        }
    }
    (void)ClearSelection(1);
    return changed;
}
