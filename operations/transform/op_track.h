// Moving and resizing the selection with a rectangle tracker (33389): a
// drag inside the tracker moves the selection, a drag on a handle scales
// it about the opposite side or corner keeping its aspect ratio; with
// Shift a move starts from the existing point of the selected entities
// nearest to the press. The command handler opened the tracking undo
// record the changes go into; Esc (another command) ends the operation.
//
//   VCKOpTrack      the operation: the selection's box and the tracker
//   ExistingPoint   the nearest existing point of the selected entities
//
// The tracker is fed the view's press, moves and release: the press
// starts tracking, the release applies it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "operations/operate.h"
#include "operations/transform/k_rect_tracker.h"

class CKRsVtGrp;

// The candidate of each selected entity of `root` nearest to `point`, in
// group order, a later one only when strictly nearer: a line's nearer
// end (the second when equally near), an arc's or elliptic arc's nearest
// of start, end and centre, a circle's or ellipse's centre, a polyline's
// or curve's nearest point (the first of equals), a fill's nearest
// boundary vertex; other kinds give none. None without a candidate.
std::optional<tagDVT2D> NearestExistingPoint(const CKRsVtGrp& root, tagDVT2D point);

class VCKOpTrack : public VCKOperate {
public:
    static constexpr uint32_t kNoVectorMessage = 50030;
    static constexpr char16_t kNoVectorText[] =
        u"選択されているベクターデータがありませんので既存点を特定できませんでした。";

    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // 0 without a selection; else the tracker round the selection's box.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    void End() override;
    // The tracker, in the active view only.
    int DrawFeedback(CKDrawContext& ctx) override;
    // The press: a rubber band outside the tracker, else the tracker's
    // handle or middle starts tracking.
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnMouseMove(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view) override;
    // No snapping.
    int32_t GetStepPickKind() override { return 6; }
    // The box and the tracker as the selection stands now.
    void RefreshTracker() override;

    const CKRectTracker& Tracker() const { return tracker_; }
    const DBox& SelectionBox() const { return selection_; }

    // The nearest existing point to the snapped point in the view's device
    // units; none, with message 50030, when no entity is selected.
    std::optional<DcPoint> ExistingPoint();

private:
    // The tracked change applied to the selection.
    void apply();

    CKRectTracker tracker_;
    std::unique_ptr<CRectTracker> band_; // the rubber band being tracked
    DBox selection_{};
};
