/*
 * Places construction guides, lines given by a point and a direction and cut to the sheet, and
 * deletes the visible ones in one go. Clicks, typed points or a dialog set the direction;
 * placeGuide or placeCross then adds the guide as an undo step, and runSeries may add more at
 * typed intervals. The operations share step_ (0 first input, 1 next input, 10 asking intervals),
 * current_, direction_ and first_. Dragging updates these, and DrawFeedback draws the band from
 * them.
 */
#include "operations/draw/op_guide.h"

#include <array>
#include <cmath>
#include <optional>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_ang.h"
#include "dialogs/model/dlg_input_length.h"
#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "entities/trace/foot_points.h"
#include "entities/trace/tangent_lines.h"
#include "environment/evaluate_expression.h"
#include "geometry/angles.h"
#include "geometry/corners.h"
#include "geometry/lines.h"
#include "geometry/point_search.h"
#include "geometry/sheet_clip.h"
#include "operations/angle_step.h"
#include "operations/draw/draw_input.h"
#include "platform/math_constants.h"
#include "platform/ui.h"
#include "resources/command_ids.h"

namespace {

constexpr int32_t kSeriesStep = 10;
// Selections of the series list. With the fixed base each interval counts from the starting
// position, with the moving base from the guide placed last.
constexpr int32_t kFixedBase = 1;
constexpr int32_t kMovingBase = 2;
constexpr int32_t kModeCombo = 101;

constexpr int32_t kNewEntityUndo = 21;
constexpr int32_t kAppendedUndo = 30;
constexpr int32_t kEraseUndo = 17;
// One entity, painted at once.
constexpr int kHintGuide = 50;

// Command line errors: an empty line, no number.
constexpr int kEmptyLine = 1;
constexpr int kNoNumber = 2;

// Turns a direction by a quarter so that a positive interval goes up or to the right on a sheet
// whose y points down: (1, 0) gives (0, −1) and (0, 1) gives (1, 0).
tagDVT2D normalOf(tagDVT2D u)
{
    return {u.y, -u.x};
}

// No tangent from a point runs along a straight element's side, so the
// two-tangent guide refuses these.
bool isStraight(int32_t type)
{
    return type == kTypeLine || type == kTypeCline || type == kTypePolyLine;
}

// Holds the flag at 1 for a block and clears it on every way out, exceptions included. It restores
// no earlier value, so scopes on one flag must not be nested.
struct BusyScope {
    int32_t& busy;
    explicit BusyScope(int32_t& flag) : busy(flag) { busy = 1; }
    ~BusyScope() { busy = 0; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

// Deselects everything with the selection filter out of the way, which
// would otherwise keep what it refuses.
void deselectAll(CFsDoc& doc)
{
    const int32_t filter = SelectionFilterSwitch;
    SelectionFilterSwitch = 0;
    (void)doc.RootGroup()->SelectAll(1, &doc.selection); // an empty group is fine
    SelectionFilterSwitch = filter;
}

} // namespace

// The unit vector along v, with opposite vectors giving the same answer: (−3, 4) has length 5,
// becomes (−0.6, 0.8) and is flipped to (0.6, −0.8). The side on which a series grows thus does
// not depend on the order of two points. A zero vector comes back unchanged.
tagDVT2D GuideDirection(tagDVT2D v)
{
    const double length = std::hypot(v.x, v.y);
    if (length == 0)
        return v;
    tagDVT2D u{v.x / length, v.y / length};
    if (u.x < 0 || (u.x == 0 && u.y < 0))
        u = {-u.x, -u.y};
    return {u.x + 0.0, u.y + 0.0}; // no negative zero
}

// ------------------------------------------------------------- VCKOpGuide

VCKOpGuide::VCKOpGuide() = default;
VCKOpGuide::~VCKOpGuide() = default;

std::vector<int32_t> VCKOpGuide::GetOptionControls() const
{
    return {kModeCombo, kGuideSeriesList};
}

std::u16string VCKOpGuide::GetKeyInPrompt() const
{
    if (step_ == kSeriesStep)
        return u"間隔を入力";
    return keyInText(step_ == 1);
}

std::u16string VCKOpGuide::GetStatusPrompt() const
{
    if (step_ == kSeriesStep)
        return u"間隔を入力してください。";
    return statusText(step_ == 1);
}

std::u16string VCKOpGuide::keyInText(bool) const
{
    return u"通過点を指定";
}

std::u16string VCKOpGuide::statusText(bool) const
{
    return u"通過点を指定してください。";
}

void VCKOpGuide::drawGuide(CKDrawContext& ctx, tagDVT2D p, tagDVT2D u)
{
    if (!document_)
        return;
    document_->GetSheetSize(sheetWidth_, sheetHeight_);
    tagDVT2D a{}, b{};
    if (ClipLineToSheet(sheetWidth_, sheetHeight_, p, u, a, b))
        DrawXorLine(*ctx.dc, a, b);
}

int VCKOpGuide::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ != 0 && DrawsBand(ctx))
        drawGuide(ctx, current_, direction_);
    return 1;
}

