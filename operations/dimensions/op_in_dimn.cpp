/*
 * Takes the clicks for fourteen kinds of dimension and mark, and appends the result to the
 * document as separate lines, arcs, circles and a text. OnPoint collects points in P, whose slots
 * change meaning with the kind, and calls Build, which picks a Make method through RunBuilder.
 * Each builder computes its geometry, asks for the text, and only then opens an undo record,
 * appends the pieces and closes the record. Results run through the whole chain as positive for
 * done, 0 for failed and -1 for cancelled. DrawFeedback previews the same geometry from P.
 */
#include "operations/dimensions/op_in_dimn.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "dialogs/model/command_bar.h"
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_in_dimn_text.h"
#include "dialogs/model/text_settings.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/draw/draw_context.h"
#include "entities/draw/font_table.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "geometry/angles.h"
#include "geometry/corners.h"
#include "geometry/lines.h"
#include "geometry/vectors.h"
#include "operations/xor_draw.h"
#include "platform/c_numbers.h"
#include "platform/math_constants.h"
#include "platform/ui.h"
#include "resources/command_ids.h"

namespace {

constexpr double kRadiansPerDegree = kPi / 180.0;
constexpr double kMmPerInchShown = 25.399999;
constexpr uint32_t kControlKey = 0x0008; // MK_CONTROL
constexpr int32_t kRasterDisplay = 1;
constexpr char16_t kUnstable[] =
    u"システムの状態が不安定のため、Windowsシステムを終了し再起動をしてください";

struct KindRow {
    uint32_t command;
    int32_t kind;
    const char16_t* title;
    bool built;
};
// Commands and kinds are looked up here by the first matching row, so both must stay unique. A
// command without a row has kind -1, for which there is no title, prompt or builder.
constexpr KindRow kKinds[] = {
    {ID_INPUT_DIMN, VCKOpInDimn::kHorizontal, u"通常寸法・水平", true},
    {ID_INPUT_DIMNV, VCKOpInDimn::kVertical, u"通常寸法・垂直", true},
    {ID_INPUT_DIMNF, VCKOpInDimn::kAligned, u"通常寸法・任意", true},
    {ID_INPUT_DIMOH, VCKOpInDimn::kProgressiveHorizontal, u"累進寸法・水平", true},
    {ID_INPUT_DIMOV, VCKOpInDimn::kProgressiveVertical, u"累進寸法・垂直", true},
    {ID_INPUT_DIMOF, VCKOpInDimn::kProgressiveAligned, u"累進寸法・任意", true},
    {ID_INPUT_DIMA, VCKOpInDimn::kDiameter, u"直径寸法", true},
    {ID_INPUT_DIMR, VCKOpInDimn::kRadius, u"半径寸法", true},
    {ID_INPUT_DIMK, VCKOpInDimn::kArcLength, u"円弧長寸法", true},
    {ID_INPUT_DIMD, VCKOpInDimn::kAngle, u"角度寸法", true},
    {ID_INPUT_DIMC, VCKOpInDimn::kChamfer, u"面取寸法", true},
    {ID_INPUT_DIML, VCKOpInDimn::kLeader, u"引き出し線", true},
    {ID_INPUT_DIMB, VCKOpInDimn::kBalloon, u"バルーン記号", true},
    {ID_INPUT_DIMM, VCKOpInDimn::kMarker, u"マーカー記号", true},
};

const KindRow* rowOfCommand(uint32_t command)
{
    for (const KindRow& row : kKinds)
        if (row.command == command)
            return &row;
    return nullptr;
}

bool isLinear(int32_t kind)
{
    return kind == VCKOpInDimn::kHorizontal || kind == VCKOpInDimn::kVertical ||
           kind == VCKOpInDimn::kAligned || kind == VCKOpInDimn::kProgressiveHorizontal ||
           kind == VCKOpInDimn::kProgressiveVertical || kind == VCKOpInDimn::kProgressiveAligned;
}

tagDVT2D add(tagDVT2D a, tagDVT2D b)
{
    return {a.x + b.x, a.y + b.y};
}
tagDVT2D sub(tagDVT2D a, tagDVT2D b)
{
    return {a.x - b.x, a.y - b.y};
}
tagDVT2D times(double k, tagDVT2D a)
{
    return {k * a.x, k * a.y};
}
bool isProgressive(int32_t kind)
{
    return kind == VCKOpInDimn::kProgressiveHorizontal ||
           kind == VCKOpInDimn::kProgressiveVertical || kind == VCKOpInDimn::kProgressiveAligned;
}

// An exact comparison without tolerance: only identical coordinates, such as those of a point
// copied or snapped onto another, count as the same.
bool samePoint(tagDVT2D a, tagDVT2D b)
{
    return a.x == b.x && a.y == b.y;
}
int32_t trunc32(double v)
{
    return static_cast<int32_t>(v);
}

// The extension line from the measured point m toward the dimension line
// point d, for the kinds that work along a direction.
void extensionAlong(tagDVT2D m, tagDVT2D d, tagDVT2D& start, tagDVT2D& end)
{
    const DimLineSettings& s = Options().DimLine;
    const tagDVT2D e = UnitVectorBetween(m, d);
    const double length = PointDistance(m, d);
    // The gap is cut to whole units and never exceeds the line: a setting of 2.7 on a length of
    // 10.4 gives min(2, 10) = 2, on a length of 1.9 gives 1. With no length at all the gap is 0
    // and the overshoot changes its sign.
    double gap = 0;
    double overshoot = -s.overshoot;
    if (length != 0) {
        gap = std::min(trunc32(s.distance), std::abs(trunc32(length)));
        overshoot = s.overshoot;
    }
    start = add(m, times(gap, e));
    end = add(d, times(overshoot, e));
}

// The extension line of a horizontal dimension (vertical at m.x); with
// `across` the same for a vertical dimension.
void extensionAxis(tagDVT2D m, tagDVT2D d, bool across, tagDVT2D& start, tagDVT2D& end)
{
    const DimLineSettings& s = Options().DimLine;
    const double from = across ? m.x : m.y;
    const double to = across ? d.x : d.y;
    // The line points from the measured point toward the dimension line on either side. With gap 2
    // and overshoot 3, a horizontal dimension at y = -8 over a point (5,0) has sign -1 and an
    // extension from (5,-2) to (5,-11).
    const double sign = to > from ? 1 : -1;
    const double gap = std::min(trunc32(s.distance), std::abs(trunc32(to - from)));
    if (across) {
        start = {m.x + sign * gap, m.y};
        end = {d.x + sign * s.overshoot, m.y};
    } else {
        start = {m.x, m.y + sign * gap};
        end = {m.x, d.y + sign * s.overshoot};
    }
}

// The point of an axis-parallel dimension line through `line` at the
// place of `at` along it: a horizontal line keeps the y of `line`, a
// vertical one its x.
tagDVT2D onAxisLine(bool vertical, tagDVT2D at, tagDVT2D line)
{
    // For at = (3,7) and line = (10,20), a vertical dimension line gives (10,7) and a horizontal
    // one (3,20).
    return vertical ? tagDVT2D{line.x, at.y} : tagDVT2D{at.x, line.y};
}

// "%.6f" written and read back.
double sixDecimals(double v)
{
    // Going through the printed form rounds the value exactly as the text will show it, so later
    // conversions start from the displayed digits.
    char buffer[64];
    snprintfC(buffer, sizeof buffer, "%.6f", v);
    return strtodC(buffer, nullptr);
}

std::u16string ascii(const char* s)
{
    // Widens byte by byte, which is right only for ASCII such as the formatted numbers passed in
    // here.
    std::u16string out;
    for (; *s; ++s)
        out.push_back(static_cast<char16_t>(*s));
    return out;
}

} // namespace

int32_t DimnShapeKind(uint32_t command)
{
    const KindRow* row = rowOfCommand(command);
    return row ? row->kind : -1;
}

bool DimnKindBuilt(uint32_t command)
{
    const KindRow* row = rowOfCommand(command);
    return row && row->built;
}

VCKOpInDimn::VCKOpInDimn(uint32_t command)
    : textFont(Options().DimLine.font), kind_(DimnShapeKind(command))
{}

std::u16string VCKOpInDimn::GetTitle() const
{
    for (const KindRow& row : kKinds)
        if (row.kind == kind_)
            return row.title;
    return {};
}

