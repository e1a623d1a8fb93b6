/*
 * Runs the change of a measured distance as a small state machine on step_. OnPoint collects two
 * measure points and a display position, CreateMark puts a mark in the root group, and the result
 * of ShowParamDialog decides whether influence points are collected, the new value is applied or
 * the measurement is dropped. The window and pick methods fill records_; ApplyChange turns the new
 * value into one shift and passes the records to ApplyRecord one at a time. mark_ is a bare
 * pointer to an entity the group owns, so DiscardMarkAndPoints takes the mark out and clears the
 * pointer together.
 */
#include "operations/param/op_mparam.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_param.h"
#include "document/doc_change.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/draw/draw_context.h"
#include "entities/earc.h"
#include "entities/fill.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/mparam.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/pen_sketch.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "geometry/angles.h"
#include "operations/xor_draw.h"
#include "platform/ui.h"
#include "resources/command_ids.h"

namespace {

// Bit of the input flags that turns on angle snapping in OnPoint and OnDrag.
constexpr uint32_t kCtrl = 8;
constexpr int32_t kMarkPen = 3;
// Waiting for the second window corner. The other steps are plain literals, so a switch without
// this label handles it in its default branch, as OnPoint and StepBack do.
constexpr int32_t kWindowStep = 4;

// The corners may come in either order and the edges count as inside: with corners (10, 0) and (0,
// 5) the point (10, 5) is in the box.
bool InBox(tagDVT2D p, tagDVT2D a, tagDVT2D b)
{
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

// XOR feedback is wiped by drawing it a second time, which works on a raster screen but not on
// paper. The null test comes first because the later tests need a device context.
bool OnScreen(const CKDrawContext& ctx)
{
    return ctx.dc && !ctx.IsPrinting() && ctx.DeviceTechnology() == Technology::RasterDisplay;
}

// The four extreme points of a circle or ellipse, all key 0.
void ConicPoints(tagDVT2D c, tagDVT2D u, tagDVT2D v, std::vector<InfluencePoint>& out)
{
    for (tagDVT2D p : {c + u, c + v, c - u, c - v})
        out.push_back({0, p.x, p.y});
}

// The number runs on from loop to loop and skips null loops without counting them. ApplyRecord
// walks the loops the same way to find the vertex again, so the two must change together.
void FillVertices(const CKRVFill& fill, std::vector<InfluencePoint>& out)
{
    int32_t n = 0;
    for (const auto& loop : fill.boundaries)
        if (loop)
            for (tagDVT2D p : loop->vertices)
                out.push_back({n++, p.x, p.y});
}

// Stands for a pen sketch, whose many stroke points are not recorded one by one; ApplyRecord then
// moves the strokes as a whole.
tagDVT2D BoxCentre(const CKRsVt& entity)
{
    DBox box;
    (void)entity.GetBoundingBox(box);
    return {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2};
}

tagDVT2D At(const InfluencePoint& p)
{
    return {p.x, p.y};
}

} // namespace

// If a mark is still set, this reaches into the root group, so the document has to outlive the
// operation.
VCKOpMParam::~VCKOpMParam()
{
    DiscardMarkAndPoints();
}

void VCKOpMParam::End()
{
    // Read before the discard, which empties both, so that the views are redrawn only if something
    // was there to vanish.
    const bool had = mark_ || !records_.empty();
    DiscardMarkAndPoints();
    if (had)
        UpdateViews(1);
    VCKOperate::End();
}

std::u16string VCKOpMParam::GetTitle() const
{
    return u"測定変更";
}

std::u16string VCKOpMParam::GetKeyInPrompt() const
{
    // The open dialog takes precedence over step_, which can still hold the step that led to it.
    // ShowParamDialog refreshes the prompt once after setting dialogOpen_ and again after the
    // dialog has closed.
    if (dialogOpen_)
        return u"測定変更を設定";
    switch (step_) {
    case 0: return u"測定点１を指定";
    case 1: return u"測定点２を指定";
    case 2: return u"表示位置を指定";
    case kWindowStep: return u"影響範囲(2点目)を指定";
    default: return mode_ == kAddElement ? u"対象要素を指定" : u"影響範囲(1点目)を指定";
    }
}

std::u16string VCKOpMParam::GetStatusPrompt() const
{
    if (dialogOpen_)
        return u"測定変更を設定してください。";
    switch (step_) {
    case 0: return u"測定点１を指定してください。";
    case 1: return u"測定点２を指定してください。";
    case 2: return u"表示位置を指定してください。";
    case kWindowStep: return u"影響範囲(2点目)を指定してください。";
    default:
        return mode_ == kAddElement ? u"対象要素を指定してください。"
                                    : u"影響範囲(1点目)を指定してください。";
    }
}

// The range ends count as inside. For p1 (0, 0) and p2 (10, 4), a display position of (5, 8) gives
// 0, (12, 2) gives 1, and both (5, 2) and (12, 8) give 2.
int32_t VCKOpMParam::ClassifyAuto(tagDVT2D p1, tagDVT2D p2, tagDVT2D d)
{
    const bool inX = d.x >= std::min(p1.x, p2.x) && d.x <= std::max(p1.x, p2.x);
    const bool inY = d.y >= std::min(p1.y, p2.y) && d.y <= std::max(p1.y, p2.y);
    if (inX && inY)
        return 2;
    if (inX)
        return 0;
    if (inY)
        return 1;
    return 2;
}

// Three commands fix the kind; otherwise it is judged from display_, so the answer means something
// only once a display position has been set.
int32_t VCKOpMParam::KindForMark() const
{
    switch (commandId_) {
    case ID_MODIFY_PARAM: return 0;
    case ID_MODIFY_PARAMV: return 1;
    case ID_MODIFY_PARAMF: return 2;
    default: return ClassifyAuto(p1_, p2_, display_);
    }
}

// Works from kind_, p1_ and p2_, which ApplyChange refreshes from the mark before the records are
// moved. The result is not normalised. A horizontal measure of (3, 1) to (3, 9) leaves (0, 0)
// after y is dropped, and the fallback (1, 0) keeps callers from getting a vector without
// direction.
tagDVT2D VCKOpMParam::MarkDirection() const
{
    tagDVT2D m = p2_ - p1_;
    if (kind_ == 0)
        m.y = 0;
    else if (kind_ == 1)
        m.x = 0;
    if (std::hypot(m.x, m.y) < 1e-38)
        return {1, 0};
    return m;
}

void VCKOpMParam::UpdateViews(int hint)
{
    if (document_)
        documentFrame().UpdateAllViews(*document_, hint, nullptr);
}

// --- Input ---------------------------------------------------------------------

int VCKOpMParam::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    switch (step_) {
    case 0:
        // p2_ starts on p1_ so that the rubber band has no length until the first drag.
        p1_ = p2_ = snapped;
        step_ = 1;
        break;
    case 1: {
        tagDVT2D p = snapped;
        // Snapping comes before the equality test, so the point compared is the one that would be
        // stored.
        if (flags & kCtrl)
            SnapPointToAngleStep(p1_, p);
        if (p.x == p1_.x && p.y == p1_.y)
            return 1; // two equal points measure nothing
        // display_ starts at the second point, which gives the feedback of step 2 a defined
        // position before the pointer moves.
        p2_ = display_ = p;
        step_ = 2;
        break;
    }
    case 2:
        display_ = snapped;
        if (commandId_ == ID_MODIFY_PARAMF && (flags & kCtrl))
            SnapPointToAngleStep(p2_, display_);
        // Sets step_ itself, to 0 on failure or to whatever the dialog's result asks for, so
        // nothing here may assign step_ afterwards.
        CreateMark();
        break;
    case 3:
        corner1_ = corner2_ = snapped;
        // Picking stays at step 3, so click after click adds further elements; StepBack is what
        // brings the dialog up again.
        if (mode_ == kAddElement) {
            AddElementAt();
            UpdateViews(1);
        } else {
            step_ = kWindowStep;
        }
        break;
    default:
        corner2_ = snapped;
        if (mode_ == kAddWindow)
            AddPointsInWindow();
        else
            RemovePointsInWindow();
        // Set before the dialog opens because ShowParamDialog overwrites step_ according to the
        // button pressed. Assigning it afterwards would undo that choice.
        step_ = 3;
        UpdateViews(1);
        ShowParamDialog();
        break;
    }
    UpdatePrompt(1);
    return 1;
}