int VCKOpGuide::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    current_ = snapped;
    if (document_)
        document_->lastInputPoint = snapped;
    step_ = 1;
    return 1;
}

int VCKOpGuide::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 0)
        current_ = snapped;
    return 1;
}

int VCKOpGuide::OnKeyIn()
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    current_ = typed;
    if (document_)
        document_->lastInputPoint = typed;
    if (step_ == 0) {
        step_ = 1;
        return 1;
    }
    step_ = 0;
    (void)placeGuide(typed, direction_);
    return 1;
}

void VCKOpGuide::syncRasterLayer()
{
    if (document_ && document_->HasLayerTable())
        document_->MakeEngineLayerCurrent(document_->activeLayer);
}

// The guide is owned by the caller and not yet in the document. Null without a document or when
// the line misses the sheet.
std::unique_ptr<CKRVCline> VCKOpGuide::makeGuide(tagDVT2D p, tagDVT2D u)
{
    if (!document_)
        return nullptr;
    document_->GetSheetSize(sheetWidth_, sheetHeight_);
    tagDVT2D a{}, b{};
    if (!ClipLineToSheet(sheetWidth_, sheetHeight_, p, u, a, b))
        return nullptr;
    auto guide = std::make_unique<CKRVCline>();
    guide->first = a;
    guide->second = b;
    return guide;
}

int VCKOpGuide::placeGuide(tagDVT2D p, tagDVT2D u)
{
    std::unique_ptr<CKRVCline> guide = makeGuide(p, u);
    if (!guide)
        return 0;
    // The box is taken now because the guide is moved into the group below, and the repaint still
    // needs its extent.
    DBox bounds = DBox::Empty();
    (void)guide->GetBoundingBox(bounds);
    bool appended = false;
    {
        BusyScope busy(busy_);
        CKUndoMgr& undo = document_->UndoManager();
        (void)undo.BeginRecord(kNewEntityUndo, UndoParam{}, 1); // refused, the guide still goes in
        appended = document_->RootGroup()->AppendEntity(std::move(guide), 1) > 0;
        // Only a guide that reached the group changes and repaints the document; otherwise the
        // record is closed with 0.
        undo.EndRecord(appended ? 1 : 0);
        if (appended) {
            document_->SetModifiedFlag(1);
            documentFrame().UpdateAllViews(*document_, kHintGuide, &bounds);
        }
    }
    document_->lastInputPoint = p;
    return appended ? 1 : 0;
}

int32_t VCKOpGuide::seriesMode()
{
    return documentFrame().OptionListSelection(kGuideSeriesList);
}

// The dialog is created at the first request and kept for later ones. On cancel mm is left as it
// was.
bool VCKOpGuide::askInterval(double& mm)
{
    if (!interval_)
        interval_ = std::make_unique<CDlgInputInterval>();
    if (interval_->DoModal() != kIdOk)
        return false;
    mm = interval_->result;
    return true;
}

void VCKOpGuide::runSeries(tagDVT2D base, tagDVT2D offset, bool movesFirst,
                           const std::function<void(tagDVT2D)>& place)
{
    // Read once, so a series keeps one mode. From a base at y = 100 with offset (0, −1), the
    // inputs 10 and 15 give guides at y = 90 and 85 with the fixed base, at 90 and 75 with the
    // moving one.
    const int32_t mode = seriesMode();
    if (mode != kFixedBase && mode != kMovingBase)
        return;
    const int32_t saved = step_;
    // Set before the prompt is updated, because the prompt texts are chosen from step_.
    step_ = kSeriesStep;
    UpdatePrompt(1);
    double d = 0;
    while (askInterval(d)) {
        const tagDVT2D shift{d * offset.x, d * offset.y};
        if (mode == kFixedBase) {
            place(base + shift);
            continue;
        }
        base = base + shift;
        // first_ lies on the guide, and the same shift keeps it on the one placed last.
        if (movesFirst)
            first_ = first_ + shift;
        place(base);
    }
    step_ = saved;
}

