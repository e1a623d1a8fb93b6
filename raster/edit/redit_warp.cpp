// REDIT_WARP: piecewise-affine rubber-sheeting of the current image.
//
//   reditCmdWarp
//
// Method. The control points are normalised to the unit square (x by the
// image width, y by its height) and triangulated incrementally: a fan of
// four triangles around control point 0 with the square's corners fixed,
// then each further point splits the first triangle that holds it into
// three, and Delaunay edge flips (circumcircle test on the source points)
// restore the triangulation. Each triangle gets the affine map taking its
// source vertices to their destinations. Every black pixel is pushed
// forward through the map of its triangle into a new image; in mode 1 the
// holes that forward mapping leaves where the map enlarges are filled by
// mapping white neighbours of black pixels back into the source.
//
// A 32 x 32 tile whose four corners fall in one triangle uses that
// triangle for all its pixels, so the linear triangle search runs per tile
// wherever it can. Triangle lookups walk the list in order; on a shared
// edge the earlier triangle wins.
//
// The image is replaced only once the warped picture is complete: a
// failure of memory leaves the current and the selection images as they
// were and reports REDIT_E_MEMORY. Control point 0 must lie in the image
// (its fan would overlap itself otherwise): REDIT_E_BAD_SIZE.
#include "r2vtool/r2v_snap_vector.h"
#include "raster/edit/redit_commands.h"
#include "raster/edit/redit_state.h"
#include "raster/picture/sline.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace {

struct Vertex {
    double x, y;
};

struct WarpTriangle {
    double a[6];      // u = a0·x + a1·y + a2, w = a3·x + a4·y + a5
    double srcDet;    // x1(y2 − y3) − y1(x2 − x3) + (x2·y3 − x3·y2)
    double invDet;    // 1 / (a0·a4 − a1·a3)
    int v[3];         // vertex indices, shared by source and destination
    int neighbour[3]; // across edge i (v[i] to v[i+1]); -1 at the border
    bool alive = true;
};

// Vertices 0..3 are the corners (their own destinations), 4 + i control
// point i. Triangles live in a vector in list order; removed ones stay as
// dead entries so that indices held on the stack remain valid.
struct Mesh {
    std::vector<Vertex> src, dst;
    std::vector<WarpTriangle> tris;
};

gPoint point(Vertex v)
{
    return {v.x, v.y};
}

bool isCorner(int v)
{
    return v < 4;
}

// Inside or on the border, for the orientation of the initial fan.
bool holds(const Mesh& m, const WarpTriangle& t, Vertex p)
{
    for (int i = 0; i < 3; ++i) {
        const Vertex a = m.src[t.v[i]], b = m.src[t.v[(i + 1) % 3]];
        if ((p.y - a.y) * (b.x - p.x) > (p.x - a.x) * (b.y - p.y))
            return false;
    }
    return true;
}

int edgeIndex(const WarpTriangle& t, int a, int b)
{
    for (int i = 0; i < 3; ++i)
        if (t.v[i] == a && t.v[(i + 1) % 3] == b)
            return i;
    return -1;
}

// Points the neighbour's link across edge (a, b) from `from` to `to`.
void relink(Mesh& m, int neighbour, int a, int b, int from, int to)
{
    if (neighbour < 0)
        return;
    WarpTriangle& n = m.tris[size_t(neighbour)];
    for (int i = 0; i < 3; ++i)
        if (n.neighbour[i] == from &&
            ((n.v[i] == b && n.v[(i + 1) % 3] == a) || (n.v[i] == a && n.v[(i + 1) % 3] == b)))
            n.neighbour[i] = to;
}

int addTriangle(Mesh& m, int v0, int v1, int v2, int n0, int n1, int n2)
{
    WarpTriangle t{};
    t.v[0] = v0;
    t.v[1] = v1;
    t.v[2] = v2;
    t.neighbour[0] = n0;
    t.neighbour[1] = n1;
    t.neighbour[2] = n2;
    t.alive = true;
    m.tris.push_back(t);
    return int(m.tris.size() - 1);
}