int VCKOpMParam::StepBack(uint32_t, DcPoint)
{
    switch (step_) {
    case 0: return 0;
    case 1: step_ = 0; break;
    case 2: step_ = 1; break;
    case 3:
        // Leaving element picking reopens the dialog with the points gathered so far, and the
        // dialog then sets the next step. Leaving a window mode drops the mark and the points and
        // asks for the display position again, with p1_ and p2_ kept.
        step_ = 2;
        if (mode_ == kAddElement) {
            ShowParamDialog();
        } else {
            DiscardMarkAndPoints();
            UpdateViews(1);
        }
        break;
    default: step_ = 3; break;
    }
    UpdatePrompt(1);
    return 1;
}

int VCKOpMParam::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    tagDVT2D p = snapped;
    if ((step_ == 1 || step_ == 2) && commandId_ != ID_MODIFY_PARAM && (flags & kCtrl)) {
        SnapPointToAngleStep(step_ == 1 ? p1_ : p2_, p);
        // The cursor is pulled onto the snapped point only when the two are more than 5 device
        // units apart on an axis; smaller differences leave the pointer where the user put it.
        if (view_) {
            const DcPoint at = view_->Context().ToDevice(p);
            if (std::abs(at.x - point.x) > 5 || std::abs(at.y - point.y) > 5)
                MoveCursorTo(p);
        }
    }
    switch (step_) {
    case 1: p2_ = p; break;
    case 2: display_ = p; break;
    // The first corner follows the pointer until it is clicked; from then on only corner2_ moves.
    case 3: corner1_ = p; break;
    case kWindowStep: corner2_ = p; break;
    default: break;
    }
    return 1;
}

