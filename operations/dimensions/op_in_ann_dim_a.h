// Angular dimension input: the vertex and two arms by three points, by a
// circle or arc (its centre is the vertex), or by two lines (their
// intersection is the vertex); then the dimension arc's radius and side.
// In continuous mode the next angle starts on the previous second arm.
//
//   VCKOpInAnnDimA   33625
//
// Sheet angles run counter-clockwise as the sheet shows them,
// atan2(−dy, dx); the angle measured runs counter-clockwise from the first
// arm to the second. Steps: 0 the vertex or the element, 1 the first arm
// (or the second line), 2 the second arm, 5 the dimension arc, 11 the
// confirmation of a chained angle.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "entities/arc.h"
#include "entities/dimensions/dim_kinds.h"
#include "operations/dimensions/op_dim.h"

// The pick-mode combo: 0 element, 1 three points, 2 automatic.
inline constexpr int32_t kDimPickModeCombo = 110;

class VCKOpInAnnDimA : public CKOpDim {
public:
    VCKOpInAnnDimA();

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    std::vector<int32_t> GetOptionControls() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    int OnOptionCommand(int32_t control) override;
    CKRsVt* GetEntityInProgress() override { return &m_angDim; }

    int GetPlacementStep() const override { return 4; }
    int IsPlacing() const override { return step_ > 2 ? 1 : 0; }
    int BuildDimension() override;
    int Commit() override;
    int ResetInput() override;

    const CKRVDima& Dimension() const { return m_angDim; }
    int32_t PickMode() const { return m_pickMode; }
    tagDVT2D Centre() const { return m_centre; }
    double Radius() const { return m_radius; }

private:
    bool CentrePath() const { return !m_elementMode || m_extended; }
    bool FirstIsCurve() const;
    // One picked line measured against the horizontal or vertical through
    // its far end ("拡張切替").
    bool OneLineAngle() const;
    bool IsFirstLine(tagDVT2D a, tagDVT2D b) const;
    // Button 128 usable unless the pick-mode combo shows three points.
    void OfferExtendButton();
    // The vertex, the line's other end and the axis arm from the cursor q;
    // false inside the line's box.
    bool AxisReference(tagDVT2D q);
    // Deletes both element copies and the picks; the chain starts afresh.
    void ClearPicks();
    int ClickAtStep0(tagDVT2D raw, tagDVT2D snapped);
    int ClickAtStep1(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped);
    int ClickAtStep2(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped);
    bool TwoLineAngles();
    // Exchanges the two arms, their lines and clicks: the angle then runs
    // from the second arm to the first.
    void ReverseArms();
    void PlaceArcSide();
    void BuildExtensionLines();

    CKRVDima m_angDim;
    CKRVArc m_arcPreview;
    std::unique_ptr<CKRsVt> m_first, m_second;
    int32_t m_pickMode = 2;
    double m_radius = 100.0;
    double m_a1 = 0.0, m_a2 = 0.0;
    tagDVT2D m_centre{}, m_textPoint{}, m_arcS{}, m_arcE{};
    tagDVT2D m_savedFirst{};
    tagDVT2D m_lineA1{}, m_lineB1{}, m_lineA2{}, m_lineB2{};
    int32_t m_secondPicked = 0;
    int32_t m_firstDimension = 1;
    std::optional<DimArmRecord> m_arms;
    int32_t m_elementMode = 0;
    int32_t m_arcHold = 0;
    tagDVT2D m_click1{}, m_click2{}, m_pressPoint{};
    tagDVT2D m_p[4] = {};
    int32_t m_flippedArc = 0;
};
