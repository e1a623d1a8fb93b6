/*
 * Rounds or chamfers the corner where two lines share an end point. Click() sends a point to
 * PickFirst or PickSecond by step_, and the lines are remembered as indices into the root group,
 * which MakeCorner looks up again. The second pick runs the dialog at once, and a corner that
 * cannot be made brings it back. MakeCorner cuts the two lines, appends the joining arc or line
 * and sets its place in the drawing order.
 */
#include "operations/modify/op_ang_process.h"

#include <cmath>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/display_units.h"
#include "dialogs/model/dlg_ang_pros.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/line.h"
#include "environment/active_document.h"
#include "environment/option_values.h"
#include "geometry/corners.h"
#include "geometry/lines.h"
#include "platform/ui.h"

namespace {

constexpr int32_t kCornerUndo = 29;

// Both coordinates must agree within 1e-10, an absolute limit, so that a computed corner still
// matches a stored end.
bool SameWithin(tagDVT2D a, tagDVT2D b)
{
    return std::abs(a.x - b.x) < 1e-10 && std::abs(a.y - b.y) < 1e-10;
}

// Null for an index out of range or an entity that is not a line; the type test is what makes the
// static_cast valid.
CKRVLine* LineAt(CKRsVtGrp& root, int32_t index)
{
    if (index < 0 || index >= root.Count() || root.At(index)->GetType() != kTypeLine)
        return nullptr;
    return static_cast<CKRVLine*>(root.At(index));
}

// The end of the line at the corner moves to p.
void MoveCornerEnd(CKRVLine& line, tagDVT2D corner, tagDVT2D p)
{
    // The end point is moved without a test of its own, so the line must have one of its ends at
    // the corner.
    if (SameWithin(line.start, corner))
        line.start = p;
    else
        line.end = p;
}

} // namespace

CornerSettings& cornerSettings()
{
    // One set of values for the whole program, so the dialog opens with those last confirmed.
    static CornerSettings settings;
    return settings;
}

std::u16string VCKOpAngProcess::GetKeyInPrompt() const
{
    switch (step_) {
    case 1: return u"直線2を指定";
    case 2: return u"角処理を実行";
    default: return u"直線1を指定";
    }
}

std::u16string VCKOpAngProcess::GetStatusPrompt() const
{
    switch (step_) {
    case 1: return u"直線2を指定してください。";
    case 2: return u"角処理を実行してください。";
    default: return u"直線1を指定してください。";
    }
}

int VCKOpAngProcess::OnLButtonDown(uint32_t, DcPoint point, CFsView* view)
{
    view_ = view;
    tagDVT2D p{};
    if (view)
        view->DeviceToDrawing(point, p);
    // The point is the pressed pixel without a snap; the picks find their line within
    // pickTolerance_.
    const int result = Click(p);
    UpdatePrompt(1);
    return result;
}

int VCKOpAngProcess::OnEnterKey(CFsView* view)
{
    view_ = view;
    tagDVT2D p;
    if (!ReadKeyInPointOrShowError(p))
        return 0;
    (void)Click(p);
    // A typed point that picks nothing still counts as handled, unlike a click, whose result is
    // passed on.
    UpdatePrompt(1);
    return 1;
}

int VCKOpAngProcess::OnRButtonDown(uint32_t, DcPoint, CFsView* view)
{
    view_ = view;
    if (step_ == 0)
        return 0; // the manager shows its context menu
    // Drops the first line and waits for it anew; the views are redrawn only if something was
    // deselected.
    if (step_ == 1 && document_) {
        if (document_->ClearSelection(0))
            RedrawAll();
        step_ = 0;
    }
    UpdatePrompt(1);
    return 1;
}

int VCKOpAngProcess::Click(tagDVT2D p)
{
    if (!document_)
        return 0;
    switch (step_) {
    case 0: return PickFirst(p);
    case 1: return PickSecond(p);
    default: return 0;
    }
}

int VCKOpAngProcess::PickFirst(tagDVT2D p)
{
    CKRsVtGrp& root = *document_->RootGroup();
    int32_t index = -1;
    double d2 = 0;
    // The type is tested before SelectAtPoint, so a click on another kind of entity leaves the
    // selection as it was.
    if (!root.DistanceTo(p, pickTolerance_, index, d2) || !LineAt(root, index))
        return 0;
    if (!root.SelectAtPoint(p, pickTolerance_, 0, &document_->selection))
        return 0;
    document_->lastInputPoint = p;
    first_ = index;
    step_ = 1;
    RedrawAll();
    return 1;
}

int VCKOpAngProcess::PickSecond(tagDVT2D p)
{
    CKRsVtGrp& root = *document_->RootGroup();
    int32_t index = -1;
    double d2 = 0;
    if (!root.DistanceTo(p, pickTolerance_, index, d2))
        return 0;
    const CKRVLine* line2 = LineAt(root, index);
    const CKRVLine* line1 = LineAt(root, first_);
    if (!line1 || !line2)
        return 0;
    tagDVT2D corner;
    if (FindCommonEndPoint(line1->start, line1->end, line2->start, line2->end, corner) != 1)
        return 0;
    if (!root.SelectAtPoint(p, pickTolerance_, 0, &document_->selection))
        return 1; // already selected, as line 1 is
    second_ = index;
    RedrawAll();
    RunCornerDialog();
    // Reached whether the corner was made or the dialog was cancelled; either way both lines are
    // deselected and the next click picks a first line.
    step_ = 0;
    (void)document_->ClearSelection(0);
    RedrawAll();
    return 1;
}

