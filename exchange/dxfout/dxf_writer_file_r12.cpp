// The DXF writer's serialiser for R12 (AC1009): the database as a file that
// readers of the oldest common DXF read.
//
// What R12 has not, is written in the R12 form nearest to it:
//   MTEXT         one TEXT of its characters, formatting left out (over-
//                 and underline as %%o and %%u, a stack as "top/bottom")
//   LWPOLYLINE    POLYLINE with VERTEX and SEQEND
//   ELLIPSE       POLYLINE through points of the curve, closed when whole
//   SPLINE        POLYLINE through points of the curve (the NURBS itself,
//                 its knots and weights, evaluated by de Boor's method)
//   HATCH         a solid fill as SOLID trapezoids between the boundary's
//                 vertex heights; a pattern as its LINEs (dots as POINTs)
//                 cut by the boundary, even-odd, as R12 drew hatches
//   IMAGE         nothing: R12 has no raster entity
// Curves go out with 128 chords per whole turn (the chord lies within
// 3e-4 of the radius); a spline with 16 per knot span.
//
// No handles, no subclass markers, no CLASSES or OBJECTS section, no
// BLOCK_RECORD table and no model or paper space blocks; the header keeps
// only the variables R12 has. DIMENSION keeps its anonymous block, its
// style and its definition points: a reader that draws the block draws the
// program's own dimension.
#include "exchange/dxfout/dxf_writer_database.h"
#include "exchange/dxfout/dxf_writer_serial.h"

#include "platform/c_numbers.h"
#include "platform/math_constants.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace dxfw;

namespace {

constexpr double kTwoPi = 2 * kPi;
constexpr int kChordsPerTurn = 128;
constexpr int kPointsPerSpan = 16;
// A hatch that would take more pieces than this is left out: a pattern far
// too fine for its boundary would otherwise fill the disk. The writer asks
// R12HatchCut when it takes the record, keeps such a hatch out of the file
// and says so.
constexpr size_t kMaxHatchPieces = 200000;

struct Point2 {
    double x = 0, y = 0;
};

// Points of an ellipse from parameter t0 to t1 (t1 > t0), both ends in.
std::vector<Point2> EllipsePoints(Point2 c, Point2 major, double ratio, double t0, double t1)
{
    const Point2 minor{-major.y * ratio, major.x * ratio};
    const int n = std::max(2, int(std::ceil((t1 - t0) / kTwoPi * kChordsPerTurn)));
    std::vector<Point2> points;
    points.reserve(size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = t0 + (t1 - t0) * i / n;
        points.push_back({c.x + major.x * std::cos(t) + minor.x * std::sin(t),
                          c.y + major.y * std::cos(t) + minor.y * std::sin(t)});
    }
    return points;
}

// A point of a (rational) B-spline by de Boor's method in homogeneous
// coordinates; `span` is the knot interval holding t.
Point2 DeBoor(int p, const std::vector<double>& k, const std::vector<Point2>& cp,
              const std::vector<double>& w, size_t span, double t)
{
    struct H {
        double x, y, w;
    };
    std::vector<H> d(size_t(p) + 1);
    for (int j = 0; j <= p; ++j) {
        const size_t i = span - size_t(p) + size_t(j);
        const double wi = w.size() == cp.size() ? w[i] : 1.0;
        d[size_t(j)] = {cp[i].x * wi, cp[i].y * wi, wi};
    }
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            const size_t i = span - size_t(p) + size_t(j);
            const double den = k[i + size_t(p) + 1 - size_t(r)] - k[i];
            const double a = den != 0 ? (t - k[i]) / den : 0;
            H& h = d[size_t(j)];
            const H& g = d[size_t(j) - 1];
            h = {(1 - a) * g.x + a * h.x, (1 - a) * g.y + a * h.y, (1 - a) * g.w + a * h.w};
        }
    const H& h = d[size_t(p)];
    return h.w != 0 ? Point2{h.x / h.w, h.y / h.w} : Point2{h.x, h.y};
}

