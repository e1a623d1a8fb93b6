// Fill and hatch drawing: a boundary's polygon (or the exclusive-or of all
// a fill's polygons) becomes the clip region and the pattern is generated
// over the bounding box, so the region cuts it to the boundary.
//
//   DrawFillRegion     all boundaries of a fill under one pattern; also the
//                      preview of the hatch input
//   FillRandom         the fixed 15-bit generator of the random patterns
//   DrawFillPattern    one pattern over a box in millimetres
//
// Pattern parameters come from files: spacings, cell sizes and block steps
// at or below zero are clamped, and no pattern draws more than
// kMaxFillLines lines, which also ends graded lines that converge (a growth
// factor below one).
#pragma once

#include <cstdint>
#include <vector>

#include "entities/draw/draw_context.h"

class CKRVFill;

constexpr double kMinFillSpacing = 0.01;  // mm
constexpr int64_t kMaxFillLines = 200000; // strokes per pattern

// A spacing or step from a file: finite and at least kMinFillSpacing.
double FillSafeSpacing(double v);
// An angle in degrees reduced into [0, 180] as repeated steps of 180 would
// reduce it (190 → 10, 360 → 180, −30 → 150, −180 → 0), without a loop
// that a huge angle would stall.
double FillReduceHalfTurn(double deg);

// rand() as the patterns were designed with: x = x·214013 + 2531011, the
// result bits 16 … 30. Seeded with 0 for every pattern, so redraws agree.
class FillRandom {
public:
    explicit FillRandom(uint32_t seed = 0) : state_(seed) {}
    int32_t Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int32_t>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};

// `params` may be null (type 15 then fills opaque); `vertices` are the
// first boundary's, read by types 10 and 11.
void DrawFillPattern(CKDrawContext& ctx, const DBox& box, int32_t type, const double* params,
                     int paramCount, const std::vector<tagDVT2D>& vertices);
void DrawFillRegion(const CKRVFill& fill, CKDrawContext& ctx, int32_t type, const double* params,
                    int paramCount);
// Each channel (a + b) / 2 as the translucent fill mixes raster runs.
Color MixColorsEven(Color a, Color b);

// The clip box before a fill, and whether anything clipped at all.
struct SavedClip {
    DcRect box;
    bool clipped = false;

    explicit SavedClip(const DeviceContext& dc)
    {
        clipped = dc.clipRegion().has_value() || dc.clipRect().has_value();
        if (dc.clipBox(box) == ClipKind::Error)
            box = {};
    }
    void Restore(DeviceContext& dc) const
    {
        dc.selectClipRegion(nullptr);
        if (clipped && !box.isEmpty())
            dc.intersectClipRect(box.left, box.top, box.right, box.bottom);
    }
};

// The box of a boundary's vertices.
DBox BoxOf(const std::vector<tagDVT2D>& v);