void VCKOpGuide::runSeries(tagDVT2D base, bool movesFirst)
{
    // Copied so that the guides of a series stay parallel, whatever happens to direction_ while
    // the dialog is open.
    const tagDVT2D u = direction_;
    runSeries(base, normalOf(u), movesFirst, [this, u](tagDVT2D p) { (void)placeGuide(p, u); });
}

bool VCKOpGuide::pickReference(tagDVT2D click, tagDVT2D& a, tagDVT2D& b, tagDVT2D& foot)
{
    if (!document_)
        return false;
    const int kind = document_->RootGroup()->constructionShown ? 0 : 1;
    if (PickNearestElement(click, a, b, kind) < 0)
        return false;
    // Starts as the click, so it holds a point even if the projection yields none. The parallel
    // guides are measured from this unrounded foot; only current_ and lastInputPoint take the
    // pixel position.
    foot = click;
    (void)ProjectPointOnLine(click, a, b, foot);
    current_ = foot;
    if (view_) {
        // The cursor lands on a pixel: the current point is that pixel's.
        DcPoint device{};
        view_->DrawingToDevice(foot, device);
        MoveCursorTo(foot);
        view_->DeviceToDrawing(device, current_);
    }
    document_->lastInputPoint = current_;
    return true;
}

// ------------------------------------------------- horizontal and vertical

int VCKOpGuideHorizon::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    syncRasterLayer();
    current_ = snapped;
    if (step_ == 0) {
        direction_ = axis();
        if (document_)
            document_->lastInputPoint = snapped;
        step_ = 1;
        return 1;
    }
    (void)placeGuide(current_, direction_);
    runSeries(current_, false);
    return 1;
}

// One typed point is enough: step_ is raised to 1 so that OnPoint places the guide at once. The
// direction is set here because the step 0 branch that sets it is skipped.
int VCKOpGuideHorizon::OnKeyIn()
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    step_ = 1;
    direction_ = axis();
    return OnPoint(0, {0, 0}, typed, typed);
}

// ------------------------------------------------------------------ cross

void VCKOpGuideCross::placeCross(tagDVT2D p)
{
    std::vector<std::unique_ptr<CKRsVt>> guides;
    // A line that misses the sheet is left out and the other still goes in; together they form one
    // undo record.
    for (const tagDVT2D u : {tagDVT2D{1, 0}, tagDVT2D{0, 1}})
        if (std::unique_ptr<CKRVCline> guide = makeGuide(p, u))
            guides.push_back(std::move(guide));
    if (!guides.empty()) {
        // The count has to be read before the move empties the vector.
        const auto count = static_cast<int32_t>(guides.size());
        (void)AppendEntitiesWithUndo(std::move(guides), kAppendedUndo, UndoParam(count));
    }
    if (document_)
        document_->lastInputPoint = p;
}

int VCKOpGuideCross::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 0 || !DrawsBand(ctx))
        return 1;
    syncRasterLayer();
    drawGuide(ctx, current_, {1, 0});
    drawGuide(ctx, current_, {0, 1});
    return 1;
}

// The first click only starts the band; later ones each place a cross, the step staying at 1. An
// interval of 10 from (100, 100) puts the next cross at (110, 90).
int VCKOpGuideCross::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    syncRasterLayer();
    current_ = snapped;
    if (step_ == 0) {
        step_ = 1;
        return 1;
    }
    placeCross(current_);
    // The horizontal line goes up by d, the vertical one right by d.
    runSeries(current_, {1, -1}, false, [this](tagDVT2D p) { placeCross(p); });
    return 1;
}

int VCKOpGuideCross::OnKeyIn()
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    step_ = 1;
    return OnPoint(0, {0, 0}, typed, typed);
}

// -------------------------------------------------------------- two points

std::u16string VCKOpGuidePoint::keyInText(bool second) const
{
    return second ? u"２点目を指定" : u"１点目を指定";
}

std::u16string VCKOpGuidePoint::statusText(bool second) const
{
    return second ? u"２点目を指定してください。" : u"１点目を指定してください。";
}