// Points along a B-spline; empty when its degree, knots and control
// points do not make one.
std::vector<Point2> SplinePoints(int p, const std::vector<double>& k, const std::vector<Point2>& cp,
                                 const std::vector<double>& w)
{
    std::vector<Point2> points;
    const size_t n = cp.size();
    if (p < 1 || n < size_t(p) + 1 || k.size() != n + size_t(p) + 1)
        return points;
    for (size_t i = 1; i < k.size(); ++i)
        if (!(k[i] >= k[i - 1]))
            return points;
    for (size_t span = size_t(p); span < n; ++span) {
        const double a = k[span], b = k[span + 1];
        if (!(b > a))
            continue;
        for (int s = points.empty() ? 0 : 1; s <= kPointsPerSpan; ++s)
            points.push_back(DeBoor(p, k, cp, w, span, a + (b - a) * s / kPointsPerSpan));
    }
    return points;
}

// Points of a bulged segment from a to b, a left out, b in.
void BulgePoints(Point2 a, Point2 b, double bulge, std::vector<Point2>& out)
{
    if (bulge == 0 || !std::isfinite(bulge)) {
        out.push_back(b);
        return;
    }
    const double angle = 4 * std::atan(bulge); // included, counter-clockwise positive
    const double chord = std::hypot(b.x - a.x, b.y - a.y);
    if (chord == 0) {
        out.push_back(b);
        return;
    }
    // The centre lies off the chord's middle, on its left for a positive
    // angle below a half turn, by (chord / 2) / tan(angle / 2).
    const double h = chord / 2 / std::tan(angle / 2);
    const Point2 c{(a.x + b.x) / 2 - (b.y - a.y) / chord * h,
                   (a.y + b.y) / 2 + (b.x - a.x) / chord * h};
    const double radius = std::hypot(a.x - c.x, a.y - c.y);
    const double t0 = std::atan2(a.y - c.y, a.x - c.x);
    const int n = std::max(1, int(std::ceil(std::fabs(angle) / kTwoPi * kChordsPerTurn)));
    for (int i = 1; i <= n; ++i) {
        const double t = t0 + angle * i / n;
        out.push_back(i == n ? b : Point2{c.x + radius * std::cos(t), c.y + radius * std::sin(t)});
    }
}

// A hatch boundary loop as a closed polygon (the last point not repeated).
std::vector<Point2> LoopPolygon(const tagDXFHATCHLOOP& loop)
{
    std::vector<Point2> p;
    auto add = [&p](Point2 q) {
        if (p.empty() || p.back().x != q.x || p.back().y != q.y)
            p.push_back(q);
    };
    for (const tagDXFHATCHEDGE& edge : loop.edges) {
        if (const auto* l = std::get_if<tagDXFLINEEDGE>(&edge)) {
            add({l->x1, l->y1});
            add({l->x2, l->y2});
        } else if (const auto* a = std::get_if<tagDXFARCEDGE>(&edge)) {
            double t0 = a->startAngle * kPi / 180, t1 = a->endAngle * kPi / 180;
            while (t1 <= t0)
                t1 += kTwoPi;
            std::vector<Point2> q =
                EllipsePoints({a->centreX, a->centreY}, {a->radius, 0}, 1.0, t0, t1);
            if (!a->counterClockwise) // the angles then run clockwise: mirrored in x
                for (Point2& v : q)
                    v.y = 2 * a->centreY - v.y;
            for (Point2 v : q)
                add(v);
        } else if (const auto* e = std::get_if<tagDXFELLIPSEEDGE>(&edge)) {
            double t0 = e->startAngle * kPi / 180, t1 = e->endAngle * kPi / 180;
            while (t1 <= t0)
                t1 += kTwoPi;
            std::vector<Point2> q =
                EllipsePoints({e->centreX, e->centreY}, {e->majorX, e->majorY}, e->ratio, t0, t1);
            if (!e->counterClockwise)
                std::reverse(q.begin(), q.end());
            for (Point2 v : q)
                add(v);
        } else if (const auto* s = std::get_if<tagDXFSPLINEEDGE>(&edge)) {
            std::vector<Point2> cp;
            for (const tagDXFPOINT2& c : s->controlPoints)
                cp.push_back({c.x, c.y});
            for (Point2 v : SplinePoints(s->degree, s->knots, cp, s->weights))
                add(v);
        } else if (const auto* poly = std::get_if<tagDXFPOLYEDGE>(&edge)) {
            const auto& v = poly->points;
            if (v.empty())
                continue;
            add({v[0].x, v[0].y});
            for (size_t i = 0; i < v.size(); ++i) {
                const tagDXFPOINT3& from = v[i];
                const tagDXFPOINT3& to = v[(i + 1) % v.size()];
                std::vector<Point2> q;
                BulgePoints({from.x, from.y}, {to.x, to.y}, from.z, q);
                for (Point2 w : q)
                    add(w);
            }
        }
    }
    if (p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y)
        p.pop_back();
    return p;
}

