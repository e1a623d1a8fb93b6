/*
 * Builds angular dimensions from a vertex with two arms or from two lines. ClickAtStep0 to
 * ClickAtStep2 collect the picks, then CKOpDim::OnPoint takes over at the placement step.
 * CentrePath() decides how m_p is read: vertex and two arms, or one point on each line.
 * BuildDimension derives centre, radius and angles from the picks during steps 1 and 2, lets
 * PlaceArcSide adjust them to the cursor and fills m_angDim, so the picks must be stored before it
 * runs. Commit appends the result, then either resets or hands the second arm on as the first arm
 * of the next dimension.
 */
#include "operations/dimensions/op_in_ann_dim_a.h"

#include <cmath>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "operations/dimensions/op_in_ann_dim_ln.h"
#include "operations/xor_draw.h"
#include "platform/math_constants.h"
#include "resources/command_ids.h"

namespace {

constexpr int32_t kModeCombo = 101;

tagDVT2D Add(tagDVT2D a, tagDVT2D b)
{
    return {a.x + b.x, a.y + b.y};
}
tagDVT2D Sub(tagDVT2D a, tagDVT2D b)
{
    return {a.x - b.x, a.y - b.y};
}
double Dist2(tagDVT2D a, tagDVT2D b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}
double Dist(tagDVT2D a, tagDVT2D b)
{
    return std::sqrt(Dist2(a, b));
}
tagDVT2D UnitFrom(tagDVT2D a, tagDVT2D b)
{
    const double l = Dist(a, b);
    return l > 0 ? tagDVT2D{(b.x - a.x) / l, (b.y - a.y) / l} : tagDVT2D{1, 0};
}

// Counter-clockwise as the sheet shows it, y running down.
double SheetAngle(tagDVT2D c, tagDVT2D p)
{
    // With y running down, a point straight above the centre has p.y < c.y, so the negation makes
    // its angle +π/2.
    return std::atan2(-(p.y - c.y), p.x - c.x);
}
tagDVT2D PointAt(tagDVT2D c, double r, double t)
{
    // Undoes SheetAngle; a negative r lands on the opposite side of the centre, which PlaceArcSide
    // uses.
    return {c.x + r * std::cos(t), c.y - r * std::sin(t)};
}
double InTurn(double a)
{
    // fmod keeps the sign, so -π/2 stays negative and becomes 3π/2.
    a = std::fmod(a, 2 * kPi);
    return a < 0 ? a + 2 * kPi : a;
}

// Whether the direction l (in [0, 2π)) lies within the counter-clockwise
// sweep from a1 to a2 (a1 in [0, 2π), a1 ≤ a2 < a1 + 2π).
bool InSweep(double l, double a1, double a2)
{
    // A sweep may run past 2π: for 3π/2 to 5π/2 the direction π/4 is lifted to 9π/4 and lies
    // within.
    if (l < a1)
        l += 2 * kPi;
    return l <= a2;
}

// The two points that define a line or construction line.
bool LineEnds(const CKRsVt& e, tagDVT2D& a, tagDVT2D& b)
{
    if (const auto* line = dynamic_cast<const CKRVLine*>(&e)) {
        a = line->start;
        b = line->end;
        return true;
    }
    if (const auto* cline = dynamic_cast<const CKRVCline*>(&e)) {
        a = cline->first;
        b = cline->second;
        return true;
    }
    return false;
}

// The foot of p on the entity, or, when the foot leaves the entity's box,
// the nearer of its two points (the first on a tie).
tagDVT2D ClampedFoot(const CKRsVt& e, tagDVT2D p, tagDVT2D a, tagDVT2D b)
{
    tagDVT2D foot = a;
    if (!e.ProjectPoint(p, foot))
        return a;
    // The 1e-9 slack matters for a horizontal or vertical line, whose box can have no thickness.
    DBox box = DBox::Empty();
    if (!e.GetBoundingBox(box) || foot.x < box.minX - 1e-9 || foot.x > box.maxX + 1e-9 ||
        foot.y < box.minY - 1e-9 || foot.y > box.maxY + 1e-9)
        return Dist2(p, b) < Dist2(p, a) ? b : a;
    return foot;
}

// The foot of p on the infinite line through a and b; a for a line of no
// length.
bool FootOnLine(tagDVT2D p, tagDVT2D a, tagDVT2D b, tagDVT2D& foot)
{
    const double l2 = Dist2(a, b);
    if (l2 < 1e-24)
        return false;
    // t is the share of the way from a to b and is not limited: for a = (0, 0), b = (10, 0) and p
    // = (15, 4) it is 1.5 and the foot is (15, 0).
    const double t = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / l2;
    foot = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    return true;
}

// How far a terminator of the type reaches along the dimension arc.
double TerminatorExtent(int type, double size)
{
    switch (type) {
    case 1: return 0.984807753012208 * size;
    case 2: return size * 1.414;
    case 3:
    case 4: return size / 6;
    default: return 0.0;
    }
}

} // namespace