int VCKOpMParam::DrawFeedback(CKDrawContext& ctx)
{
    if (!OnScreen(ctx) || step_ == 0 || step_ == 3)
        return 1;
    if (step_ >= kWindowStep) {
        DrawXorRect(*ctx.dc, corner1_, corner2_);
        return 1;
    }
    // At step 1 there is no display position yet to judge the direction from, so the automatic
    // command previews as aligned.
    int32_t kind = commandId_ == ID_MODIFY_PARAM_AUTO && step_ == 1 ? 2 : KindForMark();
    const int32_t type = kind == 0 ? 0 : kind == 1 ? 5 : 6;
    // The shape runs from the first measure point over the two ends of the measuring line to the
    // second measure point. At step 1 the last three entries coincide, leaving one segment.
    tagDVT2D p[4] = {p1_, p2_, p2_, p2_};
    if (step_ == 1) {
        if (kind == 0)
            p[1] = p[2] = p[3] = {p2_.x, p1_.y};
        else if (kind == 1)
            p[1] = p[2] = p[3] = {p1_.x, p2_.y};
    } else if (kind == 0) {
        // The measuring line lies level at the height of the display position: for p1 (0, 0), p2
        // (10, 4) and display (5, 8) its ends are (0, 8) and (10, 8).
        p[1] = {p1_.x, display_.y};
        p[2] = {p2_.x, display_.y};
    } else if (kind == 1) {
        p[1] = {display_.x, p1_.y};
        p[2] = {display_.x, p2_.y};
    } else {
        const tagDVT2D t = p2_ - p1_;
        const double len = std::hypot(t.x, t.y);
        tagDVT2D off{};
        // Without a length there is no direction to divide by; the offset then stays zero and the
        // line falls on the measure points.
        if (len > 0) {
            const tagDVT2D u{t.x / len, t.y / len};
            const tagDVT2D w = display_ - p1_;
            const double along = w.x * u.x + w.y * u.y;
            // Removing the part of w that runs along the measured line leaves the perpendicular
            // part. For p1 (0, 0), p2 (10, 0) and display (4, 3), along is 4 and off is (0, 3), so
            // the line runs from (0, 3) to (10, 3).
            off = w - along * u; // from the foot towards the display position
        }
        p[1] = p1_ + off;
        p[2] = p2_ + off;
    }
    DcPoint dp[4];
    for (int i = 0; i < 4; ++i)
        dp[i] = ctx.ToDevice(p[i]);
    DrawXorDimensionShape(*ctx.dc, type, step_, dp, RubberBandPen());
    return 1;
}

void VCKOpMParam::DrawMarks(CKDrawContext& ctx)
{
    // Written as a negated comparison so that a NaN scale is turned away as well as zero and
    // negative ones, before the division below.
    if (records_.empty() || !(ctx.scaleX > 0))
        return;
    // Converts 5 pixels to drawing units, so the crosses keep their size at any zoom: a scale of 2
    // pixels per unit gives 2.5 units.
    const double d = 5 / ctx.scaleX;
    CKRVLine line;
    ApplyCurrentAttributes(&line);
    line.pen = kMarkPen;
    for (const InfluenceRecord& record : records_)
        for (const InfluencePoint& p : record.points) {
            line.start = {p.x + d, p.y + d};
            line.end = {p.x - d, p.y - d};
            (void)line.Draw(ctx);
            line.start = {p.x + d, p.y - d};
            line.end = {p.x - d, p.y + d};
            (void)line.Draw(ctx);
        }
}