std::u16string VCKOpInDimn::GetKeyInPrompt() const
{
    // Plain linear kinds use the first three prompts. The chains use all four, because step 3 asks
    // for one more measured point again and again.
    static constexpr const char16_t* kLinear[] = {u"測定点１を指定", u"測定点２を指定",
                                                  u"寸法線位置を指定", u"測定点２を指定"};
    static constexpr const char16_t* kCircle[] = {u"円/円弧を指定", u"寸法線位置を指定"};
    static constexpr const char16_t* kArc[] = {u"円/円弧を指定", u"測定点を指定",
                                               u"寸法線位置を指定"};
    static constexpr const char16_t* kAngleSteps[] = {u"中心点を指定", u"第１点を指定",
                                                      u"第２点を指定", u"寸法線位置を指定"};
    static constexpr const char16_t* kLeaderSteps[] = {u"始点を指定", u"通過点を指定",
                                                       u"配置点を指定"};
    static constexpr const char16_t* kBalloonSteps[] = {u"始点を指定", u"配置点を指定"};
    static constexpr const char16_t* kMarkerSteps[] = {u"配置点を指定"};
    static constexpr const char16_t* kChamferSteps[] = {u"直線を指定", u"配置点を指定"};
    std::span<const char16_t* const> prompts;
    switch (kind_) {
    case kHorizontal:
    case kVertical:
    case kAligned: prompts = std::span(kLinear).first(3); break;
    case kProgressiveHorizontal:
    case kProgressiveVertical:
    case kProgressiveAligned: prompts = kLinear; break;
    case kDiameter:
    case kRadius: prompts = kCircle; break;
    case kArcLength: prompts = kArc; break;
    case kAngle: prompts = kAngleSteps; break;
    case kLeader: prompts = kLeaderSteps; break;
    case kBalloon: prompts = kBalloonSteps; break;
    case kMarker: prompts = kMarkerSteps; break;
    case kChamfer: prompts = kChamferSteps; break;
    default: return {};
    }
    // A step beyond the kind's prompts shows the first.
    const auto at = static_cast<size_t>(step_);
    return prompts[at < prompts.size() ? at : 0];
}

std::u16string VCKOpInDimn::GetStatusPrompt() const
{
    const std::u16string prompt = GetKeyInPrompt();
    return prompt.empty() ? prompt : prompt + u"してください。";
}

int32_t VCKOpInDimn::GetStepPickKind()
{
    if (step_ == 0 && (kind_ == kDiameter || kind_ == kRadius || kind_ == kChamfer))
        return 2;
    return 0;
}

// A typed point takes the same way as a click, as both the raw and the snapped position and
// without modifier keys. Input that cannot be read ends here and leaves the step as it is.
int VCKOpInDimn::OnKeyIn()
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    (void)OnPoint(0, {}, typed, typed);
    return 1;
}

int VCKOpInDimn::OnPoint(uint32_t flags, DcPoint, tagDVT2D raw, tagDVT2D snapped)
{
    // step_ is the index into P, so it is checked before the write. A refused click leaves step_
    // unchanged, and the next one simply overwrites the same slot.
    if (!document_ || step_ < 0 || step_ > 5)
        return 1;
    const bool ctrl = (flags & kControlKey) != 0;
    P[step_] = snapped;
    const auto took = [this](tagDVT2D p) { document_->lastInputPoint = p; };
    if (step_ == 0)
        progressiveOrigin = P[0];
    // The steps the kinds share: the first point, the next one starting on
    // it; a second point turned about the first with Ctrl and refused on
    // it; the click that builds the dimension and starts again.
    const auto first = [&] {
        // The preview of step 1 already reads P[1], so it starts on the first point until the
        // pointer moves.
        P[1] = P[0];
        step_ = 1;
        took(P[0]);
        return 1;
    };
    const auto second = [&] {
        if (ctrl)
            SnapPointToAngleStep(P[0], P[1]);
        if (!samePoint(P[1], P[0])) {
            P[2] = P[1];
            step_ = 2;
            took(P[1]);
        }
        return 1;
    };
    const auto finish = [&](tagDVT2D last) {
        // The operation returns to step 0 whatever Build answers, so a cancelled text or a failed
        // build drops the collected points.
        took(last);
        (void)Build();
        step_ = 0;
        return 1;
    };
    // The second point finishing the dimension.
    const auto finishAtSecond = [&] {
        if (ctrl)
            SnapPointToAngleStep(P[0], P[1]);
        if (samePoint(P[1], P[0]))
            return 1;
        return finish(P[1]);
    };
    // The root entity under the raw click; false when there is none.
    const auto pickAtRaw = [&](int32_t& index) {
        double dist2 = 0;
        return document_->RootGroup()->DistanceTo(raw, pickTolerance_, index, dist2);
    };

    if (isLinear(kind_) || kind_ == kLeader) {
        switch (step_) {
        case 0: return first();
        case 1: return second();
        case 2:
            if (ctrl && (kind_ == kAligned || kind_ == kLeader))
                SnapPointToAngleStep(P[1], P[2]);
            took(P[2]);
            // MakeProgressive leaves in P[5] the place on the dimension line where the link ended.
            // The chain goes on from there only if the first link was really made; cancelling or
            // failing ends it at step 0.
            if (isProgressive(kind_) && Build() > 0) {
                P[3] = P[5];
                step_ = 3;
                return 1;
            }
            if (!isProgressive(kind_))
                (void)Build();
            step_ = 0;
            return 1;
        case 3:
            if (!isProgressive(kind_))
                return 1;
            // The chain stays open whatever the link's result.
            if (Build() != -1) {
                took(P[3]);
                P[3] = P[5];
            }
            return 1;
        default: return 1;
        }
    }
    if (kind_ == kAngle) {
        switch (step_) {
        case 0: return first();
        case 1: return second();
        case 2:
            if (ctrl)
                SnapPointToAngleStep(P[0], P[2]);
            // An arm needs a direction of its own.
            if (samePoint(P[2], P[1]) || samePoint(P[2], P[0]))
                return 1;
            // Orders the arms so that the sweep from P[2] counter-clockwise to P[1] is at most
            // half a turn, which MakeAngle relies on. With the vertex at (0,0), P[1] = (10,0) and
            // P[2] = (0,10) the sweep from P[1] is 90°, so the two are exchanged.
            if (SweepAngle(P[0], P[1], P[2]) < kPi)
                std::swap(P[1], P[2]);
            took(P[2]);
            P[3] = P[2];
            step_ = 3;
            return 1;
        default:
            // The distance from the vertex becomes the radius of the dimension arc, so a point on
            // the vertex is refused.
            if (samePoint(P[3], P[0]))
                return 1;
            return finish(P[3]);
        }
    }
    if (kind_ == kArcLength) {
        switch (step_) {
        case 0: {
            int32_t index = -1;
            if (!pickAtRaw(index))
                return 1;
            pickedIndex = index;
            tagDVT2D centre{};
            double radius = 0;
            if (!PickedCircle(centre, radius))
                return 1;
            // For an arc length P[4] holds the centre and pickedRadius the radius until
            // MakeArcLength replaces P[4].
            P[4] = centre;
            pickedRadius = radius;
            // A point the snap did not move is put on the circle.
            if (snapped.x == raw.x || snapped.y == raw.y)
                P[0] = add(centre, times(radius, UnitVectorBetween(centre, raw)));
            return first();
        }
        case 1:
            if (ctrl)
                SnapPointToAngleStep(P[0], P[1]);
            // Only the direction of the second click counts: the point is moved onto the circle.
            // The exchange below then makes the sweep from P[0] counter-clockwise to P[1] at least
            // half a turn, as ArcLengthGeometry expects.
            P[1] = add(P[4], times(pickedRadius, UnitVectorBetween(P[4], P[1])));
            if (samePoint(P[1], P[0]))
                return 1;
            took(P[1]);
            if (SweepAngle(P[4], P[0], P[1]) < kPi)
                std::swap(P[0], P[1]);
            P[2] = P[1];
            step_ = 2;
            return 1;
        default:
            // The dimension arc has to lie outside the measured circle; a click on or inside it is
            // ignored and the step stays.
            if (PointDistance(P[4], P[2]) <= pickedRadius)
                return 1;
            return finish(P[2]);
        }
    }
    if (kind_ == kBalloon)
        return step_ == 0 ? first() : finishAtSecond();
    if (kind_ == kMarker) {
        // Each click places one marker; the last input point stays.
        P[1] = P[0];
        (void)Build();
        step_ = 0;
        return 1;
    }
    if (kind_ == kDiameter || kind_ == kRadius) {
        if (step_ == 0) {
            int32_t index = -1;
            if (!pickAtRaw(index))
                return 1;
            pickedIndex = index;
            double radius = 0;
            // P[0] becomes the centre here, not the clicked point. The second click gives only the
            // direction, which is why finishAtSecond refuses a click exactly on the centre.
            if (!PickedCircle(P[0], radius))
                return 1;
            step_ = 1;
            took(P[0]);
            return 1;
        }
        return finishAtSecond();
    }
    if (kind_ == kChamfer) {
        if (step_ == 0) {
            int32_t index = -1;
            if (!pickAtRaw(index))
                return 1;
            const CKRsVt* picked = document_->RootGroup()->At(index);
            if (picked->GetType() != kTypeLine)
                return 1;
            const auto* line = static_cast<const CKRVLine*>(picked);
            pickedIndex = index;
            // The ends of the picked line go to P[4] and P[5], and P[1] is left for the text
            // position. A line whose two ends coincide builds nothing.
            P[4] = line->start;
            P[5] = line->end;
            P[0] = raw;
            step_ = 1;
            took(P[0]);
            return 1;
        }
        took(P[1]);
        if (!samePoint(P[4], P[5]))
            Build();
        step_ = 0;
        return 1;
    }
    return 1;
}

