// Pen sketch (type 15): free-hand strokes drawn with one pen kind (0 plain,
// 1 textured, 2 marker) and one pen width. Documents older than the
// current stamp cannot hold it; the document writer burns it into raster.
#pragma once

#include <vector>

#include "entities/rsvt.h"
#include "platform/dc.h"

struct tagPENSKETCH {
    int32_t penKind = 0;
    float penWidth = 1.0f; // mm; does not scale
    std::vector<std::vector<tagDVT2D>> strokes;
    DBox box = DBox::Empty(); // last drawn box
    int32_t deviceWidth = 0;
};

class CKRVPenSketch : public CKRsVt, public tagPENSKETCH {
public:
    int32_t StrokeCount() const { return static_cast<int32_t>(strokes.size()); }

    int32_t GetType() const override { return kTypePenSketch; }
    int32_t GetFileSize() const override;
    [[nodiscard]] int Write(ByteStream& file, uint32_t stamp) const override;
    [[nodiscard]] int Read(ByteStream& file, uint32_t stamp) override;
    [[nodiscard]] std::unique_ptr<CKRsVt> Clone() const override;
    // Anti-aliased strokes: kind 0 opaque, 1 textured (pencil), 2 a
    // translucent marker. In ghost mode the strokes show as lines.
    int Draw(CKDrawContext& ctx) override;

    int GetBoundingBox(DBox& box) const override;
    int DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const override;
    int CrossesSegment(tagDVT2D p, tagDVT2D q) const override;

    // Grows the stroke table to n entries, new ones empty; never shrinks.
    [[nodiscard]] int ReserveStrokes(int32_t n);
    // Replaces stroke i by a copy of the points; a negative count or no
    // points empties it. 0 when i is not a stroke.
    [[nodiscard]] int SetStrokePoints(int32_t i, int32_t count, const tagDVT2D* points);

    // One stroke of device width `width` in `colour`; nothing for fewer than
    // two points. Also draws the stroke being drawn by the pen-sketch tool.
    static void DrawStroke(const CKDrawContext& ctx, int32_t kind, int32_t width, Color colour,
                           int32_t count, const tagDVT2D* points);
    // Device points rounded half away from zero.
    static void ToDevicePoints(const CKDrawContext& ctx, int32_t count, const tagDVT2D* points,
                               DcPoint* out);

protected:
    // The strokes' points; the pen width never changes.
    void MapDefiningPoints(const PointMap& map) override
    {
        for (auto& s : strokes)
            map(s);
    }

private:
    void RefreshBox(DBox& box) const;
};

// The 96 × 96 grey pencil texture of pen kind 1.
const StrokeTexture& LoadPenTexture();
// The texture tinted by luminance t of each pixel, alpha 0xA0: channel
// c·t, or 255 − (255 − c)·t on a plain (white) page, so that the grain's
// dark parts come out white and its light parts in the colour.
std::shared_ptr<const StrokeTexture> MakeTintedTextureBrush(bool plain, Color colour);