// --- The mark and the dialog ---------------------------------------------------------

void VCKOpMParam::CreateMark()
{
    // Set first so that a failure further down leaves the operation at the first measure point.
    step_ = 0;
    CKRsVtGrp& root = *document_->RootGroup();
    CKRVMparam* made = nullptr;
    try {
        auto mark = std::make_unique<CKRVMparam>();
        ApplyCurrentAttributes(mark.get());
        kind_ = KindForMark();
        mark->mode = kind_;
        mark->points[0] = p1_;
        mark->points[1] = p2_;
        mark->points[2] = display_;
        // The address has to be taken before the move below, which hands ownership to the group
        // and leaves the local pointer empty.
        made = mark.get();
        if (root.AppendEntity(std::move(mark), 1) == 0)
            made = nullptr; // the group destroyed it
    } catch (const std::bad_alloc&) {
        made = nullptr;
    }
    if (!made)
        return;             // back to the first measure point, nothing measured
    // Runs while mark_ still names the old mark, so the one just appended is not touched.
    // Assigning mark_ first would remove the new mark.
    DiscardMarkAndPoints(); // a mark left from before goes
    mark_ = made;
    remeasure_ = 1;
    UpdateViews(1);
    ShowParamDialog();
}

// Obtains the value by drawing the hidden mark once. The context is built from the view when there
// is one; otherwise a default context is used.
void VCKOpMParam::Measure()
{
    mark_->hidden = 1;
    std::unique_ptr<DeviceContext> dc;
    CKDrawContext ctx;
    if (view_) {
        dc = view_->Window().ClientDC();
        if (dc) {
            view_->OnPrepareDC(*dc);
            (void)view_->BuildDrawContext(*dc, ctx);
        }
    }
    (void)mark_->Draw(ctx); // stores the value, draws nothing
    mark_->hidden = 0;
    value_ = mark_->value;
    // Keeps a later showing of the dialog from measuring again, which would overwrite a value the
    // user had already typed.
    remeasure_ = 0;
}

// Shows the dialog until it returns something other than a refused OK, then sets the next step. OK
// and cancel both end with the mark and the records gone; the three influence buttons keep them
// and go to step 3 in the matching mode.
void VCKOpMParam::ShowParamDialog()
{
    if (!mark_)
        return;
    if (remeasure_)
        Measure();
    for (;;) {
        // The second argument tells the dialog whether influence points have been recorded. That
        // relies on records_ never keeping a record without points.
        CDlgParam dialog(value_, records_.empty() ? 0 : 1);
        dialogOpen_ = 1;
        UpdatePrompt(1);
        int result = kIdCancel;
        try {
            result = dialogHost().Show(dialog);
        } catch (const std::bad_alloc&) {
            // The dialog could not show: as if "終了" were pressed.
        }
        dialogOpen_ = 0;
        // Taken over whatever button was pressed, so a typed number survives a trip to the drawing
        // to choose influence points.
        value_ = dialog.value;
        switch (result) {
        case kIdOk:
            if (mark_->value == 0) {
                // Nothing to scale from: the user may cancel or choose again.
                (void)ui().messageBox(u"測定値が0のため変更できません。", u"", MessageButtons::Ok,
                                      MessageIcon::Warning);
                continue;
            }
            (void)ApplyChange(value_);
            step_ = 0;
            // Does nothing after a successful ApplyChange, which has already cleaned up, but
            // removes the mark and the points when the change was refused.
            DiscardMarkAndPoints();
            UpdateViews(0);
            break;
        case CDlgParam::kInfluencePointsCode:
            mode_ = kAddWindow;
            step_ = 3;
            break;
        case CDlgParam::kReleaseInfluenceCode:
            mode_ = kRelease;
            step_ = 3;
            break;
        case CDlgParam::kSelectElementsCode:
            mode_ = kAddElement;
            step_ = 3;
            break;
        default:
            step_ = 0;
            DiscardMarkAndPoints();
            UpdateViews(0);
            break;
        }
        break;
    }
    UpdatePrompt(1);
}

