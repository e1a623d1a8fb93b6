/*
 * Turns clicks on a circle or arc into a radius or diameter dimension and redraws the unfinished
 * one while the pointer moves. OnPoint and OnDrag store the cursor and step_; BuildDimension
 * derives from them the point on the circle, the dimension point, the style number, the extension
 * arcs, the flags and the text. DrawFeedback paints what the last BuildDimension left in the
 * members, so a change of mode or cursor needs a rebuild first. Commit builds once more, hands
 * over to the base class and returns to step 0.
 */
#include "operations/dimensions/op_in_ann_dim_r.h"

#include <cmath>
#include <cstdio>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/circle.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "environment/option_values.h"
#include "operations/xor_draw.h"
#include "platform/math_constants.h"
#include "resources/command_ids.h"

namespace {

constexpr double kTwoPi = 2 * kPi;

tagDVT2D Add(tagDVT2D a, tagDVT2D b)
{
    return {a.x + b.x, a.y + b.y};
}
tagDVT2D Sub(tagDVT2D a, tagDVT2D b)
{
    return {a.x - b.x, a.y - b.y};
}
tagDVT2D Times(double k, tagDVT2D a)
{
    return {k * a.x, k * a.y};
}
double Dist(tagDVT2D a, tagDVT2D b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
// Below the length `least` there is no usable direction, so the positive x axis is returned
// instead of dividing by almost zero.
tagDVT2D UnitFrom(tagDVT2D a, tagDVT2D b, double least)
{
    const double l = Dist(a, b);
    return l < least ? tagDVT2D{1, 0} : Times(1 / l, Sub(b, a));
}
// The drawing angle of p about c in [0, 2π).
double DrawingAngle(tagDVT2D c, tagDVT2D p)
{
    const double a = std::atan2(p.y - c.y, p.x - c.x);
    return a < 0 ? a + kTwoPi : a;
}
// The sweep from a to b about c in the direction's sense (0 decreasing
// drawing angles, else increasing); below 1e-6 a whole turn.
double SweepBetween(tagDVT2D c, tagDVT2D a, tagDVT2D b, int direction)
{
    // Coinciding points count as no sweep at all; the whole turn returned further down is for
    // points that are apart but lie at the same angle. WritePoints relies on this zero: an
    // extension arc that starts on its target gets length 0 and wins the comparison there.
    if (Dist(a, b) < 1e-6)
        return 0.0;
    double s = direction ? DrawingAngle(c, b) - DrawingAngle(c, a)
                         : DrawingAngle(c, a) - DrawingAngle(c, b);
    // Brings a sweep across angle 0 back into range: increasing from 350° to 10° gives 10 - 350 =
    // -340, and a full turn more makes it 20°.
    if (s < 0)
        s += kTwoPi;
    return s < 1e-6 ? kTwoPi : s;
}

bool Displayed(const CKDrawContext& ctx)
{
    return ctx.dc && !ctx.IsPrinting();
}

} // namespace

// A command other than the two leaves m_dim null, which is why the handlers test it before use.
// m_dim points into m_owned and must be renewed whenever m_owned changes.
VCKOpInAnnDimR::VCKOpInAnnDimR(uint32_t command) : m_command(command)
{
    m_dimClass = 2;
    if (command == ID_INPUT_DIM_DIAMETER) {
        m_inputKind = kInputDiameter;
        m_owned = std::make_unique<CKRVDimd>();
    } else if (command == ID_INPUT_DIM_RADIUS) {
        m_inputKind = kInputRadius;
        m_owned = std::make_unique<CKRVDimr>();
    }
    m_dim = m_owned.get();
    if (m_dim)
        ApplyCurrentAttributes(m_dim);
}

std::u16string VCKOpInAnnDimR::GetTitle() const
{
    switch (commandId_) {
    case ID_INPUT_DIM_DIAMETER: return u"直径寸法";
    case ID_INPUT_DIM_RADIUS: return u"半径寸法";
    default: return u"寸法線";
    }
}

std::u16string VCKOpInAnnDimR::GetKeyInPrompt() const
{
    return step_ == 2 || step_ == 3 ? u"寸法線位置を指定" : u"円、円弧を指定";
}

std::u16string VCKOpInAnnDimR::GetStatusPrompt() const
{
    return GetKeyInPrompt() + u"してください。";
}

int VCKOpInAnnDimR::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    (void)CKOpDim::Begin(document, commandId, pointCount);
    const int kind = IsDiameter() ? 13 : 10;
    InitDimAttrFromSettings(m_attr, kind);
    m_attr.nStyle = static_cast<uint8_t>(kind);
    if (m_dim)
        m_dim->m_nDimStyle = static_cast<uint8_t>(kind);
    m_r = 0.0;
    m_position = 0;
    m_circle.reset();
    SetRadialMode(0);
    RecreateDimension();
    return 1;
}

