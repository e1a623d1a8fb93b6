// Text-sized object selection: the finder of the REDIT_TEXTWINDOW and
// REDIT_TEXTLINE picks.
//
//   reditPickText   takes the text-sized objects of a window, or of a band
//                   along a line, from the source into the target
//
// Method. The region's pixels R leave the source. Objects of character size
// (extents between the two limits) become the candidates C. The rest of R
// is converted to vectors: long lines, arcs and circles among the results
// are picked out of R and go back to the source, which frees characters
// that touched them; what then remains of R up to five times the character
// size joins C. Candidates that the region's outline cuts go back, as does
// everything else of R; C is what the pick takes.
//
// Pictures: R is pickImage, A is addedImage; C and the scratch line image
// L are made for the call. Every stop gives the source back all it held
// and the target none of the region's pixels.
//
// Cost: the conversion runs on the region without its character-sized
// objects only, and the region never exceeds the search window.
#include "r2vtool/r2v_entry.h"
#include "raster/draw/rast_draw.h"
#include "raster/draw/rast_select.h"
#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"
#include "raster/edit/redit_state.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/rast_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// One result of the conversion in whole pixels (1/1024 pixel divided by
// 1024, truncated toward zero).
struct VectorRecord {
    int32_t kind;
    int32_t v[8];
};

std::vector<VectorRecord>* gRecords = nullptr; // the running pick's list

void collectRecord(int32_t kind, const int32_t* data, V_record*)
{
    if (!gRecords)
        return;
    VectorRecord r{kind, {}};
    const int count = kind == R2V_KIND_TRIANGLE ? 6 : 8;
    for (int i = 0; i < count; ++i)
        r.v[i] = data[i] / 1024;
    gRecords->push_back(r);
}

void noProgress(int32_t) {}

struct Limits {
    uint32_t min;
    uint32_t max;
};

// Owns the scratch pictures of one pick.
struct Scratch {
    TPicture* C = nullptr;
    TPicture* L = nullptr;
    ~Scratch()
    {
        if (C)
            rastFreeImage(C);
        if (L)
            rastFreeImage(L);
    }
};

int32_t failureStatus()
{
    return rastTestLastError(RAST_OUT_OF_MEMORY) ? REDIT_E_MEMORY : REDIT_E_NOTHING;
}

// The region in R leaves the source. The region is black in R on entry.
int32_t takeRegion()
{
    RasterEditState& st = reditState();
    TPicture *S = st.curImage, *R = st.pickImage;
    if (!rastAndImage(R, S, 0)) {
        rastClearImage(R);
        return REDIT_E_MEMORY;
    }
    if (!rastAndNotImage(S, R, 0)) {
        (void)rastOrImage(S, R, 0); // whatever left already comes back
        rastClearImage(R);
        return REDIT_E_MEMORY;
    }
    return REDIT_OK;
}

// A stop: the source gets back every picture's pixels, the target loses
// them, R and A are cleared.
int32_t giveBack(int32_t status, TPicture* C, bool fromTarget)
{
    RasterEditState& st = reditState();
    TPicture *S = st.curImage, *T = st.selImage, *R = st.pickImage, *A = st.addedImage;
    for (TPicture* p : {R, A, C}) {
        if (!p)
            continue;
        (void)rastOrImage(S, p, 0); // a failure here has no better way out
        if (fromTarget)
            (void)rastAndNotImage(T, p, 0);
    }
    rastClearImage(R);
    rastClearImage(A);
    return status;
}