// May be called repeatedly: with no mark it just empties the records. The mark is looked up by
// address, so one the group no longer holds is dropped without being touched.
void VCKOpMParam::DiscardMarkAndPoints()
{
    records_.clear();
    CKRVMparam* mark = mark_;
    mark_ = nullptr;
    if (!mark || !document_)
        return;
    CKRsVtGrp& root = *document_->RootGroup();
    // Searched from the back because CreateMark appends the mark.
    for (int32_t i = root.Count() - 1; i >= 0; --i)
        if (root.At(i) == mark) {
            // Taken out of the draw order while the group still holds the mark, so that no entry
            // for it is left behind after the removal.
            root.RemoveFromDrawOrder(mark);
            (void)root.RemoveAt(i); // only the mark; what follows it stays
            return;
        }
}

// --- Influence points -------------------------------------------------------------

void VCKOpMParam::AddPoint(CKRsVt* entity, int32_t index, int32_t key, tagDVT2D p)
{
    auto record = std::find_if(records_.begin(), records_.end(),
                               [entity](const InfluenceRecord& r) { return r.entity == entity; });
    if (record == records_.end()) {
        records_.push_back({index, entity, {}});
        // push_back may move the vector's storage, so the iterator is fetched anew.
        record = records_.end() - 1;
    }
    // Key and position are both compared, since the four points of a circle share key 0 and differ
    // only in place.
    for (const InfluencePoint& q : record->points)
        if (q.key == key && q.x == p.x && q.y == p.y)
            return;
    record->points.push_back({key, p.x, p.y});
}

// The order and the keys used here are a contract with ApplyRecord and the dimension steps, which
// find the part to move by key alone. Types not listed give no points and so can never be
// influenced.
void VCKOpMParam::AllPoints(const CKRsVt& e, std::vector<InfluencePoint>& out)
{
    switch (e.GetType()) {
    case kTypeLine: {
        const auto& l = static_cast<const CKRVLine&>(e);
        out.push_back({0, l.start.x, l.start.y});
        out.push_back({1, l.end.x, l.end.y});
        break;
    }
    case kTypeArc: {
        const auto& a = static_cast<const CKRVArc&>(e);
        out.push_back({0, a.start.x, a.start.y});
        out.push_back({1, a.end.x, a.end.y});
        break;
    }
    case kTypeEarc: {
        const auto& a = static_cast<const CKRVEarc&>(e);
        out.push_back({0, a.start.x, a.start.y});
        out.push_back({1, a.end.x, a.end.y});
        break;
    }
    case kTypeCircle: {
        const auto& c = static_cast<const CKRVCircle&>(e);
        ConicPoints(c.centre, {c.radius, 0}, {0, c.radius}, out);
        break;
    }
    case kTypeOval: {
        const auto& o = static_cast<const CKRVOval&>(e);
        const tagDVT2D u{std::cos(o.rot), std::sin(o.rot)}, v{-std::sin(o.rot), std::cos(o.rot)};
        ConicPoints(o.centre, o.a * u, o.b * v, out);
        break;
    }
    case kTypeText: {
        const auto& t = static_cast<const CKRVText&>(e);
        out.push_back({0, t.insert.x, t.insert.y});
        break;
    }
    case kTypePolyLine: {
        const auto& p = static_cast<const CKRVPolyLine&>(e);
        for (size_t i = 0; i < p.vertices.size(); ++i)
            out.push_back({int32_t(i), p.vertices[i].x, p.vertices[i].y});
        break;
    }
    case kTypeFill: FillVertices(static_cast<const CKRVFill&>(e), out); break;
    case kTypeNurbs: {
        int32_t n = 0;
        const tagDVT2D* pts = e.GetControlPoints(n);
        for (int32_t i = 0; pts && i < n; ++i)
            out.push_back({i, pts[i].x, pts[i].y});
        break;
    }
    case kTypeDimLinear: {
        // Reads 13 points in a row starting at m_ptDef1, so the members must stay adjacent and in
        // order; a field put between them would shift the keys. The other dimension types depend
        // on the same layout, with 4 or 9 points.
        const tagDVT2D* pts = &static_cast<const CKRVDiml&>(e).m_ptDef1;
        for (int32_t i = 0; i < 13; ++i)
            out.push_back({i, pts[i].x, pts[i].y});
        break;
    }
    case kTypeDimDiameter: {
        const tagDVT2D* pts = &static_cast<const CKRVDimd&>(e).m_ptCentre;
        for (int32_t i = 0; i < 4; ++i)
            out.push_back({i, pts[i].x, pts[i].y});
        break;
    }
    case kTypeDimRadius: {
        const tagDVT2D* pts = &static_cast<const CKRVDimr&>(e).m_ptCentre;
        for (int32_t i = 0; i < 4; ++i)
            out.push_back({i, pts[i].x, pts[i].y});
        break;
    }
    case kTypeDimAngular: {
        const tagDVT2D* pts = &static_cast<const CKRVDima&>(e).m_ptVertex;
        for (int32_t i = 0; i < 9; ++i)
            out.push_back({i, pts[i].x, pts[i].y});
        break;
    }
    case kTypePenSketch: {
        const tagDVT2D c = BoxCentre(e);
        out.push_back({2, c.x, c.y});
        break;
    }
    default: break;
    }
}