// False when the opposite vertex d lies strictly inside the circle through
// t's source vertices.
bool edgeIsLegal(const Mesh& m, const WarpTriangle& t, int d)
{
    double cx, cy, r;
    if (!CircleThrough3Points(point(m.src[t.v[0]]), point(m.src[t.v[1]]), point(m.src[t.v[2]]), &cx,
                              &cy, &r))
        return true; // too close to collinear for a circle
    const Vertex p = m.src[d];
    return std::hypot(p.x - cx, p.y - cy) >= r;
}

struct Check {
    int t, k, n;
};

void legalize(Mesh& m, std::vector<Check>& stack, int inserted)
{
    while (!stack.empty()) {
        const Check c = stack.back();
        stack.pop_back();
        if (!m.tris[size_t(c.t)].alive || c.n < 0 || !m.tris[size_t(c.n)].alive ||
            m.tris[size_t(c.t)].neighbour[c.k] != c.n)
            continue;
        const WarpTriangle t = m.tris[size_t(c.t)];
        const WarpTriangle n = m.tris[size_t(c.n)];
        const int a = t.v[c.k], b = t.v[(c.k + 1) % 3], cc = t.v[(c.k + 2) % 3];
        const int nk = edgeIndex(n, b, a);
        if (nk < 0)
            continue;
        const int d = n.v[(nk + 2) % 3];
        if (edgeIsLegal(m, t, d))
            continue;
        // Outer neighbours: t across (b, c) and (c, a); n across (a, d) and (d, b).
        const int tBC = t.neighbour[(c.k + 1) % 3], tCA = t.neighbour[(c.k + 2) % 3];
        const int nAD = n.neighbour[(nk + 1) % 3], nDB = n.neighbour[(nk + 2) % 3];
        m.tris[size_t(c.t)].alive = false;
        m.tris[size_t(c.n)].alive = false;
        const int t1 = addTriangle(m, a, d, cc, nAD, -1, tCA);
        const int t2 = addTriangle(m, b, cc, d, tBC, -1, nDB);
        m.tris[size_t(t1)].neighbour[1] = t2;
        m.tris[size_t(t2)].neighbour[1] = t1;
        relink(m, nAD, a, d, c.n, t1);
        relink(m, tCA, cc, a, c.t, t1);
        relink(m, tBC, b, cc, c.t, t2);
        relink(m, nDB, d, b, c.n, t2);
        for (int nt : {t1, t2})
            for (int e : {0, 2}) {
                const WarpTriangle& w = m.tris[size_t(nt)];
                const int e0 = w.v[e], e1 = w.v[(e + 1) % 3];
                if (w.neighbour[e] >= 0 && e0 != inserted && e1 != inserted)
                    stack.push_back({nt, e, w.neighbour[e]});
            }
    }
}

bool joinsCorners(const Mesh& m, int a, int b)
{
    if (!isCorner(a) || !isCorner(b))
        return false;
    const double dx = std::fabs(m.src[a].x - m.src[b].x), dy = std::fabs(m.src[a].y - m.src[b].y);
    return (dx == 0 || dx == 1) && (dy == 0 || dy == 1);
}

void triangulate(Mesh& m, size_t count)
{
    // Corners A (0,0), B (0,1), C (1,1), E (1,0); P is control point 0.
    constexpr int A = 0, B = 1, C = 2, E = 3, P = 4;
    addTriangle(m, A, B, P, -1, 3, 1);
    addTriangle(m, A, P, E, 0, 2, -1);
    addTriangle(m, E, P, C, 1, 3, -1);
    addTriangle(m, C, P, B, 2, 0, -1);
    std::vector<Check> stack;
    for (size_t i = 1; i < count; ++i) {
        const int s = int(4 + i);
        int found = -1;
        for (size_t k = 0; k < m.tris.size() && found < 0; ++k)
            if (m.tris[k].alive && holds(m, m.tris[k], m.src[size_t(s)]))
                found = int(k);
        if (found < 0)
            continue; // outside the image: not used
        const WarpTriangle t = m.tris[size_t(found)];
        m.tris[size_t(found)].alive = false;
        const int first = int(m.tris.size());
        for (int j = 0; j < 3; ++j)
            addTriangle(m, t.v[j], t.v[(j + 1) % 3], s, t.neighbour[j], first + (j + 1) % 3,
                        first + (j + 2) % 3);
        for (int j = 0; j < 3; ++j)
            relink(m, t.neighbour[j], t.v[j], t.v[(j + 1) % 3], found, first + j);
        for (int j = 0; j < 3; ++j)
            if (!joinsCorners(m, t.v[j], t.v[(j + 1) % 3]))
                stack.push_back({first + j, 0, t.neighbour[j]});
        legalize(m, stack, s);
    }
}

