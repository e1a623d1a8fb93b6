// Grips of the operation base: the small boxes on the key points of the
// selected entities, and their drag.
//
//   RebuildGrips, ClearGrips          the document's grip list
//   HitTestGrips, ClearGripDrag       the grips under a press and their copies
//   MoveGripCopies                    the drag preview
//   DragGrips                         the release: reshape, copy or move
//   GetGripBoxBounds, GetGripDragBounds, DrawGripBoxes
//
// A grip record holds the grip's flags in its first word (1 vertex, 2
// centre of the entity's box, 0x100 not hittable, 0x200 not drawn) and its
// number within its entity in the second, the number MoveGrip takes: 0
// moves the whole entity by its box centre, n moves vertex n − 1. The list
// is walked against the selection's index list: each number-0 grip starts
// the next selected entity.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "environment/option_values.h"
#include "operations/operate.h"
#include "operations/xor_draw.h"

namespace {

// The low bits say what a grip is and the high bits what may be done with it, so they combine
// freely: a centre grip of a later entity under forced display ends up as 0x302. Test them with a
// mask, never by equality.
constexpr int32_t kGripCentre = 2;
constexpr int32_t kGripNotHittable = 0x100;
constexpr int32_t kGripNotDrawn = 0x200;
// A later entity's grips while grips are forced: shown but not pressed.
constexpr int32_t kGripFollower = kGripNotHittable | kGripNotDrawn;

constexpr double kDuplicateTolerance = 1e-6;
// Each grip thus counts as a 12 mm square whatever a view's scale, while the box itself is drawn
// in device pixels.
constexpr double kGripBoxMm = 6; // half the box counted for redrawing
// As large as the outer vertex box, so a press anywhere inside that box hits. A centre box is
// drawn at half this size but is hit over the same reach.
constexpr double kGripHitPixels = 6;
constexpr int32_t kCentreBoxPixels = 3;
constexpr int32_t kOuterBoxPixels = 6;
constexpr int32_t kInnerBoxPixels = 5;
// An AND mask: it clears the bit 0x10000 and leaves the other status bits as they were.
constexpr uint32_t kDeselect = 0xFFFEFFFF;

constexpr int kHintGrips = 0x10007;
constexpr int kHintAfterDrag = 0x10000004;

// Undo records of the drag.
constexpr int32_t kUndoMoveSelection = 41; // also reshaping in place
constexpr int32_t kUndoCopySelection = 43;
constexpr int32_t kUndoReshapedCopies = 62;

bool GripsEnabled()
{
    // Two settings must agree: a largest entity count of 0 switches grips off just as the drag
    // option does.
    const GeneralOptions& g = Options().General;
    return g.dynamicDrag != 0 && g.dragPointEntityMax > 0;
}

bool IsEmptyRect(const DBox& box)
{
    // The comparisons are negated so that a box with a NaN side also counts as empty. A box
    // without width or without height is empty too.
    return !(box.maxX > box.minX) || !(box.maxY > box.minY);
}

void UpdateAllViews(const CFsDoc& doc, int hint, const DBox& area)
{
    for (CFsView* view : doc.Views())
        view->OnUpdate(hint, &area);
}

DBox EntityBox(const CKRsVt& entity)
{
    DBox box = DBox::Empty();
    (void)entity.GetBoundingBox(box);
    return box;
}

} // namespace

void VCKOperate::GetGripBoxBounds(DBox& out) const
{
    out = DBox::Zero();
    if (!document_)
        return;
    for (const tagDVT2DMN& grip : document_->grips) {
        out.Add(tagDVT2D{grip.x - kGripBoxMm, grip.y - kGripBoxMm});
        out.Add(tagDVT2D{grip.x + kGripBoxMm, grip.y + kGripBoxMm});
    }
}