// Picks the raster of one long line, arc or circle out of R into L and
// gives it back to the source (and into A). OK also when nothing is found.
int32_t giveBackGraphic(const VectorRecord& r, uint32_t max, TPicture* L)
{
    RasterEditState& st = reditState();
    TPicture *S = st.curImage, *R = st.pickImage, *A = st.addedImage;
    constexpr double pi = 3.141592654;
    const int32_t* v = r.v;
    double measure = 0;
    int found = 0;
    rastClearLastError();
    switch (r.kind) {
    case R2V_KIND_LINE: {
        const float dx = float(v[2] - v[0]), dy = float(v[3] - v[1]);
        const float length = std::sqrt(dx * dx + dy * dy);
        if (!(length > float(max) && length >= 5))
            return REDIT_OK;
        rastClearImage(L);
        const gLine line{double(v[0]), double(v[1]), double(v[2]), double(v[3])};
        gLine fit{};
        found = rastSelectLine(R, L, &line, 0, 0, 0, &fit, &measure);
        if (found)
            (void)rastSetGCLineWidth(&st.gc, measure * 1.2);
        break;
    }
    case R2V_KIND_ARC: {
        const double cx = v[0], cy = v[1], radius = v[2];
        const double sx = v[3], sy = v[4], ex = v[5], ey = v[6];
        double sweep = std::atan2(ex - cx, ey - cy) - std::atan2(sx - cx, sy - cy);
        if (sweep < 0)
            sweep += 6.283185307;
        const double length = radius * sweep;
        if (!(length >= max * pi && length >= 5))
            return REDIT_OK;
        rastClearImage(L);
        const gArc arc{cx, cy, radius, std::atan2(cy - sy, sx - cx), std::atan2(cy - ey, ex - cx)};
        gArc fit{};
        found = rastSelectArc(R, L, &arc, 0, 0, 0, &fit, &measure);
        if (found)
            (void)rastSetGCLineWidth(&st.gc, measure);
        break;
    }
    case R2V_KIND_CIRCLE: {
        const double radius = v[2];
        const double circumference = radius * 6.28318530718;
        if (!(circumference >= max * pi && circumference >= 5))
            return REDIT_OK;
        rastClearImage(L);
        const gCirc circle{double(v[0]), double(v[1]), radius};
        gCirc fit{};
        found = rastSelectCircle(R, L, &circle, 1, 1, &fit, &measure);
        if (found)
            (void)rastSetGCLineWidth(&st.gc, measure);
        break;
    }
    default: return REDIT_OK; // triangles and flagged kinds are not graphics to give back
    }
    if (!found)
        return rastGetLastError() == RAST_NO_ERROR ? REDIT_OK : failureStatus();
    if (!rastOrImage(S, L, 0) || !rastOrImage(A, L, 0))
        return REDIT_E_MEMORY;
    return REDIT_OK;
}

// Steps 5 to 8 of the core, after the graphics went back to the source.
int32_t selectCandidates(const gExtents& w, Limits limits, const gPgon& outline, TPicture* C,
                         TPicture* L)
{
    RasterEditState& st = reditState();
    TPicture *S = st.curImage, *T = st.selImage, *R = st.pickImage, *A = st.addedImage;
    if (!rastAndNotImage(R, A, 0))
        return REDIT_E_MEMORY;
    rastClearImage(L);
    rastClearLastError();
    if (!rastSelectWindowObjects(R, L, &w, 1, limits.min, 5.0 * limits.max, 0) &&
        rastGetLastError() != RAST_NO_ERROR)
        return failureStatus();
    if (!rastOrImage(C, L, 0))
        return REDIT_E_MEMORY;
    // The candidates the outline cuts go back to the source.
    rastClearLastError();
    if (!rastSelectObjectPolyLines(C, A, &outline, &w, &st.gc)) {
        if (rastGetLastError() != RAST_NO_ERROR)
            return failureStatus();
        rastClearImage(A); // nothing cut
    }
    if (!rastAndNotImage(C, A, 0) || !rastOrImage(S, A, 0))
        return REDIT_E_MEMORY;
    // Everything else of the region is back in the image.
    if (!rastAndNotImage(R, C, 0) || !rastOrImage(S, R, 1))
        return REDIT_E_MEMORY;
    rastClearImage(A);
    if (!rastOrImage(R, C, 0) || !rastOrImage(A, C, 0) || !rastOrImage(T, C, 0) ||
        !rastAndNotImage(R, S, 0))
        return REDIT_E_MEMORY;
    return REDIT_OK;
}

// The region's pixels are in R and out of the source.
int32_t core(const gExtents& w, Limits limits, const gPgon& outline)
{
    RasterEditState& st = reditState();
    TPicture* R = st.pickImage;
    st.gc.color = 1;
    (void)rastPackWhiteImage(R); // packing only saves memory
    Scratch scratch;
    rastClearLastError();
    scratch.C = rastAllocRegisterImage(R);
    scratch.L = scratch.C ? rastAllocRegisterImage(R) : nullptr;
    if (!scratch.L)
        return giveBack(failureStatus(), nullptr, false);
    TPicture *C = scratch.C, *L = scratch.L;

    rastClearLastError();
    if (!rastSelectWindowObjects(R, C, &w, 1, limits.min, limits.max, 0) &&
        rastGetLastError() != RAST_NO_ERROR)
        return giveBack(failureStatus(), C, false);
    if (!rastAndNotImage(R, C, 0))
        return giveBack(REDIT_E_MEMORY, C, false);

    std::vector<VectorRecord> records;
    gRecords = &records;
    vrSetProgressFunc(noProgress);
    // A failed conversion leaves fewer graphics to give back; the outline
    // test below still keeps the pick to whole objects.
    (void)rastCadR2v(R, 10.0, 0, 10.0, 0, 1, 0, collectRecord, nullptr, 0, 0, 0, 0);
    gRecords = nullptr;

    for (auto r = records.rbegin(); r != records.rend(); ++r) {
        const int32_t status = giveBackGraphic(*r, limits.max, L);
        if (status != REDIT_OK)
            return giveBack(status, C, false);
    }
    const int32_t status = selectCandidates(w, limits, outline, C, L);
    if (status != REDIT_OK)
        return giveBack(status, C, true);
    return REDIT_OK;
}