struct Edge {
    Point2 a, b;
};

std::vector<Edge> PolygonEdges(const std::vector<std::vector<Point2>>& loops)
{
    std::vector<Edge> edges;
    for (const auto& loop : loops)
        for (size_t i = 0; loop.size() >= 3 && i < loop.size(); ++i)
            edges.push_back({loop[i], loop[(i + 1) % loop.size()]});
    return edges;
}

// The x of the edges that cross height y (half-open in y, so that a vertex
// counts once), sorted: even-odd pairs of them lie inside.
std::vector<double> Crossings(const std::vector<Edge>& edges, double y)
{
    std::vector<double> xs;
    for (const Edge& e : edges) {
        const double lo = std::min(e.a.y, e.b.y), hi = std::max(e.a.y, e.b.y);
        if (!(y >= lo && y < hi))
            continue;
        xs.push_back(e.a.x + (e.b.x - e.a.x) * (y - e.a.y) / (e.b.y - e.a.y));
    }
    std::sort(xs.begin(), xs.end());
    return xs;
}

// What R12 TEXT shows of formatted text. Source percent signs are held as
// kPercent until the end: a run of two or more must be written "%%%" each,
// or TEXT would read them as its own codes; the codes this writes (%%u,
// %%o) are plain.
constexpr char16_t kPercent = 0xE000;

std::u16string PlainText(const std::u16string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c == u'{' || c == u'}')
            continue;
        if (c == u'%') {
            out += kPercent;
            continue;
        }
        if (c != u'\\' || i + 1 == s.size()) {
            out += c;
            continue;
        }
        const char16_t d = s[i + 1];
        switch (d) {
        case u'\\':
        case u'{':
        case u'}':
            out += d;
            ++i;
            break;
        case u'P':
        case u'X':
        case u'~':
            out += u' ';
            ++i;
            break;
        case u'L':
        case u'l':
            out += u"%%u";
            ++i;
            break;
        case u'O':
        case u'o':
            out += u"%%o";
            ++i;
            break;
        case u'K':
        case u'k': ++i; break;
        case u'A': // "\A" takes one digit; its ";" may be left out before a stack
            i += 2;
            if (i + 1 < s.size() && s[i + 1] == u';')
                ++i;
            break;
        case u'U':
        case u'M':
            out += c; // "\U+XXXX" and "\M+NXXXX" mean the same in TEXT
            break;
        case u'S': {
            size_t end = i + 2;
            std::u16string stack;
            while (end < s.size() && s[end] != u';') {
                if (s[end] == u'\\' && end + 1 < s.size()) {
                    stack += s[end + 1];
                    end += 2;
                    continue;
                }
                stack += s[end] == u'^' ? u' ' : s[end] == u'#' ? u'/' : s[end];
                ++end;
            }
            for (char16_t k : stack)
                out += k == u'%' ? kPercent : k;
            i = end;
            break;
        }
        default: { // a code with a value up to ";": font, height, width, alignment …
            size_t end = s.find(u';', i + 2);
            i = end == std::u16string::npos ? s.size() : end;
            break;
        }
        }
    }
    std::u16string text;
    for (size_t i = 0; i < out.size();) {
        if (out[i] != kPercent) {
            text += out[i++];
            continue;
        }
        size_t run = i;
        while (run < out.size() && out[run] == kPercent)
            ++run;
        for (size_t k = i; k < run; ++k)
            text += run - i > 1 ? u"%%%" : u"%";
        i = run;
    }
    return text;
}