// Runs the builder and refreshes the views. Only a result of 0 brings up the message; -1 means the
// user closed the text dialog and passes silently. Apart from the chamfer, the views are told only
// when Append has made the bounds grow.
int VCKOpInDimn::Build()
{
    CFsDoc& doc = *document_;
    if (kind_ != kChamfer && kind_ != kMarker)
        doc.SetModifiedFlag(1);
    DBox bounds = DBox::Empty();
    const int result = RunBuilder(bounds);
    if (kind_ == kChamfer) {
        doc.SetModifiedFlag(1);
        documentFrame().UpdateAllViews(doc, kHintAppended, &bounds);
        return result;
    }
    if (result == 0)
        (void)ui().messageBox(kUnstable, u"", MessageButtons::Ok, MessageIcon::Information);
    if (bounds.maxX > bounds.minX || bounds.maxY > bounds.minY)
        documentFrame().UpdateAllViews(doc, kHintAppended, &bounds);
    return result;
}

int VCKOpInDimn::RunBuilder(DBox& bounds)
{
    switch (kind_) {
    case kHorizontal: return MakeHorizontal(bounds);
    case kVertical: return MakeVertical(bounds);
    case kAligned: return MakeAligned(bounds);
    case kRadius: return MakeRadius(bounds);
    case kDiameter: return MakeDiameter(bounds);
    case kLeader: return MakeLeader(bounds);
    case kChamfer: return MakeChamfer(bounds);
    case kAngle: return MakeAngle(bounds);
    case kArcLength: return MakeArcLength(bounds);
    case kProgressiveHorizontal: return MakeProgressiveHorizontal(bounds);
    case kProgressiveVertical: return MakeProgressiveVertical(bounds);
    case kProgressiveAligned: return MakeProgressiveAligned(bounds);
    case kBalloon:
    case kMarker: return MakeBalloon(kind_, bounds);
    // An unknown kind counts as done, so Build shows no message for it.
    default: return 1;
    }
}

// Goes back one step, except that an open chain ends at once, since its earlier links are already
// in the document. At step 0 a running number sequence is ended next, and 0 tells the caller that
// nothing is left to undo here.
int VCKOpInDimn::StepBack(uint32_t, DcPoint)
{
    if (step_ == 3 && (kind_ == kProgressiveHorizontal || kind_ == kProgressiveVertical ||
                       kind_ == kProgressiveAligned)) {
        step_ = 0;
        return 1;
    }
    if (step_ > 0) {
        --step_;
        return 1;
    }
    if (sequence.numbering) {
        sequence.next = 1;
        sequence.increment = 1;
        sequence.numbering = false;
        return 1;
    }
    return 0;
}

int VCKOpInDimn::OnHover(uint32_t, DcPoint, CFsView* view)
{
    if (kind_ != kMarker || step_ != 0 || !view)
        return 0;
    // The move has just been snapped (OnMouseMove): the marker follows.
    view_ = view;
    P[0] = snappedPoint_;
    return 1;
}

void VCKOpInDimn::StepPlacedDimensions(int steps)
{
    // The number of steps may be negative: with next 7 and increment 2, -1 gives next 5 and lowers
    // the count by one. QueryBalloonText looks at a count below 0 to start the run again.
    sequence.next += steps * sequence.increment;
    sequence.count += steps;
}

std::vector<int32_t> VCKOpInDimn::GetOptionControls() const
{
    if (isProgressive(kind_))
        return {CommandBarId::kModeCombo, kOriginCombo};
    return {CommandBarId::kModeCombo};
}

int32_t VCKOpInDimn::IsOriginShown() const
{
    return documentFrame().OptionListSelection(kOriginCombo);
}

int VCKOpInDimn::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    if (step_ < 1 || step_ > 3)
        return 0;
    if (kind_ != kHorizontal && (flags & kControlKey)) {
        // With Ctrl the direction is measured from the point before the current one: P[0] in step
        // 1, P[1] in step 2, P[2] in step 3.
        const tagDVT2D about = step_ == 1 ? P[0] : step_ == 3 ? P[2] : P[1];
        SnapPointToAngleStep(about, snapped);
    }
    DcPoint at{};
    // The pointer is moved only if the snapped point is more than 5 pixels away on one axis: a
    // difference of 6 moves it, 5 does not.
    if (view_ && ToClient(snapped, at) &&
        (std::abs(at.x - point.x) > 5 || std::abs(at.y - point.y) > 5))
        WarpCursor(view_->Window(), at);
    P[step_] = snapped;
    return 0;
}

// Prepares a device context of the current view for measuring outside of painting. The caller owns
// dc and has to keep it for as long as it measures with it. False means there is no view or no
// context, and the callers then fall back to a scale of 1 or skip the step.
bool VCKOpInDimn::ViewContext(std::unique_ptr<DeviceContext>& dc, CKDrawContext& ctx) const
{
    if (!view_)
        return false;
    dc = view_->Window().ClientDC();
    if (!dc)
        return false;
    view_->OnPrepareDC(*dc);
    (void)view_->BuildDrawContext(*dc, ctx);
    return true;
}

bool VCKOpInDimn::ViewScale(double& pixelsPerMm) const
{
    std::unique_ptr<DeviceContext> dc;
    CKDrawContext ctx;
    if (!ViewContext(dc, ctx))
        return false;
    pixelsPerMm = ctx.scaleX;
    return pixelsPerMm > 0;
}

bool VCKOpInDimn::ToClient(tagDVT2D p, DcPoint& out) const
{
    std::unique_ptr<DeviceContext> dc;
    CKDrawContext ctx;
    if (!ViewContext(dc, ctx))
        return false;
    out = ctx.ToDevice(p);
    return true;
}

int VCKOpInDimn::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 0 || !ctx.dc || ctx.IsPrinting() || ctx.DeviceTechnology() != kRasterDisplay)
        return 1;
    if (kind_ == kAngle) {
        DrawAngleFeedback(ctx);
        return 1;
    }
    if (kind_ == kArcLength) {
        DrawArcLengthFeedback(ctx);
        return 1;
    }
    // Up to four corner points are worked out in millimetres, converted together at the end and
    // passed to one drawing routine. Slots a kind does not fill stay on P[1].
    tagDVT2D q[4] = {P[0], P[1], P[1], P[1]};
    int32_t stage = step_;
    switch (kind_) {
    case kProgressiveHorizontal:
    case kProgressiveVertical:
    case kHorizontal:
    case kVertical: {
        const bool vertical = kind_ == kVertical || kind_ == kProgressiveVertical;
        if (step_ == 3 && isProgressive(kind_)) {
            // In an open chain the new stretch runs from the last link's end P[5] to the cursor's
            // place on the dimension line, and then to the cursor itself.
            q[0] = onAxisLine(vertical, P[5], P[2]);
            q[1] = onAxisLine(vertical, P[3], P[2]);
            q[2] = P[3];
        } else if (step_ == 1) {
            q[1] = onAxisLine(vertical, P[1], P[0]);
        } else {
            q[1] = onAxisLine(vertical, P[0], P[2]);
            q[2] = onAxisLine(vertical, P[1], P[2]);
            q[3] = P[1];
        }
        break;
    }
    case kProgressiveAligned:
        if (step_ == 3) {
            tagDVT2D foot{};
            (void)DistanceToLine(P[5], P[4], P[3], foot);
            q[0] = P[5];
            // The part of the cursor's offset that is square to the previous extension line moves
            // P[5] along the dimension line. With P[5] = (10,20), P[4] = (10,0) and the cursor at
            // (18,5), the foot is (10,5) and the result (18,20).
            q[1] = add(P[5], sub(P[3], foot));
            q[2] = P[3];
            break;
        }
        [[fallthrough]];
    case kAligned:
        if (step_ == 2) {
            tagDVT2D foot{};
            (void)DistanceToLine(P[0], P[1], P[2], foot);
            // The offset of the cursor from the measured line moves both ends by the same amount,
            // which keeps the dimension line parallel to it.
            const tagDVT2D d = sub(P[2], foot);
            q[1] = add(P[0], d);
            q[2] = add(P[1], d);
            q[3] = P[1];
        }
        break;
    case kRadius:
    case kDiameter: {
        tagDVT2D centre{};
        double r = 0;
        if (!PickedCircle(centre, r))
            return 1;
        const tagDVT2D u = UnitVectorBetween(centre, P[1]);
        q[0] = kind_ == kRadius ? centre : sub(centre, times(r, u));
        q[1] = add(centre, times(r, u));
        break;
    }
    case kLeader: q[2] = P[2]; break;
    case kBalloon: break;
    case kChamfer: {
        const tagDVT2D m = times(0.5, add(P[4], P[5]));
        tagDVT2D f = m;
        if (std::fabs(P[4].y - P[5].y) < 1e-6) {
            f = {m.x, P[1].y};
        } else if (std::fabs(P[5].x - P[4].x) < 1e-6) {
            f = {P[1].x, m.y};
        } else {
            const tagDVT2D n = UnitVectorBetween({0, 0}, {P[4].y - P[5].y, P[5].x - P[4].x});
            const tagDVT2D pm = sub(P[1], m);
            f = add(m, times(pm.x * n.x + pm.y * n.y, n));
        }
        q[0] = m;
        q[1] = f;
        break;
    }
    default: return 1;
    }
    DcPoint device[4];
    for (int i = 0; i < 4; ++i)
        device[i] = ctx.ToDevice(q[i]);
    DrawXorDimensionShape(*ctx.dc, kind_, stage, device, RubberBandPen());
    return 1;
}

