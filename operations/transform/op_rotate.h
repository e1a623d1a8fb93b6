// Rotation of the selection in place: the entities in vector selection
// mode, the active layer's raster selection otherwise.
//
//   VCKOpRotate   free rotation by three points (33376: centre, start and
//                 end direction) and fixed rotation about the selection's
//                 centre by the angle of the angle dialog (33377)
//
// Angles: the direction from the centre to a point is measured with y up,
// atan2(−(p.y − c.y), p.x − c.x), so that a positive turn is
// counter-clockwise on the screen; the turn from the start to the end
// direction is brought into [−π, π]. The fixed rotation's angle is the
// process-wide one of the angle dialog (dialogs/model/dlg_input_ang.h),
// in degrees.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "operations/operate.h"

class VCKOpRotate : public VCKOperate {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // A point buffer of 8; the fixed rotation then asks for its angle.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    // The rubber lines from the centre to the direction points.
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;

    // The free rotation's turn from the start to the end direction about
    // the centre, in [−π, π].
    static double TurnAngle(tagDVT2D centre, tagDVT2D from, tagDVT2D to);

private:
    bool fixed() const;
    // The angle dialog: step 1 on OK, the step as it was on Cancel.
    void askAngle();
    // The fixed rotation about the selection's centre; nothing without a
    // selection.
    void rotateFixed();

    tagDVT2D centre_{};
    tagDVT2D first_{};
    tagDVT2D second_{};
};