VCKOpInAnnDimA::VCKOpInAnnDimA()
{
    m_inputKind = kInputAngular;
    // A class other than 2 sends CKOpDim::OnPoint to the line placement at P + 1.
    m_dimClass = 3;
    m_dim = &m_angDim;
    ApplyCurrentAttributes(&m_angDim);
}

std::u16string VCKOpInAnnDimA::GetTitle() const
{
    return commandId_ == ID_INPUT_DIM_ANGLE ? u"角度寸法" : u"寸法線";
}

std::u16string VCKOpInAnnDimA::GetKeyInPrompt() const
{
    switch (step_) {
    case 0:
        return m_pickMode == 0   ? u"直線/円/円弧を指定"
               : m_pickMode == 1 ? u"中心点を指定"
                                 : u"中心点/直線/円/円弧を指定";
    case 1: return m_elementMode ? u"直線（第２測定点）を指定" : u"第１点を指定";
    case 2: return u"第２点を指定";
    default: return step_ >= GetPlacementStep() ? u"寸法線位置を指定" : u"";
    }
}

std::u16string VCKOpInAnnDimA::GetStatusPrompt() const
{
    const std::u16string prompt = GetKeyInPrompt();
    return prompt.empty() ? prompt : prompt + u"してください。";
}

std::vector<int32_t> VCKOpInAnnDimA::GetOptionControls() const
{
    return {kModeCombo, kDimPickModeCombo, kDimChainCombo, kDimExtendButton};
}

int VCKOpInAnnDimA::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    (void)CKOpDim::Begin(document, commandId, pointCount);
    InitDimAttrFromSettings(m_attr, 8);
    m_attr.nStyle = 8;
    m_angDim.m_nDimStyle = 8;
    m_arcPreview.direction = 0;
    m_secondPicked = 0;
    m_firstDimension = 1;
    DocumentFrame& frame = documentFrame();
    const int32_t mode = frame.OptionListSelection(kDimPickModeCombo);
    // A selection outside 0 … 2, such as -1, falls back to 2, and the combo is then set to match.
    m_pickMode = mode >= 0 && mode <= 2 ? mode : 2;
    if (m_pickMode != mode)
        frame.SetOptionListSelection(kDimPickModeCombo, m_pickMode);
    frame.EnableOption(kDimExtendButton, m_pickMode != 1);
    m_extended = frame.OptionCheckState(kDimExtendButton) == 1 ? 1 : 0;
    return 1;
}

bool VCKOpInAnnDimA::OneLineAngle() const
{
    return m_elementMode && m_extended;
}

bool VCKOpInAnnDimA::IsFirstLine(tagDVT2D a, tagDVT2D b) const
{
    return (Dist(a, m_lineA1) <= 1e-6 && Dist(b, m_lineB1) <= 1e-6) ||
           (Dist(a, m_lineB1) <= 1e-6 && Dist(b, m_lineA1) <= 1e-6);
}

void VCKOpInAnnDimA::OfferExtendButton()
{
    documentFrame().EnableOption(kDimExtendButton,
                                 documentFrame().OptionListSelection(kDimPickModeCombo) != 1);
}

bool VCKOpInAnnDimA::AxisReference(tagDVT2D q)
{
    // Derives the vertex, the other end and a point on an axis from where q lies around the line's
    // box. For the line (0, 0) to (10, 5) and q = (4, 9), q is beyond the box in y, so m_p[0] is
    // (0, 0), m_p[1] is (10, 5) and m_p[2] is (0, d). False means that q gives no side, and the
    // points stay as they were.
    const tagDVT2D a = m_lineA1, b = m_lineB1;
    const double x0 = std::fmin(a.x, b.x), x1 = std::fmax(a.x, b.x);
    const double y0 = std::fmin(a.y, b.y), y1 = std::fmax(a.y, b.y);
    const bool insideX = q.x > x0 + 1e-6 && q.x < x1 - 1e-6;
    const bool insideY = q.y > y0 + 1e-6 && q.y < y1 - 1e-6;
    if (insideX && insideY)
        return false;
    const double d = m_attr.dExtGap;
    // The vertex is the end away from the cursor.
    auto byY = [&] {
        const bool bNearer = std::fabs(q.y - b.y) <= std::fabs(q.y - a.y);
        m_p[0] = bNearer ? a : b;
        m_p[1] = bNearer ? b : a;
    };
    auto byX = [&] {
        const bool bNearer = std::fabs(q.x - b.x) <= std::fabs(q.x - a.x);
        m_p[0] = bNearer ? a : b;
        m_p[1] = bNearer ? b : a;
    };
    if (x1 - x0 <= 1e-6) {
        byY();
        m_p[2] = {m_p[0].x + (q.x > m_p[0].x ? d : -d), m_p[0].y};
        return true;
    }
    if (y1 - y0 <= 1e-6) {
        byX();
        m_p[2] = {m_p[0].x, m_p[0].y + (q.y > m_p[0].y ? d : -d)};
        return true;
    }
    // A slanted line takes the vertical axis when q is beyond the box in y, otherwise the
    // horizontal one; both point towards the other end.
    if (q.y < y0 - 1e-6 || q.y > y1 + 1e-6) {
        byY();
        m_p[2] = {m_p[0].x, m_p[0].y + (m_p[0].y < m_p[1].y ? d : -d)};
    } else if (q.x < x0 - 1e-6 || q.x > x1 + 1e-6) {
        byX();
        m_p[2] = {m_p[0].x + (m_p[0].x < m_p[1].x ? d : -d), m_p[0].y};
    } else {
        return false;
    }
    m_lineA2 = m_p[0];
    m_lineB2 = m_p[2];
    return true;
}