void VCKOperate::GetGripDragBounds(DBox& out) const
{
    out = DBox::Zero();
    if (!GripsEnabled())
        return;
    // A copy may be null when its entity gave no clone, and such places are skipped. The copies
    // are measured as last moved, so this has to run before ClearGripDrag.
    for (size_t i = 0; i < hitGrips_.size() && i < gripDragCopies_.size(); ++i)
        if (gripDragCopies_[i])
            out.Add(EntityBox(*gripDragCopies_[i]));
}

void VCKOperate::RebuildGrips(int clearDrag, int invalidate)
{
    if (!GripsEnabled()) {
        ClearGrips(clearDrag, invalidate);
        return;
    }
    if (!document_)
        return;
    DBox area = DBox::Zero();
    // The old boxes are measured before the list is emptied; otherwise grips that disappear would
    // stay on the screen.
    if (invalidate)
        GetGripBoxBounds(area);
    if (clearDrag)
        ClearGripDrag();

    CKVt2DMNAr& grips = document_->grips;
    grips.clear();
    const CKRsVtGrp& root = *document_->RootGroup();
    const std::vector<uint32_t>& selected = document_->selection.indices;
    const size_t most = static_cast<size_t>(Options().General.dragPointEntityMax);
    const bool forced = ForcesGripDisplay() != 0;
    // Over the limit there are no grips unless they are forced, and then only the first entities
    // get them. With a limit of 3 and 5 selected, forced display takes entities 0 to 2, and those
    // of 1 and 2 are marked as followers.
    if ((!selected.empty() && selected.size() <= most) || forced) {
        CKVt2DMNAr own;
        for (size_t k = 0; k < std::min(selected.size(), most); ++k) {
            // The selection's list may name an entity past the end of the group; the walk stops
            // there and keeps the grips gathered so far.
            if (selected[k] >= static_cast<uint32_t>(root.Count()))
                break;
            if (root.At(static_cast<int32_t>(selected[k]))->GetGrips(own) <= 0)
                continue;
            if (forced && k > 0)
                for (tagDVT2DMN& grip : own)
                    grip.tag |= kGripFollower;
            grips.insert(grips.end(), own.begin(), own.end());
        }
    }
    // A grip on the place of an earlier one is hit but not drawn.
    for (size_t j = 1; j < grips.size(); ++j)
        for (size_t i = 0; i < j; ++i)
            if (std::fabs(grips[i].x - grips[j].x) < kDuplicateTolerance &&
                std::fabs(grips[i].y - grips[j].y) < kDuplicateTolerance) {
                // Only drawing is suppressed. HitTestGrips looks at the other flag, so a press on
                // a corner shared by two entities still takes both grips and drags them together.
                // Of three grips on one place, the first stays drawn.
                grips[j].tag |= kGripNotDrawn;
                break;
            }

    // One update covers the old places and the new ones, so moved, added and removed grips are all
    // redrawn.
    if (invalidate) {
        DBox now;
        GetGripBoxBounds(now);
        area.Add(now);
        if (!IsEmptyRect(area))
            UpdateAllViews(*document_, kHintGrips, area);
    }
}

void VCKOperate::ClearGrips(int clearDrag, int invalidate)
{
    DBox area = DBox::Zero();
    // Measured before the list is cleared below, as nothing is left to measure afterwards.
    if (document_ && invalidate && !document_->grips.empty())
        GetGripBoxBounds(area);
    if (clearDrag)
        ClearGripDrag();
    if (document_)
        document_->grips.clear();
    if (!IsEmptyRect(area))
        InvalidateDrawingRect(area);
}

