// Text directions, text offsets and anchors, the text point of every kind
// and the text box. Lengths are millimetres on the sheet; page coordinates
// measure y down from the raster sheet's height, so a text direction reads
// the same on the page as in the drawing.
#include "entities/dimensions/dim_text_place.h"

#include "entities/vector_document.h"

#include <algorithm>
#include <cmath>

#include "entities/dimensions/dim_text_measure.h"
#include "entities/dimensions/dim_vectors.h"
#include "environment/option_values.h"
#include "geometry/boxes.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

namespace {

using dimvec::Length;

uint32_t UnitWord()
{
    return Options().DimSettingsFlags;
}
int NormalTextStyle()
{
    return static_cast<int>((UnitWord() >> 4) & 3);
}
int ProgressiveTextStyle()
{
    return static_cast<int>((UnitWord() >> 6) & 1);
}

tagDVT2D UnitOr(tagDVT2D v, double below, tagDVT2D fallback)
{
    const double l = Length(v);
    return l < below ? fallback : tagDVT2D{v.x / l, v.y / l};
}

// Turned to read rightwards; a vertical vector points up the drawing's y.
tagDVT2D Rightward(tagDVT2D v)
{
    if (v.x < 0 || (std::fabs(v.x) < 1e-6 && v.y < 0))
        return {-v.x, -v.y};
    return v;
}

tagDVT2D Perpendicular(tagDVT2D v)
{
    return {-v.y, v.x};
}

bool Coincide(tagDVT2D a, tagDVT2D b)
{
    return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6;
}

// Rounds to 1e-4 mm in doubles: no 32-bit limit on the sheet size, and
// negatives round away from zero like positives.
double RoundToTenThousandth(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

} // namespace

std::optional<DimDocument> DimDocumentOf(const CKRsVtGrp* group)
{
    const DocumentServices* services = DocumentOf(group);
    if (!services || !services->RootGroup())
        return std::nullopt;
    return DimDocument{services->RootGroup(), services->SheetHeightMm()};
}

void ToPageCoords(tagDVT2D p, double& x, double& y)
{
    // Text directions are set where no group is at hand (a mirror, a
    // read): the active document answers.
    const std::optional<DimDocument> doc = DimDocumentOf(nullptr);
    if (!doc) {
        x = p.x;
        y = p.y;
        return;
    }
    x = RoundToTenThousandth(p.x);
    y = RoundToTenThousandth(doc->sheetHeight - p.y);
}

int CKRVDim::SetTextDirections(tagDVT2D a, tagDVT2D b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (std::fabs(dx) < 1e-6 && std::fabs(dy) < 1e-6)
        return 0;
    tagDVT2D rot{std::fabs(dx), std::fabs(dx) < 1e-6 ? -std::fabs(dy) : (dx < 0 ? -dy : dy)};

    double ax, ay, bx, by;
    ToPageCoords(a, ax, ay);
    ToPageCoords(b, bx, by);
    const double px = bx - ax, py = by - ay;
    tagDVT2D dir{std::fabs(px), std::fabs(px) < 1e-6 ? std::fabs(py) : (px < 0 ? -py : py)};

    switch (m_nDimStyle) {
    case 0:
    case 1:
    case 2:
    case 5:
    case 6:
    case 8:
    case 9:
    case 15:
    case 18:
        if (NormalTextStyle() >= 2)
            rot = dir = {1.0, 0.0};
        break;
    case 3:
    case 4:
        if (ProgressiveTextStyle() == 1) {
            // Progressive texts read across the measuring direction.
            auto across = [](tagDVT2D v) {
                return tagDVT2D{std::fabs(v.y), v.y >= 1e-6 ? -std::fabs(v.x) : std::fabs(v.x)};
            };
            rot = across(rot);
            dir = across(dir);
        }
        break;
    default: break;
    }
    m_vTextDir = UnitOr(dir, 1e-6, {1.0, 0.0});
    m_vTextRot = UnitOr(rot, 1e-6, {1.0, 0.0});
    return 1;
}

int CKRVDim::RefreshTextDirection(const tagDVT2D* p)
{
    if (m_nTextPos > 5)
        return 0;
    int a, b;
    const int code = m_nDimStyle;
    if (code <= 6 || code == 18)
        a = 2, b = 3;
    else if (code == 8 || code == 9 || code == 15)
        a = 3, b = 4;
    else if (code == 14 || code == 21)
        a = 3, b = 2;
    else if (code >= 24 && code <= 26)
        a = 1, b = 2;
    else if ((code >= 10 && code <= 13) || code == 16 || code == 19 || code == 20 || code == 22 ||
             code == 23)
        a = 1, b = 0;
    else
        return 1;

    if (m_nTextPos <= 1)
        return SetTextDirections(p[a], p[b]);
    if (m_nTextPos <= 3)
        return (code == 16 || code == 22) ? SetTextDirections(p[1], p[0]) : 1;
    // Outside texts follow their line even where the standard keeps
    // other texts horizontal.
    OptionValues& o = Options();
    const uint32_t saved = o.DimSettingsFlags & 0x30;
    o.DimSettingsFlags &= ~0x30u;
    const int result = SetTextDirections(p[a], p[b]);
    o.DimSettingsFlags = (o.DimSettingsFlags & ~0x30u) | saved;
    return result;
}

namespace {

// Points at the head of each kind's record, which `p` lays out.
int RecordPoints(int32_t type)
{
    switch (type) {
    case kTypeDimLinear: return 13;
    case kTypeDimAngular: return 11;
    case kTypeDimDiameter: return 7;
    case kTypeDimRadius: return 6;
    default: return 0;
    }
}

// The highest point a style code reads in a text mode.
int HighestPointRead(int code, int mode)
{
    int highest;
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
    case 9:
    case 15: highest = 10; break;
    case 5:
    case 7:
    case 18: highest = 8; break;
    default: highest = 3; break;
    }
    return mode == 4 || mode == 5 ? std::max(highest, 5) : highest;
}

} // namespace