bool VCKOpInAnnDimA::FirstIsCurve() const
{
    return m_first && (m_first->GetType() == kTypeArc || m_first->GetType() == kTypeCircle);
}

void VCKOpInAnnDimA::ClearPicks()
{
    m_first.reset();
    m_second.reset();
    m_firstDimension = 1;
    m_a1 = m_a2 = 0.0;
    m_elementMode = 0;
    m_arcHold = 0;
    for (tagDVT2D& p : m_p)
        p = {};
    m_committed = 0;
}

int VCKOpInAnnDimA::ResetInput()
{
    m_firstDimension = 1;
    m_secondPicked = 0;
    m_elementMode = 0;
    step_ = 0;
    m_committed = 0;
    m_attr.dAuxLen = 0.0;
    OfferExtendButton();
    return 1;
}

int VCKOpInAnnDimA::OnOptionCommand(int32_t control)
{
    if (control == kDimExtendButton) {
        m_extended = documentFrame().OptionCheckState(kDimExtendButton) == 1 ? 1 : 0;
        return 1;
    }
    if (control != kDimChainCombo && control != kDimPickModeCombo)
        return 0;
    const int32_t chain = documentFrame().OptionListSelection(kDimChainCombo);
    const int32_t pick = documentFrame().OptionListSelection(kDimPickModeCombo);
    // Choosing the value already in force leaves the input alone; a real change drops the picks
    // and starts at step 0.
    if (control == kDimChainCombo && chain >= 0 && chain != m_chainMode)
        m_chainMode = chain;
    else if (control == kDimPickModeCombo && pick >= 0 && pick <= 2 && pick != m_pickMode)
        m_pickMode = pick;
    else
        return 1;
    step_ = 0;
    ClearPicks();
    // Mode 1 takes a clicked vertex, where the one-line angle cannot arise, so its switch is
    // cleared and disabled.
    if (m_pickMode == 1) {
        m_extended = 0;
        documentFrame().SetOptionCheck(kDimExtendButton, false);
        documentFrame().EnableOption(kDimExtendButton, false);
    } else {
        documentFrame().EnableOption(kDimExtendButton, true);
    }
    return 1;
}

int VCKOpInAnnDimA::OnKeyIn()
{
    return OnTypedPoint();
}

int VCKOpInAnnDimA::OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    if (step_ >= GetPlacementStep())
        return CKOpDim::OnPoint(flags, point, raw, snapped);
    switch (step_) {
    case 0: return ClickAtStep0(raw, snapped);
    case 1: return ClickAtStep1(flags, point, raw, snapped);
    case 2: return ClickAtStep2(flags, point, raw, snapped);
    default: return 1;
    }
}

int VCKOpInAnnDimA::ClickAtStep0(tagDVT2D raw, tagDVT2D snapped)
{
    for (tagDVT2D& p : m_p)
        p = snapped;
    // A restart after a placement leaves the last pick's kind behind.
    m_elementMode = 0;
    auto vertex = [&] {
        document_->lastInputPoint = raw;
        step_ = 1;
        return 1;
    };
    if (m_pickMode == 1) {
        documentFrame().EnableOption(kDimExtendButton, false);
        return vertex();
    }
    // The picks are tried in order: an entity at snapped, then a line at raw, then in mode 2 a
    // plain vertex. In mode 0 a click that meets nothing leaves step 0 waiting.
    CKRsVtGrp& root = *document_->RootGroup();
    CKRsVt* hit = nullptr;
    if (root.PickNearestVisible(snapped, pickTolerance_, hit, 1) && hit) {
        tagDVT2D foot{};
        if (!hit->ProjectPoint(snapped, foot))
            foot = snapped;
        tagDVT2D centre{};
        if (const auto* arc = dynamic_cast<const CKRVArc*>(hit))
            centre = arc->centre;
        else if (const auto* circle = dynamic_cast<const CKRVCircle*>(hit))
            centre = circle->centre;
        documentFrame().EnableOption(kDimExtendButton, false);
        // A copy is kept, so the later steps do not rely on the entity staying in the drawing.
        m_first = hit->Clone();
        m_p[0] = centre;
        m_p[1] = m_p[2] = foot;
        m_p[2].x += 1;
        document_->lastInputPoint = foot;
        // The curve gives both the vertex and the first arm, so step 1 is skipped.
        step_ = 2;
        return 1;
    }
    tagDVT2D a{}, b{};
    if (root.PickNearestVisible(raw, pickTolerance_, hit, 0) && hit && LineEnds(*hit, a, b)) {
        m_elementMode = 1;
        m_first = hit->Clone();
        RedrawEntity(hit);
        m_lineA1 = m_lineA2 = a;
        m_lineB1 = m_lineB2 = b;
        documentFrame().EnableOption(kDimExtendButton, false);
        if (m_extended) {
            // One line: the angle from the axis through its far end.
            m_p[3] = raw;
            // The far end becomes the vertex: raw (9, 0) on the line (0, 0) to (10, 0) makes (0,
            // 0) the vertex and (10, 0) the arm. Both arms coincide until the cursor chooses an
            // axis, and m_p[3] keeps the click for a change to two lines.
            const bool aFarther = Dist2(raw, a) >= Dist2(raw, b);
            m_p[0] = aFarther ? a : b;
            m_p[1] = m_p[2] = aFarther ? b : a;
            m_click1 = m_p[0];
            m_click2 = m_p[1];
            step_ = 2;
            (void)BuildDimension();
            return 1;
        }
        m_p[0] = m_p[1] = ClampedFoot(*hit, snapped, a, b);
        document_->lastInputPoint = m_p[0];
        m_click1 = m_p[0];
        step_ = 1;
        return 1;
    }
    if (m_pickMode == 2) {
        if (m_extended) {
            // A vertex click measures from two points this once.
            m_extended = 0;
            m_restartPending = 1;
        }
        documentFrame().EnableOption(kDimExtendButton, false);
        return vertex();
    }
    return 1;
}