class R12Serializer {
public:
    explicit R12Serializer(const DxfDatabase& db) : db_(db), completion_(db), t_(completion_.t) {}

    bool Run(const DxfSink& sink)
    {
        out_ = DxfOut(sink);
        OpenHeader(out_, "AC1009");
        for (const DxfHeaderVariable& v : db_.header)
            WriteVariable(out_, v, true);
        out_.Ascii(0, "ENDSEC");
        WriteTables();
        out_.Ascii(0, "SECTION");
        out_.Ascii(2, "BLOCKS");
        for (const DxfBlockEntry& b : db_.blocks)
            WriteBlock(b);
        out_.Ascii(0, "ENDSEC");
        out_.Ascii(0, "SECTION");
        out_.Ascii(2, "ENTITIES");
        WriteEntities(db_.modelSpace);
        out_.Ascii(0, "ENDSEC");
        out_.Ascii(0, "EOF");
        return out_.Flush();
    }

private:
    // ------------------------------------------------------------ tables

    void Table(const char* name, size_t count)
    {
        out_.Ascii(0, "TABLE");
        out_.Ascii(2, name);
        out_.Integer(70, static_cast<long long>(count));
    }

    bool HasBlock(const std::u16string& name) const
    {
        for (const DxfBlockEntry& b : db_.blocks)
            if (SameDxfName(b.record.name, name))
                return true;
        return false;
    }

    void WriteTables()
    {
        DxfOut& out = out_;
        out.Ascii(0, "SECTION");
        out.Ascii(2, "TABLES");

        Table("VPORT", 1);
        out.Ascii(0, "VPORT");
        WriteActiveViewport(out);
        out.Ascii(0, "ENDTAB");

        // BYBLOCK and BYLAYER are no line types of an R12 table.
        std::vector<const tagDXFLTYPE*> lineTypes;
        for (const tagDXFLTYPE& lt : t_.lineTypes)
            if (!SameDxfName(lt.name, u"BYBLOCK") && !SameDxfName(lt.name, u"BYLAYER"))
                lineTypes.push_back(&lt);
        Table("LTYPE", lineTypes.size());
        for (const tagDXFLTYPE* lt : lineTypes) {
            out.Ascii(0, "LTYPE");
            WriteLineTypeFields(out, *lt, true);
        }
        out.Ascii(0, "ENDTAB");

        Table("LAYER", t_.layers.size());
        for (const tagDXFLAYER& layer : t_.layers) {
            out.Ascii(0, "LAYER");
            WriteLayerFields(out, layer, true);
        }
        out.Ascii(0, "ENDTAB");

        Table("STYLE", t_.textStyles.size());
        for (const tagDXFSTYLE& s : t_.textStyles) {
            out.Ascii(0, "STYLE");
            WriteTextStyleFields(out, s, true);
        }
        out.Ascii(0, "ENDTAB");

        Table("VIEW", 0);
        out.Ascii(0, "ENDTAB");
        Table("UCS", 0);
        out.Ascii(0, "ENDTAB");
        Table("APPID", 1);
        out.Ascii(0, "APPID");
        out.Ascii(2, "ACAD");
        out.Integer(70, 0);
        out.Ascii(0, "ENDTAB");

        Table("DIMSTYLE", t_.dimStyles.size());
        for (const tagDXFDIMSTYLE& d : t_.dimStyles)
            WriteDimStyle(d);
        out.Ascii(0, "ENDTAB");

        out.Ascii(0, "ENDSEC");
    }

