// Dimensions drawn as shape lines: horizontal, vertical and aligned
// dimensions, progressive chains, angles, arc lengths, radius, diameter,
// leader and chamfer notes, balloons and markers placed as plain lines,
// arcs, circles and one text, all appended under one undo record (type
// 23). Nothing ties the pieces together afterwards.
//
//   VCKOpInDimn     the operation of the fourteen commands of the
//                   "寸法形状線(&D)" popup; the command selects the kind
//   DimnShapeKind   the kind number of a command, -1 for none
//   DimnKindBuilt   whether a command's kind is built here
//   MakeInDimn      its factory maker (none for a kind not built)
//
// Steps per kind: the linear kinds take two measured points and the
// dimension line position; a progressive chain then stays at step 3, one
// link per click, until the right button; the angle its vertex, a point
// on each arm and the arc position; the arc length a circle or arc (the
// click is the first measured point), the second point and the arc
// position outside the circle; radius and diameter a circle or arc and
// the dimension line position; the leader its start, bend and shoulder
// end; the chamfer a line and the placement point; the balloon the
// pointed point and its centre; the marker one click. Each finished
// dimension asks for its text (QueryDimensionText, QueryBalloonText).
//
// Balloons and markers may number themselves: the balloon dialog starts a
// run of numbers or letters that goes on from mark to mark without the
// dialog until the right button at step 0 ends it; undo and redo of a
// record of this operation step the run back and forth.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/model/dlg_maker_text_new.h"
#include "operations/operate.h"
#include "platform/font.h"

class CKRVCircle;
class CKRVLine;
class CKRVText;

int32_t DimnShapeKind(uint32_t command);
bool DimnKindBuilt(uint32_t command);

class VCKOpInDimn : public VCKOperate {
public:
    enum Kind : int32_t {
        kHorizontal = 0,
        kRadius = 1,
        kDiameter = 2,
        kLeader = 3,
        kBalloon = 4,
        kVertical = 5,
        kAligned = 6,
        kAngle = 7,
        kArcLength = 8,
        kMarker = 9,
        kChamfer = 10,
        kProgressiveHorizontal = 11,
        kProgressiveVertical = 12,
        kProgressiveAligned = 13,
    };
    // The entity count code of the undo record: 10 × terminator style +
    // layout.
    // Layout 3 also counts a progressive link without its origin.
    enum Layout : int32_t {
        kLayoutLinear = 0,
        kLayoutRadius,
        kLayoutDiameter,
        kLayoutLeader,
        kLayoutBalloon
    };
    static constexpr int32_t kOriginCombo = 108;
    static constexpr int32_t kUndoType = 23;
    static constexpr int kHintAppended = 49;
    static constexpr uint32_t kMessageUnstable = 50011;

    explicit VCKOpInDimn(uint32_t command);