int VCKOpInAnnDimA::ClickAtStep1(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped)
{
    if (CentrePath()) {
        m_p[1] = snapped;
        // An arm point on the vertex has no direction, so the click is ignored.
        if (Dist(m_p[1], m_p[0]) < 1e-5)
            return 1;
        document_->lastInputPoint = raw;
        step_ = 2;
        // The second arm starts one unit right of the vertex.
        m_p[2] = {m_p[0].x + 1, m_p[0].y};
        (void)BuildDimension();
        return 1;
    }
    CKRsVt* hit = nullptr;
    tagDVT2D a{}, b{};
    if (!document_->RootGroup()->PickNearestVisible(raw, pickTolerance_, hit, 0) || !hit ||
        !LineEnds(*hit, a, b))
        return 1;
    m_lineA2 = a;
    m_lineB2 = b;
    // TwoLineAngles reads this flag, so it is set before the build and taken back when the two
    // lines yield no usable vertex.
    m_secondPicked = 1;
    const tagDVT2D foot = ClampedFoot(*hit, snapped, a, b);
    m_click2 = foot;
    m_p[1] = m_p[2] = foot;
    if (!BuildDimension()) {
        m_secondPicked = 0;
        return 1;
    }
    document_->lastInputPoint = foot;
    (void)BuildDimension();
    m_second = hit->Clone();
    m_cursor = snapped;
    return CKOpDim::OnPoint(flags, point, raw, snapped);
}

int VCKOpInAnnDimA::ClickAtStep2(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped)
{
    if (FirstIsCurve()) {
        tagDVT2D foot{};
        if (!m_first->ProjectPoint(snapped, foot))
            return 1;
        if (const auto* arc = dynamic_cast<const CKRVArc*>(m_first.get());
            arc && !arc->IsAngleInSweep(foot)) {
            // A click beyond the arc's ends is refused, and the hold flag hides the preview in
            // DrawFeedback.
            m_arcHold = 1;
            return 1;
        }
        m_p[2] = foot;
        documentFrame().EnableOption(kDimExtendButton, false);
    } else if (OneLineAngle()) {
        CKRsVt* hit = nullptr;
        tagDVT2D a{}, b{};
        if (document_->RootGroup()->PickNearestVisible(raw, pickTolerance_, hit, 0) && hit &&
            LineEnds(*hit, a, b) && !IsFirstLine(a, b)) {
            // Another line: the input becomes a two-line angle this once.
            m_lineA2 = a;
            m_lineB2 = b;
            // The first click, kept in m_p[3], is projected again because m_p[0] holds the vertex
            // in one-line input.
            m_p[0] = ClampedFoot(*m_first, m_p[3], m_lineA1, m_lineB1);
            m_click1 = m_p[0];
            m_secondPicked = 1;
            m_extended = 0;
            // BuildDimension calls TwoLineAngles only at step 1; a failed build restores the
            // one-line state below and goes on with the axis.
            step_ = 1;
            if (BuildDimension()) {
                const tagDVT2D foot = ClampedFoot(*hit, raw, a, b);
                m_p[1] = m_p[2] = foot;
                m_click2 = foot;
                document_->lastInputPoint = foot;
                (void)BuildDimension();
                m_second = hit->Clone();
                m_restartPending = 1;
                m_cursor = foot;
                return CKOpDim::OnPoint(flags, point, raw, snapped);
            }
            m_secondPicked = 0;
            m_extended = 1;
            step_ = 2;
        }
        if (!AxisReference(raw))
            return 1;
    } else {
        m_p[2] = snapped;
    }
    // Ignores a second arm on the vertex, a failed build and a zero angle; the step stays 2 and
    // the next click tries again.
    if (Dist2(m_p[2], m_p[0]) < 1e-12 || !BuildDimension() || m_a2 == m_a1)
        return 1;
    document_->lastInputPoint = raw;
    m_cursor = snapped;
    return CKOpDim::OnPoint(flags, point, raw, snapped);
}

