// The linear dimension broken into sub-elements: dimension line pieces
// around the text or running on past the ends, extension lines, the leader
// of a free text, the line to an outside text and the terminators, each
// with the role code that drawing and explode go by.
//
//   BuildSubElements, BuildLineElements   the list, in drawing order
//   PlaceText                             where the line stops for its text
//   ClipLineAtBox, PullBackFromPoint, PointBeyondText
#include "entities/dimensions/dim_kinds.h"

#include <cmath>

#include "entities/dimensions/dim_text_measure.h"
#include "entities/dimensions/dim_vectors.h"
#include "entities/vector_document.h"
#include "environment/option_values.h"
#include "geometry/vectors.h"

namespace {

using dimvec::Length;

constexpr int32_t kRolePlain = 0;
constexpr int32_t kRoleWholeLine = 0x1000000;
constexpr int32_t kRoleEndPiece = 0x21000000;
constexpr int32_t kRoleTextPiece = 0x5000000;
constexpr int32_t kRoleExtLine = 0x2000000;

// How far a terminator of the kind reaches back along the line.
double TerminatorExtent(int kind, double size)
{
    // The reach grows with the size and depends on the kind: kind 3 with size 3 reaches 0.5. A
    // kind outside 1 to 4 takes no room at all.
    switch (kind) {
    case 1: return size * Cos10Deg;
    case 2: return size * Sin45Deg;
    case 3:
    case 4: return size / 6;
    default: return 0.0;
    }
}

// Length along the reading direction and height of the display text; a
// text is measured only for an open document.
void MeasureText(CKRVDiml& d, CKRsVtGrp* doc, double& length, double& height)
{
    // Both stay 0 without an open document. PlaceText then sees a length below 1e-6 and leaves no
    // gap for the text.
    length = height = 0.0;
    if (!DocumentOf(doc))
        return;
    std::u16string text;
    d.BuildDisplayText(doc, &text);
    DimTextExtent e;
    MeasureDimTextExtent(static_cast<int>(text.size()), text, d, e);
    length = e.width;
    height = e.totalHeight;
}

} // namespace

std::unique_ptr<CMxSubEntList> CKRVDiml::BuildSubElements(CKRsVtGrp* doc)
{
    const int t = TextStyle();
    // With these text styles and the text on the line, the text reads horizontally whatever way
    // the line runs. BuildLineElements sets the same directions again before it measures, so it
    // does not depend on this step.
    if (t > 1 && m_nTextPos <= 1) {
        m_vTextDir = {1.0, 0.0};
        m_vTextRot = {1.0, 0.0};
    }
    auto list = std::make_unique<CMxSubEntList>();
    int n = BuildLineElements(doc, *list);
    const bool progressive = m_nDimStyle == 3 || m_nDimStyle == 4;
    // In styles 3 and 4 the first extension line needs text style 1 as well as its flag. The index
    // n moves on only after a successful add, so a refused element leaves no hole in the list.
    if ((m_bDimFlags & kDimExtLine1) && (!progressive || t == 1) &&
        list->AddLine(n, m_ptExtStart1, m_ptExtEnd1, kRoleExtLine))
        ++n;
    if ((m_bDimFlags & kDimExtLine2) && list->AddLine(n, m_ptExtStart2, m_ptExtEnd2, kRoleExtLine))
        ++n;
    // No elements gives a null pointer, not an empty list; the picking code tests m_pSubEnts for
    // exactly that.
    if (n <= 0)
        return nullptr;
    list->SetSize(n);
    return list;
}

