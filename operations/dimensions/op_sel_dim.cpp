/*
 * Edits dimensions that are already selected: it drags the dimension line of a radius or diameter
 * to a new place and writes a changed text or style to the selection. A drag runs from a press
 * that grabs the line (OnLButtonDown), through moves that shift a private clone as a preview
 * (MoveWhileEditing), to a click that moves the real dimensions (OnPoint, PlaceSelected). step_,
 * editMode_ and pressState_ together decide which handler acts and what DrawFeedback paints, so
 * they have to change together. For text and style, EditText gathers the answers of its dialog
 * into cached attribute records with masks, and ApplyStyle later writes those records to the
 * document under one undo record.
 */
#include "operations/dimensions/op_sel_dim.h"

#include <cmath>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_dim_text.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/dimensions/dim_selection.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "entities/vector_document.h"
#include "environment/option_values.h"
#include "operations/select/sel_rules.h"
#include "operations/xor_draw.h"

namespace {

constexpr int kHintWholeView = 0x10000004;
constexpr int kHintGrips = 0x10007;
constexpr int kHintBox = 1;
constexpr int32_t kUndoPropertyChange = 54;

// The two kinds whose line can be grabbed with a press. Code that passes this test may still need
// GetType before a cast, since radius and diameter are separate classes.
bool IsRadial(const CKRsVt& e)
{
    return e.GetType() == kTypeDimRadius || e.GetType() == kTypeDimDiameter;
}

// A vector of no length gives the x direction instead of a division by zero, so callers can use
// the result without a test. (3, 4) gives (0.6, 0.8).
tagDVT2D UnitOf(tagDVT2D v)
{
    const double l = std::hypot(v.x, v.y);
    return l < 1e-200 ? tagDVT2D{1.0, 0.0} : tagDVT2D{v.x / l, v.y / l};
}

// Projects p on the line through a and b and clamps the foot to the segment, so beyond an end the
// distance is that to the end point. With a = (0, 0), b = (10, 0) and p = (13, 4), t is 1.3,
// clamped to 1, and the result is 5. When a and b coincide, t stays 0 and the distance to a is
// returned.
double SegmentDistance(tagDVT2D p, tagDVT2D a, tagDVT2D b)
{
    const tagDVT2D d{b.x - a.x, b.y - a.y};
    const double l2 = d.x * d.x + d.y * d.y;
    double t = l2 < 1e-24 ? 0.0 : ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / l2;
    t = std::fmax(0.0, std::fmin(1.0, t));
    return std::hypot(p.x - (a.x + t * d.x), p.y - (a.y + t * d.y));
}

// A box whose maxX is below its minX counts as empty: an empty `other` changes nothing, and an
// empty `box` takes over `other` whole. The negated comparison treats a NaN bound as empty too. A
// box of four zeros is not empty; it is the point at the origin and would pull the union there.
void Join(DBox& box, const DBox& other)
{
    if (!(other.maxX >= other.minX))
        return;
    if (!(box.maxX >= box.minX)) {
        box = other;
        return;
    }
    box.minX = std::fmin(box.minX, other.minX);
    box.minY = std::fmin(box.minY, other.minY);
    box.maxX = std::fmax(box.maxX, other.maxX);
    box.maxY = std::fmax(box.maxY, other.maxY);
}

} // namespace

VCKOpSelDim::VCKOpSelDim()
{
    textAttr_.m_dClipFactor = 1.0;
}

VCKOpSelDim::~VCKOpSelDim() = default;

CKRsVtGrp* VCKOpSelDim::Root() const
{
    return document_ ? document_->RootGroup() : nullptr;
}

// Null for an index out of range, an empty slot or an entity that is no dimension. Callers rely on
// this to pass pickedIndex_ unchecked, including its idle value -1 and an index that no longer
// names a dimension.
CKRVDim* VCKOpSelDim::DimAt(int32_t index) const
{
    CKRsVtGrp* root = Root();
    if (!root || index < 0 || index >= root->Count())
        return nullptr;
    CKRsVt* e = root->At(index);
    return e && e->IsDimension() ? static_cast<CKRVDim*>(e) : nullptr;
}

std::u16string VCKOpSelDim::GetTitle() const
{
    return u"寸法";
}

std::u16string VCKOpSelDim::GetKeyInPrompt() const
{
    if (editMode_ == kMovingLine)
        return u"寸法線位置変更";
    return step_ == 1 ? u"2点目指定" : u"1点目指定";
}