int VCKOpInAnnDimA::OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped)
{
    m_cursor = snapped;
    if (step_ >= GetPlacementStep())
        return CKOpDim::OnDrag(flags, point, raw, snapped);
    if (step_ < 1 || step_ > 2)
        return 0;
    if (step_ == 2 && FirstIsCurve()) {
        tagDVT2D foot{};
        if (!m_first->ProjectPoint(snapped, foot))
            return 0;
        m_cursor = foot;
        const auto* arc = dynamic_cast<const CKRVArc*>(m_first.get());
        // While the button is down m_arcHold marks the press; the first move just stores where it
        // began.
        if (arc && (flags & MK_LEFT) && m_committed == 0) {
            // Pressed on the arc and dragged away: the arc's own angle.
            if (!m_arcHold) {
                m_arcHold = 1;
                m_pressPoint = snapped;
            } else {
                const double zoom = view_ && view_->zoom > 0 ? view_->zoom : 1.0;
                // The threshold shrinks as the zoom grows: 10 units at zoom 1, 5 at zoom 2.
                if (std::hypot(snapped.x - m_pressPoint.x, snapped.y - m_pressPoint.y) >
                    10 / zoom) {
                    m_p[1] = arc->start;
                    m_p[2] = arc->end;
                    m_cursor = arc->end;
                    (void)BuildDimension();
                    // The arc's end acts as the second click, so the operation moves on to
                    // placement without waiting for the release.
                    const int result = OnPoint(flags, point, raw, arc->end);
                    m_arcHold = 0;
                    return result;
                }
            }
        } else {
            m_arcHold = 0;
        }
        if (arc && !arc->IsAngleInSweep(foot))
            return 0;
        m_p[2] = foot;
    } else if (step_ == 2 && OneLineAngle()) {
        (void)AxisReference(snapped);
    } else {
        m_p[step_] = snapped;
    }
    (void)BuildDimension();
    return 0;
}

bool VCKOpInAnnDimA::TwoLineAngles()
{
    // With a second line picked, the vertex is the meeting point of both infinite lines; without
    // one, a chained dimension reuses the stored centre with the current points.
    if (m_secondPicked) {
        const tagDVT2D a1 = m_lineA1, b1 = m_lineB1, a2 = m_lineA2, b2 = m_lineB2;
        // d equals den below, so the division is reached with a value clear of zero.
        const double d = (a2.x - b2.x) * (b1.y - a1.y) - (b2.y - a2.y) * (a1.x - b1.x);
        tagDVT2D v{};
        if (std::fabs(d) > 1e-10) {
            // a1 + t (b1 − a1) = a2 + s (b2 − a2)
            const tagDVT2D r = Sub(b1, a1), q = Sub(b2, a2), w = Sub(a2, a1);
            const double den = r.x * q.y - r.y * q.x;
            // For (0, 0) to (10, 0) and (5, -5) to (5, 5), den is 100, t is 0.5 and v is (5, 0).
            const double t = (w.x * q.y - w.y * q.x) / den;
            v = Add(a1, {t * r.x, t * r.y});
        } else if (Dist2(a2, a1) <= 1e-10 || Dist2(b2, a1) <= 1e-10) {
            // Lines too nearly parallel to intersect still work when they share an end, which
            // becomes the vertex.
            v = a1;
        } else if (Dist2(a2, b1) <= 1e-10 || Dist2(b2, b1) <= 1e-10) {
            v = b1;
        } else {
            return false;
        }
        // The first dimension sets the centre; a chained one must meet it within 1e-5, as the
        // dimensions share one vertex and radius.
        if (m_committed < 1)
            m_centre = v;
        else if (Dist(v, m_centre) > 1e-5)
            return false;
        tagDVT2D f0{}, f1{};
        if (!FootOnLine(m_p[0], a1, b1, f0) || !FootOnLine(m_p[1], a2, b2, f1))
            return false;
        // A foot on the vertex has no direction, so the original click is projected in its place.
        if (Dist(f0, m_centre) <= 1e-6 && !FootOnLine(m_click1, a1, b1, f0))
            return false;
        if (Dist(f1, m_centre) <= 1e-6 && !FootOnLine(m_click2, a2, b2, f1))
            return false;
        m_p[0] = f0;
        m_p[1] = f1;
    } else if (m_committed == 0) {
        return false;
    }
    m_a1 = SheetAngle(m_centre, m_p[0]);
    m_a2 = SheetAngle(m_centre, m_p[1]);
    // Angles run counter-clockwise from the first line to the second: π/2 and 0 become π/2 and 2π,
    // a sweep of 3π/2 that PlaceArcSide may reverse.
    if (m_a1 > m_a2)
        m_a2 += 2 * kPi;
    // Chained dimensions keep the radius of the first.
    if (m_committed == 0)
        m_radius = Dist(m_cursor, m_centre);
    return true;
}

