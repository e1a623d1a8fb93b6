// Guide lines: construction lines across the whole sheet, placed by nine
// constructions, and the command that deletes them all.
//
//   VCKOpGuide            the shared part: the band, the commit, the series
//   VCKOpGuideHorizon     33662 / 33671 / 33680 horizontal through a point
//   VCKOpGuideVertical    33663 / 33672 / 33682 vertical through a point
//   VCKOpGuideCross       33664 / 33673 / 33683 both through a point
//   VCKOpGuidePoint       33665 / 33674 / 33684 through two points
//   VCKOpGuideAngle       33666 / 33675 / 33685 at a typed angle
//   VCKOpGuideBase        33667 / 33676 / 33686 parallel to a straight element
//   VCKOpGuideBaseVert    33668 / 33677 / 33687 perpendicular to one
//   VCKOpGuideTatch       33669 / 33678 / 33688 from a point, touching an element
//   VCKOpGuide2Tatch      33670 / 33679 / 33689 touching two elements
//   VCKOpGuideDeleteAll   33690 every guide on a visible layer, then
//                         object selection
//   Make…                 the factory makers
//
// A guide is stored with the two points where its line leaves the sheet
// (ClipLineToSheet); a line that misses the sheet is not placed. Guides
// take no current attributes: status, ids, layer and pen stay 0. Each one
// is its own undo step (21; the cross's pair one step of 30).
//
// Directions are unit vectors with x > 0, or x = 0 and y ≥ 0. A series
// offsets guides along the normal n = (u.y, −u.x) of the direction u,
// which on the y-down sheet points up for horizontal guides and right for
// vertical ones. The command bar's series list (102) decides after each
// placement: "単一" nothing more, "固定基準" guides at each typed interval
// from the base, "移動基準" each at the typed interval from the previous
// one, until the interval dialog's "終了(&X)".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "entities/cline.h"
#include "operations/operate.h"

class CDlgInputInterval;

// The command bar's series list.
inline constexpr int32_t kGuideSeriesList = 102;

class VCKOpGuide : public VCKOperate {
public:
    VCKOpGuide();
    ~VCKOpGuide() override;

    std::vector<int32_t> GetOptionControls() const override;
    // Step 10 (an interval asked for) has its own texts; steps other than
    // 0, 1 and 10 read as step 0.
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // The guide through the current point along the direction.
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // A typed point: the first sets the point, the second places a guide
    // through it.
    int OnKeyIn() override;

    tagDVT2D CurrentPoint() const { return current_; }
    tagDVT2D FirstPoint() const { return first_; }
    tagDVT2D Direction() const { return direction_; }

protected:
    // The texts of steps 0 and 1.
    virtual std::u16string keyInText(bool second) const;
    virtual std::u16string statusText(bool second) const;

    // The engine's current raster layer made the active layer's.
    void syncRasterLayer();
    // The guide through p along u; null when it misses the sheet.
    std::unique_ptr<CKRVCline> makeGuide(tagDVT2D p, tagDVT2D u);
    // One guide through p along u under its own undo step; p becomes the
    // last input point. 1 when placed.
    int placeGuide(tagDVT2D p, tagDVT2D u);
    // The series list's selection: 1 fixed base, 2 moving base.
    static int32_t seriesMode();
    // The interval dialog, kept for the operation's life so that it shows
    // the last interval again; true on OK with the interval in mm.
    bool askInterval(double& mm);
    // After a placement: guides at base + d·offset for each interval d
    // typed (the fixed base), or each at d·offset from the previous one
    // (the moving base, which with `movesFirst` carries the first point
    // along). The step shows 10 meanwhile and comes back.
    void runSeries(tagDVT2D base, tagDVT2D offset, bool movesFirst,
                   const std::function<void(tagDVT2D)>& place);
    // The series of placeGuide along the direction's normal.
    void runSeries(tagDVT2D base, bool movesFirst);
    // The line or construction line within reach of `click` and the foot F
    // of the click on it: the mouse cursor goes to F and the current point
    // becomes F on the view's pixel grid, which is also the last input
    // point. False when there is none.
    bool pickReference(tagDVT2D click, tagDVT2D& a, tagDVT2D& b, tagDVT2D& foot);
    void drawGuide(CKDrawContext& ctx, tagDVT2D p, tagDVT2D u);

    int32_t sheetWidth_ = 0, sheetHeight_ = 0; // whole mm, read before each clip
    tagDVT2D current_{};
    tagDVT2D first_{};
    tagDVT2D direction_{1, 0};
    const CKRsVt* firstElement_ = nullptr; // members of the root group
    const CKRsVt* secondElement_ = nullptr;

private:
    std::unique_ptr<CDlgInputInterval> interval_;
};