int CKRVDiml::BuildLineElements(CKRsVtGrp* doc, CMxSubEntList& list)
{
    // Counting starts at what the list already holds, so the new elements are appended.
    int n = list.Count();
    auto line = [&](tagDVT2D a, tagDVT2D b, int32_t role) {
        if (list.AddLine(n, a, b, role))
            ++n;
    };
    // A terminator takes its direction from tip to toward, so two points within 1e-6 of each other
    // give none.
    auto term = [&](int kind, tagDVT2D tip, tagDVT2D toward, double size) {
        if (kind != 0 && !SameWithin(tip, toward, 1e-6) && list.AddTerm(n, kind, tip, toward, size))
            ++n;
    };

    const tagDVT2D p4 = m_ptLine1, p5 = m_ptLine2;
    const tagDVT2D m = 0.5 * (p4 + p5);
    const int t = TextStyle();
    if (t > 1 && m_nTextPos <= 1) {
        m_vTextDir = {1.0, 0.0};
        m_vTextRot = {1.0, 0.0};
    }
    double length = 0.0, height = 0.0;
    MeasureText(*this, doc, length, height);
    // Bit 2 of the option word, as 0 or 1. When it is 1, PlaceText does not run the line on past
    // an end that has no terminator.
    const int endSwitch = (Options().TextOptionWord >> 2) & 1u;
    const bool progressive = m_nDimStyle == 3 || m_nDimStyle == 4;
    const bool horizontal = std::fabs(m_ptFoot2.y - m_ptFoot1.y) <= 1e-6;
    const int mode = m_nTextPos;
    const bool towardMiddle = (m_bDimFlags & kDimTermDir) != 0;

    // Both start at the middle because PlaceText does not set both in every case: styles 3 and 4
    // with text style 0 get q1 alone.
    tagDVT2D q1 = m, q2 = m;
    PlaceText(t, m, m_dWidth, length, height, 1.0, endSwitch, q1, q2);
    // The line starts at q1, measured back from p5 by the room for terminator and text, and so
    // need not reach p4.
    if (progressive && t == 0) {
        line(q1, p5, kRolePlain);
    } else if (progressive && t == 1) {
        line(p4, p5, kRoleWholeLine);
    } else if (SameWithin(q1, q2, 1e-6)) {
        line(p4, p5, kRoleWholeLine);
    } else {
        // Here q1 and q2 are either the edges of the text gap or, with kDimTermDir clear, points
        // out past the line ends.
        if (mode > 1)
            line(p4, p5, kRoleWholeLine);
        // In mode 5 the line to the text starts at p4, in mode 4 at p5. It is added further down,
        // so the end piece on that side is left out.
        if (mode != 5)
            line(p4, q1, kRoleEndPiece);
        if (mode != 4)
            line(p5, q2, kRoleEndPiece);
        // With kDimTermDir clear the end pieces lie outside p4 and p5, so the stretch between them
        // still has to be drawn, whole or broken for the text.
        bool breakForText = false;
        if (!towardMiddle && t == 0) {
            if (mode <= 1)
                line(p4, p5, kRoleWholeLine);
            else
                breakForText = true;
        } else if (t == 3 && horizontal) {
            line(p4, p5, kRoleWholeLine);
        } else if (!towardMiddle) {
            breakForText = true;
        }
        if (breakForText && mode != 5) {
            tagDVT2D b1 = m, b2 = m;
            const uint8_t flags = m_bDimFlags;
            // PlaceText works out the text gap only while kDimTermDir is set. The flag is raised
            // for this one call and put back at once, because the terminators and later callers go
            // by its real value.
            m_bDimFlags |= kDimTermDir;
            PlaceText(t, m, m_dWidth, length, height, 1.0, endSwitch, b1, b2);
            m_bDimFlags = flags;
            line(p4, b1, kRoleTextPiece);
            line(p5, b2, kRoleTextPiece);
        }
    }

    // A text longer than the measured length keeps the whole line.
    if (!progressive && mode <= 1 && (t == 1 || ((t == 2 || t == 3) && horizontal)) &&
        Length(m_ptFoot2 - m_ptFoot1) < length)
        line(p4, p5, kRoleWholeLine);

    // A free text hangs on a polyline from the middle of the line to the text point and on under
    // the text. Text flag 0x04 drops the polyline together with its terminator.
    if ((mode == 2 || mode == 3) && !(m_dwTextFlags & 0x04)) {
        // Going through the angle makes the last stretch exactly as long as the text, whatever the
        // length of m_vLeaderDir.
        double a = std::atan2(m_vLeaderDir.y, m_vLeaderDir.x);
        if (a < 0)
            a += 2 * std::acos(-1.0);
        const tagDVT2D poly[3] = {m_ptLineMid, m_ptText,
                                  m_ptText + length * tagDVT2D{std::cos(a), std::sin(a)}};
        if (list.AddPoly(n, poly))
            ++n;
        term(m_nLeaderTerm, m_ptLineMid, m_ptText, m_dLeaderTermSize);
    } else if (mode == 4 || mode == 5) {
        const tagDVT2D end = mode == 4 ? p5 : p4;
        tagDVT2D x;
        PointBeyondText(x, m_ptText, m_ptLineMid, end, m_dTermSize1, length);
        line(end, x, kRoleTextPiece);
    }

    // A terminator looks towards the middle unless the flag is clear, when the middle is mirrored
    // through the tip. With p4 (0,0), p5 (10,0) and middle (5,0) the targets become (-5,0) and
    // (15,0). Styles 3 and 4 keep the middle either way.
    tagDVT2D t1 = m, t2 = m;
    if (!towardMiddle && !progressive) {
        t1 = 2.0 * p4 - m;
        t2 = 2.0 * p5 - m;
    }
    if (!(progressive && t == 0))
        term(m_nTerm1, p4, t1, m_dTermSize1);
    term(m_nTerm2, p5, t2, m_dTermSize2);
    return n;
}