    // A terminator block by its later name, else the older one; only a
    // block the file defines (R12 has no built-in arrows by name).
    std::u16string ArrowBlock(const std::u16string& later, const std::u16string& older) const
    {
        const std::u16string& name = later.empty() ? older : later;
        return HasBlock(name) ? name : std::u16string();
    }

    void WriteDimStyle(const tagDXFDIMSTYLE& d)
    {
        DxfOut& out = out_;
        out.Ascii(0, "DIMSTYLE");
        WriteDimStyleNames(out, d);
        out.Text(5, ArrowBlock(d.laterDIMBLK, d.DIMBLK));
        out.Text(6, ArrowBlock(d.laterDIMBLK1, d.DIMBLK1));
        out.Text(7, ArrowBlock(d.laterDIMBLK2, d.DIMBLK2));
        WriteDimStyleNumbers(out, d, true);
    }

    // ------------------------------------------------------------ blocks

    void WriteBlock(const DxfBlockEntry& b)
    {
        const std::u16string layer = Or(b.record.layer, u"0");
        out_.Ascii(0, "BLOCK");
        out_.Text(8, layer);
        out_.Text(2, b.record.name);
        const bool anonymous = !b.record.name.empty() && b.record.name[0] == u'*';
        out_.Integer(70, anonymous ? 1 : 0);
        out_.Point(10, b.record.base);
        out_.Text(3, b.record.name);
        WriteEntities(b.entities);
        out_.Ascii(0, "ENDBLK");
        out_.Text(8, layer);
    }

    // ---------------------------------------------------------- entities

    void Head(const char* type, const tagDXFENTITY& e)
    {
        out_.Ascii(0, type);
        WriteEntityLayer(out_, e);
    }

    void WriteEntities(const DxfEntities& entities)
    {
        entities.ForEach([this](const auto& r) {
            Write(r);
            out_.EndRecord();
        });
    }

    template <class R>
    requires(kAlikeType<R> != nullptr) void Write(const R& r)
    {
        Head(kAlikeType<R>, r);
        WriteEntityFields(out_, r, true);
    }

    // One line of formatted text as TEXT. The bottom-left attachment, the
    // one the program writes, is the text's start on its baseline; the
    // others align at the insertion point.
    void Write(const tagDXFMTEXT& r)
    {
        const std::u16string text = PlainText(r.contents);
        double rotation = r.rotation;
        if (r.directionX != 0 || r.directionY != 0)
            rotation = std::atan2(r.directionY, r.directionX) * 180 / kPi;
        const int a = r.attachment >= 1 && r.attachment <= 9 ? r.attachment : 7;
        const int horizontal = (a - 1) % 3, vertical = a == 7 ? 0 : 3 - (a - 1) / 3;
        Head("TEXT", r);
        out_.Point(10, r.insertion);
        out_.Real(40, r.height);
        out_.Text(1, text);
        if (rotation != 0)
            out_.Real(50, rotation);
        out_.Text(7, Or(r.styleName, u"STANDARD"));
        if (horizontal != 0)
            out_.Integer(72, horizontal);
        if (horizontal != 0 || vertical != 0)
            out_.Point(11, r.insertion);
        if (vertical != 0)
            out_.Integer(73, vertical);
    }

    struct PolyPoint {
        double x, y, z, bulge;
    };