// Two clicks define the guide, and the step returns to 0 for a new pair. From (0, 0) and (30, 40)
// the direction is (0.6, 0.8) and its normal (0.8, −0.6), so a first interval of 10 adds a guide
// through (38, 34).
int VCKOpGuidePoint::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    syncRasterLayer();
    if (step_ == 0) {
        first_ = current_ = snapped;
        if (document_)
            document_->lastInputPoint = snapped;
        step_ = 1;
        return 1;
    }
    // The direction comes from the point given, not from wherever the
    // cursor last was: a typed point has no cursor behind it.
    if (snapped == first_)
        return 1;
    current_ = snapped;
    direction_ = GuideDirection(current_ - first_);
    (void)placeGuide(current_, direction_);
    runSeries(current_, true);
    step_ = 0;
    return 1;
}

int VCKOpGuidePoint::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ == 0)
        return 1;
    current_ = snapped;
    // On the first point itself there is no direction, so the band keeps the previous one.
    if (!(current_ == first_))
        direction_ = GuideDirection(current_ - first_);
    return 1;
}

int VCKOpGuidePoint::OnKeyIn()
{
    return TakeTypedPoint();
}

// ------------------------------------------------------------------ angle

std::u16string VCKOpGuideAngle::keyInText(bool second) const
{
    return second ? u"通過点を指定" : u"角度を入力";
}

std::u16string VCKOpGuideAngle::statusText(bool second) const
{
    return second ? u"通過点を指定してください" : u"角度を入力してください。";
}

tagDVT2D VCKOpGuideAngle::AngleDirection(double degrees)
{
    const double a = degrees * kPi / 180.0;
    // The sheet's y points down: counter-clockwise on the screen is −y.
    tagDVT2D v{std::cos(a), -std::sin(a)};
    // The cosine of 90° comes out as about 6e−17. Left so, it would count as a positive x,
    // GuideDirection would not flip the vector and a series would grow to the left. Set to zero,
    // (0, −1) becomes (0, 1), whose normal points right.
    if (std::fabs(v.x) < 1e-10)
        v.x = 0;
    if (std::fabs(v.y) < 1e-10)
        v.y = 0;
    return GuideDirection(v);
}

int VCKOpGuideAngle::askAngle()
{
    CDlgInputAng dialog;
    dialog.caption = u"角度入力";
    if (dialogHost().Show(dialog) != kIdOk) {
        step_ = 0;
        return 0;
    }
    direction_ = AngleDirection(dialog.angle);
    step_ = 1;
    return 1;
}

// The dialog opens at once, since OnPoint at step 0 asks for the angle whatever the point. The
// answer is 1 even after a cancel; the angle can then still be typed.
int VCKOpGuideAngle::Begin(CFsDoc* document, int32_t commandId, int32_t)
{
    document_ = document;
    commandId_ = commandId;
    (void)OnPoint(0, {0, 0}, {0, 0}, {0, 0});
    return 1;
}

int VCKOpGuideAngle::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    current_ = snapped;
    if (step_ == 0)
        return askAngle();
    (void)placeGuide(current_, direction_);
    runSeries(current_, false);
    return 1;
}

int VCKOpGuideAngle::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    // Going back to the angle means asking for it again. The prompt is updated first, so that it
    // already names the angle while the dialog is open.
    if (--step_ == 0) {
        UpdatePrompt(1);
        (void)askAngle();
    }
    return 1;
}

// The command line holds the angle at step 0 and a point afterwards. A refused line keeps the
// step. No range applies to the angle: 370 gives the same direction as 10.
int VCKOpGuideAngle::OnKeyIn()
{
    if (step_ != 0)
        return TakeTypedPoint();
    const std::optional<std::u16string> typed = documentFrame().CommandLineText();
    if (!typed)
        return 0;
    if (typed->empty()) {
        (void)documentFrame().ShowInputError(kEmptyLine);
        return 0;
    }
    double degrees = 0;
    if (!EvaluateExpression(*typed, degrees)) {
        (void)documentFrame().ShowInputError(kNoNumber);
        return 0;
    }
    direction_ = AngleDirection(degrees);
    step_ = 1;
    return 1;
}

// --------------------------------------------------------------- parallel

