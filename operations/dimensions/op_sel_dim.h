// Dimension selection and editing: object selection while the selection
// holds dimensions only, with the dimension line of a radius or diameter
// dimension that can be grabbed and turned about its centre.
//
//   VCKOpSelDim   the operation of command 34027 (cursor 1032)
//
// A press on the line of the picked radius or diameter dimension grabs it
// (press state 3, the line highlighted); moving off the line with the
// button held starts the line move (edit mode 12, step 1), in which a
// copy of the dimension follows the cursor as a ghost; the next click
// places every selected dimension through that point as one undo step.
// When two or more arcs or circles of the dimension's centre and radius
// lie under its measured point, that click only asks which one: a second
// click on one of them places the dimension with it as the measured curve.
// Every other gesture is the object selection's.
//
// For the dimension property page it keeps copies of the selection's
// style and text attributes (GetPickedDimStyle) and applies edited ones
// back (ApplyStyle).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/prop_page_dim.h"
#include "entities/dimensions/dim_records.h"
#include "entities/dimensions/dimension.h"
#include "entities/trace/sub_element_list.h"
#include "operations/select/op_sel_obj.h"

class VCKOpSelDim : public VCKOpSelObj, public PropDimServices {
public:
    // The edit modes.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kMovingLine = 12;
    // The press state of a grabbed dimension line.
    static constexpr int32_t kLineGrabbed = 3;

    VCKOpSelDim();
    ~VCKOpSelDim() override;

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // Only the coordinate mode while the line moves.
    std::vector<int32_t> GetOptionControls() const override;
    // 0 without a selection; else the style copies filled from it and the
    // single selected dimension picked.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    // The placement click of the line move.
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // From the line move back to idle.
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnHover(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnTrackMove(uint32_t flags, DcPoint point, CFsView* view) override;
    // Object selection's: a gesture under way is cancelled; a line move
    // also returns to idle.
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int32_t GetStepPickKind() override;

    // --- Services of the dimension property page ---
    // The text attributes of the selection, refilled (with `mask`, when
    // given, receiving the collected mask) when the selection changed or
    // they were never filled.
    CMxStrAttr& GetPickedDimStyle(DimFontMask* mask) override;
    // 0: the value text to every selected dimension; 1: the attribute
    // records. One undo step, whose close ends the selection as the
    // property sheet's OK does; with one dimension selected the dimension
    // selection is left. Non-zero when the selection changed. Inside an
    // undo record already open (the property sheet's) it opens none.
    int ApplyStyle(int mode) override;
    // The default style the style dialog left (attributes, text font
    // block and both masks) into the records ApplyStyle(1) applies; the
    // value text stays.
    void LoadDefaultStyle(const DimStyleRecord& attr, const CMxFont& text,
                          const DimStyleMask& attrMask, const DimFontMask& textMask) override;

    // The value text dialog over the selection. On OK its text and number
    // format go into the records; the answer: 1 the value text was given,
    // 2 a number-format field is to be written, 4 exactly one dimension
    // is selected and it is not angular. 0 when cancelled.
    int EditText() override;
    // The records the page edits before ApplyStyle.
    DimStyleRecord& DimAttr() { return dimAttr_; }
    DimStyleMask& DimMask() { return dimMask_; }
    DimFontMask& TextMask() override { return textMask_; }
    std::u16string& ValueText() { return textAttr_.m_strText; }
    const CMxStrAttr& TextAttr() const { return textAttr_; }

    int32_t EditMode() const { return editMode_; }
    int32_t PressState() const { return pressState_; }
    int32_t PickedIndex() const { return pickedIndex_; }
    int32_t UserTextFlag() const { return userTextFlag_; }
    const CKRVDim* EditCopy() const { return editCopy_.get(); }

private:
    CKRsVtGrp* Root() const;
    CKRVDim* DimAt(int32_t index) const;
    // With `force`, the single selected entity becomes the picked one when
    // it is a dimension, and otherwise the operation is left.
    void PickDimension(int force);
    // Deletes the edit copy and clones the picked dimension (or the first
    // selected one) as the new one.
    void SetEditMode(int32_t mode);
    void CloneEditCopy(const CKRVDim* source);
    // The edit copy through the current point; 1 when it moved.
    int UpdateEditCopy();
    // The dimension line and the leader of a radius or diameter dimension.
    void BuildLineHighlight(const CKRVDim& dim);
    bool NearLineHighlight(tagDVT2D p) const;
    // The shared part of a move at step 0 or above.
    int MoveWhileEditing(uint32_t flags, DcPoint point, CFsView* view, bool hover);
    // Places every selected dimension through step point 1; 1 when done.
    int PlaceSelected(int32_t curve);
    // The arcs and circles the picked dimension measures, hit by `at`
    // when given.
    int CountMeasuredCurves(const tagDVT2D* at, std::vector<int32_t>* curves) const;
    void ReturnToIdle();

    DimStyleRecord dimAttr_{};
    DimStyleMask dimMask_{};
    bool dimFilled_ = false;
    CMxStrAttr textAttr_{};
    DimFontMask textMask_{};
    bool textFilled_ = false;
    std::unique_ptr<CKRVDim> editCopy_;
    bool editGeometry_ = false;
    int32_t editMode_ = kIdle;
    int32_t pickedIndex_ = -1;
    int32_t pressState_ = 0;
    tagDVT2D stepPoints_[3] = {};
    CMxSubEntList lineHighlight_;
    tagDVT2D highlightEnds_[2][2] = {};
    int32_t highlightCount_ = 0;
    int32_t userTextFlag_ = 0;
    tagDVT2D currentPoint_{};
};

std::unique_ptr<VCKOperate> MakeSelDim(uint32_t command);
