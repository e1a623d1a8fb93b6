// Drawing into the image or the scaled selection.
//
// Shapes are drawn black into the drawing target (selImage, or the scaled
// copy in pickImage), which serves as a mask: REDIT_END_RASTERIZE then
// merges it into the image or, when the caller asked for white, removes it
// from the image. The caller's colour therefore lives in the graphics
// context untouched by the shapes themselves.
#include "raster/draw/rast_draw.h"
#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"
#include "raster/edit/redit_selection.h"
#include "raster/edit/redit_state.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/rast_image.h"

#include <cmath>
#include <vector>

namespace {

int32_t drawFailure()
{
    return rastTestLastError(RAST_OUT_OF_MEMORY) ? REDIT_E_DRAW_MEMORY : REDIT_E_MEMORY;
}

struct Scaler {
    double x0, y0, f;
    void point(gPoint& p) const
    {
        p.x = (p.x - x0) * f;
        p.y = (p.y - y0) * f;
    }
    void length(double& r) const { r = std::trunc(r * f); }
    void width(int32_t& w) const { w = static_cast<int32_t>(w * f); }
};

void scaleHandle(int32_t command, void* handle, const Scaler& s)
{
    auto polygon = [&s](gPgon& p) {
        for (int32_t i = 0; i < p.vertexCount && p.vertices; ++i)
            s.point(p.vertices[i]);
        gPoint lo{p.extents.xmin, p.extents.ymin}, hi{p.extents.xmax, p.extents.ymax};
        s.point(lo);
        s.point(hi);
        p.extents = {lo.x, lo.y, hi.x, hi.y};
    };
    switch (command) {
    case REDIT_POINT: {
        auto* h = static_cast<reditPoint*>(handle);
        s.point(h->source);
        s.width(h->width);
        break;
    }
    case REDIT_LINE: {
        auto* h = static_cast<reditLine*>(handle);
        gPoint a{h->source.x1, h->source.y1}, b{h->source.x2, h->source.y2};
        s.point(a);
        s.point(b);
        h->source = {a.x, a.y, b.x, b.y};
        s.width(h->width);
        break;
    }
    case REDIT_CIRCLE: {
        auto* h = static_cast<reditCircle*>(handle);
        gPoint c{h->source.xcenter, h->source.ycenter};
        s.point(c);
        h->source.xcenter = c.x;
        h->source.ycenter = c.y;
        s.length(h->source.radius);
        s.width(h->width);
        break;
    }
    case REDIT_ARC: {
        auto* h = static_cast<reditArc*>(handle);
        gPoint c{h->source.xcenter, h->source.ycenter};
        s.point(c);
        h->source.xcenter = c.x;
        h->source.ycenter = c.y;
        s.length(h->source.radius);
        s.width(h->width);
        break;
    }
    case REDIT_PLINE: {
        auto* h = static_cast<reditPLine*>(handle);
        polygon(h->source);
        s.width(h->width);
        break;
    }
    case REDIT_POLYGON:
    case REDIT_FONT: polygon(static_cast<reditPolygon*>(handle)->poly); break;
    default: break;
    }
}

bool nearStart(const gPoint& v, const gExtents& box, const gPoint& first)
{
    const bool inBox = v.x >= box.xmin && v.x <= box.xmax && v.y >= box.ymin && v.y <= box.ymax;
    return inBox || (std::fabs(v.x - first.x) < 1.0 && std::fabs(v.y - first.y) < 1.0);
}

// Splits an outline list into closed rings: a ring leaves the area of its
// first edge, comes back to it and ends where it leaves it again. Each ring
// is closed on its own copy of the vertices; the caller's list is read only.
std::vector<std::vector<gPoint>> splitRings(const gPgon& poly)
{
    std::vector<std::vector<gPoint>> rings;
    const int32_t n = poly.vertices ? poly.vertexCount : 0;
    int32_t i = 0;
    while (i < n) {
        std::vector<gPoint> ring{poly.vertices[i]};
        const gPoint first = poly.vertices[i];
        gExtents box{first.x, first.y, first.x, first.y};
        if (i + 1 < n) {
            const gPoint& second = poly.vertices[i + 1];
            ring.push_back(second);
            box = {std::fmin(first.x, second.x), std::fmin(first.y, second.y),
                   std::fmax(first.x, second.x), std::fmax(first.y, second.y)};
        }
        int32_t j = i + 2;
        int phase = 0; // 0 still near the start, 1 away, 2 back near
        for (; j < n; ++j) {
            const bool isNear = nearStart(poly.vertices[j], box, first);
            if (phase == 0 && !isNear)
                phase = 1;
            else if (phase == 1 && isNear)
                phase = 2;
            else if (phase == 2 && !isNear)
                break;
            ring.push_back(poly.vertices[j]);
        }
        ring.back() = first;
        rings.push_back(std::move(ring));
        i = j;
    }
    return rings;
}

gPgon ringPolygon(std::vector<gPoint>& ring)
{
    gExtents box{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
    for (const gPoint& v : ring) {
        box.xmin = std::fmin(box.xmin, v.x);
        box.ymin = std::fmin(box.ymin, v.y);
        box.xmax = std::fmax(box.xmax, v.x);
        box.ymax = std::fmax(box.ymax, v.y);
    }
    return gPgon{box, static_cast<int32_t>(ring.size()), 1, ring.data()};
}

// Outlines with holes: the rings are combined even-odd, so a ring inside a
// ring makes a hole, and the result is ORed into the target.
int32_t drawFont(TPicture* target, const gPgon& poly, const rastGC& gc)
{
    std::vector<std::vector<gPoint>> rings = splitRings(poly);
    if (rings.empty())
        return REDIT_OK;
    if (rings.size() == 1) {
        const gPgon p = ringPolygon(rings[0]);
        return rastDrawFilledPolygonDbl(target, &p, &gc) ? REDIT_OK : drawFailure();
    }
    // Scratch pictures of their own: the target may be pickImage itself.
    TPicture* combined = rastAllocRegisterImage(target);
    TPicture* ringImage = combined ? rastAllocRegisterImage(target) : nullptr;
    int32_t status = ringImage ? REDIT_OK : REDIT_E_DRAW_MEMORY;
    for (size_t r = 0; status == REDIT_OK && r < rings.size(); ++r) {
        rastClearImage(ringImage);
        const gPgon p = ringPolygon(rings[r]);
        if (!rastDrawFilledPolygonDbl(ringImage, &p, &gc) || !rastXorImage(combined, ringImage, 0))
            status = drawFailure();
    }
    if (status == REDIT_OK && !rastOrImage(target, combined, 0))
        status = drawFailure();
    if (ringImage)
        rastFreeImage(ringImage);
    if (combined)
        rastFreeImage(combined);
    return status;
}

} // namespace

int32_t reditDrawShape(int32_t command, void* handle)
{
    RasterEditState& st = reditState();
    switch (command) {
    case REDIT_POINT:
    case REDIT_LINE:
    case REDIT_ARC:
    case REDIT_CIRCLE:
    case REDIT_PLINE:
    case REDIT_POLYGON:
    case REDIT_FONT: break;
    default: return REDIT_OK; // the other picks draw nothing
    }
    if (!st.curImage)
        return REDIT_E_NO_IMAGE;
    if (st.scaled) {
        scaleHandle(command, handle, Scaler{st.scaleOrigin.x, st.scaleOrigin.y, st.scaleFactor});
        st.drawTarget = st.pickImage;
    } else {
        st.drawTarget = st.selImage;
    }
    TPicture* target = st.drawTarget;
    rastGC gc = st.gc;
    gc.color = 1;
    // A stroked shape: its handle's source drawn at its width, 1 at the least.
    const auto stroke = [&](const auto* h, auto draw) {
        gc.lineWidth = h->width <= 1 ? 1 : h->width;
        return draw(target, &h->source, &gc);
    };
    int ok = 0;
    switch (command) {
    case REDIT_POINT: ok = stroke(static_cast<const reditPoint*>(handle), rastPoint); break;
    case REDIT_LINE: ok = stroke(static_cast<const reditLine*>(handle), rastLine); break;
    case REDIT_ARC: ok = stroke(static_cast<const reditArc*>(handle), rastDrawArc); break;
    case REDIT_CIRCLE: ok = stroke(static_cast<const reditCircle*>(handle), rastDrawCircle); break;
    case REDIT_PLINE: ok = stroke(static_cast<const reditPLine*>(handle), rastDrawPline); break;
    case REDIT_POLYGON:
        gc.lineWidth = 1;
        ok = rastDrawFilledPolygon(target, &static_cast<const reditPolygon*>(handle)->poly, &gc);
        break;
    default:
        gc.lineWidth = 1;
        return drawFont(target, static_cast<const reditPolygon*>(handle)->poly, gc);
    }
    return ok ? REDIT_OK : drawFailure();
}

int32_t reditCmdBeginRasterize(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    st.picking = 0;
    st.scaleFactor = 1.0;
    if (!st.curImage)
        return REDIT_E_NO_IMAGE;
    rastUndoResetImage(st.curImage);
    rastUndoDisableImage(st.selImage);
    rastClearImage(st.selImage);
    st.drawTarget = st.selImage;
    st.gc.color = *static_cast<const int32_t*>(handle) != 0 ? 1 : 0;
    return REDIT_OK;
}

int32_t reditCmdEndRasterize(int32_t, void*)
{
    RasterEditState& st = reditState();
    if (!st.curImage)
        return REDIT_E_NO_IMAGE;
    rastUndoEnableImage(st.curImage);
    int32_t status = REDIT_OK;
    if (st.gc.color == 1) {
        reditDisplayInColor(st.selImage, st.fgColor);
        status = reditMergeBack();
        if (status == REDIT_OK) {
            rastClearImage(st.addedImage);
            // The cleared state becomes the undo state; the drawn pixels
            // stay.
            TPicture* holder = st.wholeImage ? st.curImage : st.selImage;
            rastUndoEnableImage(holder);
            rastClearImage(holder);
            rastUndoToggleImage(holder);
        }
    } else {
        if (!rastAndNotImage(st.curImage, st.selImage, 0))
            status = REDIT_E_MEMORY;
        reditDisplayInColor(st.selImage, st.bgColor);
    }
    st.gc.color = 1;
    return status;
}