// Mode 1 draws the text out on a leader: style 16 for a diameter, 19 for a radius. Another mode
// puts a diameter back to 13 and exchanges a radius entity for a new one of style 10. The mode 1
// branches change only the style, so the caller has to run BuildDimension afterwards.
void VCKOpInAnnDimR::SetRadialMode(int mode)
{
    m_mode = mode;
    if (!m_dim)
        return;
    const int kind = m_attr.nStyle;
    if (kind == 13 || kind == 16 || kind == 22) {
        m_attr.nStyle = static_cast<uint8_t>(mode == 1 ? 16 : 13);
        m_dim->m_nDimStyle = m_attr.nStyle;
    } else if (mode == 1) {
        m_attr.nStyle = 19;
        m_dim->m_nDimStyle = 19;
    } else {
        RecreateDimension();
    }
}

void VCKOpInAnnDimR::RecreateDimension()
{
    if (!m_dim)
        return;
    // The text attributes survive the exchange of the entity.
    const CMxFont kept = *m_dim;
    std::unique_ptr<CKRVDim> fresh;
    if (IsDiameter())
        fresh = std::make_unique<CKRVDimd>();
    else
        fresh = std::make_unique<CKRVDimr>();
    ApplyCurrentAttributes(fresh.get());
    // Copied back after ApplyCurrentAttributes so that the kept text attributes win over the
    // current settings.
    static_cast<CMxFont&>(*fresh) = kept;
    m_attr.nStyle = static_cast<uint8_t>(IsDiameter() ? 13 : 10);
    fresh->m_nDimStyle = m_attr.nStyle;
    m_owned = std::move(fresh);
    m_dim = m_owned.get();
    // At step 0 there is no picked circle to build from, so the new entity stays without geometry
    // until the first pick.
    if (step_ > 0)
        (void)BuildDimension();
}

double VCKOpInAnnDimR::TextBoxSide() const
{
    DBox box = DBox::Empty();
    for (const tagDVT2D& p : m_dim->m_ptTextBox)
        box.Add(p);
    return std::fmin(box.maxX - box.minX, box.maxY - box.minY);
}

int VCKOpInAnnDimR::OnKeyIn()
{
    return OnTypedPoint();
}

