// Polygon selection of the raster: each press adds a vertex; the polygon
// closes on a press on the first vertex or with Shift (from three
// vertices on), or where a new edge crosses an earlier one, the loop
// formed at the crossing being the polygon then. 33460 selects the pixels
// inside the polygon, 33461 the objects inside it; Ctrl inverts the
// remove mode. The right button takes back the last vertex and puts the
// pointer on it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "operations/operate.h"

class VCKOpSelPoly : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // The open polygon through the vertices and the current point.
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnTrackMove(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    // A typed point is a press without keys.
    int OnEnterKey(CFsView* view) override;
    int32_t GetStepPickKind() override { return 0; }
    // Closes the polygon at the current point and selects inside it.
    void ClosePolygon() override;

private:
    // One vertex at `at` with the keys `flags`.
    void AddPoint(uint32_t flags, tagDVT2D at);
    void Close(uint32_t flags);
    // The polygon closed where L → P crosses an earlier edge; false when
    // no edge crosses.
    bool CloseAtCrossing(uint32_t flags);
    // Selects inside `polygon` (sheet mm), then starts over.
    void SelectAndReset(const std::vector<tagDVT2D>& polygon, uint32_t flags);

    tagDVT2D last_{};
    tagDVT2D current_{};
    std::vector<tagDVT2D> vertices_;
};