namespace {

// The arc about `centre` from the direction of `from` counter-clockwise to
// that of `to`, `radius` mm, in the context's device units.
void xorArc(CKDrawContext& ctx, tagDVT2D centre, double radius, tagDVT2D from, tagDVT2D to)
{
    // Written as a negation so that a radius that is not a number is turned away together with
    // zero and negative ones.
    if (!(radius > 0))
        return;
    DrawEllipseArcRop(*ctx.dc, ctx.ToDeviceDouble(centre), ctx.ToDeviceDouble(from),
                      ctx.ToDeviceDouble(to), radius * ctx.scaleX, radius * ctx.scaleY, 0,
                      Rop2::NotXorPen, RubberBandPen());
}

void xorLine(CKDrawContext& ctx, tagDVT2D a, tagDVT2D b)
{
    DrawLineRop(*ctx.dc, ctx.ToDevice(a), ctx.ToDevice(b), Rop2::NotXorPen, RubberBandPen());
}

} // namespace

void VCKOpInDimn::DrawAngleFeedback(CKDrawContext& ctx)
{
    const tagDVT2D vertex = P[0];
    if (step_ == 1) {
        xorLine(ctx, vertex, P[1]);
        return;
    }
    if (step_ == 2) {
        const double d = PointDistance(vertex, P[2]);
        // The first arm is drawn as long as the distance to the cursor, so that both arms end on
        // the arc. The arc is then drawn on the side of at most half a turn.
        const tagDVT2D arm = add(vertex, times(d, UnitVectorBetween(vertex, P[1])));
        xorLine(ctx, vertex, arm);
        xorLine(ctx, vertex, P[2]);
        if (SweepAngle(vertex, arm, P[2]) <= kPi)
            xorArc(ctx, vertex, d, arm, P[2]);
        else
            xorArc(ctx, vertex, d, P[2], arm);
        return;
    }
    // Step 3: the sector MakeAngle would choose for the cursor P3.
    tagDVT2D first = P[1], second = P[2];
    const double a = LineAngle(vertex, second);
    double t = LineAngle(vertex, P[3]) - (a - (kPi - SweepAngle(vertex, second, first)) / 2);
    if (t < 0)
        t += 2 * kPi;
    if (t > kPi)
        std::swap(first, second);
    const double m = PointDistance(vertex, P[3]);
    const tagDVT2D e1 = add(vertex, times(m, UnitVectorBetween(vertex, first)));
    const tagDVT2D e2 = add(vertex, times(m, UnitVectorBetween(vertex, second)));
    xorLine(ctx, vertex, e1);
    xorLine(ctx, vertex, e2);
    xorArc(ctx, vertex, m, e2, e1);
}

void VCKOpInDimn::DrawArcLengthFeedback(CKDrawContext& ctx)
{
    const tagDVT2D centre = P[4];
    if (step_ == 1) {
        const tagDVT2D on = add(centre, times(pickedRadius, UnitVectorBetween(centre, P[1])));
        if (SweepAngle(centre, P[0], on) <= kPi)
            xorArc(ctx, centre, pickedRadius, P[0], on);
        else
            xorArc(ctx, centre, pickedRadius, on, P[0]);
        return;
    }
    if (step_ != 2 || !(PointDistance(centre, P[2]) > pickedRadius))
        return;
    // The geometry orders the measured points; the preview leaves them.
    const tagDVT2D kept[2] = {P[0], P[1]};
    const ArcLengthPoints g = ArcLengthGeometry();
    P[0] = kept[0];
    P[1] = kept[1];
    xorLine(ctx, g.e0, g.a0);
    xorLine(ctx, g.e1, g.a1);
    xorArc(ctx, centre, PointDistance(centre, P[2]), g.a0, g.a1);
}

bool VCKOpInDimn::PickedCircle(tagDVT2D& centre, double& radius) const
{
    // The entity is kept as an index and not as a pointer, so the index is checked against the
    // present count on each call. The type is tested before each cast; for anything but an arc or
    // circle the outputs stay unchanged.
    if (!document_ || pickedIndex < 0 || pickedIndex >= document_->RootGroup()->Count())
        return false;
    const CKRsVt* e = document_->RootGroup()->At(pickedIndex);
    if (e->GetType() == kTypeArc) {
        centre = static_cast<const CKRVArc*>(e)->centre;
        radius = static_cast<const CKRVArc*>(e)->radius;
        return true;
    }
    if (e->GetType() == kTypeCircle) {
        centre = static_cast<const CKRVCircle*>(e)->centre;
        radius = static_cast<const CKRVCircle*>(e)->radius;
        return true;
    }
    return false;
}

// --- The pieces -------------------------------------------------------------------

int32_t VCKOpInDimn::TerminatorStyle() const
{
    const int32_t style = Options().DimLine.termStyle;
    // A style that draws no terminator is counted as one entity a
    // terminator, which the record then gives back (AddTerminators).
    return style >= 0 && style <= 2 ? style : 1;
}

std::unique_ptr<CKRVLine> VCKOpInDimn::NewLine(tagDVT2D start, tagDVT2D end)
{
    auto line = std::make_unique<CKRVLine>();
    ApplyCurrentAttributes(line.get());
    line->start = start;
    line->end = end;
    return line;
}

int VCKOpInDimn::Append(std::unique_ptr<CKRsVt> entity, DBox& bounds)
{
    if (!entity)
        return 0;
    // The box is taken first because the entity belongs to the group after the move. The bounds
    // grow only if the group accepted it, and a negative result is turned into 0, so callers can
    // use the result as a plain yes or no.
    DBox box = DBox::Empty();
    const bool boxed = entity->GetBoundingBox(box) != 0;
    const int32_t result = document_->RootGroup()->AppendEntity(std::move(entity), 1);
    if (result > 0 && boxed)
        bounds.Add(box);
    return result > 0 ? result : 0;
}

int VCKOpInDimn::AddArrow(tagDVT2D tip, tagDVT2D from, DBox& bounds)
{
    const DimLineSettings& s = Options().DimLine;
    // The two strokes start at the tip and open toward `from`. With length 3, angle 15°, tip (0,0)
    // and from (10,0), they end near (2.90, 0.78) and (2.90, -0.78).
    const tagDVT2D v = times(s.termLength, UnitVectorBetween(tip, from));
    const double a = s.arrowAngle * kRadiansPerDegree;
    if (!Append(NewLine(tip, add(tip, RotateVector(v, a))), bounds))
        return 0;
    return Append(NewLine(tip, add(tip, RotateVector(v, -a))), bounds);
}

int VCKOpInDimn::AddSlash(tagDVT2D from, tagDVT2D at, DBox& bounds)
{
    const DimLineSettings& s = Options().DimLine;
    // The stroke reaches a full terminator length to either side of `at`, so it is twice that
    // length and centred on the end of the dimension line.
    const tagDVT2D w = RotateVector(times(s.termLength, UnitVectorBetween(from, at)),
                                    -s.slashAngle * kRadiansPerDegree);
    return Append(NewLine(add(at, w), sub(at, w)), bounds);
}

int VCKOpInDimn::AddDot(tagDVT2D centre, DBox& bounds)
{
    auto dot = std::make_unique<CKRVCircle>();
    ApplyCurrentAttributes(dot.get());
    dot->centre = centre;
    dot->radius = Options().DimLine.termLength / 6;
    return Append(std::move(dot), bounds);
}

// Puts arrows (style 0), slashes (1) or dots (2) on the ends the kind calls for: both for plain
// linear and diameter dimensions, the end for radius and chamfer, the start for leader and
// balloon. A chain marks the end of its link and may add a dot at the origin. It returns 0 as soon
// as one piece fails, so that CloseRecord can take the others out.
int VCKOpInDimn::AddTerminators(int32_t kind, tagDVT2D start, tagDVT2D end, DBox& bounds)
{
    const int32_t style = Options().DimLine.termStyle;
    int ends = 0;
    bool atEnd = false, atStart = false;
    switch (kind) {
    case kHorizontal:
    case kDiameter:
    case kVertical:
    case kAligned:
        ends = 2;
        atEnd = atStart = true;
        break;
    case kRadius:
    case kChamfer:
        ends = 1;
        atEnd = true;
        break;
    case kLeader:
    case kBalloon:
        ends = 1;
        atStart = true;
        break;
    case kProgressiveHorizontal:
    case kProgressiveVertical:
    case kProgressiveAligned: {
        // The chain's first link marks its origin with a dot whatever the
        // style.
        int result = 1;
        if (style >= 0 && style <= 2) {
            result = style == 2   ? AddDot(end, bounds)
                     : style == 0 ? AddArrow(end, start, bounds)
                                  : AddSlash(start, end, bounds);
            if (!result)
                return 0;
        } else {
            CountMissing(1);
        }
        // step_ tells the first link from the later ones, so Build has to run before OnPoint moves
        // on to step 3.
        if (step_ <= 2 && IsOriginShown() != 0)
            result = AddDot(start, bounds);
        return result;
    }
    default: return 1;
    }
    if (style < 0 || style > 2) {
        // Nothing is drawn; the record must not take entities that were
        // never appended.
        CountMissing(ends);
        return 1;
    }
    int result = 1;
    if (style == 2) {
        if (atStart && !(result = AddDot(start, bounds)))
            return 0;
        if (atEnd && !(result = AddDot(end, bounds)))
            return 0;
        return result;
    }
    const auto one = [&](tagDVT2D tip, tagDVT2D from) {
        return style == 0 ? AddArrow(tip, from, bounds) : AddSlash(from, tip, bounds);
    };
    if (atEnd && !(result = one(end, start)))
        return 0;
    if (atStart && !(result = one(start, end)))
        return 0;
    return result;
}

