// Radius and diameter dimension input: pick a circle or arc, then (radius)
// the point on the circle, then press where the dimension point goes and
// release to commit. Dragging away from the circle with the button held
// draws the text out on a leader.
//
//   VCKOpInAnnDimR   33623 diameter (CKRVDimd), 33624 radius (CKRVDimr)
//   MakeInAnnDimR    its factory maker
//
// Steps: 0 the circle, 2 (radius) the point on the circle, 3 the dimension
// point, 6 the release that commits; 10 is the leader's landing, reached
// only inside the commit.
#pragma once

#include <memory>
#include <string>

#include "entities/arc.h"
#include "entities/dimensions/dim_kinds.h"
#include "operations/dimensions/op_dim.h"

class VCKOpInAnnDimR : public CKOpDim {
public:
    explicit VCKOpInAnnDimR(uint32_t command);

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    int32_t GetStepPickKind() override { return step_ == 0 ? 2 : 0; }
    CKRsVt* GetEntityInProgress() override { return m_dim; }

    int GetPlacementStep() const override { return 7; }
    int IsPlacing() const override { return step_ >= 1 && step_ != 12 ? 1 : 0; }
    void SetRadialMode(int mode) override;
    int BuildDimension() override;
    int Commit() override;
    void RecreateDimension() override;

    bool IsDiameter() const { return m_inputKind == kInputDiameter; }
    int32_t PositionFlag() const { return m_position; }

private:
    // The smaller side of the box round the dimension's text.
    double TextBoxSide() const;
    void ChooseArcEnds(int kind);
    void WritePoints(int kind);

    uint32_t m_command = 0;
    std::unique_ptr<CKRVDim> m_owned;
    std::unique_ptr<CKRsVt> m_circle;
    double m_r = 0.0;
    tagDVT2D m_c{}, m_near{}, m_far{}, m_leader{};
    int32_t m_position = 0;
    tagDVT2D m_x1{}, m_x2{};
    int32_t m_arcDirection = 0;
    CKRVArc m_extArc[2];
    tagDVT2D m_p[4] = {};
};

std::unique_ptr<VCKOperate> MakeInAnnDimR(uint32_t command);