int VCKOpInAnnDimR::OnPoint(uint32_t, DcPoint, tagDVT2D raw, tagDVT2D snapped)
{
    if (!document_ || !m_dim)
        return 1;
    switch (step_) {
    case 0: {
        m_circle.reset();
        m_p[0] = raw;
        CKRsVt* hit = nullptr;
        if (!document_->RootGroup()->PickNearestVisible(raw, pickTolerance_, hit, 1) || !hit)
            return 1;
        if (const auto* arc = dynamic_cast<const CKRVArc*>(hit)) {
            m_c = arc->centre;
            m_r = arc->radius;
        } else if (const auto* circle = dynamic_cast<const CKRVCircle*>(hit)) {
            m_c = circle->centre;
            m_r = circle->radius;
        } else {
            return 1;
        }
        // The operation keeps a clone, so later steps work on m_circle and not on a pointer into
        // the document.
        m_circle = hit->Clone();
        document_->lastInputPoint = raw;
        m_cursor = raw;
        const int32_t here = step_;
        // Step 1 exists just for this call: it makes BuildDimension take its direction from
        // m_p[0], the pick itself. Afterwards a diameter goes straight to step 3, while a radius
        // first asks for the point on the circle in step 2.
        step_ = 1;
        (void)BuildDimension();
        step_ = here;
        step_ = IsDiameter() ? 3 : 2;
        if (!IsDiameter())
            m_extArc[0].start = m_extArc[0].end = m_extArc[1].start = m_extArc[1].end = m_near;
        return 1;
    }
    case 2: {
        // The point on the circle towards the click, as a move there gives.
        m_cursor = raw;
        (void)BuildDimension();
        tagDVT2D foot = m_near;
        if (m_circle && !m_circle->ProjectPoint(raw, foot))
            foot = m_near;
        m_p[2] = foot;
        MoveCursorTo(foot);
        step_ = 3;
        return 1;
    }
    case 3:
        if (BuildDimension()) {
            m_p[3] = snapped;
            step_ = 6;
        }
        return 1;
    // The press was recorded at step 3; the build is repeated from m_p[3], so the coordinates
    // passed with the release are not used. With a leader, step_ becomes 7 + 3 = 10, at which
    // BuildDimension keeps the points just computed and sets only the landing from m_ptD and
    // m_ptE.
    case 6:
        step_ = 3;
        m_cursor = m_p[3];
        document_->lastInputPoint = m_p[3];
        if (BuildDimension() && m_mode == 1) {
            m_ptD = m_leader;
            m_ptE = Add(m_leader, Times(10, UnitFrom(m_near, m_leader, 1e-38)));
            step_ = GetPlacementStep() + 3;
        }
        (void)Commit();
        return 1;
    default: return 1;
    }
}

int VCKOpInAnnDimR::OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped)
{
    if (step_ >= 0 && step_ < 4)
        m_p[step_] = snapped;
    // While the button is down and the pointer stays within the text box's smaller side of the
    // press, nothing happens. Any other move is passed on as the committing point.
    if (step_ == 6) {
        if ((flags & MK_LEFT) && Dist(raw, m_p[3]) <= TextBoxSide())
            return 0;
        return OnPoint(flags, point, raw, snapped);
    }
    m_cursor = snapped;
    if (step_ == 2 || step_ == 3) {
        (void)BuildDimension();
        // The leader starts once the cursor is further from the circle line, inwards or outwards,
        // than the smaller text side. With radius 20 and side 4, a distance of 25 from the centre
        // gives 5 > 4 and switches to mode 1; the second build then applies the new style.
        if (step_ == 3 && m_mode != 1 && (flags & MK_LEFT) &&
            std::fabs(Dist(m_cursor, m_c) - m_r) > TextBoxSide()) {
            SetRadialMode(1);
            (void)BuildDimension();
        }
    }
    return 0;
}

int VCKOpInAnnDimR::StepBack(uint32_t, DcPoint)
{
    const int32_t p = GetPlacementStep();
    if (step_ == 0)
        return -1;
    if (step_ >= p) {
        step_ = step_ - 1 < 0 ? 0 : step_ - 1;
    } else if (step_ == 3) {
        if (IsDiameter()) {
            SetRadialMode(2);
            step_ = 0;
        } else {
            SetRadialMode(0);
            step_ = 2;
        }
    } else if (step_ == 2) {
        step_ = 0;
    } else if (step_ == 6) {
        step_ = 2;
    } else {
        --step_;
    }
    if (step_ < 2)
        m_circle.reset();
    return 1;
}