void VCKOpInDimn::PlaceTextOnLine(int32_t kind, const CKRVLine& line, CKRVText& placed,
                                  bool flipped) const
{
    const tagDVT2D u = UnitVectorBetween(line.start, line.end);
    const double length = PointDistance(line.start, line.end);
    // Centres the text: a line of 40 and a text of 10 give 15. A text wider than the line gets a
    // negative offset and hangs over evenly at both ends.
    double offset = length / 2 - placed.textWidth / 2;
    // The chamfer's text sits at the outer end of its leader. Unflipped that end is the start of
    // the line; after the exchange in AddDimensionText it is the end, so the text is pushed there
    // as far as its width allows.
    if (kind == kChamfer)
        offset = flipped ? std::max(0.0, length - placed.textWidth) : 0.0;
    placed.insert = add(line.start, times(offset, u));
}

// Makes a text from the members `text` and `textFont`, which a query method must have filled
// before. The insertion point is left to the caller, because it depends on the width measured
// here.
std::unique_ptr<CKRVText> VCKOpInDimn::NewText(int family, tagDVT2D dir)
{
    CFsDoc& doc = *document_;
    auto made = std::make_unique<CKRVText>();
    CKRVText& placed = *made;
    ApplyCurrentAttributes(&placed);
    placed.text = text;
    placed.dir = dir;

    const DimnTextSizes& sizes = dimnTextSizes();
    LogFont font = textFont;
    int32_t c = 0;
    if (!sizes.activeFixed) {
        const double zoom = view_ ? view_->zoom : 1.0;
        const double dpi = doc.resolutionX > 0 ? doc.resolutionX : 200.0;
        // Converts the font height for the resolution and zoom: 40 at 200 dpi and zoom 1 gives
        // 14.4 + 0.5, cut to 14. A result of 0 is raised to 1 so that the text keeps a height.
        c = trunc32(font.height * 72.0 / dpi * zoom + 0.5);
        if (std::abs(c) < 1)
            c = 1;
        font.height = c;
    }
    placed.fontIndex = FindOrAddFont(font);

    double k = 0;
    std::unique_ptr<DeviceContext> dc;
    if (CKDrawContext ctx; ViewContext(dc, ctx))
        k = ctx.scaleX;
    if (!(k > 0))
        k = 1; // no view to measure on: a millimetre a unit
    double fixedMm = sizes.sizeMm[family];
    // The balloon dialog keeps its kinds' sizes itself.
    if (family == DimnTextSizes::kBalloon)
        fixedMm = CDlgMakerTextNew::Remembered(CDlgMakerTextNew::kBalloonKind).sizeMm;
    else if (family == DimnTextSizes::kMarker)
        fixedMm = CDlgMakerTextNew::Remembered(CDlgMakerTextNew::kMarkerKind).sizeMm;
    // With a fixed size the height comes straight from the settings in millimetres. Otherwise the
    // converted font height is divided by the pixels per millimetre: 14 at a scale of 4 gives 3.5.
    placed.height = sizes.activeFixed ? fixedMm : std::abs(c) / k;
    DcSize size{};
    if (dc)
        (void)placed.MeasureText(*dc, trunc32(k * placed.height + 0.5), size);
    // Without a view nothing was measured, the width is 0, and a centred text then starts at the
    // middle of its line.
    placed.textWidth = size.cx / k;
    return made;
}

int VCKOpInDimn::AddDimensionText(int32_t kind, CKRVLine& line, DBox& bounds)
{
    // An empty text is allowed. It is reported as a missing piece so that the undo record does not
    // reckon with it.
    if (text.empty()) {
        CountMissing(1);
        return 1;
    }
    // A line without length has no direction for the text, so its end is moved 0.01 to the right.
    if ((kind == kAligned || kind == kLeader) && std::fabs(line.start.x - line.end.x) < 1e-5 &&
        std::fabs(line.start.y - line.end.y) < 1e-5)
        line.end.x = line.start.x + 0.01;
    // Text should read from left to right, and on a vertical line from the larger y to the
    // smaller. A line from (10,0) to (2,0) is therefore exchanged. `line` is the entity already in
    // the drawing, so its ends really change places; this is why AppendDimension adds the
    // terminators before the text.
    const bool flipped = std::fabs(line.start.x - line.end.x) < 1e-5 ? line.end.y > line.start.y
                                                                     : line.end.x < line.start.x;
    if (flipped)
        std::swap(line.start, line.end);

    const int family = kind == kLeader ? DimnTextSizes::kLeader : DimnTextSizes::kDimension;
    std::unique_ptr<CKRVText> made = NewText(family, UnitVectorBetween(line.start, line.end));
    PlaceTextOnLine(kind, line, *made, flipped);

    document_->SetModifiedFlag(1);
    const WaitCursor wait;
    return Append(std::move(made), bounds);
}

int VCKOpInDimn::AddArcTerminators(DBox& bounds)
{
    const int32_t style = Options().DimLine.termStyle;
    if (style < 0 || style > 2) {
        CountMissing(2);
        return 1;
    }
    // Points along the tangents, into the arc.
    const tagDVT2D q3 = add(P[3], RotateVector(sub(P[3], P[0]), -kPi / 2));
    const tagDVT2D q4 = add(P[4], RotateVector(sub(P[4], P[0]), kPi / 2));
    const auto one = [&](tagDVT2D tip, tagDVT2D from) {
        switch (style) {
        case 0: return AddArrow(tip, from, bounds);
        case 1: return AddSlash(from, tip, bounds);
        default: return AddDot(tip, bounds);
        }
    };
    if (!one(P[3], q3))
        return 0;
    return one(P[4], q4);
}

int VCKOpInDimn::AddTextOnArc(tagDVT2D centre, tagDVT2D first, tagDVT2D second, double radius,
                              DBox& bounds)
{
    if (text.empty()) {
        CountMissing(1);
        return 1;
    }
    // The directions toward the centre keep their order across the
    // wrap at 0: their mean is the middle of the arc.
    const double d = LineAngle(first, centre);
    const double e = LineAngle(second, centre);
    // Averaging the directions toward the centre, with a full turn added where needed, gives the
    // outward direction of the middle. Points at 90° and 0° look toward the centre at 270° and
    // 180°; 180° becomes 540°, and the mean 405° is the same as 45°.
    const double mid = ((d > e ? e + 2 * kPi : e) + d) / 2;
    const tagDVT2D t = add(centre, RotateVector({radius, 0}, mid));
    tagDVT2D dir{centre.y - t.y, t.x - centre.x};
    // Of the two tangent directions the one that does not run to the left is taken, so the text is
    // not upside down.
    if (dir.x < 0)
        dir = times(-1, dir);
    std::unique_ptr<CKRVText> made =
        NewText(DimnTextSizes::kDimension, UnitVectorBetween({0, 0}, dir));
    made->insert = sub(t, times(made->textWidth / 2, made->dir));
    document_->SetModifiedFlag(1);
    const WaitCursor wait;
    return Append(std::move(made), bounds);
}

int VCKOpInDimn::AddTextInCircle(int32_t kind, const CKRVCircle& circle, DBox& bounds)
{
    if (text.empty()) {
        CountMissing(1);
        return 1;
    }
    const int family = kind == kLeader    ? DimnTextSizes::kLeader
                       : kind == kBalloon ? DimnTextSizes::kBalloon
                       : kind == kMarker  ? DimnTextSizes::kMarker
                                          : DimnTextSizes::kDimension;
    std::unique_ptr<CKRVText> made = NewText(family, {1, 0});
    // Half the width and half the height centre the text: centre (50,50), width 6 and height 4
    // give the insertion point (47,52).
    made->insert = {circle.centre.x - made->textWidth / 2, circle.centre.y + made->height / 2};
    document_->SetModifiedFlag(1);
    const WaitCursor wait;
    return Append(std::move(made), bounds);
}

// --- Builders ---------------------------------------------------------------------

void VCKOpInDimn::OpenRecord(int32_t code)
{
    layoutCode_ = code;
    // The count before the first piece is the mark down to which CloseRecord removes entities
    // after a failure, so no piece may be appended before this.
    recordStart_ = document_->RootGroup()->Count();
    recordOpen_ = document_->UndoManager().BeginRecord(kUndoType, UndoParam(code), 1) != 0;
}