    int32_t Kind() const { return kind_; }

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    std::vector<int32_t> GetOptionControls() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnHover(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    int32_t GetStepPickKind() override;
    // The run goes back (undo) or on (redo) by one mark.
    void StepPlacedDimensions(int steps) override;

    // The builders: they read the points, ask for the text, append the
    // entities and widen `bounds` by each. Positive when done, 0 when an
    // entity could not be appended (what went in is taken out again), -1
    // when the text was cancelled (nothing appended).
    int MakeHorizontal(DBox& bounds);
    int MakeVertical(DBox& bounds);
    int MakeAligned(DBox& bounds);
    int MakeRadius(DBox& bounds);
    int MakeDiameter(DBox& bounds);
    int MakeLeader(DBox& bounds);
    int MakeChamfer(DBox& bounds);
    int MakeAngle(DBox& bounds);
    int MakeArcLength(DBox& bounds);
    int MakeProgressiveHorizontal(DBox& bounds);
    int MakeProgressiveVertical(DBox& bounds);
    int MakeProgressiveAligned(DBox& bounds);
    // `kind` kBalloon or kMarker.
    int MakeBalloon(int32_t kind, DBox& bounds);

    // The pieces. Each returns the last append result, 0 when an append
    // failed.
    int AddTerminators(int32_t kind, tagDVT2D start, tagDVT2D end, DBox& bounds);
    int AddArrow(tagDVT2D tip, tagDVT2D from, DBox& bounds);
    int AddSlash(tagDVT2D from, tagDVT2D at, DBox& bounds);
    int AddDot(tagDVT2D centre, DBox& bounds);
    // The text along `line` (which it turns to read left to right); 1
    // without a text.
    int AddDimensionText(int32_t kind, CKRVLine& line, DBox& bounds);
    void PlaceTextOnLine(int32_t kind, const CKRVLine& line, CKRVText& text, bool flipped) const;
    // Terminators of the arc about P0 running counter-clockwise from P4
    // to P3, the P3 one first.
    int AddArcTerminators(DBox& bounds);
    // The text centred on the middle of the arc about `centre` that runs
    // counter-clockwise from `second` to `first`, along its tangent.
    int AddTextOnArc(tagDVT2D centre, tagDVT2D first, tagDVT2D second, double radius, DBox& bounds);
    // The text centred on `circle`'s centre.
    int AddTextInCircle(int32_t kind, const CKRVCircle& circle, DBox& bounds);

    // The arc-length dimension of the picked circle: the measured points
    // E0, E1 (P0 and P1, exchanged when the arc on the chord's side is
    // dimensioned) and the dimension arc's ends A0, A1 on the radius of
    // P2, each on the perpendicular of the chord through its point.
    struct ArcLengthPoints {
        tagDVT2D e0, e1, a0, a1;
    };
    ArcLengthPoints ArcLengthGeometry();
    static tagDVT2D NearerPoint(tagDVT2D reference, tagDVT2D first, tagDVT2D second);
    // The selection of the origin combo: 0 hides the origin, anything
    // else (-1 without the combo) shows it.
    int32_t IsOriginShown() const;
    void DrawAngleFeedback(CKDrawContext& ctx);
    void DrawArcLengthFeedback(CKDrawContext& ctx);

    // The text dialog with the measured value of `line` as its default
    // text; true when confirmed, with the text and font taken.
    bool QueryDimensionText(int32_t kind, const CKRVLine* line);
    // The default text of a kind: the measured value in the display unit.
    std::u16string DefaultText(int32_t kind, const CKRVLine* line) const;
    // The balloon dialog, or the next label of a running sequence; false
    // when the dialog was cancelled.
    bool QueryBalloonText(int32_t kind);
    // The text of the sequence's current value.
    std::u16string FormatSequenceText();

    tagDVT2D P[6] = {};
    std::u16string text;
    LogFont textFont;
    int32_t pickedIndex = -1;
    tagDVT2D progressiveOrigin{};
    double pickedRadius = 0;
    // Sequence numbering of balloons and markers.
    BalloonSequence sequence{.baseText = u"a"};

private:
    // Runs a builder with the completion protocol; the builder's result.
    int Build();
    int RunBuilder(DBox& bounds);
    // The picked entity's centre and radius; false when it is no circle
    // or arc any more.
    bool PickedCircle(tagDVT2D& centre, double& radius) const;
    // Appends `entity` and widens `bounds`; the append result.
    int Append(std::unique_ptr<CKRsVt> entity, DBox& bounds);
    std::unique_ptr<CKRVLine> NewLine(tagDVT2D start, tagDVT2D end);
    // Opens the record, appends the lines, the terminators of
    // `terminated` (an index into `lines`) and the text on `textLine`;
    // closes the record with the result.
    int AppendDimension(int32_t layout, std::unique_ptr<CKRVLine>* lines, int count, int terminated,
                        int textLine, DBox& bounds);
    // The record of count code `code`, and its close: a failed build takes
    // out what it appended since the open.
    void OpenRecord(int32_t code);
    int CloseRecord(int result);
    // One entity fewer than the code counts.
    void CountMissing(int entities);
    // A text entity with the operation's text and font along `dir`, its
    // height from `family` (DimnTextSizes) and its width measured.
    std::unique_ptr<CKRVText> NewText(int family, tagDVT2D dir);
    // A progressive link: first at step 2, later ones at step 3.
    int MakeProgressive(DBox& bounds);
    // The horizontal dimension, or with `vertical` the vertical one.
    int MakeAxisAligned(bool vertical, DBox& bounds);
    // The radius or the diameter of the picked circle, by the kind.
    int MakeRadial(DBox& bounds);
    // The terminator style as the record counts it.
    int32_t TerminatorStyle() const;
    // Client pixels of the view per sheet millimetre, and the sheet point
    // in client pixels; false without a view.
    bool ViewScale(double& pixelsPerMm) const;
    bool ToClient(tagDVT2D p, DcPoint& out) const;
    // The view's draw context on a client DC of its window, `dc` holding
    // that DC; false without a view or a DC.
    bool ViewContext(std::unique_ptr<DeviceContext>& dc, CKDrawContext& ctx) const;

    int32_t kind_ = -1;
    int32_t layoutCode_ = 0;
    bool recordOpen_ = false;
    int32_t recordStart_ = 0; // root entities before the open record
    int64_t runFirst_ = 1;    // the value of a numbered run's first mark
};

std::unique_ptr<VCKOperate> MakeInDimn(uint32_t command);