std::u16string VCKOpSelDim::GetStatusPrompt() const
{
    if (step_ == 1 && editMode_ == kMovingLine && pressState_ != kLineGrabbed)
        return u"表示位置を指定してください。";
    if (step_ == 1 && (dragKind_ == 2 || gripDragState_ > 0))
        return u"点を指定してください。";
    return step_ == 1 ? u"ゾーン2点目を指定してください。" : u"ゾーン1点目を指定してください。";
}

std::vector<int32_t> VCKOpSelDim::GetOptionControls() const
{
    if (editMode_ == kMovingLine)
        return {101};
    return VCKOpSelObj::GetOptionControls();
}

int32_t VCKOpSelDim::GetStepPickKind()
{
    return editMode_ == kMovingLine || dragKind_ == 2 || gripDragState_ > 0 ? 0 : 1;
}

// Fails with 0 unless the first selected index names an entity in the root group. That entity need
// not be a dimension; DimAt sorts that out later.
int VCKOpSelDim::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    if (!VCKOperate::Begin(document, commandId, pointCount))
        return 0;
    CKRsVtGrp* root = Root();
    if (!root || root->Count() == 0 || document->selection.indices.empty())
        return 0;
    const uint32_t first = document->selection.indices.front();
    if (first >= static_cast<uint32_t>(root->Count()) || !root->At(static_cast<int32_t>(first)))
        return 0;
    editGeometry_ = false;
    // The cached style is collected again when the selection changed or nothing was collected yet;
    // otherwise the values already held stay, among them those from LoadDefaultStyle.
    if (CheckSelectionChanged(1) || !dimFilled_) {
        (void)CollectSelectedDimAttrs(dimAttr_, &dimMask_, nullptr, nullptr); // 0: none
        dimFilled_ = true;
    }
    // The pick comes before SetEditMode because SetEditMode clones the dimension at pickedIndex_.
    PickDimension(0);
    SetEditMode(kIdle);
    if (view_)
        view_->OnUpdate(kHintWholeView, nullptr);
    documentFrame().UpdateAllViews(*document, kHintWholeView, nullptr);
    const CKRVDim* firstDim = DimAt(static_cast<int32_t>(first));
    userTextFlag_ = firstDim && firstDim->IsTextFrozen() ? kDimTextFrozen : 0;
    return 1;
}

// Acts on a selection of exactly one entity. With `force` it ends dimension selection and leaves
// pickedIndex_ alone; without it the index is remembered, even when the entity is no dimension.
void VCKOpSelDim::PickDimension(int force)
{
    if (!document_)
        return;
    const std::vector<uint32_t>& selected = document_->selection.indices;
    if (selected.size() != 1)
        return;
    const auto index = static_cast<int32_t>(selected.front());
    if (force) {
        // Once the page applied to its one dimension, the selection ends.
        if (DimAt(index))
            document_->LeaveDimSelectMode();
        return;
    }
    pickedIndex_ = index;
}

// Replaces the preview copy, which this operation owns. A null source leaves no copy and
// editGeometry_ false, and both UpdateEditCopy and DrawFeedback then do nothing with it.
void VCKOpSelDim::CloneEditCopy(const CKRVDim* source)
{
    editCopy_.reset();
    editGeometry_ = false;
    if (!source)
        return;
    std::unique_ptr<CKRsVt> copy = source->Clone();
    // The cast down relies on Clone returning an object of the source's own kind; release hands
    // the ownership from one pointer to the other.
    editCopy_.reset(static_cast<CKRVDim*>(copy.release()));
    // The kinds whose line a placement can move.
    switch (editCopy_->m_nDimStyle) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 16:
    case 19:
    case 22:
    case 23: editGeometry_ = true; break;
    default: break;
    }
}

void VCKOpSelDim::SetEditMode(int32_t mode)
{
    editMode_ = mode;
    const CKRVDim* source = DimAt(pickedIndex_);
    // Without a dimension at pickedIndex_ the first selected entity stands in, provided it is a
    // dimension.
    if (!source && document_ && !document_->selection.indices.empty())
        source = DimAt(static_cast<int32_t>(document_->selection.indices.front()));
    CloneEditCopy(source);
    RedrawFeedback(0);
}