// Unit vector of v turned to x > 0, or x = 0 and y ≥ 0; v itself when it
// has no length.
tagDVT2D GuideDirection(tagDVT2D v);

class VCKOpGuideHorizon : public VCKOpGuide {
public:
    std::u16string GetTitle() const override { return u"ガイドライン-水平"; }
    // The first click only starts the band; every later one places a guide.
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // A typed point places a guide at once.
    int OnKeyIn() override;

protected:
    std::u16string keyInText(bool) const override { return u"通過点を指定"; }
    std::u16string statusText(bool) const override { return u"通過点を指定してください。"; }
    virtual tagDVT2D axis() const { return {1, 0}; }
};

class VCKOpGuideVertical : public VCKOpGuideHorizon {
public:
    std::u16string GetTitle() const override { return u"ガイドライン-垂直"; }

protected:
    tagDVT2D axis() const override { return {0, 1}; }
};

class VCKOpGuideCross : public VCKOpGuide {
public:
    std::u16string GetTitle() const override { return u"ガイドライン-クロス"; }
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;

protected:
    std::u16string keyInText(bool) const override { return u"通過点を指定"; }
    std::u16string statusText(bool) const override { return u"通過点を指定してください。"; }

private:
    // The horizontal and the vertical guide through p, those that meet the
    // sheet, as one undo step.
    void placeCross(tagDVT2D p);
};

class VCKOpGuidePoint : public VCKOpGuide {
public:
    std::u16string GetTitle() const override { return u"ガイドライン-２点"; }
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // The band turns toward the cursor.
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // A typed point is a click.
    int OnKeyIn() override;

protected:
    std::u16string keyInText(bool second) const override;
    std::u16string statusText(bool second) const override;
};

class VCKOpGuideAngle : public VCKOpGuide {
public:
    std::u16string GetTitle() const override { return u"ガイドライン-角度"; }
    // Takes the document and the command, then asks for the angle.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    // Back to step 0 asks for the angle again.
    int StepBack(uint32_t flags, DcPoint point) override;
    // Step 0 reads the angle (an expression in degrees), later steps a point.
    int OnKeyIn() override;

    // The direction of θ degrees counter-clockwise on the screen.
    static tagDVT2D AngleDirection(double degrees);

protected:
    std::u16string keyInText(bool second) const override;
    std::u16string statusText(bool second) const override;

private:
    // The angle dialog; 1 and step 1 on OK, else 0 and step 0.
    int askAngle();
};

class VCKOpGuideBase : public VCKOpGuide {
public:
    std::u16string GetTitle() const override { return u"ガイドライン-基準"; }
    // The click picks the reference; the guides are asked for at once.
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int32_t GetStepPickKind() override { return step_ == 0 || step_ == 1 ? 2 : 0; }

protected:
    std::u16string keyInText(bool) const override { return u"基準要素を指定"; }
    std::u16string statusText(bool) const override { return u"基準要素を指定してください。"; }
};

class VCKOpGuideBaseVert : public VCKOpGuide {
public:
    std::u16string GetTitle() const override { return u"ガイドライン-直交"; }
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    int32_t GetStepPickKind() override { return step_ == 0 ? 2 : 0; }

protected:
    std::u16string keyInText(bool second) const override;
    std::u16string statusText(bool second) const override;
};

class VCKOpGuideTatch : public VCKOpGuide {
public:
    std::u16string GetTitle() const override { return u"ガイドライン-点と接物"; }
    // The guide toward the touching point and the element it touches.
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    int32_t GetStepPickKind() override { return step_ == 1 ? 2 : 0; }

    // Where a line from `through` touches the element nearest to `cursor`,
    // the candidate nearest to the cursor; false when there is none.
    bool TouchingPoint(tagDVT2D through, tagDVT2D cursor, const CKRsVt*& element,
                       tagDVT2D& touch) const;

protected:
    std::u16string keyInText(bool second) const override;
    std::u16string statusText(bool second) const override;
};

class VCKOpGuide2Tatch : public VCKOpGuide {
public:
    std::u16string GetTitle() const override { return u"ガイドライン-2接物"; }
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    int32_t GetStepPickKind() override { return step_ >= 0 && step_ <= 2 ? 2 : 0; }

protected:
    std::u16string keyInText(bool second) const override;
    std::u16string statusText(bool second) const override;

private:
    // The second element under p and the tangent through both; false when
    // the element is refused or no tangent is found.
    bool trackSecond(tagDVT2D p);
};

class VCKOpGuideDeleteAll : public VCKOpGuide {
public:
    // Deletes the guides and installs object selection, which deletes this
    // operation: nothing of it is touched after that.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    std::u16string GetTitle() const override { return {}; }
    std::u16string GetKeyInPrompt() const override { return {}; }
    std::u16string GetStatusPrompt() const override { return u"レディ"; }
};