int VCKOperate::HitTestGrips(tagDVT2D point)
{
    if (!GripsEnabled() || !document_ || !view_ || !(view_->Context().scaleX > 0))
        return 0;
    // Pixels become sheet units here, so the reach feels the same at any zoom: at 2 pixels per mm
    // it is 3 mm to each side.
    const double tolerance = kGripHitPixels / view_->Context().scaleX;
    const CKVt2DMNAr& grips = document_->grips;
    const std::vector<uint32_t>& selected = document_->selection.indices;

    std::vector<uint32_t> grip, entity;
    // The cursor is the place in the selection of the entity whose grips are being read. With grip
    // numbers 0, 1, 2, 0, 1 and the selection {4, 9}, the first 0 leaves it at 0 and the second
    // moves it to 1, so the last two grips belong to entity 9.
    size_t cursor = 0;
    bool started = false, entityHit = false;
    for (size_t i = 0; i < grips.size(); ++i) {
        if (grips[i].direction == 0) { // the first grip of the next entity
            if (started)
                ++cursor;
            started = true;
            entityHit = false;
        }
        if (!started || cursor >= selected.size())
            break;
        // At most one grip per entity is taken, the first in list order, so no entity is cloned or
        // reshaped twice in one drag.
        if (entityHit || (grips[i].tag & kGripNotHittable))
            continue;
        if (std::fabs(grips[i].x - point.x) <= tolerance &&
            std::fabs(grips[i].y - point.y) <= tolerance) {
            grip.push_back(static_cast<uint32_t>(i));
            entity.push_back(selected[cursor]);
            entityHit = true;
        }
    }

    // The same grips as at the last press: the drag in hand goes on.
    if (!hitGrips_.empty() && hitGrips_.size() == grip.size()) {
        // Neither list holds a grip twice and their sizes are equal, so finding each new grip
        // among the old ones proves the sets equal.
        bool same = true;
        for (uint32_t g : grip)
            if (std::find(hitGrips_.begin(), hitGrips_.end(), g) == hitGrips_.end())
                same = false;
        if (same)
            return 1;
    }
    // From here the three lists are filled in step: place i names the grip, its entity and that
    // entity's copy. A failed clone stays in as null to keep them aligned.
    ClearGripDrag();
    hitGrips_ = std::move(grip);
    hitEntities_ = std::move(entity);
    const CKRsVtGrp& root = *document_->RootGroup();
    for (uint32_t index : hitEntities_)
        gripDragCopies_.push_back(root.At(static_cast<int32_t>(index))->Clone());
    return hitGrips_.empty() ? 0 : 1;
}

void VCKOperate::ClearGripDrag()
{
    if (!GripsEnabled())
        return;
    hitGrips_.clear();
    hitEntities_.clear();
    gripDragCopies_.clear();
}

void VCKOperate::MoveGripCopies(tagDVT2D point)
{
    // In state 3 the selection is dragged as a whole and no copy follows the cursor. The hit grips
    // are positions in the document's list, so that list must not be rebuilt between the press and
    // this call.
    if (!GripsEnabled() || !document_ || hitGrips_.empty() ||
        gripDragCopies_.size() != hitGrips_.size() || gripDragState_ == 3)
        return;
    CKRsVtGrp* root = document_->RootGroup();
    for (size_t i = 0; i < hitGrips_.size(); ++i) {
        // Only the copy is changed; the entity itself keeps its shape until DragGrips. The point
        // passed is the absolute position, not a step since the last call.
        const tagDVT2DMN& grip = document_->grips[hitGrips_[i]];
        if ((grip.tag & kGripNotHittable) || !gripDragCopies_[i])
            continue;
        (void)gripDragCopies_[i]->MoveGrip(root, point, grip.direction);
    }
}