// Moves the preview copy to currentPoint_; the selected dimension itself changes in PlaceSelected.
// Returns 0 outside a line move, at step 0, or for a style not listed in CloneEditCopy. The radius
// and diameter classes take a curve index as well, and -1 names none.
int VCKOpSelDim::UpdateEditCopy()
{
    if (editMode_ != kMovingLine || step_ < 1 || !editCopy_ || !editGeometry_)
        return 0;
    CKRsVtGrp* root = Root();
    if (editCopy_->GetType() == kTypeDimRadius)
        return static_cast<CKRVDimr&>(*editCopy_).MoveDimLineTo(root, currentPoint_, -1);
    if (editCopy_->GetType() == kTypeDimDiameter)
        return static_cast<CKRVDimd&>(*editCopy_).MoveDimLineTo(root, currentPoint_, -1);
    return editCopy_->MoveDimLineTo(root, currentPoint_);
}

// Builds the two segments shown while a radial line is grabbed: the dimension line and the
// underline of its text. highlightEnds_ keeps the same end points for NearLineHighlight, so both
// have to be filled together. Any other kind leaves the highlight empty.
void VCKOpSelDim::BuildLineHighlight(const CKRVDim& dim)
{
    highlightCount_ = 0;
    lineHighlight_.SetSize(0);
    tagDVT2D p0, p1, p2, p3, stored;
    double overshoot = 0.0;
    bool diameter = false;
    if (dim.GetType() == kTypeDimDiameter) {
        const auto& d = static_cast<const CKRVDimd&>(dim);
        p0 = d.m_ptCentre, p1 = d.m_ptOnCircle, p2 = d.m_ptAnchor, p3 = d.m_ptText;
        stored = d.m_vLeaderDir;
        overshoot = d.m_dLineExt;
        diameter = true;
    } else if (dim.GetType() == kTypeDimRadius) {
        const auto& d = static_cast<const CKRVDimr&>(dim);
        p0 = d.m_ptCentre, p1 = d.m_ptOnCircle, p2 = d.m_ptAnchor, p3 = d.m_ptText;
        stored = d.m_vLeaderDir;
    } else {
        return;
    }
    // Points from the centre to the point on the circle. For a diameter the line ends past that
    // point by the overshoot: centre (0, 0), point (10, 0) and overshoot 2 give the end (12, 0).
    const tagDVT2D out = UnitOf({p1.x - p0.x, p1.y - p0.y});
    tagDVT2D line[2][2];
    if (diameter) {
        line[0][0] = p2;
        line[0][1] = {p1.x + overshoot * out.x, p1.y + overshoot * out.y};
    } else {
        // These two styles end their line at the circle; the other radius styles run it to the
        // centre.
        const bool leader = dim.m_nDimStyle == 19 || dim.m_nDimStyle == 23;
        line[0][0] = p2;
        line[0][1] = leader ? p1 : p0;
    }
    // The underline of the text runs the text's width past P3.
    const double width = std::hypot(dim.m_ptTextBox[1].x - dim.m_ptTextBox[0].x,
                                    dim.m_ptTextBox[1].y - dim.m_ptTextBox[0].y);
    // A text position above 1 uses the stored leader direction; otherwise the text follows the
    // radial direction, reversed for a diameter. With `out` = (1, 0), P3 = (-12, 0) and a text 8
    // wide, a diameter's underline ends at (-20, 0).
    tagDVT2D along = dim.m_nTextPos > 1 ? UnitOf(stored) : out;
    if (diameter && dim.m_nTextPos <= 1)
        along = {-out.x, -out.y};
    line[1][0] = p2;
    line[1][1] = {p3.x + width * along.x, p3.y + width * along.y};
    for (const auto& l : line) {
        // The count rises only after a successful AddLine, so the stored ends have no gaps and a
        // failed line reuses its slot.
        if (lineHighlight_.AddLine(highlightCount_, l[0], l[1], 0)) {
            highlightEnds_[highlightCount_][0] = l[0];
            highlightEnds_[highlightCount_][1] = l[1];
            ++highlightCount_;
        }
    }
    lineHighlight_.SetSize(highlightCount_);
}

bool VCKOpSelDim::NearLineHighlight(tagDVT2D p) const
{
    for (int32_t i = 0; i < highlightCount_; ++i)
        if (SegmentDistance(p, highlightEnds_[i][0], highlightEnds_[i][1]) <= pickTolerance_)
            return true;
    return false;
}