// Chooses where the extension arcs start when a dimension end falls outside the drawn arc. m_x1
// serves m_near and m_x2 serves m_far; a point within the arc's sweep keeps itself as start, so
// its extension has no length. A full circle leaves both as they are.
void VCKOpInAnnDimR::ChooseArcEnds(int kind)
{
    m_x1 = m_near;
    m_x2 = m_far;
    const auto* arc = dynamic_cast<const CKRVArc*>(m_circle.get());
    if (!arc)
        return;
    for (CKRVArc& e : m_extArc) {
        e.centre = m_c;
        e.radius = m_r;
    }
    const bool nearIn = arc->IsAngleInSweep(m_near) != 0;
    const bool farIn = arc->IsAngleInSweep(m_far) != 0;
    const bool outside = !nearIn || (kind == 13 && !farIn);
    if (!outside)
        return;
    // The arc's end nearer p, and whether that is its end point.
    auto nearerEnd = [&](tagDVT2D p, bool& isEnd) {
        isEnd = Dist(arc->end, p) < Dist(arc->start, p);
        return isEnd ? arc->end : arc->start;
    };
    const int flag = arc->direction ? 1 : 0;
    bool isEnd = false;
    if (kind == 13) {
        bool decided = false;
        if (!nearIn) {
            m_x1 = nearerEnd(m_near, isEnd);
            // From the arc's end point the extension goes on in the arc's own sense, from its
            // start point in the opposite one. The second extension is later drawn with the
            // reverse of m_arcDirection, so the branch for the far point stores the inverted
            // value.
            m_arcDirection = isEnd ? flag : !flag;
            decided = true;
        }
        if (!farIn) {
            bool farEnd = false;
            m_x2 = nearerEnd(m_far, farEnd);
            if (!decided)
                m_arcDirection = farEnd ? !flag : flag;
        }
    } else {
        m_x1 = nearerEnd(m_near, isEnd);
        m_arcDirection = isEnd ? flag : !flag;
        if (kind == 16 || kind == 22)
            m_x2 = m_far;
    }
}

void VCKOpInAnnDimR::WritePoints(int kind)
{
    const bool onArc = dynamic_cast<const CKRVArc*>(m_circle.get()) != nullptr;
    if (auto* r = dynamic_cast<CKRVDimr*>(m_dim)) {
        r->m_ptCentre = m_c;
        r->m_ptOnCircle = m_near;
        r->m_ptAnchor = m_leader;
        r->m_ptText = m_leader;
        r->m_ptArcExtStart = m_x1;
        r->m_nArcExtCcw = m_arcDirection;
        m_extArc[0].start = m_x1;
        m_extArc[0].end = m_near;
        m_extArc[0].direction = m_arcDirection;
        return;
    }
    auto* d = dynamic_cast<CKRVDimd*>(m_dim);
    if (!d)
        return;
    d->m_ptCentre = m_c;
    tagDVT2D p = m_near;
    const auto* arc = dynamic_cast<const CKRVArc*>(m_circle.get());
    const bool nearFirst =
        kind == 16 || kind == 22 || (m_position != 1 && arc && arc->IsAngleInSweep(m_far));
    // Taking the far point as the point on the circle exchanges the two ends, so the starts and
    // the sense of the arcs must be exchanged with it.
    if (!nearFirst) {
        p = m_far;
        std::swap(m_x1, m_x2);
        m_arcDirection = !m_arcDirection;
    }
    d->m_ptOnCircle = p;
    d->m_ptAnchor = m_leader;
    d->m_ptText = m_leader;
    d->m_ptArcExtStart = m_x1;
    d->m_ptArcExtStart2 = m_x2;
    d->m_nArcExtCcw = m_arcDirection;
    const tagDVT2D q = Sub(Times(2, m_c), p);
    // Compares the way from m_x1 to p with the way to the opposite point q, in the same sense. The
    // first extension arc takes the shorter one and the second gets the remaining point, so
    // neither arc runs past the other end.
    const double u = m_r * SweepBetween(m_c, m_x1, p, m_arcDirection);
    const double v = m_r * SweepBetween(m_c, m_x1, q, m_arcDirection);
    const tagDVT2D first = u > v ? q : p;
    const tagDVT2D other = u > v ? p : q;
    m_extArc[0].start = m_x1;
    m_extArc[0].end = first;
    m_extArc[0].direction = m_arcDirection;
    m_extArc[1].start = m_x2;
    m_extArc[1].end = other;
    m_extArc[1].direction = !m_arcDirection;
    if (!onArc) {
        d->m_ptArcExtStart = p;
        d->m_ptArcExtStart2 = other;
    }
}