// Gathers the candidate points of each visible entity with AllPoints, narrows them by type, and
// records those inside the window through AddPoint. Lines, polylines and similar types can be
// caught by single points, which is how one end of a line gets stretched.
void VCKOpMParam::AddPointsInWindow()
{
    if (!document_)
        return;
    const CKRsVtGrp& root = *document_->RootGroup();
    const auto shown = LayerVisibilityTable(docApp().active);
    const tagDVT2D a = corner1_, b = corner2_;
    auto inside = [a, b](tagDVT2D p) { return InBox(p, a, b); };
    std::vector<InfluencePoint> points;
    for (int32_t i = 0; i < root.Count(); ++i) {
        CKRsVt* e = root.At(i);
        const int32_t type = e->GetType();
        // The scan ends at the mark, so neither it nor what lies behind it in the group is
        // recorded.
        if (type == kTypeMparam)
            break;
        // The layer range is tested before the lookup because the number is used as an index into
        // the table.
        if (e->IsConstructionLine() || e->layer < 0 || e->layer >= 255 ||
            !(shown[size_t(e->layer)] & 1))
            continue;
        points.clear();
        AllPoints(*e, points);
        bool whole = false; // all of the points or none
        switch (type) {
        case kTypeArc:
        case kTypeEarc: {
            const tagDVT2D c = type == kTypeArc ? static_cast<const CKRVArc*>(e)->centre
                                                : static_cast<const CKRVEarc*>(e)->centre;
            // An arc needs its centre inside as well as both ends, as it is later moved as a
            // whole. Emptying the list is enough to reject it: all_of accepts an empty list, and
            // the loop below then has nothing to add.
            if (!inside(c))
                points.clear();
            whole = true;
            break;
        }
        case kTypeCircle:
        // All four extreme points must be inside: a circle of radius 5 at the origin needs a
        // window reaching from -5 to 5 on both axes.
        case kTypeOval: whole = true; break;
        case kTypeDimDiameter:
        case kTypeDimRadius: {
            int32_t n = 0;
            const uint8_t* flags = nullptr;
            const tagDVT2D* defs = static_cast<const CKRVDim*>(e)->GetTextStyle(n, &flags, nullptr);
            for (int32_t k = 0; k < n; ++k) {
                const uint8_t f = flags ? flags[k] : 0;
                // A flag of 255 rejects the whole dimension, 254 lets its point pass without a
                // test, and with other flags the point has to lie inside the window.
                if (f == 255 || (f != 254 && !inside(defs[k]))) {
                    points.clear();
                    break;
                }
            }
            break;
        }
        default: break;
        }
        if (whole && !std::all_of(points.begin(), points.end(),
                                  [&](const InfluencePoint& p) { return inside(At(p)); }))
            continue;
        for (const InfluencePoint& p : points)
            if (inside(At(p)))
                AddPoint(e, i, p.key, At(p));
    }
}

