// Linear and ordinate dimension input: two measured points, then the
// dimension line's position; chains continue from the last second point,
// serially on one dimension line or stacked one spacing farther out, until
// the user stops them.
//
//   VCKOpInAnnDimLn   33620 horizontal, 33621 vertical, 33622 any
//                     direction (automatic by where the mouse stands),
//                     33626 ordinate dimensions measured from one origin
//   MakeInAnnDimLn    its factory maker
//
// The geometry BuildDimension writes into the CKRVDiml is in
// dim_ln_geometry.cpp. Steps: 0 the reference line (directions 3 and 4
// only), 1 the first point, 2 the second, 5 the dimension line; in a chain
// 3 the next point and 11 its confirmation.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "entities/dimensions/dim_kinds.h"
#include "operations/dimensions/op_dim.h"

// Command-bar option controls of the dimension inputs.
inline constexpr int32_t kDimOriginCombo = 108;
inline constexpr int32_t kDimDirectionCombo = 111;

class VCKOpInAnnDimLn : public CKOpDim {
public:
    explicit VCKOpInAnnDimLn(int inputKind);

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    std::vector<int32_t> GetOptionControls() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnHover(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    int OnOptionCommand(int32_t control) override;
    CKRsVt* GetEntityInProgress() override { return &m_lineDim; }

    int GetPlacementStep() const override { return 4; }
    // Stacks the next dimension of the running chain one spacing outside
    // the last one on `side` (1 the text side, 0 the other).
    int ChainFromPrevious(int redraw, int side) override;
    int BuildDimension() override;
    int Commit() override;
    std::optional<std::u16string> UpdateMeasuredValue() override;
    int ResetInput() override;

    // The measuring direction from the option index: 0 automatic (aligned
    // until the mouse says otherwise), 1 horizontal, 2 vertical, 3 along
    // the two points, 4 along and 5 across the reference line.
    static int32_t ModeOfOption(int32_t optionIndex);
    // The second base point of q for the current direction (m_base1 fixed).
    tagDVT2D SecondBasePoint(tagDVT2D q) const;

    const CKRVDiml& Dimension() const { return m_lineDim; }
    int32_t OptionIndex() const { return m_optionIndex; }
    int32_t ChainLinks() const { return m_chainLinks; }
    int32_t ChainStart() const { return m_chainStart; }
    int32_t StackCount(int side) const { return m_stackCount[side ? 1 : 0]; }
    int32_t StackSide() const { return m_stackSide; }
    // -1 stacked on the far side, 0 serial, +1 stacked on the text side.
    int32_t StackSwitch() const { return m_switch; }
    // Serial or stacked for the confirmation step: 0 or ±1.
    void SwitchStacking(int32_t value);

private:
    // The offset or serial geometry of steps 3 to 5 into the working points.
    bool PlaceDimensionLine();
    void WriteDefinitionPoints();
    void ReverseTerminatorsWhenCrowded();
    void ClearChain();
    // After a commit the next dimension starts at this one's second end.
    void ContinueChain();
    // The chained dimension's start at the nearer end of d, seen from the
    // line through `ref` along d's dimension line; the distance from ref to
    // that end's extension line, negative when d is no linear dimension.
    double StartFrom(const CKRVDiml* d, tagDVT2D ref, bool apply);
    // Serial, stacked out or stacked in, by where the raw point stands
    // against the most recently added dimension.
    int32_t DecideStacking(tagDVT2D raw) const;
    void FlipTextSide();
    // At the next point of a chain: where the new dimension starts.
    void ChooseChainStart(tagDVT2D cursor);
    const CKRVDiml* LinearAt(int32_t index) const;

    // The working geometry of a chained dimension, saved while a stacked
    // alternative is shown and for the chain's first dimension.
    struct Geometry {
        tagDVT2D h, i, base1, base2, dimEnd1, dimEnd2, extEnd1, extEnd2, a, b, textHint, origin;
        int32_t side = 1, links = 0;
        double offset = 0.0;
    };
    Geometry SaveGeometry() const;
    void RestoreGeometry(const Geometry& g);

    CKRVDiml m_lineDim;
    int32_t m_optionIndex = 0;
    int32_t m_originShown = 0;
    int32_t m_ctrlLock = 0;
    bool m_hasRefLine = false;
    tagDVT2D m_ref1{}, m_ref2{};
    int32_t m_chainStart = -1;
    int32_t m_chainLinks = 0;
    int32_t m_stackCount[2] = {0, 0};
    int32_t m_stackSide = 1;

    tagDVT2D m_h{}, m_i{};
    tagDVT2D m_base1{}, m_base2{};
    tagDVT2D m_dirU{1, 0}, m_dirN{0, 1};
    tagDVT2D m_dimEnd1{}, m_dimEnd2{};
    tagDVT2D m_extEnd1{}, m_extEnd2{};
    tagDVT2D m_mid{};
    double m_stackOffset = 0.0;
    tagDVT2D m_extDir{};
    tagDVT2D m_textHint{};
    std::optional<std::u16string> m_rememberedValue;
    int32_t m_stacked = 0;
    int32_t m_switch = 0;
    Geometry m_first{};
    Geometry m_serial{};
    // The start came from the end of the previous dimension away from the
    // cursor, as the near end shares the new point's extension line.
    bool m_otherEnd = false;
    // Which end of the chain's first dimension a stack starts from: 1 its
    // first measured point, 0 its second.
    int32_t m_endFlag = 1;
    int32_t m_lastIndex = -1;
};

std::unique_ptr<VCKOperate> MakeInAnnDimLn(uint32_t command);