int VCKOpGuideBase::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    current_ = snapped;
    tagDVT2D a{}, b{}, foot{};
    if (!pickReference(snapped, a, b, foot))
        return 0;
    // One click is enough: the nearest segment gives the direction, and the step ends at 0 for
    // another reference. A segment from (50, 200) to (10, 200) has direction (1, 0) and normal (0,
    // −1), so an interval of 5 places a guide at y = 195.
    direction_ = GuideDirection(b - a);
    step_ = 1;
    const tagDVT2D n = normalOf(direction_);
    const int32_t mode = seriesMode();
    if (mode == 0) {
        // One guide at the typed distance; the segment itself gets none.
        step_ = kSeriesStep;
        UpdatePrompt(1);
        double d = 0;
        if (askInterval(d))
            (void)placeGuide(foot + tagDVT2D{d * n.x, d * n.y}, direction_);
    } else if (mode == kFixedBase || mode == kMovingBase) {
        // Both series modes start from the foot on the segment, which gets no guide itself. Any
        // other selection places nothing.
        runSeries(foot, n, false, [this](tagDVT2D p) { (void)placeGuide(p, direction_); });
    }
    step_ = 0;
    return 1;
}

// ---------------------------------------------------------- perpendicular

std::u16string VCKOpGuideBaseVert::keyInText(bool second) const
{
    return second ? u"通過点を指定" : u"基準要素を指定";
}

std::u16string VCKOpGuideBaseVert::statusText(bool second) const
{
    return second ? u"通過点を指定してください。" : u"基準要素を指定してください。";
}

int VCKOpGuideBaseVert::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ == 0) {
        tagDVT2D a{}, b{}, foot{};
        if (!pickReference(snapped, a, b, foot))
            return 0;
        // The segment turned by a quarter: from (0, 0) to (10, 0) the vector (0, −10) becomes (0,
        // 1). The step stays at 1, so further clicks place more perpendiculars to the same
        // element.
        direction_ = GuideDirection({b.y - a.y, -(b.x - a.x)});
        step_ = 1;
        return 1;
    }
    current_ = snapped;
    (void)placeGuide(current_, direction_);
    runSeries(current_, false);
    return 1;
}

int VCKOpGuideBaseVert::OnKeyIn()
{
    return TakeTypedPoint();
}

// ----------------------------------------------------------- point-tangent

std::u16string VCKOpGuideTatch::keyInText(bool second) const
{
    return second ? u"接物を指定" : u"通過点を指定";
}

std::u16string VCKOpGuideTatch::statusText(bool second) const
{
    return second ? u"接物を指定してください。" : u"通過点を指定してください。";
}

// The cursor chooses twice: the element nearest to it, then the nearest of that element's
// candidate points. Circles, arcs and ovals offer tangent points, lines and polylines the feet of
// perpendiculars. The element can be set although the answer is false, which OnDrag uses for its
// highlight.
bool VCKOpGuideTatch::TouchingPoint(tagDVT2D through, tagDVT2D cursor, const CKRsVt*& element,
                                    tagDVT2D& touch) const
{
    element = nullptr;
    if (!document_)
        return false;
    tagDVT2D nearest{};
    double dist2 = 0;
    if (!document_->RootGroup()->NearestMemberPoint(cursor, 0, element, nearest, dist2) || !element)
        return false;
    std::vector<tagDVT2D> candidates;
    const auto circleTouches = [&](tagDVT2D centre, double radius) {
        tagDVT2D t1{}, t2{};
        // Both tangents from an outside point are candidates. For radius 3 about (0, 0) and the
        // point (5, 0) they touch at (1.8, 2.4) and (1.8, −2.4); the cursor decides between them
        // below.
        if (CircleTangentPoints(centre, radius, through, t1, t2)) {
            candidates.push_back(t1);
            candidates.push_back(t2);
        }
    };
    switch (element->GetType()) {
    case kTypeCircle: {
        const auto& circle = static_cast<const CKRVCircle&>(*element);
        // From inside, or on the circle, no tangent leaves the point.
        if (!circle.IsInSweep(through, 0))
            circleTouches(circle.centre, circle.radius);
        break;
    }
    case kTypeArc: {
        const auto& arc = static_cast<const CKRVArc&>(*element);
        circleTouches(arc.centre, arc.radius);
        break;
    }
    case kTypeOval:
    case kTypeEarc:
        if (const std::optional<tagDVT2D> t = TangentPointsFromPoint(through, cursor, *element))
            candidates.push_back(*t);
        break;
    case kTypeLine: {
        const auto& line = static_cast<const CKRVLine&>(*element);
        tagDVT2D foot{};
        (void)DistanceToLine(line.start, line.end, through, foot);
        candidates.push_back(foot);
        break;
    }
    case kTypeCline: {
        const auto& guide = static_cast<const CKRVCline&>(*element);
        tagDVT2D foot{};
        (void)DistanceToLine(guide.first, guide.second, through, foot);
        candidates.push_back(foot);
        break;
    }
    case kTypePolyLine: {
        const auto& polyline = static_cast<const CKRVPolyLine&>(*element);
        // A copy, because a closed polyline needs its first vertex again at the end: four vertices
        // become five points and four segments.
        std::vector<tagDVT2D> points = polyline.vertices;
        if (points.size() < 2)
            break;
        if (!polyline.open)
            points.push_back(points.front()); // the closing segment
        const int segments = static_cast<int>(points.size()) - 1;
        candidates = PerpendicularFeetOnLines(through, points.data(), segments);
        break;
    }
    case kTypeNurbs:
        if (const std::optional<tagDVT2D> t =
                NurbsFootPoint(through, cursor, static_cast<const CKRVNurbs&>(*element)))
            candidates.push_back(*t);
        break;
    default: break;
    }
    if (candidates.empty())
        return false;
    (void)FindNearestPoint(cursor, static_cast<int>(candidates.size()), candidates.data(), touch);
    return true;
}

