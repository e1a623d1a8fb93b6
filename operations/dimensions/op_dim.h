// The base of the operations that place dimension entities: the concrete
// operation collects the measured points or elements (the pick steps
// below GetPlacementStep), then this base places the dimension line and
// copies the finished dimension into the drawing under one undo record.
//
//   CKOpDim                    the dimension under construction, the
//                              placement points A … F, the committed count,
//                              the text override and the step history
//   SnapPointToAngleMultiple   turns a point about another to the nearest
//                              multiple of an angle step
//
// Placement steps run from P = GetPlacementStep() to P + 8: P the first
// point, P + 1 the dimension line, P + 4 the radial placement, P + 7 the
// confirmation of a chained dimension. Each entry into a placement step
// records the step it came from, so that a right click goes back there.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "entities/dimensions/dim_records.h"
#include "operations/operate.h"

class CKRVDim;

// The undo type of a committed dimension.
inline constexpr int32_t kDimCommitUndo = 21;
// The command bar's chain combo ("連続", "単独") and its check box
// "拡張切替", which the base sets back when a pending restart happens.
inline constexpr int32_t kDimChainCombo = 109;
inline constexpr int32_t kDimExtendButton = 128;

class CKOpDim : public VCKOperate {
public:
    // Input kinds of m_inputKind.
    static constexpr int kInputLinear = 1;
    static constexpr int kInputOrdinate = 3;
    static constexpr int kInputRadius = 7;
    static constexpr int kInputDiameter = 8;
    static constexpr int kInputAngular = 10;
    static constexpr int kHistorySize = 9;

    CKOpDim() = default;
    ~CKOpDim() override = default;

    // The text part of the dimension from the dimension text settings, the
    // spacing and the automatic terminator reversal from the options.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    // The placement state machine; the concrete operation hands on the
    // click that completes its picks. Always 1.
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // Back to the step a placement step was entered from; 1.
    int StepBack(uint32_t flags, DcPoint point) override;
    // The placement preview; 0.
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;

    // A text that replaces the override, when the operation composes one.
    virtual int ComposeText(std::u16string& text)
    {
        (void)text;
        return 0;
    }
    virtual CKRVDim* GetDimension() { return m_dim; }
    virtual int GetPlacementStep() const { return -1; }
    virtual int IsPlacing() const { return step_ >= GetPlacementStep() ? 1 : 0; }
    // Null leaves no override.
    virtual void SetTextOverride(const std::u16string* text);
    virtual void SetRadialMode(int mode) { (void)mode; }
    // Variants 0 … 3 set the terminator code 0, 0, 2, 4; others nothing.
    virtual void SetTerminatorKind(int kind);
    virtual int ChainFromPrevious(int redraw, int side)
    {
        (void)redraw;
        (void)side;
        return 0;
    }
    // Rebuilds m_dim for the current step; non-zero when it could.
    virtual int BuildDimension() { return 0; }
    // A copy of m_dim appended under one undo record. 1 when appended; the
    // committed count advances only then.
    virtual int Commit();
    // The composed text or the override into m_dim with its value text.
    virtual void ApplyText();
    virtual void RecreateDimension() {}
    virtual std::optional<std::u16string> UpdateMeasuredValue() { return GetText(0); }
    // The text the dimension shows while it is placed; none outside the
    // placement steps (the override is dropped then).
    virtual std::optional<std::u16string> GetText(int flag);
    virtual double GetMeasuredValue(int flag);
    virtual int ResetInput();

    // Commits and handles a pending restart; -1, the step stays.
    int FinishPlacement();

    // State the concrete operations and the command bar share.
    int32_t m_inputKind = 0;
    int32_t m_dimClass = 1;
    int32_t m_mode = 2;
    int32_t m_restartPending = 0;
    int32_t m_autoReverse = 0;
    DimStyleRecord m_attr{};
    int32_t m_committed = 0;
    int32_t m_chainMode = 0; // 0 continuous, 1 single
    int32_t m_extended = 0;
    double m_span = 10.0;

    tagDVT2D PointA() const { return m_ptA; }
    tagDVT2D PointB() const { return m_ptB; }
    const std::optional<std::u16string>& TextOverride() const { return m_textOverride; }
    int32_t StepHistory(int i) const { return m_stepHistory[static_cast<size_t>(i)]; }

protected:
    // Records where step n is entered from, then moves there.
    void GoToStep(int32_t n);

    CKRVDim* m_dim = nullptr; // owned by the concrete operation
    tagDVT2D m_ptA{}, m_ptB{}, m_ptC{}, m_ptD{}, m_ptE{}, m_ptF{};
    // The point a move or the concrete operation wants placed.
    tagDVT2D m_cursor{};
    std::optional<std::u16string> m_textOverride;
    // Unset entries lead a step back to step 0.
    std::array<int32_t, kHistorySize> m_stepHistory = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t m_variant = 0;
};

tagDVT2D SnapPointToAngleMultiple(tagDVT2D fixed, tagDVT2D moving, double stepDegrees);