// The states are tested in order of priority: preview of a moving line, grabbed line, grip drag,
// then the base class. Nothing is drawn when printing or without a device context.
int VCKOpSelDim::DrawFeedback(CKDrawContext& ctx)
{
    if (!ctx.dc || ctx.IsPrinting())
        return 1;
    if (step_ > 0 && editMode_ == kMovingLine) {
        // The preview shows for a selection of one; with several selected, a line move is drawn
        // without a rubber band.
        if (editCopy_ && editGeometry_ && document_ && document_->selection.indices.size() == 1)
            editCopy_->DrawXor(ctx, RubberBandPen());
        return 1;
    }
    if (step_ == 0 && editMode_ == kIdle && pressState_ == kLineGrabbed) {
        (void)lineHighlight_.Draw(ctx, RubberBandPen());
        return 1;
    }
    if (step_ == 0 && SelectionGripsShown(document_, *this) &&
        (gripDragState_ == 1 || gripDragState_ == 2)) {
        DrawGripBoxes(ctx);
        return 1;
    }
    return VCKOpSelObj::DrawFeedback(ctx);
}

// Past step 0 the press goes straight to VCKOperate, bypassing the selection handling of
// VCKOpSelObj. At step 0 a press on the line of a selected radius or diameter grabs it; everything
// else falls through to VCKOpSelObj.
int VCKOpSelDim::OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    if (step_ > 0)
        return VCKOperate::OnLButtonDown(flags, point, view);
    view_ = view;
    if (view)
        (void)SnapCursor(flags, point, *view);
    currentPoint_ = rawPoint_;
    CKRsVtGrp* root = Root();
    if (document_ && root) {
        const std::vector<uint32_t>& selected = document_->selection.indices;
        const CKRVDim* candidate = nullptr;
        auto hit = [&](const CKRVDim* d) {
            int32_t part = 0;
            double d2 = 0.0;
            return d && d->DistanceTo(currentPoint_, pickTolerance_, part, d2) && d2 < 1.0;
        };
        bool gripHit = false;
        // A line can be grabbed while at most one entity is selected. A grip under the cursor wins
        // over the line, since grips lie on the same dimension. The picked dimension is tried
        // before the selection.
        if (selected.size() < 2) {
            gripHit = SelectionGripsEnabled() && HitTestGrips(currentPoint_) != 0;
            if (hit(DimAt(pickedIndex_))) {
                candidate = DimAt(pickedIndex_);
            } else {
                for (uint32_t index : selected)
                    if (hit(DimAt(static_cast<int32_t>(index)))) {
                        pickedIndex_ = static_cast<int32_t>(index);
                        candidate = DimAt(pickedIndex_);
                        break;
                    }
            }
        }
        if (candidate && IsRadial(*candidate) && !gripHit) {
            (void)ToggleFeedback();
            // XOR feedback erases itself when redrawn from the same state, so the highlight and
            // pressState_ change between the two toggles: the first removes the old drawing, the
            // second shows the new one.
            BuildLineHighlight(*candidate);
            pressState_ = kLineGrabbed;
            DBox none{0, 0, 0, 0};
            documentFrame().UpdateAllViews(*document_, kHintGrips, &none);
            (void)ToggleFeedback();
            return 1;
        }
        if (pressState_ == 0 && selected.empty())
            document_->LeaveDimSelectMode();
    }
    return VCKOpSelObj::OnLButtonDown(flags, point, view);
}