void VCKOpInAnnDimA::ReverseArms()
{
    // As if the arms had been picked the other way round.
    const double a1 = m_a1;
    m_a1 = m_a2;
    m_a2 = a1;
    // Swapping π/2 and 2π gives 2π and 5π/2, the remaining quarter turn.
    while (m_a2 < m_a1)
        m_a2 += 2 * kPi;
    // In this layout m_p[0] is the vertex and stays put; in the other the lines, clicks and copies
    // must move with the points, or Commit would pair an arm with the wrong line.
    if (CentrePath()) {
        std::swap(m_p[1], m_p[2]);
        return;
    }
    std::swap(m_p[0], m_p[1]);
    std::swap(m_lineA1, m_lineA2);
    std::swap(m_lineB1, m_lineB2);
    std::swap(m_click1, m_click2);
    std::swap(m_first, m_second);
}

void VCKOpInAnnDimA::PlaceArcSide()
{
    const int32_t p = GetPlacementStep();
    // The cursor decides the side during line placement; at the confirmation step it does so when
    // the first dimension was flipped. Otherwise the arc from BuildDimension stands.
    const bool placing = step_ == p + 1;
    if (!placing && !(step_ == p + 7 && m_flippedArc))
        return;
    const tagDVT2D q = placing ? m_ptB : m_cursor;
    if (placing)
        m_radius = Dist(q, m_centre);
    double a1 = InTurn(m_a1), a2 = InTurn(m_a2);
    if (a1 > a2)
        a2 += 2 * kPi;
    double l = InTurn(SheetAngle(m_centre, q));
    // The side of the click chooses the angle: a reflex angle placed in the
    // corner it leaves out (two sides of a rectangle picked clockwise, the
    // dimension placed inside their corner) measures that corner instead.
    if (placing && a2 - a1 > kPi + 1e-9 && !InSweep(l, a1, a2)) {
        ReverseArms();
        a1 = InTurn(m_a1), a2 = InTurn(m_a2);
        if (a1 > a2)
            a2 += 2 * kPi;
    }
    const double b = (a1 + a2) / 2;
    // w to u is the half turn opposite the bisector. For angles 0 and π/2, b is π/4, w is 3π/4 and
    // u is 7π/4, so a cursor at 5π/4 makes r negative and the arc lands across the vertex.
    const double w = b + kPi / 2, u = w + kPi;
    if (u > 2 * kPi && l < w)
        l += 2 * kPi;
    // Beyond the vertex the arc and the text go to the opposite sector.
    const double r = (w < l && l < u) ? -m_radius : m_radius;
    m_textPoint = PointAt(m_centre, r, b);
    m_arcS = PointAt(m_centre, r, m_a1);
    m_arcE = PointAt(m_centre, r, m_a2);
}

void VCKOpInAnnDimA::BuildExtensionLines()
{
    CKRVDima& d = m_angDim;
    d.m_bDimFlags |= kDimExtLine1 | kDimExtLine2;
    const double g = m_attr.dExtGap, o = m_attr.dOvershoot;
    // With the measured point 10 from the vertex, the arc end at 30 on the same ray, a gap of 2
    // and an overshoot of 3, the line runs from 12 to 33.
    auto line = [&](tagDVT2D measured, tagDVT2D arcEnd, tagDVT2D& start, tagDVT2D& end) {
        tagDVT2D dir{};
        double length = 0.0;
        if (Dist(arcEnd, measured) < 1e-6) {
            dir = UnitFrom(m_centre, arcEnd);
        } else {
            dir = UnitFrom(measured, arcEnd);
            length = Dist(arcEnd, measured);
        }
        // A gap as long as the line or longer would start beyond the arc, so the line shrinks to
        // its overshoot.
        start = g >= length ? arcEnd : Add(measured, {g * dir.x, g * dir.y});
        end = Add(arcEnd, {o * dir.x, o * dir.y});
    };
    line(d.m_ptArm1, d.m_ptArcStart, d.m_ptExtStart1, d.m_ptExtEnd1);
    line(d.m_ptArm2, d.m_ptArcEnd, d.m_ptExtStart2, d.m_ptExtEnd2);
}