int CKRVDim::PlaceTextPoint(const tagDVT2D* p, tagDVT2D& textPoint, uint8_t& mode, double termSize)
{
    const int code = m_nDimStyle;
    const int m = mode;
    // A style of another kind (a damaged file) would read past the record.
    if (HighestPointRead(code, m) >= RecordPoints(GetType()))
        return 0;
    tagDVT2D a;
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 6:
        if (m < 2) {
            textPoint = p[10];
            return 1;
        }
        a = p[10];
        break;
    case 3:
    case 4: textPoint = p[10]; return 1;
    case 5:
    case 7:
    case 18: textPoint = p[8]; return 1;
    case 8:
    case 9:
    case 15:
        if (m < 2) {
            textPoint = p[9];
            return 1;
        }
        if (m == 4 || m == 5) {
            m_dExtra2 = p[10].x - p[9].x;
            m_dExtra1 = p[10].y - p[9].y;
            return 1;
        }
        a = p[9];
        break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 20:
        if (m < 2) {
            textPoint = p[2];
            return 1;
        }
        a = p[2];
        break;
    case 14:
    case 21:
        if (m < 2) {
            textPoint = p[3];
            return 1;
        }
        a = p[3];
        break;
    case 16:
    case 19:
    case 22:
    case 23:
    case 25:
    case 26:
        if (m < 2 || std::fabs(m_dExtra2) < 1e-6 || std::fabs(m_dExtra1 - 1.0) < 1e-6 ||
            Coincide(p[2], p[3])) {
            textPoint = p[2];
            return 1;
        }
        a = p[2];
        break;
    default: return 0;
    }

    tagDVT2D w = a;
    if (m == 2 || m == 3) {
        w = a + tagDVT2D{m_dExtra2, m_dExtra1};
    } else if (m == 4 || m == 5) {
        const tagDVT2D e = m == 4 ? p[5] : p[4];
        const tagDVT2D t = UnitOr(e - a, 1e-38, {1.0, 0.0});
        tagDVT2D n{-t.y, t.x};
        if (t.x < 0 || (std::fabs(t.x) <= 1e-6 && t.y < 0))
            n = {-n.x, -n.y};
        const tagDVT2D c = e + tagDVT2D{m_dExtra2, m_dExtra1};
        tagDVT2D foot, outward;
        int end;
        if (ProjectOnDimLine(p[4], p[5], c, foot, outward, end)) {
            const double b = Length(a - p[4]) + termSize;
            w = a + b * t;
            const tagDVT2D offset = n + b * t;
            m_dExtra2 = offset.x;
            m_dExtra1 = offset.y;
        } else {
            w = foot;
        }
    }

    switch (code) {
    case 10:
    case 16:
    case 19:
    case 22:
    case 23:
        if (Dot(p[0] - p[1], w - p[1]) > 1e-6) {
            textPoint = p[2];
            if (code == 10)
                mode = 0;
            else
                m_dExtra2 = m_dExtra1 = 0.0;
        } else {
            textPoint = w;
        }
        break;
    case 13: {
        const tagDVT2D n = 2.0 * p[0] - p[1];
        if (Coincide(w, n) || Coincide(p[1], a)) {
            mode = 0;
        } else if (Dot(p[1] - w, n - w) >= 1e-6) {
            textPoint = w;
        } else {
            textPoint = p[2];
            mode = 0;
        }
        break;
    }
    case 14:
    case 21:
        if (Dot(p[3] - p[2], w - p[2]) >= 1e-6) {
            textPoint = w;
        } else {
            textPoint = p[3];
            mode = 0;
        }
        break;
    default: textPoint = w; break;
    }
    return 1;
}

