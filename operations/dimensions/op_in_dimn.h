// Dimensions drawn as shape lines: horizontal, vertical and aligned
// dimensions, radius, diameter, leader and chamfer notes placed as plain
// lines, circles and one text, all appended under one undo record (type
// 23). Nothing ties the pieces together afterwards.
//
//   VCKOpInDimn     the operation of the fourteen commands of the
//                   "寸法形状線(&D)" popup; the command selects the kind
//   DimnShapeKind   the kind number of a command, -1 for none
//   DimnKindBuilt   whether a command's kind is built here
//   MakeInDimn      its factory maker (none for a kind not built)
//
// Steps per kind: the linear kinds take two measured points and the
// dimension line position; radius and diameter a circle or arc and the
// dimension line position; the leader its start, bend and shoulder end;
// the chamfer a line and the placement point. Each finished dimension asks
// for its text (QueryDimensionText) and returns to step 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "operations/operate.h"
#include "platform/font.h"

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
    enum Layout : int32_t { kLayoutLinear = 0, kLayoutRadius, kLayoutDiameter, kLayoutLeader };
    static constexpr int32_t kUndoType = 23;
    static constexpr int kHintAppended = 49;
    static constexpr uint32_t kMessageUnstable = 50011;

    explicit VCKOpInDimn(uint32_t command);

    int32_t Kind() const { return kind_; }

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    int32_t GetStepPickKind() override;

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

    // The text dialog with the measured value of `line` as its default
    // text; true when confirmed, with the text and font taken.
    bool QueryDimensionText(int32_t kind, const CKRVLine* line);
    // The default text of a kind: the measured value in the display unit.
    std::u16string DefaultText(int32_t kind, const CKRVLine* line) const;

    tagDVT2D P[6] = {};
    std::u16string text;
    LogFont textFont;
    int32_t pickedIndex = -1;
    tagDVT2D progressiveOrigin{};
    double pickedRadius = 0;
    // Sequence numbering of balloons and markers.
    int32_t numberingOn = 0;
    int32_t nextNumber = 1;
    int32_t startNumber = 1;
    int32_t numberedCount = 0;
    int32_t increment = 1;
    int32_t letterMode = 0;
    int32_t digits = 1;
    std::u16string baseText = u"a";
    int32_t affixesOn = 0;
    std::u16string prefix;
    std::u16string suffix;

private:
    // Runs a builder with the completion protocol.
    void Build();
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
    // The terminator style as the record counts it.
    int32_t TerminatorStyle() const;
    // Client pixels of the view per sheet millimetre, and the sheet point
    // in client pixels; false without a view.
    bool ViewScale(double& pixelsPerMm) const;
    bool ToClient(tagDVT2D p, DcPoint& out) const;

    int32_t kind_ = -1;
    int32_t layoutCode_ = 0;
    bool recordOpen_ = false;
};

std::unique_ptr<VCKOperate> MakeInDimn(uint32_t command);