// Shared by drag and hover; `hover` matters at step 0 alone, where it selects the base handler. A
// grabbed line first stays put while the pointer is within pickTolerance_ of it, so a plain click
// does not move the dimension. Once the pointer leaves, the grab turns into a line move at step 1.
int VCKOpSelDim::MoveWhileEditing(uint32_t flags, DcPoint point, CFsView* view, bool hover)
{
    SetView(view);
    currentPoint_ = mousePoint_;
    if (pressState_ == kLineGrabbed) {
        const CKRVDim* picked = DimAt(pickedIndex_);
        if (picked && IsRadial(*picked)) {
            // Rebuilt from the dimension as it now stands, so the distance test does not use old
            // end points.
            BuildLineHighlight(*picked);
            if (highlightCount_ == 0 || !NearLineHighlight(currentPoint_)) {
                (void)ToggleFeedback();
                editMode_ = kMovingLine;
                step_ = 1;
                // Clearing the press state keeps the next move out of this branch; it then reaches
                // the preview code below.
                pressState_ = 0;
                CloneEditCopy(picked);
                stepPoints_[1] = currentPoint_;
                (void)UpdateEditCopy();
                (void)ToggleFeedback();
                UpdatePrompt(1);
                return 1;
            }
        }
        return 1;
    }
    if (step_ == 0)
        return hover ? VCKOpSelObj::OnHover(flags, point, view)
                     : VCKOpSelObj::OnTrackMove(flags, point, view);
    if (editMode_ != kMovingLine)
        return VCKOpSelObj::OnTrackMove(flags, point, view);
    (void)ToggleFeedback();
    busy_ = 1;
    // Steps from 2 on share slot 2, so slot 1 keeps the placement point.
    stepPoints_[step_ < 3 ? step_ : 2] = currentPoint_;
    // At step 2 the position is settled and the pointer chooses a curve, so the copy stays where
    // it was.
    if (step_ != 2)
        (void)UpdateEditCopy();
    DBox box;
    if (document_ && document_->GetSelectionExtents(box) && editCopy_) {
        DBox copyBox;
        (void)editCopy_->GetBoundingBox(copyBox);
        // The repaint covers the selection and the moved copy, widened by the terminator size for
        // a radius or diameter: 10 to 50 with a size of 3 becomes 7 to 53.
        Join(box, copyBox);
        double grow = 0.0;
        if (editCopy_->GetType() == kTypeDimRadius)
            grow = static_cast<const CKRVDimr&>(*editCopy_).m_dTermSize;
        else if (editCopy_->GetType() == kTypeDimDiameter)
            grow = static_cast<const CKRVDimd&>(*editCopy_).m_dTermSize;
        box.minX -= grow, box.minY -= grow, box.maxX += grow, box.maxY += grow;
        documentFrame().UpdateAllViews(*document_, kHintBox, &box);
    }
    busy_ = 0;
    (void)ToggleFeedback();
    UpdatePrompt(0);
    return 1;
}

int VCKOpSelDim::OnTrackMove(uint32_t flags, DcPoint point, CFsView* view)
{
    if (view && step_ > 0 && editMode_ == kMovingLine) {
        (void)SnapCursor(flags, point, *view);
        // MoveWhileEditing reads mousePoint_, so the point from SnapCursor has to be stored there
        // before the call.
        mousePoint_ = rawPoint_;
    }
    return MoveWhileEditing(flags, point, view, false);
}

int VCKOpSelDim::OnHover(uint32_t flags, DcPoint point, CFsView* view)
{
    return MoveWhileEditing(flags, point, view, true);
}

// Counts the unselected curves that CollectDimensionedArcs finds for the picked radius or
// diameter, near `at` when one is given. For another kind, or no pick, it returns 0 and leaves
// `curves` untouched.
int VCKOpSelDim::CountMeasuredCurves(const tagDVT2D* at, std::vector<int32_t>* curves) const
{
    const CKRVDim* picked = DimAt(pickedIndex_);
    if (!picked || !IsRadial(*picked))
        return 0;
    std::vector<int32_t> found;
    (void)CollectDimensionedArcs(*picked, at, pickTolerance_, &found); // the list is the answer
    std::vector<int32_t> unselected;
    for (int32_t index : found)
        if (!Root()->At(index)->IsSelected())
            unselected.push_back(index);
    if (curves)
        *curves = unselected;
    return static_cast<int>(unselected.size());
}

// Writes the move to the document and returns to idle. When MoveSelectedDims moves nothing it
// returns 0 and keeps step, mode and pick, so the user can click again.
int VCKOpSelDim::PlaceSelected(int32_t curve)
{
    CKRsVtGrp* root = Root();
    if (!root)
        return 0;
    DBox changed;
    // The position is that of the step 1 click even when called from step 2, whose click, in slot
    // 2, chose the curve.
    if (!MoveSelectedDims(*root, changed, stepPoints_[1], curve))
        return 0;
    SetModifiedAndRefreshGrips(1);
    if (view_)
        view_->OnUpdate(kHintWholeView, &changed);
    documentFrame().UpdateAllViews(*document_, kHintWholeView, &changed);
    step_ = 0;
    editMode_ = kIdle;
    pickedIndex_ = -1;
    if (!document_->selection.indices.empty())
        CloneEditCopy(DimAt(static_cast<int32_t>(document_->selection.indices.front())));
    return 1;
}