int VCKOpInAnnDimA::BuildDimension()
{
    CKRsVtGrp* root = document_ ? document_->RootGroup() : nullptr;
    if (CentrePath()) {
        if (step_ < 2)
            return 1;
        // Later steps keep the angles found here, so an exchange by ReverseArms lasts through the
        // placement.
        if (step_ == 2) {
            m_centre = m_p[0];
            if (m_committed == 0)
                m_radius = Dist(m_p[1], m_centre);
            m_a1 = SheetAngle(m_centre, m_p[1]);
            if (Dist2(m_p[2], m_p[1]) < 1e-12) {
                m_a2 = m_a1;
            } else {
                m_a2 = SheetAngle(m_centre, m_p[2]);
                // A point straight left of the centre can come out of atan2 as -π because of a
                // negative zero; it is taken as +π.
                if (m_a2 + kPi < 1e-6)
                    m_a2 = -m_a2;
            }
            if (OneLineAngle()) {
                // The angle between the line and the axis: never more than
                // a right angle, counter-clockwise.
                if (std::fabs(m_a1 - kPi) < 1e-6 && m_a2 < 0)
                    m_a1 = -m_a1;
                if (m_a2 < m_a1 || std::fabs(m_a2 - m_a1) > kPi / 2) {
                    std::swap(m_a1, m_a2);
                    std::swap(m_p[1], m_p[2]);
                }
            } else if (m_a1 > m_a2) {
                m_a2 += 2 * kPi;
            }
        }
    } else {
        if (step_ == 0)
            return 1;
        if (step_ == 1 && !TwoLineAngles())
            return 0;
    }

    // These defaults come first because PlaceArcSide overwrites them in the placement cases it
    // handles.
    m_arcS = PointAt(m_centre, m_radius, m_a1);
    m_arcE = PointAt(m_centre, m_radius, m_a2);
    m_textPoint = PointAt(m_centre, m_radius, (m_a1 + m_a2) / 2);
    m_attr.nTermTypeNr = 0;
    m_angDim.m_dExtra1 = m_angDim.m_dExtra2 = 0.0;
    m_angDim.m_nAnchor = 4;
    PlaceArcSide();
    m_arcPreview.centre = m_centre;
    m_arcPreview.radius = m_radius;
    m_arcPreview.start = m_arcS;
    m_arcPreview.end = m_arcE;
    m_ptC = m_ptD = m_textPoint;

    CKRVDima& d = m_angDim;
    d.SetStyle(m_attr);
    d.m_nDimStyle = m_attr.nStyle;
    d.m_ptVertex = m_centre;
    d.m_ptArm1 = CentrePath() ? m_p[1] : m_p[0];
    d.m_ptArm2 = CentrePath() ? m_p[2] : m_p[1];
    d.m_ptArcStart = m_arcS;
    d.m_ptArcEnd = m_arcE;
    d.m_ptArcMid = m_textPoint;
    d.ClearSel();
    ApplyText();

    if (m_autoReverse) {
        // Arc length, to be reduced by a terminator at both ends: a quarter turn at radius 20 is
        // 31.4, and e = 1 leaves 29.4. A greater distance between the two text box points clears
        // kDimTermDir.
        const double usable = (m_a2 - m_a1) * Dist(m_arcS, m_centre);
        const double e = std::fmax(TerminatorExtent(d.m_nTerm1, d.m_dTermSize1),
                                   TerminatorExtent(d.m_nTerm2, d.m_dTermSize2));
        if (Dist(d.m_ptTextBox[2], d.m_ptTextBox[0]) > usable - 2 * e)
            d.m_bDimFlags &= static_cast<uint8_t>(~kDimTermDir);
    }
    if (CentrePath()) {
        (void)d.SetDefiningPoints(root, &d.m_ptVertex, 1, nullptr);
        BuildExtensionLines();
    } else {
        (void)d.SetDefiningPoints(root, &d.m_ptVertex, 1, m_arms ? &*m_arms : nullptr);
    }
    d.GetExtent(nullptr, root);
    d.BuildTextLayout(root, m_textPoint);
    return 1;
}

