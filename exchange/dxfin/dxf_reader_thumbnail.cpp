// MakeDxfThumbnail: the model space of a DXF file as a small bitmap.
//
// Every entity becomes polylines in drawing units: curves (arcs, circles,
// ellipses, bulges) in steps of at most 360/64 degrees, splines evaluated
// by de Boor's algorithm at 16 points per knot span (their fit points or
// control polygon when the knots do not fit the degree), texts as their
// base line, about 0.6 height per character long; polygon and polyface
// meshes, which the append leaves out, draw nothing. The drawing's bounds are
// fitted into the bitmap less a 4-pixel margin, keeping the aspect, and
// the lines are drawn one pixel wide with the platform's line walk.
#include "exchange/dxfin/dxf_reader_library.h"

#include "platform/dc_scan.h"
#include "platform/dib.h"
#include "platform/file.h"
#include "platform/math_constants.h"
#include "platform/text.h"

#include <algorithm>
#include <cmath>

namespace {

// Reads a drawing and turns it into pixels in three passes over one shared list of point paths.
// Outline asks the database for each entity and has the curve, spline and text helpers append
// their points to that list, still unscaled. MakeDxfThumbnail then needs the complete list to find
// the bounds, because no point can be placed before the scale is known. Only after that does it
// walk the paths again, plot them into the row buffer and hand the buffer to WriteBmp. Points that
// are not finite are tolerated in the list and filtered by its two readers.
struct P {
    double x, y;
};
using Path = std::vector<P>;

constexpr int kStepsPerTurn = 64;

// Angles are radians and t is the ellipse's parameter, measured from the major axis, which is
// given relative to the centre. Appends one new path, or none when the input is not finite.
void EllipticArc(std::vector<Path>& out, P c, P major, double ratio, double t0, double t1)
{
    // The sweep counter-clockwise from t0 to t1, a whole turn when equal.
    double sweep = std::fmod(t1 - t0, 2 * kPi);
    if (!std::isfinite(sweep) || !std::isfinite(t0))
        return;
    // fmod keeps the sign, so an arc across zero comes out negative: 350 to 10 degrees gives -340,
    // corrected here to 20. Equal ends, and the 0 to 2 pi of a full circle, give 0 and become a
    // whole turn.
    if (sweep <= 0)
        sweep += 2 * kPi;
    // A 20 degree sweep gives 20 / 360 * 64 = 3.56, rounded up to 4 steps and so 5 points. The
    // lower bound of 1 keeps the division by steps valid for tiny sweeps.
    const int steps =
        std::clamp(int(std::ceil(sweep / (2 * kPi) * kStepsPerTurn)), 1, kStepsPerTurn);
    // The major axis turned a quarter counter-clockwise and shortened by the ratio.
    const P minor{-major.y * ratio, major.x * ratio};
    Path& path = out.emplace_back();
    for (int i = 0; i <= steps; ++i) {
        const double t = t0 + sweep * i / steps;
        path.push_back({c.x + major.x * std::cos(t) + minor.x * std::sin(t),
                        c.y + major.y * std::cos(t) + minor.y * std::sin(t)});
    }
}

void Arc(std::vector<Path>& out, P c, double r, double a0, double a1)
{
    // With the major axis along x and a ratio of 1, the parameter equals the ordinary angle, so
    // the arc's angles pass through unchanged.
    EllipticArc(out, c, {r, 0}, 1.0, a0, a1);
}

// The segment from a to b bowed by `bulge` (tan of a quarter of its
// included angle, positive counter-clockwise).
void BulgeSegment(Path& path, P a, P b, double bulge)
{
    // The sign survives into the angle, so a negative bulge steps clockwise below. A bulge of 1 is
    // a half turn: from (0, 0) to (2, 0) it has centre (1, 0) and passes through (1, -1), to the
    // right of the direction of travel.
    const double angle = 4 * std::atan(bulge);
    const double chord = std::hypot(b.x - a.x, b.y - a.y);
    const int steps =
        std::clamp(int(std::ceil(std::fabs(angle) / (2 * kPi) * kStepsPerTurn)), 1, kStepsPerTurn);
    // Coinciding ends would divide by a zero chord, and an angle up to 1/64 turn is drawn
    // straight. A bulge of 0 ends here too, before the tangent below could become a zero divisor.
    if (chord == 0 || steps <= 1 || !std::isfinite(angle)) {
        path.push_back(b);
        return;
    }
    // Centre on the chord's perpendicular at distance chord / 2 / tan(angle / 2).
    const double d = chord / 2 / std::tan(angle / 2);
    const P mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    const P normal{-(b.y - a.y) / chord, (b.x - a.x) / chord};
    const P c{mid.x + normal.x * d, mid.y + normal.y * d};
    const double start = std::atan2(a.y - c.y, a.x - c.x);
    const double r = std::hypot(a.x - c.x, a.y - c.y);
    // Starts at 1 because the caller has already stored a; the last step lands on b.
    for (int i = 1; i <= steps; ++i) {
        const double t = start + angle * i / steps;
        path.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
    }
}

void Spline(std::vector<Path>& out, const tagDXFSPLINE& s)
{
    const auto& cp = s.controlPoints;
    const size_t n = cp.size();
    const int p = s.degree;
    // The evaluation below indexes without further checks and relies on these conditions. Degree
    // 11 is the limit of the 12-element work arrays, and n control points need n + p + 1 knots: 6
    // points of degree 3 need 10.
    const bool evaluable = p >= 1 && p <= 11 && n > size_t(p) &&
                           s.knots.size() == n + size_t(p) + 1 &&
                           std::is_sorted(s.knots.begin(), s.knots.end()) &&
                           (s.weights.empty() || s.weights.size() == n);
    Path& path = out.emplace_back();
    if (!evaluable) {
        for (const auto& q : s.fitPoints.empty() ? cp : s.fitPoints)
            path.push_back({q.x, q.y});
        return;
    }
    const auto& U = s.knots;
    auto weight = [&](size_t i) { return s.weights.empty() ? 1.0 : s.weights[i]; };
    // Only knots p to n bound the curve; the outer ones merely support the first and last spans.
    // Repeated knots make empty spans, which are skipped.
    for (size_t span = size_t(p); span < n; ++span) {
        if (U[span + 1] <= U[span])
            continue;
        for (int k = 0; k <= 16; ++k) {
            // The previous non-empty span already evaluated this same parameter as its k = 16.
            if (k == 0 && !path.empty())
                continue;
            const double u = U[span] + (U[span + 1] - U[span]) * k / 16;
            double x[12], y[12], w[12];
            // Only p + 1 control points influence a span. They are multiplied by their weights so
            // that rational splines blend linearly, with one division at the end.
            for (int j = 0; j <= p; ++j) {
                const size_t i = span - size_t(p) + size_t(j);
                w[j] = weight(i);
                x[j] = cp[i].x * w[j];
                y[j] = cp[i].y * w[j];
            }
            for (int r = 1; r <= p; ++r)
                for (int j = p; j >= r; --j) {
                    const size_t i = span - size_t(p) + size_t(j);
                    // In ordered knots these two enclose the current non-empty span, so the
                    // difference is positive; the zero case below is a guard.
                    const double den = U[i + size_t(p) - size_t(r) + 1] - U[i];
                    const double a = den > 0 ? (u - U[i]) / den : 0;
                    x[j] = (1 - a) * x[j - 1] + a * x[j];
                    y[j] = (1 - a) * y[j - 1] + a * y[j];
                    w[j] = (1 - a) * w[j - 1] + a * w[j];
                }
            // A blended weight of zero has no finite point, so the sample is dropped and its
            // neighbours are joined.
            if (w[p] != 0)
                path.push_back({x[p] / w[p], y[p] / w[p]});
        }
    }
}

// The direction may have any length. Height 10 with 5 characters gives a line of 30 units; counts
// above 80 are treated as 80, so a long text cannot dominate the bounds.
void BaseLine(std::vector<Path>& out, P at, double height, size_t characters, double dx, double dy)
{
    const double norm = std::hypot(dx, dy);
    if (norm == 0 || characters == 0)
        return;
    const double length = height * 0.6 * double(std::min<size_t>(characters, 80));
    out.push_back({at, {at.x + dx / norm * length, at.y + dy / norm * length}});
}

// Keeps the database's entity order. An entity whose record cannot be fetched is skipped and the
// rest are still drawn.
std::vector<Path> Outline(const DxfInputDatabase& db)
{
    std::vector<Path> out;
    for (size_t i = 0; i < db.EntityCount(); ++i) {
        switch (db.EntityKind(i)) {
        case kDxfLine: {
            tagDXFLINE r;
            if (db.Get(i, r))
                out.push_back({{r.start.x, r.start.y}, {r.end.x, r.end.y}});
            break;
        }
        case kDxfCircle: {
            tagDXFCIRCLE r;
            if (db.Get(i, r))
                Arc(out, {r.centre.x, r.centre.y}, r.radius, 0, 2 * kPi);
            break;
        }
        case kDxfArc: {
            tagDXFARC r;
            if (db.Get(i, r))
                Arc(out, {r.centre.x, r.centre.y}, r.radius, r.startAngle * kPi / 180,
                    r.endAngle * kPi / 180);
            break;
        }
        case kDxfEllipse: {
            tagDXFELLIPSE r;
            if (db.Get(i, r))
                EllipticArc(out, {r.centre.x, r.centre.y}, {r.majorAxis.x, r.majorAxis.y}, r.ratio,
                            DxfEllipseParameter(r.startParameter, r.ratio),
                            DxfEllipseParameter(r.endParameter, r.ratio));
            break;
        }
        case kDxfPolyline: {
            tagDXFPOLYLINE r;
            // Polygon and polyface meshes (flags 16, 64): their vertex list
            // runs through no edge of theirs, and the append leaves them out.
            if (!db.Get(i, r) || r.vertices.empty() || (r.flags & (16 | 64)) != 0)
                break;
            // This reference into out holds only while no other path is appended; BulgeSegment
            // adds points to the path alone.
            Path& path = out.emplace_back();
            const auto& v = r.vertices;
            path.push_back({v[0].position.x, v[0].position.y});
            // Flag 1 closes the polyline: 4 vertices then give 4 segments, the last wrapping to
            // vertex 0, instead of 3. The subtraction cannot wrap around, since empty lists have
            // left above.
            const size_t segments = (r.flags & 1) ? v.size() : v.size() - 1;
            for (size_t k = 0; k < segments; ++k) {
                const auto& a = v[k].position;
                const auto& b = v[(k + 1) % v.size()].position;
                // A vertex's bulge belongs to the segment leaving it.
                BulgeSegment(path, {a.x, a.y}, {b.x, b.y}, v[k].bulge);
            }
            break;
        }
        case kDxfSolid: {
            tagDXFSOLID r;
            if (!db.Get(i, r))
                break;
            Path& path = out.emplace_back();
            for (int k = 0; k <= 4; ++k)
                path.push_back({r.corners[size_t(k % 4)].x, r.corners[size_t(k % 4)].y});
            break;
        }
        case kDxfSpline: {
            tagDXFSPLINE r;
            if (db.Get(i, r))
                Spline(out, r);
            break;
        }
        case kDxfText: {
            tagDXFTEXT r;
            if (db.Get(i, r))
                BaseLine(out, {r.insertion.x, r.insertion.y}, r.height, r.text.size(), r.directionX,
                         r.directionY);
            break;
        }
        case kDxfMtext: {
            tagDXFMTEXT r;
            if (!db.Get(i, r))
                break;
            double dx = r.directionX, dy = r.directionY;
            // A direction vector takes precedence; the rotation in degrees counts only when the
            // vector is zero.
            if (dx == 0 && dy == 0) {
                dx = std::cos(r.rotation * kPi / 180);
                dy = std::sin(r.rotation * kPi / 180);
            }
            // Backslash P is the paragraph break of MTEXT, so only the first paragraph sets the
            // length. Contents that begin with a break give length 0 and draw nothing.
            const size_t line = r.contents.find(u"\\P");
            BaseLine(out, {r.insertion.x, r.insertion.y - r.height}, r.height,
                     line == std::u16string::npos ? r.contents.size() : line, dx, dy);
            break;
        }
        default: break;
        }
    }
    return out;
}

// Expects rows already padded and ordered bottom-up, which the positive height declares. The data
// goes to a temporary file first, so a failed write leaves the target as it was.
bool WriteBmp(const std::filesystem::path& target, int32_t width, int32_t height,
              const std::vector<uint8_t>& rows)
{
    BitmapInfoHeader info{};
    info.size = sizeof info;
    info.width = width;
    info.height = height;
    info.planes = 1;
    info.bitCount = 24;
    info.sizeImage = uint32_t(rows.size());
    info.xPelsPerMeter = info.yPelsPerMeter = 3780;
    const uint32_t offset = 14 + sizeof info;
    const uint32_t total = offset + info.sizeImage;
    uint8_t fileHeader[14] = {'B', 'M'};
    // BMP stores both numbers with the low byte first: 0x1234 becomes 34 12 00 00. Shifting gives
    // that order on any processor.
    for (int k = 0; k < 4; ++k) {
        fileHeader[2 + k] = uint8_t(total >> (8 * k));
        fileHeader[10 + k] = uint8_t(offset >> (8 * k));
    }
    std::filesystem::path temporary;
    FileHandle file = createReplacementFile(target, &temporary);
    if (!file)
        return false;
    const bool ok =
        std::fwrite(fileHeader, 1, sizeof fileHeader, file.get()) == sizeof fileHeader &&
        std::fwrite(&info, 1, sizeof info, file.get()) == sizeof info &&
        std::fwrite(rows.data(), 1, rows.size(), file.get()) == rows.size();
    if (!ok) {
        // Closed before removal, since some platforms refuse to delete an open file. The error
        // code overload keeps a failed removal from throwing.
        file.reset();
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        return false;
    }
    // Renamed while still held: another save of the same target clears
    // only replacements nobody holds.
    return commitReplacementFile(std::move(file), temporary, target);
}

} // namespace

