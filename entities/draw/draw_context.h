// What every entity Draw shares: the draw context that the view, printing
// and rasterizing prepare, with the pen state and the drag-preview
// ("ghost") record it carries, the pen replacement, the colour an entity is
// drawn in, the ghost transform and the draw-context curve primitives that
// dimensions draw through.
//
//   CKDrawContext          the context: device context, page origin, scales,
//                          passes and flags, pen state and ghost record;
//                          DrawingToLogical, ToDevice
//   IndexedPenColor, SelectionColor, DefaultPenColor
//                          colours of the option values' PenColorTable
//   PenState               the context's pen cache; SelectPenColor,
//                          SelectPenWidth, SelectLineTypePen
//   GhostTransform         the drag preview's point mapping (ghost_draw.h)
//   HalfDegreeSineTable    sin(i/2°), i = 0 … 180
//   ChooseArcStepDegrees, TessellateCircleDevice, TessellateArcDevice,
//   TessellateEllipticArcDevice   curves in whole half-degree steps
//   DrawCircleCtx, DrawArcCtx, DrawEllipticArcCtx, DrawPolylineCtx,
//   OutputPolyline, PolylineRounded
//
// Coordinates. A sheet point (x, y) in millimetres maps to the context's
// logical point (ox + T(sx·x + 0.5), oy + T(sy·y + 0.5)), T truncating
// toward zero and (ox, oy) the top-left of the page rectangle. The curve
// primitives keep device doubles (sx·x + ox) and round half away from zero
// only when they emit. The view normally draws in MapMode::Text, where
// logical and device units agree.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "entities/draw/ghost_draw.h"
#include "environment/option_values.h"
#include "geometry/dvt2d.h"
#include "platform/dc.h"

class CKRsVt;

// ---------------------------------------------------------------- colours

// The colour of entry PenColorTable[i], for the entries that hold an index.
Color IndexedPenColor(int entry);
Color SelectionColor();
Color DefaultPenColor();

// ---------------------------------------------------------------- the view

// What the drawing reads of the view it draws for.
struct DrawView {
    DcRect clientRect;             // bounds the output of the curve primitives
    int32_t fullRedraw = 0;        // groups refresh extents and do not cull
    DBox visibleSheet{0, 0, 0, 0}; // millimetres: min x, min y, max x, max y
};

// One run of the raster display's drawn runs: from `start` to (endX, start.y).
struct RasterRun {
    DcPoint start;
    int32_t endX = 0;
    Color color = 0;
};

// ---------------------------------------------------------------- the context

// The pen last selected into the context's device context by entity
// drawing; a pen is made only when colour, style or width differ, so a run
// of entities of one colour and width costs one pen. A rendering resets it.
struct PenStateRecord {
    Color color = 0;
    int32_t style = 0; // PenStyle values 0 … 4
    int32_t width = 1; // device units
};

struct CKDrawContext {
    const DrawView* view = nullptr;
    DeviceContext* dc = nullptr;
    DcRect page;         // left, top: the device origin of the sheet
    double scaleX = 1.0; // device units per millimetre
    double scaleY = 1.0;
    int32_t externalPen = 0; // the caller has set pen, colour and mix mode
    int32_t drawPass = 0;    // 0 unselected, 1 selected entities, 3 all
    uint32_t vectorMode = 0;
    std::vector<int32_t> layerVisible; // by layer index; missing layers are visible
    uint32_t activeLayer = 0;
    int32_t rasterBand = 0;    // raster-printer band pass
    int32_t bandOffset = 0;    // first device row of the band being printed
    int32_t vectorPass = 0;    // raster-printer vector pass
    int32_t rasterPresent = 0; // some layer holds raster
    double printerRatio = 1.0; // printer to view resolution
    // The raster display's drawn runs, which translucent fills let show.
    std::span<const RasterRun> rasterRuns;
    PenStateRecord PenState;
    // Active only in the context of a drag preview.
    GhostDrawStateRecord GhostDrawState;

    bool IsPrinting() const { return dc && dc->isPrinting(); }
    // The device's TECHNOLOGY capability, 1 (raster display) without one.
    int32_t DeviceTechnology() const;
    // During the band pass of a raster printer entities draw nothing.
    bool SkipsEntities() const { return rasterBand != 0 && vectorPass == 0; }
    bool IsLayerVisible(int32_t layer) const;

    DcPoint ToDevice(tagDVT2D p) const;
    void DrawingToLogical(int count, const tagDVT2D* points, DcPoint* out) const;
    // Device doubles, unrounded.
    tagDVT2D ToDeviceDouble(tagDVT2D p) const
    {
        return {scaleX * p.x + page.left, scaleY * p.y + page.top};
    }

    // The device square (left, top, right, bottom) of a circle: each bound
    // T(scale·(c ∓ r) + 0.5) + origin.
    DcRect CircleSquare(tagDVT2D centre, double r) const;
    // The segment with the current pen, ends rounded half away from zero.
    void DrawLine(tagDVT2D a, tagDVT2D b) const;