// Step 1 places the line. For a radial dimension the number of matching curves decides: none
// places with -1, one places with that curve, and two or more wait at step 2 for a click that
// tells them apart.
int VCKOpSelDim::OnPoint(uint32_t, DcPoint, tagDVT2D raw, tagDVT2D)
{
    if (step_ < 1 || !document_)
        return 0;
    DBox before;
    const int hadBox = GetSelectionDrawExtent(*Root(), *document_, before);
    currentPoint_ = raw;
    stepPoints_[step_ < 3 ? step_ : 2] = currentPoint_;
    if (editMode_ != kMovingLine)
        return 1;
    int placed = 0;
    if (step_ == 1) {
        if (UpdateEditCopy() && IsRadial(*editCopy_)) {
            std::vector<int32_t> curves;
            const int n = CountMeasuredCurves(nullptr, &curves);
            if (n >= 2) {
                step_ = 2;
                return 1;
            }
            placed = PlaceSelected(n == 1 ? curves.front() : -1);
        } else if (editGeometry_) {
            // Also reached by a radial dimension whose preview could not be moved; it is then
            // placed without a curve.
            placed = PlaceSelected(-1);
        }
    } else if (step_ == 2) {
        std::vector<int32_t> curves;
        // The click has to single out one curve; with none or several nearby the operation stays
        // at step 2.
        if (CountMeasuredCurves(&currentPoint_, &curves) == 1)
            placed = PlaceSelected(curves.front());
        else
            return 1;
    }
    // Nothing was placed, so the area of the selection is repainted, joined with its extent from
    // before the click.
    if (!placed) {
        DBox after;
        if (GetSelectionDrawExtent(*Root(), *document_, after)) {
            if (hadBox)
                Join(after, before);
            documentFrame().UpdateAllViews(*document_, kHintBox, &after);
        }
    }
    return 1;
}

int VCKOpSelDim::StepBack(uint32_t flags, DcPoint point)
{
    const int result = VCKOperate::StepBack(flags, point);
    // The base class steps back first; the edit ends once that has reached step 0, so going from
    // step 2 to 1 keeps the line moving.
    if (result && step_ == 0)
        ReturnToIdle();
    return result;
}

// The preview copy is kept, but DrawFeedback does not show it once the mode is idle.
void VCKOpSelDim::ReturnToIdle()
{
    step_ = 0;
    pickedIndex_ = -1;
    editMode_ = kIdle;
}

int VCKOpSelDim::OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view)
{
    DBox grips;
    (void)GetGripBounds(grips);
    InvalidateDrawingRect(grips);
    // Read before pressState_ is cleared, since the branch below needs to know whether the line
    // was held.
    const bool grabbed = pressState_ == kLineGrabbed;
    pressState_ = 0;
    if (grabbed && step_ == 0) {
        // The grabbed line let go where it was: the highlight goes.
        (void)ToggleFeedback();
        highlightCount_ = 0;
        lineHighlight_.SetSize(0);
        if (document_)
            documentFrame().UpdateAllViews(*document_, 0, nullptr);
        UpdatePrompt(1);
        return 1;
    }
    if (step_ == 0) {
        if (document_)
            documentFrame().UpdateAllViews(*document_, 0, nullptr);
        return VCKOpSelObj::OnLButtonUp(flags, point, view);
    }
    UpdatePrompt(1);
    // During a line move the release goes to VCKOperate, bypassing VCKOpSelObj.
    if (editMode_ == kMovingLine)
        return VCKOperate::OnLButtonUp(flags, point, view);
    return VCKOpSelObj::OnLButtonUp(flags, point, view);
}

int VCKOpSelDim::OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    const int taken = VCKOpSelObj::OnRButtonDown(flags, point, view);
    if (taken && editMode_ != kIdle) {
        editMode_ = kIdle;
        UpdatePrompt(1);
    }
    return taken;
}

// Returns the operation's own record, so what a caller changes in it is what ApplyStyle applies.
// `mask` is filled when the attributes are collected anew; a cached answer leaves it as the caller
// set it.
CMxStrAttr& VCKOpSelDim::GetPickedDimStyle(DimFontMask* mask)
{
    if (CheckSelectionChanged(0) || !textFilled_) {
        DimFontMask collected{};
        (void)CollectSelectedDimTextAttrs(textAttr_, collected); // 0: none selected
        textMask_ = collected;
        if (mask)
            *mask = collected;
        (void)GetDimFontNameByIndex(textAttr_);
        textFilled_ = true;
    }
    return textAttr_;
}