int VCKOpInAnnDimA::Commit()
{
    const bool twoLines = !CentrePath();
    if (twoLines) {
        DimArmRecord arms{};
        auto nearerFirst = [](tagDVT2D p, tagDVT2D a, tagDVT2D b, tagDVT2D* out) {
            // A line is stored with the end nearer its measured point first; on a tie a stays
            // first.
            const bool swap = Dist2(p, b) < Dist2(p, a);
            out[0] = swap ? b : a;
            out[1] = swap ? a : b;
        };
        nearerFirst(m_p[0], m_lineA1, m_lineB1, arms.arm1);
        nearerFirst(m_p[1], m_lineA2, m_lineB2, arms.arm2);
        m_arms = arms;
    }
    // The arm record serves this commit alone; clearing it on every way out makes later previews
    // pass null instead.
    struct ArmsScope {
        std::optional<DimArmRecord>& arms;
        ~ArmsScope() { arms.reset(); }
    } armsScope{m_arms};
    if (!BuildDimension())
        return 0;
    CKRVDima& d = m_angDim;
    // Style 9 marks a chained dimension; the base clones m_angDim, so the style is set before its
    // Commit and goes back to 8 after it.
    m_attr.nStyle = static_cast<uint8_t>(m_firstDimension ? 8 : 9);
    d.m_nDimStyle = m_attr.nStyle;
    if (m_firstDimension) {
        // Arm and arc on opposite sides of the vertex give opposite directions; the flag lets
        // PlaceArcSide choose the side again for the chained ones.
        const tagDVT2D toArm = UnitFrom(m_centre, d.m_ptArm1), toArc = UnitFrom(m_centre, m_arcS);
        if (std::fabs(toArm.x - toArc.x) >= 1e-6 || std::fabs(toArm.y - toArc.y) >= 1e-6)
            m_flippedArc = 1;
    }
    if (twoLines && document_) {
        DimArmRecord found{};
        if (d.FindArms(document_->RootGroup(), found, nullptr)) {
            // An arc end no farther out than its measured point: the arm
            // point moves to one unit from the vertex.
            if (Dist(d.m_ptArcStart, m_centre) <= Dist(d.m_ptArm1, m_centre))
                d.m_ptArm1 = Add(m_centre, UnitFrom(m_centre, d.m_ptArm1));
            if (Dist(d.m_ptArcEnd, m_centre) <= Dist(d.m_ptArm2, m_centre))
                d.m_ptArm2 = Add(m_centre, UnitFrom(m_centre, d.m_ptArm2));
        }
        d.UpdateFromArms(document_->RootGroup());
    }
    const int result = CKOpDim::Commit();
    m_chainMode = documentFrame().OptionListSelection(kDimChainCombo);
    m_attr.nStyle = 8;
    d.m_nDimStyle = 8;
    if (!result)
        return 0;
    if (m_chainMode == 1 || OneLineAngle()) {
        (void)ResetInput();
        return result;
    }
    m_firstDimension = 0;
    m_arcS = m_arcE;
    // m_committed is now at least 1, so the next build keeps this radius. The last arm becomes the
    // first, and step 2 waits for another arm point.
    if (!twoLines) {
        m_p[1] = m_p[2];
        m_elementMode = 0;
        step_ = 2;
    } else {
        m_secondPicked = 0;
        // The second line turns into the first, and step 1 waits for one more line through the
        // same vertex.
        std::swap(m_lineA1, m_lineA2);
        std::swap(m_lineB1, m_lineB2);
        std::swap(m_first, m_second);
        m_savedFirst = m_p[0];
        m_p[0] = m_p[1];
        step_ = 1;
    }
    (void)BuildDimension();
    return result;
}

int VCKOpInAnnDimA::StepBack(uint32_t, DcPoint)
{
    const int32_t p = GetPlacementStep();
    if (step_ == 0)
        return -1;
    // During a chain a step back drops the whole input, not just the last arm.
    if (m_committed > 0 && step_ < p) {
        m_secondPicked = 0;
        m_committed = 0;
        step_ = 0;
    } else if (step_ < p) {
        // A curve or a one-line angle skipped step 1 on the way in, so it is skipped on the way
        // out.
        if (step_ == 2)
            step_ = FirstIsCurve() || OneLineAngle() ? 0 : 1;
        else
            --step_;
    } else if (!m_elementMode) {
        step_ = 2;
    } else if (m_extended || m_restartPending) {
        // A two-line angle that began as a one-line angle returns to that form, with the extension
        // back on.
        m_restartPending = 0;
        m_extended = 1;
        step_ = 2;
    } else {
        step_ = 1;
    }
    if (step_ == 0) {
        ClearPicks();
        m_secondPicked = 0;
        m_firstDimension = 1;
        m_elementMode = 0;
        OfferExtendButton();
        if (m_restartPending) {
            m_restartPending = 0;
            m_extended = 1;
            documentFrame().EnableOption(kDimExtendButton, true);
        }
    } else if (step_ == 1) {
        m_secondPicked = 0;
    }
    return 1;
}

int VCKOpInAnnDimA::DrawFeedback(CKDrawContext& ctx)
{
    // Printing gets no preview, nor does an arc held by m_arcHold at step 2.
    if (!ctx.dc || ctx.IsPrinting() || (step_ == 2 && m_arcHold))
        return 1;
    DeviceContext& dc = *ctx.dc;
    if (CentrePath()) {
        if (step_ == 1) {
            DrawXorLine(dc, m_p[0], m_p[1]);
        } else if (step_ == 2) {
            DrawXorLine(dc, m_centre, m_arcS);
            DrawXorLine(dc, m_centre, m_arcE);
        } else if (step_ >= 3) {
            DrawXorLine(dc, m_p[1], m_arcS);
            DrawXorLine(dc, m_p[2], m_arcE);
        }
    } else if (step_ == 0 || (step_ == 1 && m_firstDimension)) {
        DrawXorLine(dc, m_lineA1, m_lineB1);
    } else {
        DrawXorLine(dc, m_p[0], m_arcS);
        DrawXorLine(dc, m_p[1], m_arcE);
    }
    if (step_ >= 1) {
        const Pen pen = RubberBandPen();
        // NotXorPen drawn twice over the same pixels restores them, so the outline can be taken
        // away without repainting the drawing.
        DrawEntityOutline(dc, m_arcPreview, Rop2::NotXorPen, &pen, 0);
        m_angDim.DrawXor(ctx, pen);
    }
    return 1;
}