    void Polyline(const tagDXFENTITY& head, const std::vector<PolyPoint>& points, int flags,
                  double elevation, double startWidth, double endWidth)
    {
        Head("POLYLINE", head);
        out_.Integer(66, 1);
        out_.Point(10, {0, 0, elevation});
        out_.Integer(70, flags);
        if (startWidth != 0)
            out_.Real(40, startWidth);
        if (endWidth != 0)
            out_.Real(41, endWidth);
        const std::u16string layer = Or(head.layer, u"0");
        for (const PolyPoint& p : points) {
            out_.Ascii(0, "VERTEX");
            out_.Text(8, layer);
            out_.Point(10, {p.x, p.y, p.z});
            if (p.bulge != 0)
                out_.Real(42, p.bulge);
            out_.Integer(70, 0);
        }
        out_.Ascii(0, "SEQEND");
        out_.Text(8, layer);
    }

    void PolylineOf(const tagDXFPOLYLINE& r, int flagMask)
    {
        std::vector<PolyPoint> points;
        points.reserve(r.vertices.size());
        for (const tagDXFVERTEX& v : r.vertices)
            points.push_back({v.position.x, v.position.y, r.reference.z, v.bulge});
        Polyline(r, points, r.flags & flagMask, r.reference.z, r.startWidth, r.endWidth);
    }

    void Write(const DxfHeavyPolyline& p) { PolylineOf(p.record, 1 | 2 | 4 | 128); }
    void Write(const DxfLightPolyline& p) { PolylineOf(p.record, 1 | 128); }

    void CurvePolyline(const tagDXFENTITY& head, const std::vector<Point2>& points, bool closed)
    {
        std::vector<PolyPoint> v;
        v.reserve(points.size());
        for (Point2 p : points)
            v.push_back({p.x, p.y, 0, 0});
        Polyline(head, v, closed ? 1 : 0, 0, 0, 0);
    }

    void Write(const tagDXFELLIPSE& r)
    {
        double t0 = r.startParameter, t1 = r.endParameter;
        while (t1 <= t0)
            t1 += kTwoPi;
        const bool whole = t1 - t0 >= kTwoPi - 1e-9;
        std::vector<Point2> points =
            EllipsePoints({r.centre.x, r.centre.y}, {r.majorAxis.x, r.majorAxis.y}, r.ratio, t0,
                          whole ? t0 + kTwoPi : t1);
        if (whole)
            points.pop_back(); // the closing vertex is the first
        CurvePolyline(r, points, whole);
    }

    void Write(const tagDXFSPLINE& r)
    {
        std::vector<Point2> cp;
        for (const tagDXFPOINT3& p : r.controlPoints)
            cp.push_back({p.x, p.y});
        std::vector<Point2> points = SplinePoints(r.degree, r.knots, cp, r.weights);
        if (points.empty()) { // no curve to evaluate: through its fit points, else its frame
            for (const tagDXFPOINT3& p : r.fitPoints.empty() ? r.controlPoints : r.fitPoints)
                points.push_back({p.x, p.y});
        }
        if (points.size() < 2)
            return;
        CurvePolyline(r, points, false);
    }