// Marks both records as filled, so later reads keep these values until the selection changes.
void VCKOpSelDim::LoadDefaultStyle(const DimStyleRecord& attr, const CMxFont& text,
                                   const DimStyleMask& attrMask, const DimFontMask& textMask)
{
    dimAttr_ = attr;
    dimMask_ = attrMask;
    dimFilled_ = true;
    // The cast copies the font part alone and leaves the text string in textAttr_ as it was.
    static_cast<CMxFont&>(textAttr_) = text;
    textMask_ = textMask;
    textFilled_ = true;
}

// Mode 0 writes the text, any other mode the font and style with their masks. Returns 0 when
// nothing changed or the undo record could not be opened. A record that is already open is used
// and left for its opener to close.
int VCKOpSelDim::ApplyStyle(int mode)
{
    CKRsVtGrp* root = Root();
    if (!root || !document_)
        return 0;
    DBox before, after;
    const int hadBox = GetSelectionDrawExtent(*root, *document_, before);
    // One undo step for the whole apply; the property sheet's OK holds
    // one for all its pages already.
    const bool ownRecord = !document_->UndoManager().RecordOpen();
    if (ownRecord && !document_->BeginUndoRecord(kUndoPropertyChange, 0, 1))
        return 0;
    int changed = 0;
    if (mode == 0) {
        changed = SetTextOfSelectedDims(*root, textAttr_.m_strText, nullptr);
        if (changed && editCopy_ && !textAttr_.m_strText.empty())
            editCopy_->SetText(textAttr_.m_strText, root);
    } else {
        DBox box;
        // The face is applied by its place in the face-name list; the
        // record keeps the index it was given.
        const int32_t fontIndex = GetDimFontNameByIndex(textAttr_);
        changed = ApplyDimStyleToSelected(*root, textAttr_, textMask_, dimAttr_, dimMask_, box);
        textAttr_.m_nFontIndex = fontIndex;
        if (changed) {
            // A second pass restyles the selected dimensions that still differ from the requested
            // attributes.
            std::vector<int32_t> differing;
            if (CollectSelectedForDimTest(differing, dimAttr_, dimMask_) && !differing.empty())
                (void)RestyleDimsByIndex(*root, differing); // 0: none refreshed
            if (editCopy_) {
                editCopy_->SetStyle(dimAttr_);
                static_cast<CMxFont&>(*editCopy_) = textAttr_;
            }
            userTextFlag_ = dimAttr_.bTextFrozen ? kDimTextFrozen : 0;
        }
    }
    if (changed) {
        document_->SetModifiedFlag(1);
        if (GetSelectionDrawExtent(*root, *document_, after) && hadBox)
            Join(after, before);
        documentFrame().UpdateAllViews(*document_, kHintBox, &after);
    }
    // Applying ends a line move in progress, and the copy is taken again from the changed
    // dimension. This precedes PickDimension(1), which can end the selection.
    if (editMode_ != kIdle) {
        step_ = 0;
        editMode_ = kIdle;
        CloneEditCopy(DimAt(pickedIndex_));
    }
    PickDimension(1);
    // The record's close ends the selection, as the property sheet's does.
    if (ownRecord)
        document_->EndUndoRecord(changed ? 1 : 0);
    return changed;
}

namespace {

// Bit 0x2000 of the unit word: angular tolerances in degrees, minutes
// and seconds.
constexpr uint32_t kAngleToleranceDms = 0x2000;

// Splits the mask bits for the dialog: `several` when the selected dimensions disagree, `applies`
// when the field has a meaning for them.
DimFormatField FormatField(int32_t value, uint8_t mask)
{
    DimFormatField f;
    f.value = value;
    f.several = (mask & kMaskDiffers) != 0;
    f.applies = (mask & kMaskNotApplicable) == 0;
    return f;
}

// A field the user left alone changes neither value nor mask, so dimensions with differing values
// keep their own. The selected bit is added to the bits already there.
void TakeFormatField(const DimFormatField& f, uint8_t& value, uint8_t& mask)
{
    if (!f.changed)
        return;
    value = static_cast<uint8_t>(f.value);
    mask |= kMaskSelected;
}

} // namespace