// Rebuilds the entity from the step, the cursor and the circle; returns 0 without a dimension, or
// when the direction point lies on the centre and so gives no direction. The order matters: points
// first, then the style number that depends on them, then the arc ends, the flags and the text.
int VCKOpInAnnDimR::BuildDimension()
{
    if (!m_dim)
        return 0;
    CKRsVtGrp* root = document_ ? document_->RootGroup() : nullptr;
    CKRVDim& dim = *m_dim;
    dim.ClearSel();
    if (document_)
        std::snprintf(m_attr.szScale, sizeof m_attr.szScale, "%d/%d", document_->scaleNumerator,
                      document_->scaleDenominator);
    else
        std::snprintf(m_attr.szScale, sizeof m_attr.szScale, "1/1");

    tagDVT2D d = step_ == 1 ? m_p[0] : m_cursor;
    // A diameter turns with the cursor even in step 3, while a radius keeps the point fixed in
    // step 2 and only slides the dimension point along that line.
    if (step_ <= 2 || (IsDiameter() && step_ == 3)) {
        const double l = Dist(d, m_c);
        if (l < 1e-6)
            return 0;
        m_near = Add(m_c, Times(m_r / l, Sub(d, m_c)));
        m_far = IsDiameter() ? Sub(Times(2, m_c), m_near) : m_c;
        m_attr.nTermTypeNr = 0;
        dim.m_dExtra1 = dim.m_dExtra2 = 0.0;
        dim.m_nAnchor = 4;
        if (step_ == 2)
            d = m_near;
    }
    if (step_ <= 3) {
        const tagDVT2D fn = Sub(m_near, m_far);
        const double l2 = fn.x * fn.x + fn.y * fn.y;
        double t = 0.0;
        if (l2 > 0) {
            // t is the cursor's place along the line from m_far (0) to m_near (1). For a radius
            // with centre (0,0), m_near (10,0) and cursor (15,3), t = 150 / 100 = 1.5: the
            // dimension point becomes (15,0) and m_position 1, outside the circle. A negative t
            // means beyond m_far and gives a radius style 11.
            t = ((d.x - m_far.x) * fn.x + (d.y - m_far.y) * fn.y) / l2;
            m_leader = Add(m_far, Times(t, fn));
        } else {
            m_leader = m_far;
        }
        m_position = t < 0 ? -1 : t > 0.99999999 ? 1 : 0;
        if (!IsDiameter())
            m_attr.nStyle = static_cast<uint8_t>(m_mode == 1 ? 19 : m_position == -1 ? 11 : 10);
        m_ptC = m_leader;
        m_attr.nTermTypeNr = 0;
    }
    const int kind = m_attr.nStyle;
    ChooseArcEnds(kind);

    const int32_t p = GetPlacementStep();
    if (step_ == p + 3) {
        m_ptC = m_ptD;
        const tagDVT2D u = UnitFrom(m_ptD, m_ptE, 1e-38);
        const bool right = std::fabs(u.x) < 1e-6 ? u.y >= 0 : u.x >= 0;
        m_attr.nTermTypeNr = static_cast<uint8_t>(right ? 2 : 3);
        dim.m_nAnchor = static_cast<uint8_t>(right ? 1 : 7);
        m_attr.nStyle = static_cast<uint8_t>(IsDiameter() ? 22 : 23);
    } else if (step_ < p && (kind == 16 || kind == 19)) {
        const tagDVT2D u = UnitFrom(m_near, m_leader, 1e-38);
        m_ptD = m_leader;
        m_ptE = Add(m_leader, Times(10, u));
        m_ptC = m_leader;
        const bool right =
            (std::fabs(u.x) < 1e-6 && u.y < 0) || (std::fabs(u.x) >= 1e-6 && u.x >= 0);
        m_attr.nTermTypeNr = static_cast<uint8_t>(right ? 2 : 3);
        dim.m_nAnchor = static_cast<uint8_t>(right ? 1 : 7);
        if (auto* r = dynamic_cast<CKRVDimr*>(m_dim))
            r->m_vLeaderDir = u;
        else if (auto* dd = dynamic_cast<CKRVDimd*>(m_dim))
            dd->m_vLeaderDir = u;
    } else {
        m_attr.nTermTypeNr = 0;
    }

    dim.SetStyle(m_attr);
    dim.m_nDimStyle = m_attr.nStyle;
    WritePoints(m_attr.nStyle);

    const bool shown = dynamic_cast<const CKRVArc*>(m_circle.get()) != nullptr &&
                       Options().DimComm.radiusExtLines == 1;
    const uint8_t extFlags = IsDiameter() ? (kDimExtLine1 | kDimExtLine2) : kDimExtLine1;
    if (shown)
        dim.m_bDimFlags |= extFlags;
    else
        dim.m_bDimFlags &= static_cast<uint8_t>(~extFlags);

    const int k = m_attr.nStyle;
    // A radius of style 11 sets the flag. Otherwise a flag already set is removed when the
    // dimension point lies outside the circle, and left alone when it lies inside.
    if (!IsDiameter() && k != 10 && k != 19 && k != 23) {
        dim.m_bDimFlags |= kDimTermDir;
    } else if (dim.m_bDimFlags & kDimTermDir) {
        const bool outward = IsDiameter() ? m_position != 0 : m_position == 1;
        if (outward)
            dim.m_bDimFlags &= static_cast<uint8_t>(~kDimTermDir);
    }

    ApplyText();
    if (!IsDiameter()) {
        dim.SetStyle(m_attr);
        dim.m_nDimStyle = m_attr.nStyle;
    }
    (void)dim.SetDefiningPoints(root, nullptr, 1);
    dim.GetExtent(nullptr, root);
    if (!IsDiameter() && (k == 19 || k == 23) && step_ < p) {
        const tagDVT2D u = UnitFrom(m_c, m_near, 1e-200);
        const tagDVT2D v = UnitFrom(m_near, m_leader, 1e-200);
        // For a radius leader the anchor depends on whether the leader goes on outwards and on
        // which side it lies. Outwards to the right gives true == true and 1; outwards to the left
        // gives true == false and 7.
        const bool same = std::fabs(u.x - v.x) <= 1e-6 && std::fabs(u.y - v.y) <= 1e-6;
        const bool one = u.x > 0 || (u.x == 0 && u.y == 1);
        dim.m_nAnchor = static_cast<uint8_t>(same == one ? 1 : 7);
    }
    if (tagDVT2D* anchor = dim.GetTextPoint())
        dim.BuildTextLayout(root, *anchor);
    dim.m_nUnit = Options().DisplayUnit;
    return 1;
}