// Sets where the line stops. With kDimTermDir set, q1 and q2 are the edges of the text gap; with
// it clear they are the outer ends of the extended line. The caller must give both a value first,
// as some paths leave one untouched.
void CKRVDiml::PlaceText(int t, tagDVT2D m, double w, double length, double height, double f, int e,
                         tagDVT2D& q1, tagDVT2D& q2) const
{
    const tagDVT2D p4 = m_ptLine1, p5 = m_ptLine2;
    const double span = Length(p5 - p4);
    const bool degenerate = std::fabs(span) < 1e-6;
    if ((m_nDimStyle == 3 || m_nDimStyle == 4) && t == 0) {
        // Distance from p5 back towards p4: a terminator reach of 0.5, w of 1 and a text of 6 put
        // q1 7.5 from p5. It is not capped at the span.
        const double x = f * TerminatorExtent(m_nTerm2, m_dTermSize2) + w + length;
        q1 = degenerate ? p4 : p5 + (x / span) * (p4 - p5);
        return;
    }
    if (m_bDimFlags & kDimTermDir) {
        if (t == 1 && length >= 1e-6) {
            // The gap is the text length plus 3 units at factor 1, centred on the middle. A span
            // of 20 and a text of 7 give a gap of 10, with q1 and q2 5 either side. A span no
            // longer than the gap leaves no line pieces.
            const double h = 3 * f + length;
            if (span > h) {
                q1 = m + (h / 2) * ((1.0 / (span / 2)) * (p4 - m));
                q2 = m + (h / 2) * ((1.0 / (span / 2)) * (p5 - m));
            } else {
                q1 = p4;
                q2 = p5;
            }
        } else if ((t == 2 || (t == 3 && std::fabs(p5.y - p4.y) >= 1e-6)) && length >= 1e-6) {
            // The text stands upright to the page, so the gap follows from cutting the line with
            // an axis-parallel box. A second text raises the top edge by one more text height.
            const tagDVT2D lo{m.x - length / 2, m.y - height / 2};
            tagDVT2D hi{m.x + length / 2, m.y + height / 2};
            if (m_bHasTextBox2)
                hi.y += height;
            q1 = p4;
            q2 = p5;
            ClipLineAtBox(lo, hi, q1, q2);
        } else if (t == 3 || t == 0 || length < 1e-6) {
            // Equal points mean no gap, which BuildLineElements reads as a line in one piece when
            // kDimTermDir is set.
            q1 = m;
            q2 = m;
        }
        return;
    }
    const double g = f * m_dLineExt;
    // Moves the end outwards by g: from (0,0) with the other end at (10,0) and g 2, q1 is (-2,0).
    // The degenerate test keeps the division away from a zero span.
    q1 = !degenerate && (e == 0 || m_nTerm1 != 0) ? p4 + (g / span) * (p4 - p5) : p4;
    q2 = !degenerate && (e == 0 || m_nTerm2 != 0) ? p5 + (g / span) * (p5 - p4) : p5;
}