bool positive(const gExtents& w)
{
    return w.xmax - w.xmin > 0 && w.ymax - w.ymin > 0;
}

int32_t textWindow(reditTextWindow& h)
{
    const gExtents w = reditClampWindow(h.Window);
    if (!positive(w))
        return REDIT_OK;
    const double width = w.xmax - w.xmin, height = w.ymax - w.ymin;
    uint32_t &min = h.CharSizeMin, &max = h.CharSizeMax;
    if (max < min)
        std::swap(min, max);
    if (max == min)
        max = min + 1;
    if (min >= width)
        min = static_cast<uint32_t>(width - 1);
    if (min >= height)
        min = static_cast<uint32_t>(height - 1);
    if (max >= width && max >= height)
        max = static_cast<uint32_t>(std::max(width, height) - 1);

    RasterEditState& st = reditState();
    st.gc.color = 1;
    gPoint corners[5] = {
        {w.xmin, w.ymin}, {w.xmin, w.ymax}, {w.xmax, w.ymax}, {w.xmax, w.ymin}, {w.xmin, w.ymin}};
    const gPgon outline{w, 5, 1, corners};
    rastClearImage(st.pickImage);
    const gPoint a{w.xmin, w.ymin}, b{w.xmax, w.ymax};
    rastClearLastError();
    if (!rastDrawFilledRectangle(st.pickImage, &a, &b, &st.gc)) {
        rastClearImage(st.pickImage);
        return failureStatus();
    }
    const int32_t status = takeRegion();
    if (status != REDIT_OK)
        return status;
    return core(w, {min, max}, outline);
}

int32_t textLine(reditTextLine& h)
{
    uint32_t &min = h.CharSizeMin, &max = h.CharSizeMax;
    if (max == min)
        max = min + 1;
    if (max < min)
        std::swap(min, max);
    const gLine& l = h.SourceLine;
    const double m = max;
    const gExtents w = reditClampWindow({std::min(l.x1, l.x2) - m, std::min(l.y1, l.y2) - m,
                                         std::max(l.x1, l.x2) + m, std::max(l.y1, l.y2) + m});
    if (!positive(w))
        return REDIT_OK;

    RasterEditState& st = reditState();
    st.gc.color = 1;
    // The band of width max along the line, its corners kept to the window.
    const double theta = std::atan2(l.y2 - l.y1, l.x2 - l.x1);
    const double ox = -std::sin(theta) * m / 2, oy = std::cos(theta) * m / 2;
    auto kept = [&w](double x, double y) {
        return gPoint{std::clamp(x, w.xmin, w.xmax), std::clamp(y, w.ymin, w.ymax)};
    };
    gPoint band[5] = {kept(l.x1 + ox, l.y1 + oy), kept(l.x2 + ox, l.y2 + oy),
                      kept(l.x2 - ox, l.y2 - oy), kept(l.x1 - ox, l.y1 - oy),
                      kept(l.x1 + ox, l.y1 + oy)};
    gExtents box{band[0].x, band[0].y, band[0].x, band[0].y};
    for (const gPoint& p : band)
        box = {std::min(box.xmin, p.x), std::min(box.ymin, p.y), std::max(box.xmax, p.x),
               std::max(box.ymax, p.y)};
    const gPgon outline{box, 5, 1, band};
    rastClearImage(st.pickImage);
    rastGC gc = st.gc;
    gc.lineWidth = 1;
    rastClearLastError();
    if (!rastDrawFilledPolygon(st.pickImage, &outline, &gc)) {
        rastClearImage(st.pickImage);
        return failureStatus();
    }
    (void)rastPackBlackImage(st.pickImage); // packing only saves memory
    const int32_t status = takeRegion();
    if (status != REDIT_OK)
        return status;
    return core(w, {min, max}, outline);
}

} // namespace

int32_t reditPickText(int32_t command, void* handle)
{
    if (command == REDIT_TEXTWINDOW)
        return textWindow(*static_cast<reditTextWindow*>(handle));
    return textLine(*static_cast<reditTextLine*>(handle));
}