int VCKOpGuideTatch::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 0 || !DrawsBand(ctx))
        return 1;
    if (!(current_ == first_))
        drawGuide(ctx, current_, GuideDirection(first_ - current_));
    if (firstElement_)
        HighlightElement(*this, *ctx.dc, *firstElement_);
    return 1;
}

int VCKOpGuideTatch::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    syncRasterLayer();
    if (step_ == 0) {
        first_ = current_ = snapped;
        if (document_)
            document_->lastInputPoint = snapped;
        step_ = 1;
        return 1;
    }
    const CKRsVt* element = nullptr;
    tagDVT2D touch{};
    // A touching point equal to the through point gives no direction, so the click is refused and
    // step 1 stays for another try.
    if (!TouchingPoint(first_, snapped, element, touch) || touch == first_)
        return 0;
    current_ = touch;
    direction_ = GuideDirection(first_ - touch);
    (void)placeGuide(first_, direction_);
    runSeries(first_, true);
    firstElement_ = nullptr;
    step_ = 0;
    return 1;
}

int VCKOpGuideTatch::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    if (step_ == 0)
        return 1;
    current_ = AngleStepped(flags, first_, snapped);
    if (CtrlHeld(flags))
        PullCursorTo(view_, current_, point);
    const CKRsVt* element = nullptr;
    tagDVT2D touch{};
    const bool found = TouchingPoint(first_, current_, element, touch);
    // Taken even when no touching point was found: the element is then highlighted while current_
    // stays at the cursor and direction_ keeps its last value.
    firstElement_ = element;
    if (found && !(touch == first_)) {
        current_ = touch;
        direction_ = GuideDirection(first_ - touch);
    }
    return 1;
}

int VCKOpGuideTatch::OnKeyIn()
{
    return TakeTypedPoint();
}

// ------------------------------------------------------------- two-tangent

std::u16string VCKOpGuide2Tatch::keyInText(bool second) const
{
    return second ? u"接物2を指定" : u"接物1を指定";
}

std::u16string VCKOpGuide2Tatch::statusText(bool second) const
{
    return second ? u"接物2を指定してください。" : u"接物1を指定してください。";
}

bool VCKOpGuide2Tatch::trackSecond(tagDVT2D p)
{
    // Reset first, so that a refused element is not highlighted. One that passes the checks stays
    // set even when no common tangent is found.
    secondElement_ = nullptr;
    if (!document_ || !firstElement_)
        return false;
    tagDVT2D nearest{};
    const CKRsVt* element = NearestElement(*document_, p, nearest);
    if (!element || element == firstElement_ || isStraight(element->GetType()))
        return false;
    secondElement_ = element;
    tagDVT2D touch[2];
    // first_ is both input and result: it starts as the nearest point at the first click and is
    // replaced by the touching point, from which the next call starts. Coinciding touching points
    // give no direction and count as failure.
    if (CommonTangentLines(first_, nearest, *firstElement_, *element, touch) == 0 ||
        touch[0] == touch[1])
        return false;
    first_ = touch[0];
    current_ = touch[1];
    direction_ = GuideDirection(first_ - current_);
    return true;
}

