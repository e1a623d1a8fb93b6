// Change by measurement (commands 33758 horizontal, 33759 vertical, 33760
// aligned, 34028 the direction judged from the display position): the user
// measures a distance between two points, a temporary mark shows it, and a
// dialog takes the new value; the influence points the user chose then all
// move by one shift so that the distance takes that value, as one undo step.
//
//   VCKOpMParam     the operation
//   InfluencePoint  one recorded point of an entity: key and position
//   InfluenceRecord the points recorded for one entity
//
// Steps: 0 first measure point, 1 second, 2 display position (the mark is
// made and the dialog shown), 3 and 4 the corners of an influence window
// (or at 3 an element pick). The mark lives in the root group only while
// the operation runs; it has no undo record of its own and is never saved.
//
// Keys by entity type: line, arc and elliptic arc 0 start and 1 end; circle
// and ellipse four extreme points, all key 0; text 0 its base point;
// polyline, fill (through all loops), spline control points and the
// dimensions' stored points by number; pen sketch 2 its box centre.
// The dimension steps live in mparam_dims.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "operations/operate.h"

class CKRVMparam;
class CKRVDim;

struct InfluencePoint {
    int32_t key = 0;
    double x = 0, y = 0;
};

struct InfluenceRecord {
    int32_t index = -1;
    CKRsVt* entity = nullptr;
    std::vector<InfluencePoint> points;
};

class VCKOpMParam : public VCKOperate {
public:
    static constexpr int32_t kUndoMParam = 53;
    // Influence modes the dialog's buttons choose.
    static constexpr int32_t kRelease = 0, kAddWindow = 1, kAddElement = 2;

    VCKOpMParam() = default;
    ~VCKOpMParam() override;

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    void End() override;
    // An X of 5 pixels each way on every influence point.
    void DrawMarks(CKDrawContext& ctx) override;

    // The mark kind for a display position `d` of the pair p1, p2: 2 aligned
    // inside their box or outside both ranges, 0 horizontal when only its x
    // lies in their x range, 1 vertical when only its y lies in their y range.
    static int32_t ClassifyAuto(tagDVT2D p1, tagDVT2D p2, tagDVT2D d);

    // Influence points over the window of the two corners (mode 1), off it
    // (mode 0), and every point of the entity under corner 1 (mode 2).
    void AddPointsInWindow();
    void RemovePointsInWindow();
    void AddElementAt();
    // Moves every influence point so that the measured distance becomes
    // `value`, as one undo record; the mark and the records go. 0, with
    // nothing changed, without a mark, for a measured value of 0 or a
    // record that cannot open.
    int ApplyChange(double value);
    // The mark leaves the drawing (only it) and the records go.
    void DiscardMarkAndPoints();

    // The dimension steps (mparam_dims.cpp) with the current shift.
    int MoveLinearDim(const InfluenceRecord& record);
    int RealignLinearDim(const tagDVT2D* stored, tagDVT2D* working, const bool* recorded,
                         tagDVT2D oldDirection, bool offset, int32_t kind);
    int MoveDiameterDim(const InfluenceRecord& record);
    int MoveRadiusDim(const InfluenceRecord& record);
    int MoveAngularDim(const InfluenceRecord& record);
    int RebuildAngularArc(CKRVDim& dim, const tagDVT2D* stored, tagDVT2D* working);

    const std::vector<InfluenceRecord>& Records() const { return records_; }
    const CKRVMparam* Mark() const { return mark_; }
    int32_t Mode() const { return mode_; }
    double Value() const { return value_; }
    tagDVT2D Shift() const { return shift_; }
    // The direction the mark measures along: (1, 0) when too short.
    tagDVT2D MarkDirection() const;

    // Set the state the dialog and the clicks would set (tests of the steps).
    void SetWindow(tagDVT2D c1, tagDVT2D c2)
    {
        corner1_ = c1;
        corner2_ = c2;
    }
    void SetShift(tagDVT2D shift) { shift_ = shift; }
    void SetMeasure(int32_t kind, tagDVT2D p1, tagDVT2D p2)
    {
        kind_ = kind;
        p1_ = p1;
        p2_ = p2;
    }

private:
    int32_t KindForMark() const;
    // Makes the mark and shows the dialog; a mark that cannot go in leaves
    // the operation at step 0.
    void CreateMark();
    void Measure();
    void ShowParamDialog();
    void AddPoint(CKRsVt* entity, int32_t index, int32_t key, tagDVT2D p);
    // Every point of the key table of the entity.
    static void AllPoints(const CKRsVt& entity, std::vector<InfluencePoint>& out);
    // Applies one record; true when the entity is to be deleted.
    bool ApplyRecord(const InfluenceRecord& record);
    // The dimension's new points set, its text and extent refreshed.
    int SetDimensionPoints(CKRVDim& dim, const tagDVT2D* points, int flag);
    int MoveRadialDim(const InfluenceRecord& record);
    void UpdateViews(int hint);

    tagDVT2D p1_{}, p2_{}, display_{};
    tagDVT2D corner1_{}, corner2_{};
    double value_ = 0;
    int32_t remeasure_ = 0;
    int32_t mode_ = kAddWindow;
    int32_t dialogOpen_ = 0;
    int32_t kind_ = 0; // of the mark made
    CKRVMparam* mark_ = nullptr;
    tagDVT2D shift_{};
    std::vector<InfluenceRecord> records_;
};
