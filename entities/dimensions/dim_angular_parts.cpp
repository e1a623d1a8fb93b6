// The angular dimension broken into sub-elements, in drawing order: the
// dimension arc (in two pieces around the text under standards 1 to 3, a
// whole circle when its ends meet), the arc lengthened to an outside text,
// the outer tangent lines of outside terminators, the leader of a free
// text, the terminators, then the extension lines.
//
//   BuildSubElements   the list
//   PlaceText          where the arc is cut around its text, and the
//                      directions of the arc-end terminators
//
// Every arc is clockwise about P0 with radius |P3 − P0|, like the
// dimension arc itself. The clockwise sweep from A to B is the
// counter-clockwise one from B to A.
#include "entities/dimensions/dim_kinds.h"

#include <cmath>

#include "entities/dimensions/dim_text_measure.h"
#include "entities/dimensions/dim_vectors.h"
#include "entities/vector_document.h"
#include "environment/option_values.h"
#include "geometry/angles.h"
#include "geometry/lines.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

namespace {

using dimvec::Length;
using dimvec::Turned;
using dimvec::Unit;

constexpr int32_t kRolePlain = 0;
constexpr int32_t kRoleContinuation = 0x21000000;
constexpr int32_t kRoleLeader = 0x4000000;
constexpr int32_t kRoleExtLine = 0x2000000;

} // namespace

void CKRVDima::PlaceText(int standard, double w, double h, double extra, tagDVT2D& g1, tagDVT2D& g2,
                         tagDVT2D& t1, tagDVT2D& t2) const
{
    const tagDVT2D p0 = m_ptVertex, p3 = m_ptArcStart, p4 = m_ptArcEnd, p9 = m_ptArcMid;
    const tagDVT2D u = Unit(p9 - p0, 1e-200);
    const tagDVT2D t{-u.y, u.x}; // counter-clockwise tangent at P9
    // The arc's own sweep: it runs clockwise from P3 to P4, which is the
    // counter-clockwise turn from P4 to P3.
    const double sweep = ArcSweepAngle(p0, p4, p3);
    const bool inside = (m_bDimFlags & kDimTermDir) != 0;

    if (w < 1e-6 || standard == 0) {
        g1 = g2 = p9;
    } else if (standard == 1) {
        const double m = w / 2 + extra;
        g1 = p9 - m * t;
        g2 = p9 + m * t;
        const double gamma = ArcSweepAngle(p0, g1, g2);
        if (sweep > gamma && inside) {
            g1 = Turned(p9, p0, gamma / 2);
            g2 = Turned(p9, p0, -gamma / 2);
        } else {
            g1 = p3;
            g2 = p4;
        }
    } else if (standard == 2 || standard == 3) {
        // Upright texts: the arc stops where its tangent leaves the text's
        // axis-parallel box.
        const tagDVT2D half{w / 2, h / 2};
        g1 = p9 - (w + h) * t;
        g2 = p9 + (w + h) * t;
        ClipLineAtBox(p9 - half, p9 + half, g1, g2);
        if (sweep > ArcSweepAngle(p0, g1, g2)) {
            const double a1 = ArcSweepAngle(p0, g1, p9), a2 = ArcSweepAngle(p0, p9, g2);
            g1 = Turned(p9, p0, a1);
            g2 = Turned(p9, p0, -a2);
        } else {
            g1 = p3;
            g2 = p4;
        }
    }

    const tagDVT2D r3 = p3 - p0, r4 = p4 - p0;
    if (inside) {
        t1 = p3 + tagDVT2D{r3.y, -r3.x};
        t2 = p4 + tagDVT2D{-r4.y, r4.x};
    } else {
        t1 = p3 + tagDVT2D{-r3.y, r3.x};
        t2 = p4 + tagDVT2D{r4.y, -r4.x};
    }
}