void VCKOpAngProcess::RunCornerDialog()
{
    CornerSettings& settings = cornerSettings();
    // Each turn builds the dialog from the stored settings, so after a failure it reopens with the
    // values just tried.
    for (;;) {
        const CFsDoc* active = dynamic_cast<const CFsDoc*>(ActiveDocumentServices());
        const double dpi = active ? active->resolutionX : Options().DefaultDpi;
        CDlgAngPros dialog(settings.method, settings.length, Options().DisplayUnit,
                           ActiveMeasureRatio(), dpi);
        // The bar shows what the dialog is for while it is open.
        step_ = 2;
        // Step 2 lasts only for this call, which picks up its prompt; step_ is 1 again while the
        // dialog runs.
        UpdatePrompt(1);
        step_ = 1;
        // Leaving by anything but OK changes neither the settings nor the drawing in this turn.
        if (dialogHost().Show(dialog) != kIdOk)
            return;
        settings.method = dialog.mode;
        settings.length = dialog.lengthMm;
        if (MakeCorner())
            return;
    }
}

bool VCKOpAngProcess::MakeCorner()
{
    CKRsVtGrp& root = *document_->RootGroup();
    CKRVLine* line1 = LineAt(root, first_);
    CKRVLine* line2 = LineAt(root, second_);
    if (!line1 || !line2)
        return false;
    const CornerSettings& settings = cornerSettings();
    // Method 0 takes the length as the radius of an arc; other values make a chamfer.
    const bool round = settings.method == 0;
    tagDVT2D corner, centre, t1, t2;
    const int made = round ? CornerLineLine(line1->start, line1->end, line2->start, line2->end,
                                            settings.length, corner, centre, t1, t2)
                           : ChamferLineLine(line1->start, line1->end, line2->start, line2->end,
                                             settings.length, corner, t1, t2);
    if (!made) {
        (void)ui().messageBox(u"角処理ができません", u"", MessageButtons::Ok, MessageIcon::Warning);
        return false;
    }

    // Room for the joint is made before the first change, so that a shortage of memory cannot
    // leave the lines cut without it.
    if (!root.ReserveMore(1))
        return true; // out of memory: nothing changed, and nothing more to ask
    document_->SetModifiedFlag(1);
    CKUndoMgr& undo = document_->UndoManager();
    UndoParam param;
    param.indices = {first_, second_};
    // Opened with both line indices before either line is altered, and closed below only if it did
    // open.
    const bool recorded = undo.BeginRecord(kCornerUndo, param, 1) != 0;

    // Each line keeps the point that lies on it.
    const bool secondOnLine1 = IsPointOnSegment(line1->start, line1->end, t2) != 0;
    const tagDVT2D onLine1 = secondOnLine1 ? t2 : t1;
    const tagDVT2D onLine2 = secondOnLine1 ? t1 : t2;
    MoveCornerEnd(*line1, corner, onLine1);
    MoveCornerEnd(*line2, corner, onLine2);
    root.NoteEdited();

    std::unique_ptr<CKRsVt> joint;
    if (round) {
        auto arc = std::make_unique<CKRVArc>();
        ApplyCurrentAttributes(arc.get());
        arc->lineType = line1->lineType;
        arc->widthClass = line1->widthClass;
        arc->direction = 0;
        arc->centre = centre;
        arc->radius = settings.length;
        // The ends keep the order CornerLineLine gave them, not that of the lines; exchanged under
        // the same direction they would describe the rest of the circle.
        arc->start = t1;
        arc->end = t2;
        arc->width = 0;
        joint = std::move(arc);
    } else {
        auto line = std::make_unique<CKRVLine>();
        ApplyCurrentAttributes(line.get());
        line->lineType = line1->lineType;
        line->widthClass = line1->widthClass;
        line->start = t1;
        line->end = t2;
        line->width = 0;
        joint = std::move(line);
    }
    const std::vector<EntityId> lines{line1->id, line2->id};
    // The result is used as the new number of entities, which puts the joint at count − 1.
    const int32_t count = root.AppendEntity(std::move(joint), 1);
    if (count > 0) {
        // Drawn just above the upper of the two lines.
        const int32_t upper = root.FindTopmostInIdList(lines);
        if (upper >= 0)
            (void)root.SetDrawOrderOfEntity(upper == 0 ? *line1 : *line2, {root.At(count - 1)->id},
                                            1);
    }
    // Closed last, so that the cut lines, the joint and its drawing order belong to one record.
    if (recorded)
        undo.EndRecord(1);
    return true;
}

void VCKOpAngProcess::RedrawAll()
{
    if (document_)
        documentFrame().UpdateAllViews(*document_, 0, nullptr);
}