void computeMaps(Mesh& m)
{
    for (WarpTriangle& t : m.tris) {
        if (!t.alive)
            continue;
        const Vertex p1 = m.src[t.v[0]], p2 = m.src[t.v[1]], p3 = m.src[t.v[2]];
        const Vertex q1 = m.dst[t.v[0]], q2 = m.dst[t.v[1]], q3 = m.dst[t.v[2]];
        const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y, x3 = p3.x, y3 = p3.y;
        const double s = x1 * (y2 - y3) - y1 * (x2 - x3) + (x2 * y3 - x3 * y2);
        t.srcDet = s;
        if (s == 0) {
            t.alive = false; // a degenerate triangle holds no area to map
            continue;
        }
        const auto row = [&](double u1, double u2, double u3, double* out) {
            out[0] = ((y2 - y3) * u1 + (y3 - y1) * u2 + (y1 - y2) * u3) / s;
            out[1] = ((x3 - x2) * u1 + (x1 - x3) * u2 + (x2 - x1) * u3) / s;
            out[2] =
                ((x2 * y3 - x3 * y2) * u1 + (x3 * y1 - x1 * y3) * u2 + (x1 * y2 - x2 * y1) * u3) /
                s;
        };
        row(q1.x, q2.x, q3.x, t.a);
        row(q1.y, q2.y, q3.y, t.a + 3);
        t.invDet = 1 / (t.a[0] * t.a[4] - t.a[1] * t.a[3]);
    }
}

// The triangle of a point in source (dest false) or destination space:
// the first whose edges all see the point on one side (|cross| < 1e-8
// counts as on the edge), else the last that passed the box test, else -1.
int findTriangle(const Mesh& m, Vertex p, bool dest)
{
    const std::vector<Vertex>& pts = dest ? m.dst : m.src;
    int remembered = -1;
    for (size_t k = 0; k < m.tris.size(); ++k) {
        const WarpTriangle& t = m.tris[k];
        if (!t.alive)
            continue;
        const Vertex a = pts[t.v[0]], b = pts[t.v[1]], c = pts[t.v[2]];
        if ((p.x < a.x && p.x < b.x && p.x < c.x) || (p.x > a.x && p.x > b.x && p.x > c.x) ||
            (p.y < a.y && p.y < b.y && p.y < c.y) || (p.y > a.y && p.y > b.y && p.y > c.y))
            continue;
        remembered = int(k);
        bool left = true, right = true;
        const Vertex v[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            const int side = PointSideOfLine(point(v[i]), point(v[(i + 1) % 3]), point(p));
            if (side == 2)
                left = false;
            else if (side == 3)
                right = false;
        }
        if (left || right)
            return int(k);
    }
    return remembered;
}

int32_t clampPixel(double v, uint32_t size)
{
    if (!(v >= 0))
        return 0; // negative (or not a number) becomes 0
    if (v >= size)
        return int32_t(size - 1);
    return int32_t(v);
}

// A picture as rows of words in the tile layout (pixel 0 in the most
// significant bit of the first byte).
struct Rows {
    uint32_t width = 0, height = 0, words = 0;
    std::vector<uint32_t> bits;

    static uint32_t mask(uint32_t x) { return 1u << (8 * ((x % 32) / 8) + 7 - x % 8); }
    bool get(uint32_t x, uint32_t y) const { return bits[size_t(y) * words + x / 32] & mask(x); }
    void set(uint32_t x, uint32_t y) { bits[size_t(y) * words + x / 32] |= mask(x); }
    const uint32_t* row(uint32_t y) const { return bits.data() + size_t(y) * words; }
};

struct Warp {
    const Mesh& mesh;
    const Rows& source;
    Rows& target;
    double width, height;