void VCKOperate::DrawGripBoxes(CKDrawContext& ctx)
{
    if (!GripsEnabled() || !document_ || !ctx.dc)
        return;
    DeviceContext& dc = *ctx.dc;
    const Pen gripPen = GripPen();
    for (const tagDVT2DMN& grip : document_->grips) {
        if (grip.tag & kGripNotDrawn)
            continue;
        const Pen oldPen = dc.selectPen(gripPen);
        const Brush oldBrush = dc.selectBrush(Brush::null());
        // The pen, brush and drawing mode are put back after each grip, so the context leaves the
        // loop as it came. The null brush keeps the boxes hollow.
        const Rop2 oldRop = dc.setRop2(Rop2::CopyPen);
        const DcPoint p = ctx.ToDevice({grip.x, grip.y});
        if (grip.tag & kGripCentre) {
            (void)dc.rectangle(p.x - kCentreBoxPixels, p.y - kCentreBoxPixels,
                               p.x + kCentreBoxPixels, p.y + kCentreBoxPixels);
        } else {
            (void)dc.rectangle(p.x - kOuterBoxPixels, p.y - kOuterBoxPixels, p.x + kOuterBoxPixels,
                               p.y + kOuterBoxPixels);
            (void)dc.rectangle(p.x - kInnerBoxPixels, p.y - kInnerBoxPixels, p.x + kInnerBoxPixels,
                               p.y + kInnerBoxPixels);
        }
        (void)dc.setRop2(oldRop);
        (void)dc.selectBrush(oldBrush);
        (void)dc.selectPen(oldPen);
    }
    // The copies exist from the press on, but they are shown only once a drag state is set.
    if (gripDragState_ < 1)
        return;
    const Pen rubberBand = RubberBandPen();
    for (const std::unique_ptr<CKRsVt>& copy : gripDragCopies_)
        if (copy)
            (void)copy->DrawWithPen(ctx, Rop2::CopyPen, rubberBand, document_->RootGroup());
}