std::unique_ptr<CMxSubEntList> CKRVDima::BuildSubElements(CKRsVtGrp* doc)
{
    auto list = std::make_unique<CMxSubEntList>();
    int n = 0;
    const tagDVT2D p0 = m_ptVertex, p3 = m_ptArcStart, p4 = m_ptArcEnd;
    const double r = Length(p3 - p0);
    auto arc = [&](tagDVT2D from, tagDVT2D to) {
        if (list->AddArcEx(n, p0, from, to, r, kRolePlain))
            ++n;
    };
    auto line = [&](tagDVT2D a, tagDVT2D b, int32_t role) {
        if (list->AddLine(n, a, b, role))
            ++n;
    };
    auto term = [&](int kind, tagDVT2D tip, tagDVT2D toward, double size) {
        if (kind != 0 && list->AddTerm(n, kind, tip, toward, size))
            ++n;
    };

    // A text is measured only for an open document.
    double w = 0.0, h = 0.0;
    if (DocumentOf(doc)) {
        std::u16string text;
        BuildDisplayText(doc, &text);
        DimTextExtent e;
        MeasureDimTextExtent(static_cast<int>(text.size()), text, *this, e);
        w = e.width;
        h = e.totalHeight;
    }
    const int standard = DimStandard();
    const int mode = m_nTextPos;
    tagDVT2D g1 = m_ptArcMid, g2 = m_ptArcMid, t1, t2;
    PlaceText(standard, w, h, 1.0, g1, g2, t1, t2);

    const bool closed = SameWithin(p3, p4, 1e-6);
    if (standard != 0 && mode <= 1) {
        const tagDVT2D d1 = g1 - p3, d2 = g2 - p4;
        if (Dot(d1, d1) > 1e-12)
            arc(p3, g1);
        if (Dot(d2, d2) > 1e-12)
            arc(g2, p4);
    } else if (closed) {
        if (list->AddCircle(n, p0, r, kRolePlain))
            ++n;
    } else {
        arc(p3, p4);
    }

    // An outside text: the arc runs on from the end nearer the text (the
    // shorter clockwise way to the text point) to its far corner.
    bool tangent1 = true, tangent2 = true;
    if ((mode == 4 || mode == 5) && !closed) {
        BuildTextLayout(doc, m_ptArcMid);
        auto clockwise = [&](tagDVT2D from, tagDVT2D to) {
            return r * ArcSweepAngle(p0, to, from);
        };
        const double b = SameWithin(p3, m_ptText, 1e-6) ? 0.0 : clockwise(p3, m_ptText);
        const double e = SameWithin(p4, m_ptText, 1e-6) ? 0.0 : clockwise(p4, m_ptText);
        tagDVT2D x1, x2;
        // A corner on the vertex gives the point r to its right, which is
        // as good as any.
        (void)PointTowardAtDistance(m_ptTextBox[0], p0, r, x1);
        (void)PointTowardAtDistance(m_ptTextBox[1], p0, r, x2);
        auto fartherCorner = [&](tagDVT2D q) {
            double j = clockwise(q, x1), k = clockwise(q, x2);
            if (j > kPi * r)
                j = 0.0;
            if (k > kPi * r)
                k = 0.0;
            return j > k ? x1 : x2;
        };
        if (b < e) {
            arc(fartherCorner(p3), p3);
            tangent1 = false;
        } else {
            arc(p4, fartherCorner(p4));
            tangent2 = false;
        }
    }

    if (!(m_bDimFlags & kDimTermDir)) {
        const bool bareEndsPlain = (Options().TextOptionWord >> 2) & 1u;
        if (tangent1 && !(bareEndsPlain && m_nTerm1 == 0))
            line(p3, p3 + m_dLineExt * Unit(t1 - p3, 1e-200), kRoleContinuation);
        if (tangent2 && !(bareEndsPlain && m_nTerm2 == 0))
            line(p4, p4 + m_dLineExt2 * Unit(t2 - p4, 1e-200), kRoleContinuation);
    }

    if ((mode == 2 || mode == 3) && !(m_dwTextFlags & 0x04)) {
        line(m_ptArcMid, m_ptText, kRoleLeader);
        double a = std::atan2(m_vLeaderDir.y, m_vLeaderDir.x);
        if (a < 0)
            a += 2 * kPi;
        line(m_ptText, m_ptText + w * tagDVT2D{std::cos(a), std::sin(a)}, kRoleLeader);
        term(m_nLeaderTerm, m_ptArcMid, m_ptText, m_dLeaderTermSize);
    }
    term(m_nTerm1, p3, t1, m_dTermSize1);
    term(m_nTerm2, p4, t2, m_dTermSize2);

    if (m_bDimFlags & kDimExtLine1)
        line(m_ptExtStart1, m_ptExtEnd1, kRoleExtLine);
    if (m_bDimFlags & kDimExtLine2)
        line(m_ptExtStart2, m_ptExtEnd2, kRoleExtLine);
    if (n == 0)
        return nullptr;
    list->SetSize(n);
    return list;
}