    void Write(const tagDXFHATCH& r)
    {
        std::vector<std::vector<Point2>> loops;
        for (const tagDXFHATCHLOOP& loop : r.loops)
            loops.push_back(LoopPolygon(loop));
        const std::vector<Edge> edges = PolygonEdges(loops);
        if (edges.empty())
            return;
        tagDXFENTITY head = r;
        pieces_ = 0;
        if (r.solid)
            SolidFill(head, edges);
        else
            for (const tagDXFPATTERNLINE& line : r.patternLines)
                PatternLine(head, edges, line);
    }

public:
    // Whether the hatch's R12 form would be cut short: the pieces counted,
    // nothing written.
    bool HatchCut(const tagDXFHATCH& r)
    {
        counting_ = true;
        cut_ = false;
        Write(r);
        counting_ = false;
        return cut_;
    }

private:
    // Trapezoids between consecutive vertex heights: within one band no
    // edge begins or ends, so the even-odd pairs of crossings at its
    // middle bound the inside all across it.
    void SolidFill(const tagDXFENTITY& head, const std::vector<Edge>& edges)
    {
        std::vector<double> ys;
        for (const Edge& e : edges)
            ys.push_back(e.a.y);
        std::sort(ys.begin(), ys.end());
        ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
        for (size_t i = 0; i + 1 < ys.size(); ++i) {
            const double y0 = ys[i], y1 = ys[i + 1], ym = (y0 + y1) / 2;
            std::vector<const Edge*> crossing;
            for (const Edge& e : edges)
                if (std::min(e.a.y, e.b.y) < ym && std::max(e.a.y, e.b.y) > ym)
                    crossing.push_back(&e);
            auto xAt = [](const Edge& e, double y) {
                return e.a.x + (e.b.x - e.a.x) * (y - e.a.y) / (e.b.y - e.a.y);
            };
            std::sort(crossing.begin(), crossing.end(),
                      [&](const Edge* p, const Edge* q) { return xAt(*p, ym) < xAt(*q, ym); });
            for (size_t k = 0; k + 1 < crossing.size(); k += 2) {
                if (++pieces_ > kMaxHatchPieces) {
                    cut_ = true;
                    return;
                }
                if (counting_)
                    continue;
                Head("SOLID", head);
                out_.Point(10, {xAt(*crossing[k], y0), y0, 0});
                out_.Point(11, {xAt(*crossing[k + 1], y0), y0, 0});
                out_.Point(12, {xAt(*crossing[k], y1), y1, 0});
                out_.Point(13, {xAt(*crossing[k + 1], y1), y1, 0});
            }
        }
    }