// Returns 1 once the bitmap is written, 0 on a bad size, an unreadable drawing or a failed write.
// A drawing with nothing to show still succeeds, as a white bitmap.
int32_t MakeDxfThumbnail(const std::u16string& source, const std::u16string& bitmap, int32_t width,
                         int32_t height)
{
    // The upper limit also bounds the buffer: 4096 by 4096 takes 12288 * 4096 = 50331648 bytes,
    // well within the 32-bit sizes of the header.
    if (width < 1 || height < 1 || width > 4096 || height > 4096)
        return 0;
    DxfInputDatabase db;
    if (!db.Read(std::filesystem::path(toUtf8(source))))
        return 0;
    const std::vector<Path> paths = Outline(db);

    // Inverted on purpose: if no finite point turns up, the minimum stays above the maximum and
    // drawing is skipped.
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (const Path& path : paths)
        for (const P& q : path)
            if (std::isfinite(q.x) && std::isfinite(q.y)) {
                x0 = std::min(x0, q.x);
                y0 = std::min(y0, q.y);
                x1 = std::max(x1, q.x);
                y1 = std::max(y1, q.y);
            }

    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 and takes 16.
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    std::vector<uint8_t> rows(size_t(stride) * size_t(height), 0xFF);
    // Shrinks for tiny bitmaps so that the space left is never negative: height 5 allows a margin
    // of only 2.
    const int32_t margin = std::min({4, (width - 1) / 2, (height - 1) / 2});
    if (x0 <= x1 && y0 <= y1) {
        // The floor avoids dividing by zero for flat drawings. A horizontal line then takes its
        // scale from x alone and lands about mid-height.
        const double spanX = std::max(x1 - x0, 1e-9), spanY = std::max(y1 - y0, 1e-9);
        const double scale =
            std::min((width - 1 - 2 * margin) / spanX, (height - 1 - 2 * margin) / spanY);
        // The axis that did not limit the scale is centred. A 200 by 100 drawing in 100 by 100
        // pixels has 91 available, so scale 0.455, offX 4 and offY 4 + (91 - 45.5) / 2 = 26.75.
        const double offX = margin + ((width - 1 - 2 * margin) - spanX * scale) / 2;
        const double offY = margin + ((height - 1 - 2 * margin) - spanY * scale) / 2;
        // Device rows run down, the drawing's y up.
        // Far outside the bitmap (or not a number, from overflowing spans)
        // is held just outside it: the line walk clips the rest.
        auto pixel = [](double v) {
            return int32_t(std::lround(std::isfinite(v) ? std::clamp(v, -1e6, 1e6) : -1e6));
        };
        auto device = [&](P q) {
            return DcPoint{pixel(offX + (q.x - x0) * scale),
                           pixel(height - 1 - (offY + (q.y - y0) * scale))};
        };
        const DcRect clip{0, 0, width, height};
        auto plot = [&](int32_t x, int32_t y) {
            // Needed besides the clip given to the line walk, because path points are also plotted
            // directly.
            if (x < 0 || y < 0 || x >= width || y >= height)
                return;
            // BMP rows are stored bottom-up.
            uint8_t* px = rows.data() + size_t(height - 1 - y) * stride + size_t(x) * 3;
            px[0] = px[1] = px[2] = 0;
        };
        for (const Path& path : paths) {
            for (size_t k = 0; k < path.size(); ++k) {
                if (!std::isfinite(path[k].x) || !std::isfinite(path[k].y))
                    continue;
                const DcPoint b = device(path[k]);
                // Marks the point itself, so a path of a single point stays visible.
                plot(b.x, b.y);
                // A point that is not finite breaks the path: its neighbours are not joined across
                // the gap.
                if (k == 0 || !std::isfinite(path[k - 1].x) || !std::isfinite(path[k - 1].y))
                    continue;
                walkLine(device(path[k - 1]), b, clip,
                         [&](int32_t x, int32_t y, int64_t) { plot(x, y); });
            }
        }
    }
    return WriteBmp(std::filesystem::path(toUtf8(bitmap)), width, height, rows) ? 1 : 0;
}