// Ends what OpenRecord began; a builder that opened a record has to leave through here. It passes
// the result on unchanged, so it can stand in the return statement.
int VCKOpInDimn::CloseRecord(int result)
{
    CKRsVtGrp& root = *document_->RootGroup();
    if (!result) {
        // What went in is taken out again: the record keeps nothing.
        while (root.Count() > recordStart_) {
            // Taken from the end, the pieces leave in reverse order and older indices do not move.
            // The entity dies at the end of each pass, so it has to be out of the draw order
            // before that.
            std::unique_ptr<CKRsVt> back = root.RemoveAt(root.Count() - 1);
            if (back)
                root.RemoveFromDrawOrder(back.get());
        }
    }
    if (recordOpen_)
        document_->UndoManager().EndRecord(result);
    recordOpen_ = false;
    return result;
}

// The record's code stands for a set of pieces; this reports those that were left out. An arrow
// counts as two entities, a slash or dot as one. Without an open record there is nothing to
// correct.
void VCKOpInDimn::CountMissing(int entities)
{
    if (recordOpen_)
        if (CKUndoCmd* record = document_->UndoManager().Current())
            record->AddCount(entities);
}

// Appends the lines and then adds the terminators and the text. `terminated` and `textLine` are
// indices into lines. The lines are moved into the group, so their addresses are noted beforehand
// for the two later stages; there is room for four.
int VCKOpInDimn::AppendDimension(int32_t layout, std::unique_ptr<CKRVLine>* lines, int count,
                                 int terminated, int textLine, DBox& bounds)
{
    OpenRecord(10 * TerminatorStyle() + layout);
    CKRVLine* appended[4] = {};
    int result = 0;
    for (int i = 0; i < count; ++i) {
        appended[i] = lines[i].get();
        result = Append(std::move(lines[i]), bounds);
        if (!result)
            break;
    }
    if (result) {
        const CKRVLine& t = *appended[terminated];
        result = AddTerminators(kind_, t.start, t.end, bounds);
    }
    if (result) {
        if (textLine >= 0) {
            result = AddDimensionText(kind_, *appended[textLine], bounds);
        } else {
            // The chamfer's text runs along its leader.
            result = AddDimensionText(kind_, *appended[0], bounds);
        }
    }
    return CloseRecord(result);
}

int VCKOpInDimn::MakeHorizontal(DBox& bounds)
{
    return MakeAxisAligned(false, bounds);
}

int VCKOpInDimn::MakeVertical(DBox& bounds)
{
    return MakeAxisAligned(true, bounds);
}

int VCKOpInDimn::MakeAxisAligned(bool vertical, DBox& bounds)
{
    std::unique_ptr<CKRVLine> lines[3];
    for (int i = 0; i < 2; ++i) {
        tagDVT2D s{}, e{};
        extensionAxis(P[i], onAxisLine(vertical, P[i], P[2]), vertical, s, e);
        lines[i] = NewLine(s, e);
    }
    // For a horizontal dimension with P[0] = (0,0), P[1] = (30,5) and P[2] = (12,20), the line
    // runs from (0,20) to (30,20) and the proposed value is based on 30, not on the slanted
    // distance.
    lines[2] = NewLine(onAxisLine(vertical, P[0], P[2]), onAxisLine(vertical, P[1], P[2]));
    // The question comes before any record is opened, here as in the other builders. Cancelling
    // can then return -1 with nothing to take back, and the unused lines are freed on return.
    if (!QueryDimensionText(kind_, lines[2].get()))
        return -1;
    return AppendDimension(kLayoutLinear, lines, 3, 2, 2, bounds);
}

int VCKOpInDimn::MakeAligned(DBox& bounds)
{
    tagDVT2D foot{};
    const double h = DistanceToLine(P[0], P[1], P[2], foot);
    const tagDVT2D n = UnitVectorBetween(foot, P[2]);
    // Both measured points are moved by the distance of P[2] from their line, toward P[2]. The
    // dimension line is thus parallel to the measured one and has the same length.
    const tagDVT2D q0 = add(P[0], times(h, n));
    const tagDVT2D q1 = add(P[1], times(h, n));
    std::unique_ptr<CKRVLine> lines[3];
    tagDVT2D s{}, e{};
    extensionAlong(P[0], q0, s, e);
    lines[0] = NewLine(s, e);
    extensionAlong(P[1], q1, s, e);
    lines[1] = NewLine(s, e);
    lines[2] = NewLine(q0, q1);
    if (!QueryDimensionText(kind_, lines[2].get()))
        return -1;
    return AppendDimension(kLayoutLinear, lines, 3, 2, 2, bounds);
}

int VCKOpInDimn::MakeRadius(DBox& bounds)
{
    return MakeRadial(bounds);
}

int VCKOpInDimn::MakeDiameter(DBox& bounds)
{
    return MakeRadial(bounds);
}

int VCKOpInDimn::MakeRadial(DBox& bounds)
{
    tagDVT2D c{};
    double r = 0;
    if (!PickedCircle(c, r))
        return 0;
    const tagDVT2D u = UnitVectorBetween(c, P[1]);
    const bool radius = kind_ == kRadius;
    // A radius starts at the centre and a diameter on the opposite side of the circle. Both end on
    // the circle in the direction of P[1], where a radius gets its single terminator.
    std::unique_ptr<CKRVLine> lines[1] = {
        NewLine(radius ? c : sub(c, times(r, u)), add(c, times(r, u)))};
    if (!QueryDimensionText(kind_, lines[0].get()))
        return -1;
    return AppendDimension(radius ? kLayoutRadius : kLayoutDiameter, lines, 1, 0, 0, bounds);
}

int VCKOpInDimn::MakeLeader(DBox& bounds)
{
    // The first line carries the terminator at its start P[0]; the text follows the second line.
    std::unique_ptr<CKRVLine> lines[2] = {NewLine(P[0], P[1]), NewLine(P[1], P[2])};
    if (!QueryDimensionText(kind_, lines[1].get()))
        return -1;
    return AppendDimension(kLayoutLeader, lines, 2, 0, 1, bounds);
}

int VCKOpInDimn::MakeChamfer(DBox& bounds)
{
    const tagDVT2D m = times(0.5, add(P[4], P[5]));
    tagDVT2D f{};
    if (std::fabs(P[4].y - P[5].y) < 1e-6) {
        f = {m.x, P[1].y};
    } else if (std::fabs(P[5].x - P[4].x) < 1e-6) {
        f = {P[1].x, m.y};
    } else {
        const tagDVT2D normal{P[4].y - P[5].y, P[5].x - P[4].x};
        const double length = std::hypot(normal.x, normal.y);
        if (length < 1e-20)
            return 0;
        const tagDVT2D n = times(1 / length, normal);
        const tagDVT2D pm = sub(P[1], m);
        // Only the part of the cursor's offset along the normal counts. For a line from (0,0) to
        // (10,10) and the cursor at (0,12), the middle is (5,5), the offset (-5,7) has 8.485 along
        // the normal, and the leader starts at (-1,11).
        f = add(m, times(pm.x * n.x + pm.y * n.y, n));
    }
    std::unique_ptr<CKRVLine> lines[1] = {NewLine(f, m)};
    // This half of the picked line only supplies the value and is never appended. The layout code
    // is that of the radius, as both consist of one line, one terminator and one text.
    const std::unique_ptr<CKRVLine> measured = NewLine(m, P[4]);
    if (!QueryDimensionText(kind_, measured.get()))
        return -1;
    return AppendDimension(kLayoutRadius, lines, 1, 0, -1, bounds);
}

// --- Angle, arc length and progressive chains ---------------------------------------

namespace {

std::unique_ptr<CKRVArc> newArc(VCKOperate& op, tagDVT2D centre, double radius, tagDVT2D start,
                                tagDVT2D end)
{
    auto arc = std::make_unique<CKRVArc>();
    op.ApplyCurrentAttributes(arc.get());
    arc->centre = centre;
    arc->radius = radius;
    arc->start = start;
    arc->end = end;
    arc->direction = 0; // from its end counter-clockwise to its start
    return arc;
}

// The extension line of an arm: from the gap beyond the measured point
// `m` to the overshoot beyond the arc point `a`, always pointing away from
// the vertex along `u`.
std::pair<tagDVT2D, tagDVT2D> armExtension(tagDVT2D m, tagDVT2D a, tagDVT2D u)
{
    const DimLineSettings& s = Options().DimLine;
    // Never reaches past the arc, but the line keeps its outward direction even if the arc lies
    // nearer the vertex than the measured point.
    const double gap = std::min(trunc32(s.distance), trunc32(PointDistance(a, m)));
    return {add(m, times(gap, u)), add(a, times(s.overshoot, u))};
}

} // namespace

tagDVT2D VCKOpInDimn::NearerPoint(tagDVT2D reference, tagDVT2D first, tagDVT2D second)
{
    return PointDistance(reference, second) < PointDistance(reference, first) ? second : first;
}