    // One family of pattern lines: in a frame turned so that the family
    // runs along x, line k passes base + k·offset, its dashes start there,
    // and the boundary's even-odd crossings cut it.
    void PatternLine(const tagDXFENTITY& head, const std::vector<Edge>& edges,
                     const tagDXFPATTERNLINE& line)
    {
        const double a = line.angle * kPi / 180, c = std::cos(a), s = std::sin(a);
        auto toLocal = [&](Point2 p) { return Point2{p.x * c + p.y * s, -p.x * s + p.y * c}; };
        auto toWorld = [&](Point2 p) { return Point2{p.x * c - p.y * s, p.x * s + p.y * c}; };
        std::vector<Edge> local;
        double ylo = HUGE_VAL, yhi = -HUGE_VAL;
        for (const Edge& e : edges) {
            local.push_back({toLocal(e.a), toLocal(e.b)});
            ylo = std::min({ylo, local.back().a.y, local.back().b.y});
            yhi = std::max({yhi, local.back().a.y, local.back().b.y});
        }
        const Point2 base = toLocal({line.baseX, line.baseY});
        const Point2 step = toLocal({line.offsetX, line.offsetY});
        // Lines closer than the boundary's height over a million would be
        // no pattern a reader could show, and the walk over them endless.
        if (!(std::fabs(step.y) > 1e-9) || (yhi - ylo) / std::fabs(step.y) > 1e6) {
            cut_ = true;
            return;
        }
        std::vector<double> dashes;
        double period = 0;
        for (const std::u16string& d : line.dashes) {
            std::string narrow(d.begin(), d.end());
            // The pattern's own numbers: read as written, whatever the locale.
            dashes.push_back(strtodC(narrow.c_str(), nullptr));
            period += std::fabs(dashes.back());
        }
        const double k0 = std::ceil((ylo - base.y) / step.y),
                     k1 = std::floor((yhi - base.y) / step.y);
        for (double k = std::min(k0, k1); k <= std::max(k0, k1); ++k) {
            const double y = base.y + k * step.y, x0 = base.x + k * step.x;
            const std::vector<double> xs = Crossings(local, y);
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                if (!(xs[i + 1] > xs[i]))
                    continue; // a loop run twice: nothing inside
                if (period <= 0) {
                    if (!Piece(head, toWorld({xs[i], y}), toWorld({xs[i + 1], y})))
                        return;
                    continue;
                }
                double t = x0 + std::floor((xs[i] - x0) / period) * period;
                if ((xs[i + 1] - t) / period > double(kMaxHatchPieces)) {
                    cut_ = true; // dashes too fine to draw
                    return;
                }
                while (t < xs[i + 1]) {
                    for (double d : dashes) {
                        const double lo = std::max(t, xs[i]),
                                     hi = std::min(t + std::fabs(d), xs[i + 1]);
                        if (d > 0 && hi > lo && !Piece(head, toWorld({lo, y}), toWorld({hi, y})))
                            return;
                        if (d == 0 && t >= xs[i] && t <= xs[i + 1] &&
                            !Piece(head, toWorld({t, y}), toWorld({t, y})))
                            return;
                        t += std::fabs(d);
                    }
                }
            }
        }
    }

    // A dash as a LINE, a dot as a POINT; false once the hatch has had its
    // share of pieces.
    bool Piece(const tagDXFENTITY& head, Point2 a, Point2 b)
    {
        if (++pieces_ > kMaxHatchPieces) {
            cut_ = true;
            return false;
        }
        if (counting_)
            return true;
        if (a.x == b.x && a.y == b.y) {
            Head("POINT", head);
            out_.Point(10, {a.x, a.y, 0});
        } else {
            Head("LINE", head);
            out_.Point(10, {a.x, a.y, 0});
            out_.Point(11, {b.x, b.y, 0});
        }
        out_.EndRecord();
        return true;
    }

    void Write(const tagDXFDIMENSION& r)
    {
        Head("DIMENSION", r);
        out_.Text(2, r.blockName);
        out_.Point(10, r.definition);
        out_.Point(11, r.textMiddle);
        if (r.insertion.x != 0 || r.insertion.y != 0 || r.insertion.z != 0)
            out_.Point(12, r.insertion);
        const int kind = r.type & 7;
        out_.Integer(70, kind);
        if (r.hasTextOverride || !r.textOverride.empty())
            out_.Text(1, r.textOverride);
        out_.Text(3, Or(r.styleName, u"STANDARD"));
        switch (kind) {
        case 0:
        case 1:
            out_.Point(13, r.extension1);
            out_.Point(14, r.extension2);
            if (kind == 0) {
                out_.Real(50, r.rotation);
                if (r.extensionLineAngle != 90.0)
                    out_.Real(52, r.extensionLineAngle - 90.0);
            }
            break;
        case 2:
            out_.Point(13, r.extension1);
            out_.Point(14, r.extension2);
            out_.Point(15, r.definition2);
            out_.Point(16, r.arcPoint);
            break;
        case 3:
        case 4:
            out_.Point(15, r.definition2);
            out_.Real(40, 0);
            break;
        default:
            out_.Point(13, r.extension1);
            out_.Point(14, r.extension2);
            out_.Point(15, r.definition2);
            break;
        }
        if (r.textRotation != 0)
            out_.Real(53, r.textRotation);
    }

    void Write(const tagDXFIMAGE&) {} // R12 has no raster entity

    const DxfDatabase& db_;
    Completion completion_;
    const Tables& t_;
    DxfOut out_;
    size_t pieces_ = 0;
    bool counting_ = false; // HatchCut: count the pieces, write nothing
    bool cut_ = false;      // a hatch lost pieces to a limit
};

} // namespace

bool IsR12Database(const DxfDatabase& db)
{
    for (const DxfHeaderVariable& v : db.header)
        if (SameDxfName(v.name, u"$ACADVER"))
            if (const auto* text = std::get_if<std::u16string>(&v.value))
                return SameDxfName(*text, u"AC1009");
    return false;
}

bool SerializeDxfR12(const DxfDatabase& db, const DxfSink& sink)
{
    return R12Serializer(db).Run(sink);
}

bool R12HatchCut(const tagDXFHATCH& hatch)
{
    static const DxfDatabase empty;
    return R12Serializer(empty).HatchCut(hatch);
}
