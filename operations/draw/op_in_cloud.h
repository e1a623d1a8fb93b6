// The revision cloud: a closed chain of arcs around a clicked polygon, or
// around the axis-parallel rectangle of two clicked corners, appended as
// one entity group.
//
//   VCKOpInCloud   33530, the input operation
//   MakeCloudArcs  the arcs of a closed polygon
//
// The arcs, side after side in the polygon's order: a side of length u
// gets w = ⌊u / L⌋ arcs of chord u / w when the rest u − wL is under a
// tenth of u, else w arcs of chord L and one arc over the rest; a side
// shorter than L gets one arc over the whole side. An arc's middle rises
// h over its chord, a rest arc's h · (chord / L), so every side ends
// exactly at its corner. Sides without length make no arc. The bulge goes
// away from the polygon: a probe 1 mm beside the first side's middle is
// counted inside or outside by a ray towards −x; the reverse mode turns
// every bulge inwards. Where the first arc of a side and the last of the
// side before cross a second time, both are cut back to that crossing, so
// corners join without a loop.
//
// The pitch h and the maximum length L come from the settings
// "CloudPitch" and "CloudMaxlen" at Begin and go back to them, written to
// the settings file, when the operation is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "entities/arc.h"
#include "entities/polyline.h"
#include "operations/operate.h"

// The undo record type of a committed cloud.
inline constexpr int32_t kCloudUndo = 61;

// The arcs of the closed polygon (the last point joins the first) with
// pitch h and maximum chord L (both > 0); reverseSign −1 turns the bulges
// inwards. Direction flag 0, no attributes.
std::vector<std::unique_ptr<CKRVArc>> MakeCloudArcs(std::span<const tagDVT2D> polygon, double pitch,
                                                    double maxLength, int reverseSign);

class VCKOpInCloud : public VCKOperate {
public:
    VCKOpInCloud();
    // Stores the pitch and the maximum length in the settings and writes
    // both to the settings file.
    ~VCKOpInCloud() override;

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // 101, and the finish button 112 from two fixed points.
    std::vector<int32_t> GetOptionControls() const override;
    // Takes the settings and asks for the parameters at once. 1.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    // 112 appends the cloud of the fixed points.
    int OnOptionCommand(int32_t control) override;

    // The cloud dialog with the pitch and the maximum length; on OK with
    // both above 0 they are taken (mm) with the reverse mode. kIdOk, or
    // kIdCancel for Cancel and for a length not above 0.
    virtual int EditCloudParams();

    double Pitch() const { return pitch_; }
    double MaxLength() const { return maxLength_; }
    int ReverseSign() const { return reverseSign_; }
    // The clicked points, the moving one last.
    const std::vector<tagDVT2D>& Path() const { return path_.vertices; }

private:
    // The polygon the preview runs around.
    void buildOutline();
    // Appends the arcs as one group under one record; nothing changes
    // when any step fails. 1 when appended.
    int commitCloud(std::vector<std::unique_ptr<CKRVArc>> arcs);

    CKRVPolyLine path_;
    CKRVPolyLine outline_;
    CKRVPolyLine rubber_;
    double pitch_ = 5;
    double maxLength_ = 20;
    int reverseSign_ = 1;
};