void VCKOperate::DragGrips(tagDVT2D point, uint32_t keys, int cancel)
{
    // State 3 needs no grips, so it passes even when they are switched off.
    if (!document_ || !(GripsEnabled() || gripDragState_ == 3) ||
        gripDragCopies_.size() != hitGrips_.size())
        return;
    CFsDoc& doc = *document_;
    CKRsVtGrp& root = *doc.RootGroup();
    CKUndoMgr& undo = doc.UndoManager();
    const bool shift = (keys & MK_SHIFT) != 0;
    const bool alt = (keys & kGripAltKey) != 0;

    // The area gathers what was on the screen before the edit and, further down, what is there
    // after it, for a single update at the end.
    DBox area, box;
    GetGripDragBounds(area);
    GetGripBoxBounds(box);
    area.Add(box);
    const auto takeSelection = [&] {
        DBox selected;
        if (root.GetSelectedBoundingBox(selected))
            area.Add(selected);
    };

    // A cancelled drag or one without a snap point changes no entity but still runs the clean-up
    // at the end.
    bool apply = cancel == 0 && HasSnapPoint() != 0;
    // On-element snapping alone: a grip off an entity's centre is dragged
    // only with its copy in hand.
    if (GetSnapFlags() == SnapKind::OnElement && gripDragState_ < 3) {
        const bool centre = !hitGrips_.empty() && (doc.grips[hitGrips_[0]].tag & kGripCentre);
        if (HasSnapPoint() == 0 || (!centre && (gripDragCopies_.empty() || !gripDragCopies_[0])))
            apply = false;
    }
    if (apply && gripDragState_ == 3) {
        // The selection dragged away from its grips.
        const tagDVT2D delta = point - gripDragStart_;
        takeSelection();
        if (shift) {
            if (undo.BeginRecord(kUndoCopySelection, UndoParam(), 1)) {
                // The clones are taken before SelectAll touches the selection. Each one appended
                // is then marked selected, which is what makes MoveSelected act on it.
                std::vector<std::unique_ptr<CKRsVt>> copies = root.CloneSelected();
                (void)root.SelectAll(1, &doc.selection);
                for (std::unique_ptr<CKRsVt>& copy : copies)
                    if (copy && root.AppendEntity(std::move(copy), 1) > 0)
                        root.At(root.Count() - 1)->OrStatus(kStatusSelected);
                (void)root.MoveSelected(delta.x, delta.y);
                // The index list is gathered anew because the grips are rebuilt from it, not from
                // the entities' status.
                root.CollectSelection(doc.selection);
                undo.EndRecord(1);
            }
        } else if (undo.BeginRecord(kUndoMoveSelection, UndoParam(), 1)) {
            (void)root.MoveSelected(delta.x, delta.y);
            // Moved entities have their extents worked out again before the record is closed.
            for (int32_t i = 0; i < root.Count(); ++i)
                if (root.At(i)->IsSelected())
                    root.At(i)->GetExtent(nullptr, &root);
            (void)root.GetSelectedExtent(nullptr);
            undo.EndRecord(1);
        }
        takeSelection();
        SetModifiedAndRefreshGrips(1);
    } else if (apply && (gripDragState_ == 1 || gripDragState_ == 2)) {
        std::vector<int32_t> indices(hitEntities_.begin(), hitEntities_.end());
        // The grip numbers are copied out now, while the hit positions still match the grip list;
        // the edit below refreshes the grips.
        std::vector<int32_t> numbers;
        for (uint32_t g : hitGrips_)
            numbers.push_back(doc.grips[g].direction);
        const auto takeEntities = [&] {
            DBox entities;
            if (!indices.empty() && root.GetIndicesBoundingBox(static_cast<int32_t>(indices.size()),
                                                               indices.data(), entities))
                area.Add(entities);
        };
        // Alt wins over Shift: only Shift without Alt makes copies, and both keys together reshape
        // in place.
        if (alt || !shift) {
            // Reshaped in place.
            takeEntities();
            UndoParam param(static_cast<int32_t>(indices.size()));
            param.indices = indices;
            if (undo.BeginRecord(kUndoMoveSelection, param, 1)) {
                bool changed = false;
                for (size_t i = 0; i < indices.size(); ++i) {
                    CKRsVt& entity = *root.At(indices[i]);
                    if (entity.MoveGrip(&root, point, numbers[i]) != 0) {
                        // The kinds that cache their extent (arcs, ellipses,
                        // polylines) must not keep the old shape's.
                        entity.GetExtent(nullptr, &root);
                        root.NoteEdited(indices[i]);
                        changed = true;
                    }
                }
                if (changed)
                    (void)root.GetSelectedExtent(nullptr);
                undo.EndRecord(changed ? 1 : 0);
                if (changed) {
                    // Relative typed input counts from this point. After a release at (100, 50),
                    // typing 10,5 in millimetres at 1:1 gives (110, 45).
                    doc.lastInputPoint = point;
                    takeEntities();
                    SetModifiedAndRefreshGrips(1);
                }
            } else {
                undo.EndRecord(0);
            }
        } else if (undo.BeginRecord(kUndoReshapedCopies, UndoParam(), 1)) {
            // Reshaped copies beside the entities, not selected.
            for (size_t i = 0; i < indices.size(); ++i) {
                // Cloned from the entity and not from the preview copy. Copies are appended at the
                // end, so the indices still to come stay valid.
                std::unique_ptr<CKRsVt> copy = root.At(indices[i])->Clone();
                if (!copy)
                    continue;
                area.Add(EntityBox(*copy));
                (void)copy->MoveGrip(&root, point, numbers[i]);
                copy->GetExtent(nullptr, &root); // the clone's is the original's
                copy->AndStatus(kDeselect);
                (void)root.AppendEntity(std::move(copy), 1);
            }
            takeSelection();
            undo.EndRecord(1);
            SetModifiedAndRefreshGrips(1);
        }
    }

    // The drag ends whatever became of it.
    gripDragState_ = 0;
    // The preview copies are measured once more before they are dropped, so their last outlines
    // are erased.
    GetGripDragBounds(box);
    area.Add(box);
    GetGripBoxBounds(box);
    area.Add(box);
    // The hit positions go before the list they point into is rebuilt. The rebuild sends no update
    // of its own, as the one below covers the new boxes too.
    ClearGripDrag();
    RebuildGrips(0, 0);
    GetGripBoxBounds(box);
    area.Add(box);
    UpdateAllViews(doc, kHintAfterDrag, area);
}