int VCKOpInDimn::MakeAngle(DBox& bounds)
{
    // The sector from P2 counter-clockwise to P1 is the convex one; a
    // position beyond the line through the vertex across its bisector
    // takes the reflex sector on that side.
    const double a = LineAngle(P[0], P[2]);
    const double s = SweepAngle(P[0], P[2], P[1]);
    // Measures the cursor from a line through the vertex, square to the bisector. With P[2] at 0°
    // and P[1] at 90° that line starts at -45°: a cursor at 45° gives t = 90° and keeps the
    // sector, one at 200° gives 245° and takes the reflex one.
    double t = LineAngle(P[0], P[3]) - (a - (kPi - s) / 2);
    if (t < 0)
        t += 2 * kPi;
    if (t > kPi)
        std::swap(P[1], P[2]);
    const double m = PointDistance(P[0], P[3]);
    const tagDVT2D u1 = UnitVectorBetween(P[0], P[1]);
    const tagDVT2D u2 = UnitVectorBetween(P[0], P[2]);
    // P[3] and P[4] now change from clicks to the ends of the arc, the form AddArcTerminators
    // reads. The cursor's distance was saved in m before.
    P[3] = add(P[0], times(m, u1));
    P[4] = add(P[0], times(m, u2));
    const auto [s1, e1] = armExtension(P[1], P[3], u1);
    const auto [s2, e2] = armExtension(P[2], P[4], u2);
    std::unique_ptr<CKRsVt> pieces[3] = {NewLine(s1, e1), NewLine(s2, e2),
                                         newArc(*this, P[0], m, P[3], P[4])};
    if (!QueryDimensionText(kAngle, nullptr))
        return -1;
    OpenRecord(10 * TerminatorStyle() + kLayoutLinear);
    int result = 1;
    for (std::unique_ptr<CKRsVt>& piece : pieces)
        if (result && !(result = Append(std::move(piece), bounds)))
            break;
    if (result)
        result = AddArcTerminators(bounds);
    if (result)
        result = AddTextOnArc(P[0], P[1], P[2], m, bounds);
    return CloseRecord(result);
}

// Finds where the extension lines meet the dimension arc and may exchange P[0] and P[1] on the
// way. It has to run before the text query, because DefaultText takes the arc length from those
// two points. DrawArcLengthFeedback puts them back after calling it.
VCKOpInDimn::ArcLengthPoints VCKOpInDimn::ArcLengthGeometry()
{
    const tagDVT2D c = times(0.5, add(P[0], P[1]));
    tagDVT2D q{};
    if (PointDistance(c, P[4]) > 1e-9) {
        q = PerpendicularOffsetPoint(c, P[4], 100);
    } else {
        // A half circle: the chord's middle is the centre; the direction
        // toward the arc from P1 to P0 is the chord turned by +90°.
        const tagDVT2D toward = RotateVector(UnitVectorBetween(P[0], P[1]), kPi / 2);
        q = add(P[4], times(100, RotateVector(toward, kPi / 2)));
    }
    // P2 on the far side of the centre from the chord keeps the arc from
    // P0 counter-clockwise to P1 (at least half the circle).
    if (!(SweepAngle(P[4], q, P[2]) < kPi))
        std::swap(P[0], P[1]);
    ArcLengthPoints out{P[0], P[1], P[0], P[1]};
    const double k = PointDistance(P[2], P[4]);
    tagDVT2D x1{}, x2{};
    // The extension lines are square to the chord and so parallel to each other, not radial. The
    // offsets -100 and 100 have opposite signs because the two points are passed in opposite
    // order. Of the two crossings with the circle through P[2], the one nearer the measured point
    // is used.
    const tagDVT2D d0 = sub(PerpendicularOffsetPoint(out.e1, out.e0, -100), out.e0);
    if (IntersectLineCircle(out.e0, add(out.e0, d0), P[4], k, x1, x2))
        out.a0 = NearerPoint(out.e0, x1, x2);
    const tagDVT2D d1 = sub(PerpendicularOffsetPoint(out.e0, out.e1, 100), out.e1);
    if (IntersectLineCircle(out.e1, add(out.e1, d1), P[4], k, x1, x2))
        out.a1 = NearerPoint(out.e1, x1, x2);
    return out;
}

int VCKOpInDimn::MakeArcLength(DBox& bounds)
{
    const ArcLengthPoints g = ArcLengthGeometry();
    const tagDVT2D centre = P[4];
    const double k = PointDistance(P[2], centre);
    tagDVT2D s0{}, e0{}, s1{}, e1{};
    extensionAlong(g.e0, g.a0, s0, e0);
    extensionAlong(g.e1, g.a1, s1, e1);
    std::unique_ptr<CKRsVt> pieces[3] = {NewLine(s0, e0), NewLine(s1, e1),
                                         newArc(*this, centre, k, g.a1, g.a0)};
    if (!QueryDimensionText(kArcLength, nullptr))
        return -1;
    OpenRecord(10 * TerminatorStyle() + kLayoutLinear);
    int result = 1;
    for (std::unique_ptr<CKRsVt>& piece : pieces)
        if (result && !(result = Append(std::move(piece), bounds)))
            break;
    // The terminators read the arc from the points.
    P[3] = g.a1;
    // From here on P[0] is the centre and P[4] an arc end, as AddArcTerminators wants them.
    // DefaultText still needs the earlier meaning, so this must stay after the text query.
    P[0] = centre;
    P[4] = g.a0;
    if (result)
        result = AddArcTerminators(bounds);
    if (result)
        result = AddTextOnArc(centre, g.a1, g.a0, k, bounds);
    return CloseRecord(result);
}

int VCKOpInDimn::MakeProgressiveHorizontal(DBox& bounds)
{
    return MakeProgressive(bounds);
}

int VCKOpInDimn::MakeProgressiveVertical(DBox& bounds)
{
    return MakeProgressive(bounds);
}

int VCKOpInDimn::MakeProgressiveAligned(DBox& bounds)
{
    return MakeProgressive(bounds);
}

// Builds one link of a chain. Each link draws only its own stretch of the dimension line but shows
// the distance from the common origin. With origin (0,0), P[1] = (10,0) and P[2] = (5,20), a
// horizontal chain first shows 10; a next point (25,0) draws from (10,20) to (25,20) and measures
// 25.
int VCKOpInDimn::MakeProgressive(DBox& bounds)
{
    const bool first = step_ <= 2;
    const bool originShown = first && IsOriginShown() != 0;
    const tagDVT2D o = progressiveOrigin;
    const tagDVT2D m = first ? P[1] : P[3];
    tagDVT2D d{}, origin{}; // M and O on the dimension line
    tagDVT2D extStart{}, extEnd{}, originStart{}, originEnd{};
    const bool vertical = kind_ == kProgressiveVertical;
    switch (kind_) {
    case kProgressiveHorizontal:
    case kProgressiveVertical:
        d = onAxisLine(vertical, m, P[2]);
        origin = onAxisLine(vertical, o, P[2]);
        extensionAxis(m, d, vertical, extStart, extEnd);
        extensionAxis(o, origin, vertical, originStart, originEnd);
        break;
    default: {
        tagDVT2D foot{};
        if (first) {
            const double h = DistanceToLine(P[0], P[1], P[2], foot);
            const tagDVT2D n = UnitVectorBetween(foot, P[2]);
            d = add(P[1], times(h, n));
            origin = add(P[0], times(h, n));
        } else {
            // Along the dimension line, from the previous extension line.
            const double k = DistanceToLine(P[5], P[4], P[3], foot);
            d = add(P[5], times(k, UnitVectorBetween(foot, P[3])));
            origin = progressiveOrigin;
        }
        extensionAlong(m, d, extStart, extEnd);
        extensionAlong(o, origin, originStart, originEnd);
        break;
    }
    }
    const tagDVT2D segmentStart = !first                         ? P[5]
                                  : kind_ == kProgressiveAligned ? origin
                                                                 : onAxisLine(vertical, P[0], P[2]);
    std::unique_ptr<CKRVLine> extension = NewLine(extStart, extEnd);
    std::unique_ptr<CKRVLine> segment = NewLine(segmentStart, d);
    // Carries the value and the terminators; never appended.
    const std::unique_ptr<CKRVLine> measuring = NewLine(origin, d);
    std::unique_ptr<CKRVLine> originLine;
    if (originShown)
        originLine = NewLine(originStart, originEnd);
    if (!QueryDimensionText(kind_, measuring.get()))
        return -1;
    // Stored only after the text was accepted, so a cancelled link leaves the chain at its
    // previous end.
    P[5] = d;
    if (kind_ == kProgressiveAligned) {
        P[4] = m;
        // After the first link the origin of an aligned chain is its point on the dimension line,
        // from which the later links measure directly.
        if (first)
            progressiveOrigin = origin;
    }

    const int32_t style = TerminatorStyle();
    // With the origin shown the code is 10 * style, but style 0 uses 100 so that the code does not
    // become 0. Without it the leader layout is added to the style.
    OpenRecord(originShown ? (style == 0 ? 100 : 10 * style) : 10 * style + kLayoutLeader);
    // The text continues the extension line beyond its overshoot end.
    tagDVT2D ts = extStart, te = extEnd;
    int result = Append(std::move(extension), bounds);
    if (result)
        result = Append(std::move(segment), bounds);
    if (result)
        result = AddTerminators(kind_, measuring->start, measuring->end, bounds);
    if (result) {
        if (text.empty()) {
            CountMissing(1);
        } else {
            if (kind_ == kProgressiveAligned && std::fabs(ts.x - te.x) < 1e-5 &&
                std::fabs(ts.y - te.y) < 1e-5)
                te.x = ts.x + 0.01;
            const bool flipped = std::fabs(ts.x - te.x) < 1e-5 ? te.y > ts.y : te.x < ts.x;
            if (flipped)
                std::swap(ts, te);
            const tagDVT2D u = UnitVectorBetween(ts, te);
            const tagDVT2D v = RotateVector(u, kPi / 2);
            std::unique_ptr<CKRVText> made = NewText(DimnTextSizes::kDimension, u);
            const double hh = made->height / 2;
            // The text stands beyond the overshoot end in both cases. For an extension from (10,2)
            // up to (10,23), the ends are exchanged and u is (0,-1); with width 8 and height 4 the
            // insertion point is (12,31), and the text runs down to y = 23.
            made->insert = flipped ? add(sub(ts, times(made->textWidth, u)), times(hh, v))
                                   : add(te, times(hh, v));
            document_->SetModifiedFlag(1);
            const WaitCursor wait;
            result = Append(std::move(made), bounds);
        }
    }
    if (result && originLine)
        result = Append(std::move(originLine), bounds);
    return CloseRecord(result);
}

