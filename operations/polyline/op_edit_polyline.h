// Vertex editing of one polyline ("ポリライン編集").
//
//   VCKOpEditPolyLine       a click chooses a polyline (its vertices are
//                           marked); a drag on it moves the nearest vertex,
//                           a double click deletes it; the right button on
//                           the polyline opens the menu kEditMenu, whose
//                           commands move, add and delete a vertex, open
//                           or close the polyline and split it at a vertex
//   DoubleClickPermission   whether a double click may delete a vertex
//
// Steps: 0 nothing chosen; 1 a polyline chosen (the document's selection);
// 2 a vertex dragged with the button held; 3 a vertex chosen from the menu
// follows the mouse until the next left click.
//
// A double click chooses the polyline it lands on with its first press;
// only one double-click time later may a double click delete a vertex, so
// the click that chose a polyline never also takes a vertex away. The
// permission is program-wide and a timer sets it.
//
// Every change is one undo record; a change that would leave the polyline
// as it is (a drag released where it began, a deletion from a polyline of
// two vertices) makes none and leaves the modified mark alone.
#pragma once

#include <cstdint>
#include <memory>

#include "geometry/dvt2d.h"
#include "operations/operate.h"

struct tagRVPOLY;
class CKRVPolyLine;

class VCKOpEditPolyLine : public VCKOperate {
public:
    // The right-button menu, "ポリライン編集メニュー", and its commands.
    static constexpr int32_t kEditMenu = 109;
    static constexpr uint32_t kVertexMove = 33370, kVertexAdd = 33371, kVertexDelete = 33372,
                              kOpen = 33373, kClose = 33374, kSplit = 33375;

    std::u16string GetTitle() const override { return u"ポリライン編集"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnLButtonDblClk(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnRButtonDown(uint32_t flags, DcPoint point, CFsView* view) override;
    int OnTrackMove(uint32_t flags, DcPoint point, CFsView* view) override;
    int32_t GetStepPickKind() override { return step_ == 0 ? 2 : 0; }
    int OnEnterKey(CFsView* view) override;
    int OnCmdMsg(uint32_t command) override;
    std::optional<DocumentOperations::CommandUpdate> OnCmdUpdate(uint32_t command) override;

    // The menu's commands; other ids are ignored.
    void OnEditCommand(uint32_t command);
    // Replaces the chosen polyline by its two pieces at vertex v, in one
    // undo record; the second piece becomes the chosen polyline. 0 after
    // the message that the start or the end point cannot be split at, or
    // when the pieces could not go in (the drawing is then as it was).
    int SplitAtVertex(int32_t v);

    // The chosen polyline's root-group index.
    int32_t PolylineIndex() const { return polyline_; }
    int32_t VertexIndex() const { return vertex_; }
    tagDVT2D CurrentPoint() const { return current_; }

private:
    CKRVPolyLine* chosen() const;
    // The point of a mouse message, snapped, becomes the current point and
    // the document's last point.
    void takePoint(uint32_t flags, DcPoint point, CFsView* view);
    // Edits a copy of the chosen polyline's data and, when the copy
    // differs, puts it in under one undo record. False when nothing
    // changed.
    bool edit(void (*change)(tagRVPOLY& data, int32_t vertex, tagDVT2D point), int32_t vertex);
    void choose(int32_t index);
    void redrawAll();

    int32_t polyline_ = 0;
    int32_t vertex_ = 0;
    tagDVT2D current_{};
    tagDVT2D dragStart_{};
    int32_t dragging_ = 0;
};

// The program-wide permission flag (tests read it and wait for its timer
// through the user-interface services' clock).
int32_t DoubleClickPermission();
