// Text placement (command 33610): the user draws a box on the sheet, a
// baseline from a start to an end position and then a height, and types
// the text in the text input dialog while it is previewed in the box.
// "入力(&I)" places the text; "置換(&R)" also erases the raster of the
// active layer inside the box, so a scanned inscription becomes a text.
//
//   VCKOpText     the operation; steps 0 start, 1 end, 2 height, 3 the
//                 dialog open
//   kTextChanged  the command the dialog sends after each change; the
//                 frame routes it to the current operation
//
// The box: P0 the start, P1 the end of the baseline, P2 and P3 the corners
// above P1 and P0, P4 = P0. With the baseline direction d = P1 − P0 the
// height runs along n = (dy, −dx), up the sheet for a baseline running
// right (y grows down the sheet): a height point P gives
//   t = ((P − P1) · n) / |d|²,  P2 = P1 + t n,  P3 = P0 + t n.
// A height point on or below the baseline (t ≤ 0) would make a box of no
// height, and a text of whatever size the font defaults to; it is refused
// as a coincident point is.
//
// The preview fits the text to the box: one line takes the box height,
// n lines the box height / n each (whole pixels), and a text wider than
// the box is scaled down to its width; with the fixed text size on, the
// text takes the fixed size instead.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "entities/text.h"
#include "operations/operate.h"

class CDlgMText;

inline constexpr uint32_t kTextChanged = 33100;

class VCKOpText : public VCKOperate {
public:
    VCKOpText();
    ~VCKOpText() override;

    std::u16string GetTitle() const override { return u"文字"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // Ends a running speckle selection of the active layer first.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    // Step 2 completes the box and runs the dialog (step 3) until it ends.
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // Steps 0 and 1 a point; step 2 a height in millimetres.
    int OnKeyIn() override;
    int OnCmdMsg(uint32_t command) override;

    // The dialog's text, font or size changed: the preview follows.
    void OnTextChanged();
    // Appends the text of the template (the replace flag erases the raster
    // inside the box under the same record); `update` grows by its box.
    // 1 for an empty text (nothing done), else whether it went in.
    int PlaceText(bool replace, DBox& update);

    const std::array<tagDVT2D, 5>& Box() const { return box_; }
    int32_t BoxWidthPixels() const { return boxWidth_; }
    int32_t BoxHeightPixels() const { return boxHeight_; }
    const CKRVText& Template() const { return template_; }
    CDlgMText* OpenDialog() const { return dialog_; }

private:
    void RunDialog();
    // The scale of the view the box is measured in (InputView).
    double ViewScale() const;
    DBox BoxBounds() const;
    tagDVT2D HeightVector() const; // n = (dy, −dx)
    // The height point projected onto the line square to the baseline
    // through P1; t is clamped at 0 and returned through `t`.
    tagDVT2D ProjectHeight(tagDVT2D p, double& t) const;

    std::array<tagDVT2D, 5> box_{};
    int32_t boxWidth_ = 0, boxHeight_ = 0; // device pixels of the view
    CDlgMText* dialog_ = nullptr;          // while it runs
    CKRVText template_;
};

// Lines of a text as a preview divides its box: a line ends at a CR (with
// the LF after it) or at the line-break mark.
int32_t CountTextLines(std::u16string_view text);
