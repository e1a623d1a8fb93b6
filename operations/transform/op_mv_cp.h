// Move and copy of the selection by clicked or typed points. Each command
// exists twice, copying and moving; the class reads its own command id.
//
//   VCKOpMvCp        base point → target point              33359 / 33369
//   VCKOpMvCp2P      two base points onto two target points,
//                    scaling and turning                    33352 / 33363
//   VCKOpMvCpFree    a reference axis onto a destination
//                    axis, turning                          33358 / 33368
//   VCKOpMvCpRate    scaled by typed percentages about the
//                    base point, then moved to a target     33353 / 33364
//   VCKOpMvCpMirror  mirror in a horizontal, a vertical or a
//                    two-point axis                         33354-6 / 33365-7
//
// The change is made by CFsDoc::TransformSelection (the mirror makes its
// own), under one undo record; the operations stay installed afterwards so
// that the next first click works on the new selection.
//
// While a transform is in progress the feedback shows the selection's box
// where it would go, the whole document through the drawing transform
// record under the Alt+Space switch, and, with the live preview switch on
// (Shift), a ghost of every selected entity (DrawPreviewEntity).
//
// Ctrl held at a click or a drag turns the point about the previous point
// of the construction to the nearest multiple of the angle step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "operations/operate.h"

class VCKOpMvCp : public VCKOperate {
public:
    ~VCKOpMvCp() override;
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // Nothing selected: 0, and the operation waits with the selection cursor.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // A line that does not read as a point, the empty line included, is
    // shown as an input error and not taken.
    int OnKeyIn() override;
    // Step 0 starts at the box's lower-left corner; step 1 nudges the
    // target by one device pixel's worth (1 / zoom mm).
    int OnCtrlArrowKey(uint32_t command) override;
    int IsMovePreviewShown() override;

private:
    bool Moves() const;

    DBox selectionBox_{};
    DBox movedBox_{};
    tagDVT2D base_{};
    tagDVT2D target_{};
    tagDVT2D previewOrigin_{};
};

class VCKOpMvCp2P : public VCKOperate {
public:
    ~VCKOpMvCp2P() override;
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    // A second base point on the first is refused: the scale would divide
    // by their distance.
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    int IsMovePreviewShown() override;

private:
    bool Moves() const;
    // The scale, the angle and the turned box for the current second target.
    void ComputeTransform();

    DBox selectionBox_{};
    DBox transformedBox_{};
    tagDVT2D base1_{}, base2_{}, target1_{}, target2_{};
    tagDVT2D corners_[4] = {};
    tagDVT2D current_{};
    tagDVT2D previewOrigin_{};
    double angle_ = 0;
    double scale_ = 1;
};

class VCKOpMvCpFree : public VCKOperate {
public:
    ~VCKOpMvCpFree() override;
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    int IsMovePreviewShown() override;

private:
    bool Moves() const;
    // The turn from the reference direction to the destination direction,
    // counter-clockwise as seen.
    double Turn() const;

    DBox selectionBox_{};
    DBox movedBox_{};
    tagDVT2D reference1_{}, reference2_{}, destination_{}, anglePoint_{};
    tagDVT2D previewOrigin_{};
};

class VCKOpMvCpRate : public VCKOperate {
public:
    ~VCKOpMvCpRate() override;
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    // Step 0 takes the base point and asks for the percentages
    // (CDlgInputScale); step 1 the target.
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    int IsMovePreviewShown() override;

private:
    bool Moves() const;

    DBox selectionBox_{};
    DBox scaledBox_{};
    tagDVT2D base_{}, target_{}, cursor_{};
    tagDVT2D previewOrigin_{};
    double scaleX_ = 1.0;
    double scaleY_ = 1.0;
};

class VCKOpMvCpMirror : public VCKOperate {
public:
    ~VCKOpMvCpMirror() override;
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // Construction lines leave the selection first.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnHover(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    int IsMovePreviewShown() override;

    // Mirrors the selection in the axis through the first axis point; 1 on
    // success. A raster failure after the source was touched puts the
    // layer back as it was, so nothing is lost outside the undo record.
    int Mirror();

private:
    bool Moves() const;
    bool TwoPoints() const;
    // The unit direction of the axis; false for two equal points.
    bool AxisDirection(tagDVT2D& u) const;
    int MirrorRaster(tagDVT2D u);

    tagDVT2D axis1_{}, axis2_{};
    tagDVT2D previewOrigin_{};
};