    // The triangle serving the tile at (x0, y0) when its four corners
    // agree, else -1.
    int tileTriangle(uint32_t x0, uint32_t y0, bool dest) const
    {
        const int t = findTriangle(mesh, {x0 / width, y0 / height}, dest);
        for (auto [dx, dy] : {std::pair{32, 0}, {0, 32}, {32, 32}})
            if (findTriangle(mesh, {(x0 + dx) / width, (y0 + dy) / height}, dest) != t)
                return -1;
        return t;
    }

    void forward(uint32_t x, uint32_t y, int tile)
    {
        const Vertex p{x / width, y / height};
        const int k = tile >= 0 ? tile : findTriangle(mesh, p, false);
        if (k < 0)
            return;
        const double* a = mesh.tris[size_t(k)].a;
        const int32_t px = clampPixel((a[0] * p.x + a[1] * p.y + a[2]) * width, target.width);
        const int32_t py = clampPixel((a[3] * p.x + a[4] * p.y + a[5]) * height, target.height);
        target.set(uint32_t(px), uint32_t(py));
    }

    // Maps a white pixel of the new image back; true when its source is black.
    bool backwards(uint32_t x, uint32_t y, int tile) const
    {
        const Vertex q{x / width, y / height};
        const int k = tile >= 0 ? tile : findTriangle(mesh, q, true);
        if (k < 0)
            return false;
        const WarpTriangle& t = mesh.tris[size_t(k)];
        const double* a = t.a;
        const double sx = t.invDet * (a[4] * q.x - a[1] * q.y + a[1] * a[5] - a[2] * a[4]) * width;
        const double sy = t.invDet * (a[0] * q.y - a[3] * q.x + a[2] * a[3] - a[0] * a[5]) * height;
        return source.get(uint32_t(clampPixel(sx, source.width)),
                          uint32_t(clampPixel(sy, source.height)));
    }
};

// 0 all white, 1 all black, 2 mixed, over the pixels inside the image.
int tileKind(const Rows& r, uint32_t x0, uint32_t y0)
{
    bool white = true, black = true;
    for (uint32_t y = y0; y < std::min(y0 + 32, r.height); ++y)
        for (uint32_t x = x0; x < std::min(x0 + 32, r.width); ++x)
            (r.get(x, y) ? white : black) = false;
    return white ? 0 : black ? 1 : 2;
}

void forwardPass(Warp& w)
{
    const Rows& s = w.source;
    for (uint32_t y0 = 0; y0 < s.height; y0 += 32)
        for (uint32_t x0 = 0; x0 < s.width; x0 += 32) {
            const int kind = tileKind(s, x0, y0);
            if (kind == 0)
                continue;
            const int tile = w.tileTriangle(x0, y0, false);
            for (uint32_t y = y0; y < std::min(y0 + 32, s.height); ++y)
                for (uint32_t x = x0; x < std::min(x0 + 32, s.width); ++x)
                    if (kind == 1 || s.get(x, y))
                        w.forward(x, y, tile);
        }
}

void fillPass(Warp& w)
{
    Rows& t = w.target;
    for (uint32_t y0 = 0; y0 < t.height; y0 += 32)
        for (uint32_t x0 = 0; x0 < t.width; x0 += 32) {
            if (tileKind(t, x0, y0) != 2)
                continue;
            const int tile = w.tileTriangle(x0, y0, true);
            const uint32_t x1 = std::min(x0 + 32, t.width), y1 = std::min(y0 + 32, t.height);
            // Black outside the tile: neighbours there are never examined.
            const auto black = [&](uint32_t x, int64_t y, const std::vector<uint8_t>& copy) {
                if (x >= x1 || y < y0 || y >= y1)
                    return true;
                return copy[x - x0] != 0;
            };
            for (uint32_t y = y0; y < y1; ++y) {
                std::vector<uint8_t> above(32, 1), here(32, 1), below(32, 1);
                for (uint32_t x = x0; x < x1; ++x) {
                    here[x - x0] = t.get(x, y);
                    if (y > y0)
                        above[x - x0] = t.get(x, y - 1);
                    if (y + 1 < y1)
                        below[x - x0] = t.get(x, y + 1);
                }
                const auto examine = [&](uint32_t x, int64_t ny, const std::vector<uint8_t>& copy) {
                    if (black(x, ny, copy))
                        return;
                    if (w.backwards(x, uint32_t(ny), tile))
                        t.set(x, uint32_t(ny));
                };
                for (uint32_t x = x0; x < x1; ++x) {
                    if (!here[x - x0])
                        continue;
                    const bool rightWhite = !black(x + 1, y, here);
                    examine(x + 1, y, here);
                    examine(x, int64_t(y) - 1, above);
                    if (rightWhite)
                        examine(x + 1, int64_t(y) - 1, above);
                    examine(x, int64_t(y) + 1, below);
                    if (rightWhite)
                        examine(x + 1, int64_t(y) + 1, below);
                }
            }
        }
}

} // namespace