// --- Balloons and markers -------------------------------------------------------

int VCKOpInDimn::MakeBalloon(int32_t kind, DBox& bounds)
{
    const DimLineSettings& settings = Options().DimLine;
    const double radius = settings.markSize / 2;
    // The leader stops at the edge of the circle: a mark size of 10 and points 30 apart leave 25.
    // A marker passes the same point twice, so f is negative and the circle stands alone.
    const double f = PointDistance(P[1], P[0]) - radius;
    std::unique_ptr<CKRVLine> leader;
    if (f > 0)
        leader = NewLine(P[0], add(P[0], times(f, UnitVectorBetween(P[0], P[1]))));
    auto circle = std::make_unique<CKRVCircle>();
    ApplyCurrentAttributes(circle.get());
    circle->centre = P[1];
    circle->radius = radius;
    if (!QueryBalloonText(kind))
        return -1;
    const int32_t style = TerminatorStyle();
    OpenRecord(10 * style + kLayoutBalloon);
    int result = 1;
    if (leader) {
        // The ends are copied before the line is moved into the group, since `leader` is empty
        // afterwards.
        const tagDVT2D start = leader->start, end = leader->end;
        result = Append(std::move(leader), bounds);
        if (result)
            result = AddTerminators(kind, start, end, bounds);
    } else {
        // No leader and so no terminator.
        CountMissing(style == 0 ? 3 : 2);
    }
    if (result) {
        // Bound before the move, because `circle` is null afterwards while the entity itself is
        // still needed to place the text.
        const CKRVCircle& placed = *circle;
        result = Append(std::move(circle), bounds);
        if (result)
            result = AddTextInCircle(kind, placed, bounds);
    }
    return CloseRecord(result);
}

std::u16string VCKOpInDimn::FormatSequenceText()
{
    return ::FormatSequenceText(sequence);
}

bool VCKOpInDimn::QueryBalloonText(int32_t kind)
{
    const int32_t markKind =
        kind == kMarker ? CDlgMakerTextNew::kMarkerKind : CDlgMakerTextNew::kBalloonKind;
    RememberedMarkText& family = CDlgMakerTextNew::Remembered(markKind);
    DimnTextSizes& sizes = dimnTextSizes();
    // While a run is active each further mark takes its text from the sequence and no dialog
    // appears. The first mark of a run goes through the dialog below.
    if (sequence.numbering) {
        if (sequence.count < 0) {
            // Undo went past the run's first mark: it starts again.
            sequence.next = runFirst_;
            sequence.count = -1;
        }
        text = AdvanceSequence(sequence);
        sizes.activeFixed = family.fixedSize;
        return true;
    }
    CDlgMakerTextNew dialog(markKind);
    dialog.numberStart = static_cast<int32_t>(sequence.start);
    dialog.numberIncrement = static_cast<int32_t>(sequence.increment);
    dialog.letterIncrement = static_cast<int32_t>(sequence.increment);
    dialog.zeroDigits = sequence.digits;
    // The dialog's OK leaves its size as the general fixed text size.
    const double generalMm = textSettings().fixedSizeMm;
    if (dialogHost().Show(dialog) != kIdOk)
        return false;
    text = StartSequence(dialog, sequence);
    // Remembers the run's first value for a restart: if next is 7 and the increment 2 after the
    // start, this is 5.
    runFirst_ = sequence.next - sequence.increment;
    textFont = dialog.font;
    sizes.activeFixed = family.fixedSize;
    if (sizes.activeFixed) {
        double k = 0;
        if (!ViewScale(k))
            k = 1;
        // A fixed size is turned into pixels of the view: 3.5 mm at a scale of 4 gives 14.5, cut
        // to 14. It reads the size the dialog has just stored, so the general size is put back
        // only after this.
        textFont.height = std::abs(trunc32(k * textSettings().fixedSizeMm + 0.5));
    }
    textSettings().fixedSizeMm = generalMm;
    return true;
}

// --- The text query -----------------------------------------------------------------

std::u16string VCKOpInDimn::DefaultText(int32_t kind, const CKRVLine* line) const
{
    char buffer[64];
    if (kind == kAngle) {
        const double s = SweepAngle(P[0], P[2], P[1]) / kRadiansPerDegree;
        const double v = std::trunc(s * 1000000 + 0.5) / 1000000;
        snprintfC(buffer, sizeof buffer, "%.6f", v);
        return ascii(buffer) + u"°";
    }
    double v = 0;
    // Arc length is the angle in radians times the radius of the picked circle, not that of the
    // dimension arc.
    if (kind == kArcLength)
        v = SweepAngle(P[4], P[0], P[1]) * pickedRadius;
    else if (line)
        v = PointDistance(line->start, line->end) * (kind == kChamfer ? std::sqrt(2.0) : 1.0);
    const int32_t unit = Options().DisplayUnit;
    if (unit != 4) {
        const double numerator = document_ ? document_->scaleNumerator : 1;
        const double denominator = document_ ? document_->scaleDenominator : 1;
        // Dividing by the drawing scale gives the real size: 10 drawn at 1/2 becomes 20. Unit 4
        // skips this and uses the drawn length.
        if (numerator != 0 && denominator != 0)
            v = sixDecimals(v / (numerator / denominator));
    }
    switch (unit) {
    case 1: v = sixDecimals(v / 10); break;
    case 2: v = sixDecimals(v / 1000); break;
    case 3: v = sixDecimals(v / kMmPerInchShown); break;
    case 4: {
        const double dpi = document_ ? document_->resolutionX : Options().DefaultDpi;
        // At 200 dpi a length of 25.4 gives 200.000008, which is cut to the whole number 200 when
        // it is printed below.
        v = sixDecimals(dpi / kMmPerInchShown * v);
        break;
    }
    default: break;
    }
    if (unit == 4)
        std::snprintf(buffer, sizeof buffer, "%d", trunc32(v));
    else
        snprintfC(buffer, sizeof buffer, "%.6f", v);
    std::u16string shown = ascii(buffer);
    if (kind == kChamfer)
        return u"C" + shown;
    if (kind == kRadius)
        return u"R" + shown;
    if (kind == kDiameter)
        return u"φ" + shown;
    return shown;
}

// Asks for the text and leaves it in `text` and `textFont` for NewText. `line` may be null for
// angle and arc length, whose values come from P. A leader gets no proposed text.
bool VCKOpInDimn::QueryDimensionText(int32_t kind, const CKRVLine* line)
{
    DimnTextSizes& sizes = dimnTextSizes();
    const bool leader = kind == CDlgInDimnText::kFamilyCode;
    const int family = leader ? DimnTextSizes::kLeader : DimnTextSizes::kDimension;
    const bool before = sizes.fixed[family];
    sizes.activeFixed = before;
    CDlgInDimnText dialog(kind, !leader && kind != kAngle, Options().DimLine.font,
                          leader ? u"引き出し線入力" : u"寸法文字入力");
    if (!leader)
        dialog.text = DefaultText(kind, line);
    if (dialogHost().Show(dialog) != kIdOk) {
        // Cancelling puts the fixed-size choice of this family back, so a change made in the
        // dialog does not last.
        sizes.fixed[family] = before;
        return false;
    }
    text = dialog.text;
    textFont = dialog.font;
    if (sizes.activeFixed) {
        double k = 0;
        if (!ViewScale(k))
            k = 1;
        textFont.height = std::abs(trunc32(k * sizes.currentHeightMm + 0.5));
    }
    // The height entered in the dialog is used for this one text; the next dialog starts from the
    // general size again.
    sizes.currentHeightMm = sizes.generalSizeMm;
    return true;
}

// Returns null for a command without a built kind, so the caller has to test the result.
std::unique_ptr<VCKOperate> MakeInDimn(uint32_t command)
{
    if (!DimnKindBuilt(command))
        return nullptr;
    return std::make_unique<VCKOpInDimn>(command);
}