// Uses the document's selection as the means of picking: it is cleared, filled at corner1_, read,
// and cleared again, so a selection the user had is lost. There is no window test here; all points
// of the element found are recorded, and a line moves without changing length.
void VCKOpMParam::AddElementAt()
{
    if (!document_)
        return;
    CFsDoc& doc = *document_;
    CKRsVtGrp& root = *doc.RootGroup();
    (void)doc.ClearSelection(0);
    if (!root.SelectAtPoint(corner1_, pickTolerance_, 0, &doc.selection))
        return;
    int32_t index = -1;
    for (int32_t i = 0; i < root.Count() && index < 0; ++i)
        if (root.At(i)->IsSelected())
            index = i;
    (void)doc.ClearSelection(0);
    if (index < 0)
        return;
    CKRsVt* e = root.At(index);
    const auto shown = LayerVisibilityTable(docApp().active);
    if (e->GetType() == kTypeMparam || e->IsConstructionLine() || e->layer < 0 || e->layer >= 255 ||
        !(shown[size_t(e->layer)] & 1))
        return;
    std::vector<InfluencePoint> points;
    AllPoints(*e, points);
    for (const InfluencePoint& p : points)
        AddPoint(e, index, p.key, At(p));
}

void VCKOpMParam::RemovePointsInWindow()
{
    const tagDVT2D a = corner1_, b = corner2_;
    auto inside = [a, b](const InfluencePoint& p) { return InBox(At(p), a, b); };
    // Runs from the back so that erasing a record does not shift those still to be visited.
    for (size_t r = records_.size(); r-- > 0;) {
        InfluenceRecord& record = records_[r];
        switch (record.entity->GetType()) {
        case kTypeOval:
        case kTypeEarc: break; // kept: their points are not released one by one
        case kTypeArc:
        case kTypeCircle:
        case kTypeDimDiameter:
        case kTypeDimRadius:
        case kTypeDimAngular:
        case kTypePenSketch:
            // These types are released whole or not at all, judged by their recorded points alone.
            if (std::all_of(record.points.begin(), record.points.end(), inside))
                records_.erase(records_.begin() + std::ptrdiff_t(r));
            break;
        default:
            record.points.erase(std::remove_if(record.points.begin(), record.points.end(), inside),
                                record.points.end());
            // An emptied record has to go, because an empty records_ is what tells the dialog that
            // no influence points exist.
            if (record.points.empty())
                records_.erase(records_.begin() + std::ptrdiff_t(r));
            break;
        }
    }
}

// --- Execution ----------------------------------------------------------------------

bool VCKOpMParam::ApplyRecord(const InfluenceRecord& record)
{
    CKRsVt* e = record.entity;
    const tagDVT2D s = shift_;
    switch (e->GetType()) {
    case kTypeLine: {
        auto& l = static_cast<CKRVLine&>(*e);
        for (const InfluencePoint& p : record.points)
            (p.key == 0 ? l.start : l.end) = At(p) + s;
        // A line shrunk to nothing is reported for deletion: (0, 0) to (10, 0) with its end
        // recorded and a shift of (-10, 0) has no length left.
        return std::hypot(l.end.x - l.start.x, l.end.y - l.start.y) < 1e-6;
    }
    case kTypeArc: {
        auto& a = static_cast<CKRVArc&>(*e);
        a.centre = a.centre + s;
        a.start = a.start + s;
        a.end = a.end + s;
        break;
    }
    case kTypeEarc: {
        auto& a = static_cast<CKRVEarc&>(*e);
        a.centre = a.centre + s;
        a.start = a.start + s;
        a.end = a.end + s;
        break;
    }
    case kTypeCircle: {
        auto& c = static_cast<CKRVCircle&>(*e);
        c.centre = c.centre + s;
        break;
    }
    case kTypeOval: {
        auto& o = static_cast<CKRVOval&>(*e);
        o.centre = o.centre + s;
        break;
    }
    case kTypeText:
        for (const InfluencePoint& p : record.points)
            static_cast<CKRVText&>(*e).insert = At(p) + s;
        break;
    case kTypePolyLine: {
        auto& v = static_cast<CKRVPolyLine&>(*e).vertices;
        for (const InfluencePoint& p : record.points)
            if (p.key >= 0 && size_t(p.key) < v.size())
                v[size_t(p.key)] = At(p) + s;
        break;
    }
    case kTypeFill: {
        auto& fill = static_cast<CKRVFill&>(*e);
        for (const InfluencePoint& p : record.points) {
            // Undoes the running number of FillVertices. With loops of 4 and 3 vertices, key 5
            // passes the first loop as 5 - 4 = 1 and lands on vertex 1 of the second.
            int32_t n = p.key;
            for (auto& loop : fill.boundaries) {
                if (!loop)
                    continue;
                if (n < int32_t(loop->vertices.size())) {
                    loop->vertices[size_t(n)] = At(p) + s;
                    break;
                }
                n -= int32_t(loop->vertices.size());
            }
        }
        break;
    }
    case kTypeNurbs: {
        auto& spline = static_cast<CKRVNurbs&>(*e);
        for (const InfluencePoint& p : record.points)
            (void)spline.SetControlPoint(p.key, At(p) + s); // 0 when already there
        break;
    }
    // A result of 0 from the step means the dimension is to be deleted, like a collapsed line.
    case kTypeDimLinear: return MoveLinearDim(record) == 0;
    case kTypeDimDiameter: (void)MoveDiameterDim(record); break;
    case kTypeDimRadius: (void)MoveRadiusDim(record); break;
    case kTypeDimAngular: (void)MoveAngularDim(record); break;
    case kTypePenSketch:
        for (auto& stroke : static_cast<CKRVPenSketch&>(*e).strokes)
            for (tagDVT2D& p : stroke)
                p = p + s;
        break;
    default: break;
    }
    return false;
}