int ProjectOnDimLine(tagDVT2D a, tagDVT2D b, tagDVT2D p, tagDVT2D& foot, tagDVT2D& outward,
                     int& endCode)
{
    const tagDVT2D e = UnitOr(b - a, 1e-200, {1.0, 0.0});
    foot = a + Dot(p - a, e) * e;
    const tagDVT2D toB = b - foot, fromA = foot - a;
    if (Dot(toB, toB) > Dot(fromA, fromA)) {
        outward = {-e.x, -e.y};
        endCode = 5;
    } else {
        outward = e;
        endCode = 4;
    }
    return Dot(toB, fromA) >= 0 ? 1 : 0;
}

int PlaceDimTextOnLine(CKRVDiml& dim, tagDVT2D pick, tagDVT2D& textPoint)
{
    tagDVT2D foot, d;
    int code;
    const bool between = ProjectOnDimLine(dim.m_ptLine1, dim.m_ptLine2, pick, foot, d, code) != 0;
    const tagDVT2D end = code == 5 ? dim.m_ptLine1 : dim.m_ptLine2;
    tagDVT2D v;
    if (between) {
        dim.m_ptText = end;
        v = dim.m_dTermSize1 * d;
        textPoint = end + v;
    } else {
        dim.m_ptText = foot;
        textPoint = foot;
        v = foot - end;
    }
    const bool left = d.x < 0 || (std::fabs(d.x) < 1e-6 && d.y < 0);
    dim.m_nAnchor = left ? 7 : 1;
    dim.m_nTextPos = static_cast<uint8_t>(code);
    dim.m_dExtra2 = v.x;
    dim.m_dExtra1 = v.y;
    return dim.m_nAnchor;
}

uint8_t* TextAlignFromDirection(tagDVT2D direction, tagDVT2D a, tagDVT2D b, CMxFont& font,
                                uint8_t* mode)
{
    const tagDVT2D u = UnitOr(direction, 1e-38, {1.0, 0.0});
    tagDVT2D reading;
    if (std::fabs(u.x) < 1e-6) {
        const bool up = u.y >= 0;
        font.m_nAnchor = up ? 1 : 7;
        *mode = up ? 2 : 3;
        reading = {0.0, std::fabs(u.y)};
    } else if (u.x >= 0) {
        font.m_nAnchor = 1;
        *mode = 2;
        reading = u;
    } else {
        font.m_nAnchor = 7;
        *mode = 3;
        reading = {-u.x, -u.y};
    }
    font.m_vTextDir = reading;
    font.m_dExtra2 = a.x - b.x;
    font.m_dExtra1 = a.y - b.y;
    return mode;
}