// Shows the text dialog and stores its answers in textAttr_, dimAttr_ and dimMask_; the document
// is not changed here. Returns 0 on cancel, otherwise a sum of bits: 1 for the dialog's text flag,
// 2 for a selected number format or tolerance field, 4 for a single dimension that is not angular.
// One linear dimension with the text flag and new decimals gives 7.
int VCKOpSelDim::EditText()
{
    CKRsVtGrp* root = Root();
    if (!root || !document_)
        return 0;
    CKRVDim* first = nullptr;
    for (uint32_t index : document_->selection.indices)
        if ((first = DimAt(static_cast<int32_t>(index))) != nullptr)
            break;
    if (!first)
        return 0;
    // A text that holds the value placeholder or is the user's own is
    // edited as it is; otherwise the text the dimension shows.
    std::u16string text;
    if (first->m_strText.find(u'\uE08B') != std::u16string::npos || first->IsTextFrozen())
        text = first->m_strText;
    else
        (void)first->BuildDisplayText(root, &text);
    // Set before the dialog opens, so after a cancel it holds the text of the first selected
    // dimension.
    textAttr_.m_strText = text;

    int32_t textDiffers = 0;
    if (CheckSelectionChanged(1) || !dimFilled_) {
        (void)CollectSelectedDimAttrs(dimAttr_, &dimMask_, nullptr, &textDiffers);
        dimFilled_ = true;
    } else {
        // The cached style is still valid and may hold values not yet applied, so this collection
        // goes into a scratch record and just textDiffers is kept.
        DimStyleRecord scratch{};
        (void)CollectSelectedDimAttrs(scratch, nullptr, nullptr, &textDiffers);
    }

    CDlgDimText dialog;
    dialog.workingText = dialog.resultText = text;
    // Bit 1 starts cleared, so finding it set after the dialog means the dialog set it.
    dialog.textState = static_cast<uint8_t>(textDiffers & 0x80);
    dialog.decimals = FormatField(dimAttr_.nDecimals, dimMask_[DimMask::kDecimals]);
    // The dialog counts the opposite way to the record: bZeroOmit 1 is shown as 0, and the answer
    // is turned round again below.
    dialog.zeroDisplay = FormatField(dimAttr_.bZeroOmit ? 0 : 1, dimMask_[DimMask::kZeroOmit]);
    dialog.grouping = FormatField(dimAttr_.nDigitGroup, dimMask_[DimMask::kDigitGroup]);
    if (first->IsAngularKind() && (Options().DimSettingsFlags & kAngleToleranceDms)) {
        dialog.angleMode = 1;
        dialog.upperAngle = SplitAngleDeviation(Options().Tolerance.upper);
        dialog.lowerAngle = SplitAngleDeviation(Options().Tolerance.lower);
    }
    dialog.Start();
    if (dialogHost().Show(dialog) != kIdOk)
        return 0;

    TakeFormatField(dialog.decimals, dimAttr_.nDecimals, dimMask_[DimMask::kDecimals]);
    DimFormatField zero = dialog.zeroDisplay;
    zero.value = zero.value == 0 ? 1 : 0; // the record keeps "suppress zeros"
    TakeFormatField(zero, dimAttr_.bZeroOmit, dimMask_[DimMask::kZeroOmit]);
    TakeFormatField(dialog.grouping, dimAttr_.nDigitGroup, dimMask_[DimMask::kDigitGroup]);
    textAttr_.m_strText = dialog.resultText;

    int answer = 0;
    if (document_->selection.indices.size() == 1 && !first->IsAngularKind())
        answer |= 4;
    if (dialog.textState & 1)
        answer |= 1;
    for (int field :
         {DimMask::kDecimals, DimMask::kZeroOmit, DimMask::kDigitGroup, DimMask::kOrdDecimals,
          DimMask::kStacked, DimMask::kTolerance, DimMask::kToleranceTableB, DimMask::kTolPrint,
          DimMask::kHoleClass, DimMask::kShaftClass, DimMask::kMicrometres, DimMask::kClassName,
          DimMask::kStackRatioSet, DimMask::kStackRatio})
        if (IsMaskSelected(dimMask_[static_cast<size_t>(field)]))
            answer |= 2;
    return answer;
}

std::unique_ptr<VCKOperate> MakeSelDim(uint32_t)
{
    return std::make_unique<VCKOpSelDim>();
}