    void DrawCircleCtx(tagDVT2D centre, double radius) const;
    // Laid out as the arc entity's data; flag 0 runs from the start through
    // increasing angles to the end.
    struct ArcRecord {
        tagDVT2D centre;
        double radius = 0.0;
        tagDVT2D start;
        tagDVT2D end;
        int32_t direction = 0;
    };
    struct EllipticArcRecord {
        tagDVT2D centre;
        tagDVT2D start;
        tagDVT2D end;
        double a = 0.0;
        double b = 0.0;
        double rot = 0.0;
        int32_t direction = 0;
    };
    void DrawArcCtx(const ArcRecord& arc) const;
    void DrawEllipticArcCtx(const EllipticArcRecord& arc) const;
    // Separate segments between consecutive points; 0 for fewer than two.
    int DrawPolylineCtx(int count, const tagDVT2D* points) const;
    // Device doubles to one rounded polyline; a polyline that starts outside
    // the view has its first segment clipped (see the .cpp).
    void OutputPolyline(int count, const tagDVT2D* points) const;
    // The polygon's clip region in device units (through the context's
    // mapping); none when there is no device context, no view or no area.
    std::optional<Region> RegionFromPolygon(int count, const tagDVT2D* points) const;
};

// Clips a segment of logical points to the clip box of the context: true
// when some of it may show. The box is taken one unit wider on the left and
// top, since the clip test keeps only what lies strictly inside and the
// first row and column of the box are drawable.
bool ClipToClipBox(const DcRect& clipBox, tagDVT2D& a, tagDVT2D& b);

// Truncation toward zero, saturating far outside the 32-bit range so that
// hostile coordinates stay defined. Inline: every point drawn passes here.
inline int32_t TruncToInt(double v)
{
    // NaN and values beyond the device range saturate.
    if (!(v > -2.0e9))
        return v != v ? 0 : -2000000000;
    if (v > 2.0e9)
        return 2000000000;
    return static_cast<int32_t>(v);
}
// Half away from zero.
inline int32_t RoundHalfAway(double v)
{
    return v < 0 ? -TruncToInt(-v + 0.5) : TruncToInt(v + 0.5);
}

// ---------------------------------------------------------------- pen state

// Starts a rendering: style 0, width 1 and the colour.
void ResetPenState(CKDrawContext& ctx, Color color);
// The pen functions select into the context's device context, which must
// be set. Makes the colour current: text colour and a new pen of the
// current style and width.
void SelectPenColor(CKDrawContext& ctx, Color color);
// Solid pen of the width (1 is asked for as the cosmetic 0); new only when
// the width or style differ.
void SelectPenWidth(CKDrawContext& ctx, int32_t width);
// The platform pen style of the line type: styled pens are cosmetic.
void SelectLineTypePen(CKDrawContext& ctx, int32_t lineType, int32_t width);
// Pen width in device units of a width class at a scale.
int32_t PenWidthOfClass(int32_t widthClass, double scale);

// ---------------------------------------------------------------- ghost

// O + rotate(s·(P − B), a) by the context's ghost record, still in
// millimetres; scales below 1e-12 are ignored.
tagDVT2D GhostTransform(const CKDrawContext& ctx, tagDVT2D p);

// ---------------------------------------------------------------- the Draw skeleton

// Steps shared by every kind's Draw. Begin returns false when the entity
// is skipped (raster band pass); otherwise it resolves and selects the
// colour, and outside ghost mode the solid pen of `penWidth` (negative:
// leave the width). End restores the default colour after an unselected
// entity.
bool BeginEntityDraw(const CKRsVt& entity, CKDrawContext& ctx, int32_t penWidth);
void EndEntityDraw(const CKRsVt& entity, CKDrawContext& ctx);
// The logical point of a sheet point, through the ghost transform in
// ghost mode.
inline DcPoint MapEntityPoint(const CKDrawContext& ctx, tagDVT2D p)
{
    return ctx.ToDevice(ctx.GhostDrawState.active ? GhostTransform(ctx, p) : p);
}

// ---------------------------------------------------------------- curves

// S[i] = sin(i · 0.5°) for i = 0 … 179, S[180] = 1.
extern const std::array<double, 181> HalfDegreeSineTable;

// Step in degrees for a device radius (see the .cpp for the bands).
double ChooseArcStepDegrees(double r, bool printing, double divisor, bool plotter);
// A step of d degrees as whole half-degrees: 180 div (180 div T(2d)).
int32_t HalfDegreeStep(double degrees);

// Without a buffer each returns the point count it would write.
int TessellateCircleDevice(tagDVT2D centre, double r, tagDVT2D* buffer, int32_t step);
int TessellateArcDevice(tagDVT2D centre, tagDVT2D start, tagDVT2D end, double r, tagDVT2D* buffer,
                        int32_t step, bool forward, double* lengthOut);
int TessellateEllipticArcDevice(tagDVT2D centre, tagDVT2D start, tagDVT2D end, double a, double b,
                                double phi, tagDVT2D* buffer, int32_t step, bool forward,
                                double* lengthOut);

// One polyline call with each coordinate rounded half away from zero.
void PolylineRounded(DeviceContext& dc, int count, const tagDVT2D* points);

inline DcPoint CKDrawContext::ToDevice(tagDVT2D p) const
{
    return {TruncToInt(scaleX * p.x + 0.5) + page.left, TruncToInt(scaleY * p.y + 0.5) + page.top};
}