int VCKOpInAnnDimR::Commit()
{
    if (!BuildDimension())
        return 0;
    const int result = CKOpDim::Commit();
    // step_ must be 0 before SetRadialMode: for a radius that recreates the entity, and a step
    // above 0 would make it build again without the circle.
    step_ = 0;
    m_circle.reset();
    m_committed = 0;
    SetRadialMode(0);
    return result;
}

int VCKOpInAnnDimR::DrawFeedback(CKDrawContext& ctx)
{
    if (!Displayed(ctx) || step_ < 2 || !m_dim)
        return 1;
    DeviceContext& dc = *ctx.dc;
    const int k = m_attr.nStyle;
    const bool leader = k == 16 || k == 19 || k == 22 || k == 23;
    if (!leader)
        DrawXorLine(dc, m_far, m_near);
    // At position -1 the dimension point lies beyond m_far, so the second stretch starts there.
    const bool fromFar = m_position == -1 && k != 19 && k != 23;
    DrawXorLine(dc, fromFar ? m_far : m_near, m_leader);
    const Pen pen = RubberBandPen();
    const uint8_t flags[2] = {kDimExtLine1, kDimExtLine2};
    for (int i = 0; i < 2; ++i)
        if ((m_dim->m_bDimFlags & flags[i]) && Dist(m_extArc[i].start, m_extArc[i].end) > 1e-6)
            DrawEntityOutline(dc, m_extArc[i], Rop2::NotXorPen, &pen, 0);
    m_dim->DrawXor(ctx, pen);
    return 1;
}

std::unique_ptr<VCKOperate> MakeInAnnDimR(uint32_t command)
{
    return std::make_unique<VCKOpInAnnDimR>(command);
}