int VCKOpGuide2Tatch::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 0 || !DrawsBand(ctx))
        return 1;
    if (firstElement_)
        HighlightElement(*this, *ctx.dc, *firstElement_);
    // While intervals are asked step_ is 10, so the second element and the band are left out then.
    if (step_ == 1 && secondElement_) {
        HighlightElement(*this, *ctx.dc, *secondElement_);
        if (!(current_ == first_))
            drawGuide(ctx, current_, GuideDirection(first_ - current_));
    }
    return 1;
}

int VCKOpGuide2Tatch::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    syncRasterLayer();
    if (!document_)
        return 0;
    if (step_ == 0) {
        current_ = snapped;
        tagDVT2D nearest{};
        const CKRsVt* element = NearestElement(*document_, snapped, nearest);
        if (!element || isStraight(element->GetType()))
            return 0;
        firstElement_ = element;
        first_ = nearest;
        document_->lastInputPoint = snapped;
        step_ = 1;
        return 1;
    }
    // The tangent is worked out anew from the click, so no drag has to come before it. On failure
    // the first element stays chosen.
    current_ = AngleStepped(flags, first_, snapped);
    if (!trackSecond(current_))
        return 0;
    (void)placeGuide(first_, direction_);
    runSeries(first_, true);
    firstElement_ = secondElement_ = nullptr;
    step_ = 0;
    return 1;
}

int VCKOpGuide2Tatch::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    // This leaves out the interval step too, so a drag during a series cannot change first_ or
    // direction_.
    if (step_ != 1)
        return 1;
    current_ = AngleStepped(flags, first_, snapped);
    if (CtrlHeld(flags))
        PullCursorTo(view_, current_, point);
    (void)trackSecond(current_);
    return 1;
}

int VCKOpGuide2Tatch::OnKeyIn()
{
    return TakeTypedPoint();
}

// -------------------------------------------------------------- delete all

int VCKOpGuideDeleteAll::Begin(CFsDoc* document, int32_t commandId, int32_t)
{
    // All the work happens here without a click: the visible guides are gathered in the selection,
    // removed as one undo step, and object selection takes over.
    document_ = document;
    commandId_ = commandId;
    if (!document)
        return 0;
    CFsDoc& doc = *document;
    {
        WaitCursor wait;
        const int32_t vectorMode = doc.vectorMode;
        doc.vectorMode = 1;
        // RemoveSelected works on the selection, so entities picked earlier must be let go first
        // or they would be deleted along with the guides.
        if (!doc.selection.indices.empty())
            deselectAll(doc);
        CKRsVtGrp& root = *doc.RootGroup();
        const std::array<uint8_t, 255> shown = LayerVisibilityTable(docApp().active);
        for (int32_t i = 0; i < root.Count(); ++i) {
            CKRsVt& e = *root.At(i);
            // The table has 255 entries, so a layer outside 0 … 254 must be caught before it
            // serves as an index; such an entity counts as hidden and is kept.
            const bool visible = e.layer >= 0 && e.layer < 255 && shown[size_t(e.layer)] != 0;
            if (!e.IsConstructionLine() || !visible || e.IsSelected())
                continue;
            e.OrStatus(kStatusSelected);
            doc.selection.UpdateEntity(e, static_cast<uint32_t>(i), 0);
        }
        doc.SetModifiedFlag(1);
        CKUndoMgr& undo = doc.UndoManager();
        // Unlike the placing of a guide, the deletion does not go ahead when the record is
        // refused, as it could not be undone.
        if (undo.BeginRecord(kEraseUndo, UndoParam{}, 0)) {
            const std::vector<std::unique_ptr<CKRsVt>> removed = root.RemoveSelected(doc.selection);
            undo.EndRecord(removed.empty() ? 0 : 1); // the record keeps copies of its own
        }
        // After a refused record the guides found are still selected, so they are let go here.
        if (!doc.selection.indices.empty())
            deselectAll(doc);
        doc.vectorMode = vectorMode;
    }
    documentFrame().UpdateAllViews(doc, 0, nullptr);
    // Object selection replaces this operation, which is gone afterwards.
    doc.Operations().StartOperation(CMD_SELECT);
    return 1;
}

// ------------------------------------------------------------------ makers