int32_t reditCmdWarp(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    auto* h = static_cast<reditWarp*>(handle);
    if (h->numberOfPoints <= 0)
        return REDIT_OK;
    if (!h->sourcePoint || !h->destPoint)
        return REDIT_E_NOTHING;
    TPicture* cur = st.curImage;
    if (!cur)
        return REDIT_E_NO_IMAGE;
    const uint32_t width = uint32_t(rastGetImageWidth(cur)),
                   height = uint32_t(rastGetImageHeight(cur));
    const size_t count = size_t(h->numberOfPoints);
    // The caller's points are divided in place.
    for (size_t i = 0; i < count; ++i) {
        h->sourcePoint[i].x /= width;
        h->sourcePoint[i].y /= height;
        h->destPoint[i].x /= width;
        h->destPoint[i].y /= height;
    }
    const gPoint p0 = h->sourcePoint[0];
    if (!(p0.x >= 0 && p0.x <= 1 && p0.y >= 0 && p0.y <= 1))
        return REDIT_E_BAD_SIZE;
    if (h->mode != 1 && h->mode != 2)
        return REDIT_OK;

    TPicture* warped = nullptr;
    try {
        Mesh mesh;
        mesh.src = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        mesh.dst = mesh.src;
        for (size_t i = 0; i < count; ++i) {
            mesh.src.push_back({h->sourcePoint[i].x, h->sourcePoint[i].y});
            mesh.dst.push_back({h->destPoint[i].x, h->destPoint[i].y});
        }
        triangulate(mesh, count);
        computeMaps(mesh);

        Rows source, target;
        source.width = target.width = width;
        source.height = target.height = height;
        source.words = target.words = (width + 31) / 32;
        source.bits.assign(size_t(source.words) * height, 0);
        target.bits.assign(source.bits.size(), 0);
        for (uint32_t y = 0; y < height; ++y)
            GetRowWordsTPicture(cur, y, 0, width - 1, nullptr,
                                source.bits.data() + size_t(y) * source.words);
        Warp w{mesh, source, target, double(width), double(height)};
        forwardPass(w);
        if (h->mode == 1)
            fillPass(w);

        warped = rastAllocImage(height, width);
        if (!warped)
            return REDIT_E_MEMORY;
        for (uint32_t y = 0; y < height; ++y)
            if (!PutRowWordsTPicture(warped, y, 0, target.row(y), target.words)) {
                rastFreeImage(warped);
                return REDIT_E_MEMORY;
            }
    } catch (const std::bad_alloc&) {
        if (warped)
            rastFreeImage(warped);
        return REDIT_E_MEMORY;
    }

    // The selection image takes the picture before the warp, the current
    // image the warped one.
    rastUndoDisableImage(st.selImage);
    rastClearImage(st.selImage);
    if (!rastOrImage(st.selImage, cur, 1)) {
        rastClearImage(st.selImage);
        rastFreeImage(warped);
        return REDIT_E_MEMORY;
    }
    rastClearImage(cur);
    const bool ok = rastOrImage(cur, warped, 1) != 0;
    rastFreeImage(warped);
    if (!ok) {
        rastClearImage(cur);
        (void)rastOrImage(cur, st.selImage, 1); // best effort: the picture before the warp
        rastClearImage(st.selImage);
        return REDIT_E_MEMORY;
    }
    return REDIT_OK;
}