void RotateOutsideTextOffset(int mode, double& x, double& y, uint8_t& anchor,
                             const tagDVT2D oldEnds[2], const tagDVT2D newEnds[2],
                             const tagDVT2D& /*direction*/)
{
    const int i = mode == 5 ? 0 : 1;
    const tagDVT2D o = oldEnds[i] - 0.5 * (oldEnds[0] + oldEnds[1]);
    const tagDVT2D n = newEnds[i] - 0.5 * (newEnds[0] + newEnds[1]);
    if (Coincide(o, n))
        return;
    const double a1 = std::atan2(-o.y, -o.x), a2 = std::atan2(-n.y, -n.x);
    double a = a2 - a1;
    if (a1 > a2)
        a += 2.0 * kPi;
    if (std::fabs(a) < 1e-6)
        return;
    const double c = std::cos(a), s = std::sin(a);
    const double tx = x * c - y * s, ty = x * s + y * c;
    x = tx;
    y = ty;
    const tagDVT2D u = UnitOr({tx, ty}, 1e-38, {1.0, 0.0});
    anchor = (u.x < 0 || (std::fabs(u.x) < 1e-6 && u.y < 0)) ? 7 : 1;
}

std::vector<std::u16string> SplitDimTextLines(const std::u16string& text)
{
    std::vector<std::u16string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n' || c == u'\uE084') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

void CKRVDim::BuildTextLayout(CKRsVtGrp* doc, tagDVT2D anchor)
{
    if (!doc)
        return;
    std::u16string text;
    BuildDisplayText(doc, &text);
    const CMxFont font = *this;
    DimTextExtent e;
    MeasureDimTextExtent(static_cast<int>(text.size()), text, font, e);

    tagDVT2D offset{m_dExtra2, m_dExtra1};
    if (IsTextStackedByLines()) {
        const std::vector<std::u16string> lines = SplitDimTextLines(text);
        if (lines.size() > 1) {
            const double r = Length(offset);
            const bool automatic = m_nTextPos == 0;
            std::vector<double> heights;
            for (const std::u16string& line : lines) {
                DimTextExtent le;
                MeasureDimTextExtent(static_cast<int>(line.size()), line, font, le);
                heights.push_back(le.totalHeight);
            }
            const double h1 = heights[0];
            double total = (m_nAnchor == 6 && automatic) ? 2 * r + h1 : h1;
            for (size_t i = 1; i < heights.size(); ++i)
                total += heights[i] + m_dYInc + ((i == 1 && automatic) ? 2 * r : 0.0);
            e.totalHeight = total;
            const tagDVT2D dir = m_vTextDir;
            if (m_nAnchor == 6)
                offset = offset + h1 * tagDVT2D{-dir.y, dir.x};
            else
                offset = offset + (e.totalHeight - h1) * tagDVT2D{dir.y, -dir.x};
        }
    }
    const tagDVT2D point = anchor + offset;
    tagDVT2D rot = m_vTextRot;
    if ((m_nDimStyle == 3 || m_nDimStyle == 4) && (m_nAnchor == 2 || m_nAnchor == 8) &&
        rot.x <= 1e-6)
        rot.y = -rot.y;
    ComputeDimTextBoxUpright(m_ptTextBox, point, rot, e, m_nAnchor);
}

int CKRVDim::GetSecondTextAnchor(CKRsVtGrp* doc, tagDVT2D& point, int& code)
{
    const int style = m_nDimStyle;
    if (!Options().DualUnitSwitch || style == 8 || style == 9 || style >= 24)
        return 0;
    std::u16string alt;
    if (BuildAltUnitText(doc, &alt) <= 0 || alt.empty())
        return 0;
    if (((style == 3 || style == 4) && ProgressiveTextStyle() == 1) || style == 7) {
        if (m_nAnchor > 3) {
            point = m_ptTextBox[2];
            code = 7;
        } else {
            point = m_ptTextBox[3];
            code = 1;
        }
    } else if (m_nAnchor == 6) {
        point = 0.5 * (m_ptTextBox[0] + m_ptTextBox[1]);
        code = 6;
    } else {
        point = 0.5 * (m_ptTextBox[2] + m_ptTextBox[3]);
        code = 4;
    }
    return 1;
}

int CKRVDim::MeasureSecondText(CKRsVtGrp* doc)
{
    std::u16string text;
    BuildDisplayText(doc, &text);
    int start = 0, end = 0, placeholder = 0;
    if (!LayoutText(doc, text, start, end, placeholder, 0)) {
        m_bHasTextBox2 = 0;
        return 0;
    }
    if (!doc)
        return 0;
    tagDVT2D point;
    int code = 0;
    if (!GetSecondTextAnchor(doc, point, code)) {
        m_bHasTextBox2 = 0;
        return 0;
    }
    std::u16string alt;
    BuildAltUnitText(doc, &alt);
    CMxFont font = *this;
    font.m_nAnchor = static_cast<uint8_t>(code);
    DBox box;
    MeasureDimTextBox(point, static_cast<int>(alt.size()), alt, font, box, m_ptTextBox2, 1);
    ExtendBoxByPoints(m_rcExtent, 4, m_ptTextBox2);
    m_bHasTextBox2 = 1;
    return 1;
}

// ---------------------------------------------------------------- linear

int CKRVDiml::TextOffsetOnLine(double& dx, double& dy, tagDVT2D direction, double length) const
{
    dx = dy = 0.0;
    if (m_nTextPos != 0)
        return 4;
    const double measured = Length(m_ptFoot2 - m_ptFoot1);
    const bool horizontal = std::fabs(m_ptFoot2.y - m_ptFoot1.y) < 1e-6;
    const int t = NormalTextStyle();
    if (length < measured || std::fabs(measured - length) < 1e-8)
        return (t == 0 || (t == 3 && horizontal)) ? 4 : 5;
    if ((t == 2 || t == 3) && !horizontal)
        return 5;
    // Too long for the line: the text goes beyond the extension lines.
    const tagDVT2D v = (m_nDimStyle == 5 || m_nDimStyle == 18)
                           ? m_ptExtStart1 - m_ptLine1
                           : 0.5 * (m_ptExtEnd1 + m_ptExtEnd2) - m_ptLineMid;
    dx = v.x;
    dy = v.y;
    if (std::fabs(direction.y) < 1e-6)
        return direction.x <= 0 ? 4 : 6;
    return direction.y >= 0 ? 4 : 6;
}

void CKRVDiml::TextOffsetDirection(double /*length*/, tagDVT2D& direction) const
{
    const auto unitOf = [](tagDVT2D v) { return UnitOr(v, 1e-6, {1.0, 0.0}); };
    if ((m_nDimStyle == 3 || m_nDimStyle == 4) && ProgressiveTextStyle() == 1) {
        for (const tagDVT2D v :
             {m_ptLine2 - m_ptDef2, m_ptLine2 - m_ptFoot2, m_ptExtEnd2 - m_ptLine2}) {
            if (Length(v) >= 1e-6) {
                direction = unitOf(v);
                return;
            }
        }
        direction = UnitOr(Perpendicular(Rightward(m_ptFoot2 - m_ptFoot1)), 1e-6, {0.0, 1.0});
        return;
    }
    const bool beside = m_nDimStyle == 5 || m_nDimStyle == 18;
    const tagDVT2D mid = 0.5 * (m_ptExtEnd1 + m_ptExtEnd2);
    tagDVT2D v;
    if (beside) {
        v = m_ptExtStart1 - m_ptDef2;
    } else if (m_nDimStyle == 6) {
        const tagDVT2D a = m_ptLine1, b = m_ptLine2;
        if (std::fabs(a.x - b.x) < 1e-6)
            v = {mid.x - a.x, 0.0};
        else if (std::fabs(a.y - b.y) < 1e-6)
            v = {0.0, mid.y - a.y};
        else if (Length(b - a) < 1e-20)
            v = mid - a;
        else {
            const tagDVT2D e = UnitOr(b - a, 1e-20, {1.0, 0.0});
            v = mid - (a + Dot(mid - a, e) * e);
        }
    } else {
        v = mid - m_ptLineMid;
    }
    if (Length(v) < 1e-6) {
        if (beside) {
            v = m_ptExtEnd1 - m_ptDef1;
            if (Length(v) < 1e-6)
                v = Perpendicular(Rightward(m_ptFoot2 - m_ptFoot1));
        } else {
            const tagDVT2D e1 = m_ptExtEnd1 - m_ptDef1, e2 = m_ptExtEnd2 - m_ptDef2;
            const tagDVT2D u0 = unitOf(e1), u1 = unitOf(e2);
            v = 0.5 * ((m_ptExtEnd1 + u0) + (m_ptExtEnd2 + u1)) - m_ptLineMid;
            if ((Length(e1) < 1e-6 && Length(e2) < 1e-6) || Length(v) < 1e-6)
                v = Perpendicular(Rightward(m_ptLine2 - m_ptLine1));
        }
    }
    const double l = Length(v);
    direction = l < 1e-6 ? tagDVT2D{0.0, 1.0} : tagDVT2D{v.x / l, -v.y / l};
}

int CKRVDiml::ProgressiveTextOffset(double& dx, double& dy, tagDVT2D d, double charWidth,
                                    double scale)
{
    if (ProgressiveTextStyle() == 1) {
        dx = m_ptExtEnd2.x - m_ptLine2.x;
        dy = m_ptExtEnd2.y - m_ptLine2.y;
        m_dPlaceCache = -dy;
        const bool other = std::fabs(d.x) >= 1e-6 ? d.x < 0 : d.y > 0;
        return other ? 8 : 2;
    }
    const double z = scale * m_dTermSize2;
    double reach = 0.0;
    switch (m_nTerm2) {
    case 1: reach = z * std::cos(10.0 * kPi / 180.0); break;
    case 2: reach = z * std::sin(kPi / 4.0); break;
    case 3:
    case 4: reach = z / 6.0; break;
    default: break;
    }
    const double x = reach + charWidth / 2.0;
    const double measured = Length(m_ptFoot2 - m_ptFoot1);
    const tagDVT2D q = std::fabs(measured) < 1e-6
                           ? m_ptLine1
                           : m_ptLine2 + (x / measured) * (m_ptLine1 - m_ptLine2);
    dx = q.x - m_ptLine2.x;
    dy = q.y - m_ptLine2.y;
    m_dPlaceCache = -dy;
    const bool left = std::fabs(dx) >= 1e-6 ? dx < 0 : dy > 0;
    return left ? 7 : 1;
}

void CKRVDiml::UpdateTextPlacement(CKRsVtGrp* doc)
{
    double length = 0.0;
    if (DimDocumentOf(doc)) {
        std::u16string text;
        BuildDisplayText(doc, &text);
        DimTextExtent e;
        MeasureDimTextExtent(static_cast<int>(text.size()), text, *this, e);
        length = e.width;
    }
    const tagDVT2D* p = &m_ptDef1;
    if (m_nTextPos <= 1) {
        if (MeasureSecondText(doc) && Length(m_ptTextBox2[1] - m_ptTextBox2[0]) > length)
            length = Length(m_ptTextBox2[1] - m_ptTextBox2[0]);
        const bool keepOffset = m_nTextPos == 1;
        const double savedX = m_dExtra2, savedY = m_dExtra1;
        m_nTextPos = 0;
        const int code = m_nDimStyle;
        if (code == 5 || code == 18)
            length = m_dXInc + m_dHeight + length / 2.0;
        tagDVT2D direction;
        TextOffsetDirection(length, direction);
        double dx = 0.0, dy = 0.0;
        int anchor = 4;
        if (code <= 2 || code == 5 || code == 6 || code == 18)
            anchor = TextOffsetOnLine(dx, dy, direction, length);
        else if (code == 3 || code == 4)
            anchor = ProgressiveTextOffset(dx, dy, direction, m_dWidth, 1.0);
        m_dExtra2 = dx;
        m_dExtra1 = dy;
        m_nAnchor = static_cast<uint8_t>(anchor);
        if (keepOffset) {
            m_dExtra2 = savedX;
            m_dExtra1 = savedY;
            m_nTextPos = 1;
        }
    }
    PlaceTextPoint(p, m_ptText, m_nTextPos, m_dTermSize1);
    RefreshTextDirection(p);
}