// Replaces each end of the line by a point just short of where the line enters the box. For the
// box (4,-1) to (6,1) and the ends (0,0) and (10,0), the cuts are (4,0) and (6,0), and the
// pull-back leaves (2,0) and (8,0). A box flatter than 1e-6 gives its centre for both.
int ClipLineAtBox(tagDVT2D lo, tagDVT2D hi, tagDVT2D& q1, tagDVT2D& q2)
{
    if (hi.x - lo.x < 1e-6 || hi.y - lo.y < 1e-6) {
        q1 = q2 = 0.5 * (lo + hi);
        return 1;
    }
    auto outcode = [&](tagDVT2D p) {
        // One bit for each side of the box the point lies beyond; 0 means inside or on the edge.
        int c = 0;
        if (p.y > hi.y)
            c |= 8;
        else if (p.y < lo.y)
            c |= 4;
        if (p.x > hi.x)
            c |= 2;
        else if (p.x < lo.x)
            c |= 1;
        return c;
    };
    tagDVT2D c1 = q1, c2 = q2;
    // Each pass puts one end on an edge line; four passes per end suffice.
    for (int pass = 0; pass < 8; ++pass) {
        const int o1 = outcode(c1), o2 = outcode(c2);
        // Ends when both points are inside, or when both lie beyond the same side and the line
        // cannot meet the box.
        if ((o1 | o2) == 0 || (o1 & o2) != 0)
            break;
        const int o = o1 ? o1 : o2;
        tagDVT2D& p = o1 ? c1 : c2;
        // Copies are needed because p refers to c1 or c2 and is overwritten below. The divisors
        // are not zero: the other end lacks the tested bit, so it differs in that coordinate.
        const tagDVT2D a = c1, b = c2;
        if (o & 1)
            p = {lo.x, a.y + (b.y - a.y) * (lo.x - a.x) / (b.x - a.x)};
        else if (o & 2)
            p = {hi.x, a.y + (b.y - a.y) * (hi.x - a.x) / (b.x - a.x)};
        else if (o & 4)
            p = {a.x + (b.x - a.x) * (lo.y - a.y) / (b.y - a.y), lo.y};
        else
            p = {a.x + (b.x - a.x) * (hi.y - a.y) / (b.y - a.y), hi.y};
    }
    PullBackFromPoint(q1, c1);
    PullBackFromPoint(q2, c2);
    return 1;
}

// Puts q on the line through q and c at 2 units from c. Starting less than 2 away, q moves
// backwards to reach that distance; starting less than 1 away, it stays.
void PullBackFromPoint(tagDVT2D& q, tagDVT2D c)
{
    const double d = Length(c - q);
    if (d < 1)
        return;
    q = (1.0 / d) * (2.0 * q + (d - 2) * c);
}

void PointBeyondText(tagDVT2D& x, tagDVT2D t, tagDVT2D n, tagDVT2D e, double z, double r)
{
    // When the text point sits on the line end, the terminator size is added to the reach. With t
    // and e at (10,0), n at (5,0), z 3 and r 8, x is (21,0).
    const tagDVT2D te = t - e;
    if (te.x * te.x + te.y * te.y < 1e-12)
        r += z;
    const tagDVT2D v = t - n;
    const double l = Length(v);
    // With t on n there is no direction to follow, so the line runs to the right.
    const tagDVT2D u = l < 1e-200 ? tagDVT2D{1.0, 0.0} : (1.0 / l) * v;
    x = t + r * u;
}