// Computes the shift, matches the records with the group again, opens the undo record, moves the
// entities, and deletes the collapsed ones last. The refusals up to the opening of the undo record
// leave the entities unmoved.
int VCKOpMParam::ApplyChange(double value)
{
    if (!document_ || !mark_)
        return 0;
    CFsDoc& doc = *document_;
    CKRsVtGrp& root = *doc.RootGroup();
    const double v = mark_->value;
    // The relative change scales the vector between the measure points. A value of 50 over (0, 0)
    // to (50, 10) changed to 60 gives 0.2 and a shift of (10, 2), which a horizontal mark cuts to
    // (10, 0). A zero v yields infinity or NaN, rejected before it is used.
    const double ratio = (value - v) / v;
    if (v == 0 || !std::isfinite(ratio))
        return 0;
    tagDVT2D shift = ratio * (mark_->points[1] - mark_->points[0]);
    if (mark_->mode == 0)
        shift.y = 0;
    else if (mark_->mode == 1)
        shift.x = 0;
    if (!std::isfinite(shift.x) || !std::isfinite(shift.y))
        return 0;
    shift_ = shift;
    // Copied back from the mark so that MarkDirection and the dimension steps work with the
    // measurement being applied, not with leftovers of later clicks.
    p1_ = mark_->points[0];
    p2_ = mark_->points[1];
    kind_ = mark_->mode;

    // Entities taken out or replaced meanwhile (undo while the dialog was
    // away) leave their records.
    std::vector<InfluenceRecord> live;
    for (InfluenceRecord& record : records_)
        for (int32_t i = 0; i < root.Count(); ++i)
            if (root.At(i) == record.entity) {
                // The position may have changed since the point was recorded, and the undo record
                // is built from these indices.
                record.index = i;
                live.push_back(std::move(record));
                break;
            }
    records_ = std::move(live);

    UndoParam param;
    for (const InfluenceRecord& record : records_)
        param.indices.push_back(record.index);
    // Closes the index list.
    param.indices.push_back(-1);
    // Taken out of the draw order before the undo record opens; a refused opening puts it back, so
    // the mark is still shown.
    root.RemoveFromDrawOrder(mark_);
    DocumentChange change(doc);
    if (!change.Open(kUndoMParam, param)) {
        root.AddToDrawOrder(mark_);
        return 0;
    }
    // Deletion waits until the loop is over, because removing entities from the group at once
    // would shift the indices the undo record was opened with.
    std::vector<CKRsVt*> doomed;
    for (const InfluenceRecord& record : records_) {
        if (ApplyRecord(record))
            doomed.push_back(record.entity);
        else
            record.entity->GetExtent(nullptr, &root);
    }
    root.NoteEdited();
    // The records are finished with here; doomed holds its own entity pointers and outlives them.
    DiscardMarkAndPoints();
    if (!doomed.empty()) {
        (void)doc.ClearSelection(0);
        // RemoveSelected works on the selection, so it is cleared first and then filled with the
        // collapsed entities alone. Anything the user had selected would otherwise be deleted with
        // them.
        for (CKRsVt* e : doomed) {
            const bool was = e->IsSelected();
            e->OrStatus(kStatusSelected);
            if (!was)
                for (int32_t i = 0; i < root.Count(); ++i)
                    if (root.At(i) == e)
                        doc.selection.UpdateEntity(*e, uint32_t(i), 0);
        }
        (void)root.RemoveSelected(doc.selection);
    }
    // Comes after the deletions so that moves and removals form one undo step.
    change.Commit(0);
    return 1;
}
