// Join: lines and open polylines joined end to end into one entity.
//
//   VCKOpEntLink  picks the element to continue near one of its ends, then
//                 each element to join near the end that meets it; every
//                 join replaces both by one new entity (undo record type
//                 31), which becomes the element to continue
//   EndNearest    the end of an entity nearer a point
//
// Two lines become one line from the first one's far end to the second
// one's far end while the option "CnvMode" is 0; every other pair becomes
// an open polyline through all their vertices, the joined ends kept once
// when they coincide and bridged by a segment when they do not. A polyline
// result takes the first element's height; joining elements of different
// heights asks first.
//
// Entity groups: a pick selects the picked entity's whole group, but only
// the two entities joined leave the drawing. The new entity belongs to no
// group (it stands at the end of the array, outside every group's run);
// the other members keep their group, and when a group's head leaves, the
// next member that stays becomes its head.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "operations/operate.h"

// For a line 0 when p is strictly nearer its start point, else 1; for an
// open polyline 0 when p is strictly nearer its first vertex than its
// last, else the last vertex's index; -1 for any other entity.
int32_t EndNearest(tagDVT2D p, const CKRsVt& entity);

class VCKOpEntLink : public VCKOperate {
public:
    ~VCKOpEntLink() override;
    std::u16string GetTitle() const override { return u"連結"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D) override { return 0; }
    int OnKeyIn() override;

    int32_t FirstIndex() const { return first_; }
    int32_t FirstEnd() const { return firstEnd_; }

private:
    int PickFirst(tagDVT2D p);
    int PickJoined(tagDVT2D p);
    // Whether the heights agree, or the user lets the first one's win.
    bool HeightsAccepted(const CKRsVt& f, const CKRsVt& e);
    std::unique_ptr<CKRsVt> BuildJoin(const CKRsVt& f, const CKRsVt& e, int32_t joinedEnd) const;
    // Replaces the first element and entity `joined` by `made` under one
    // undo record; false, with nothing changed, when it cannot.
    bool Commit(int32_t joined, std::unique_ptr<CKRsVt> made);
    // Only the entities at these indices stay selected.
    void KeepSelected(int32_t a, int32_t b);
    // The cursor onto p, the view centred on p first when p is out of it.
    void ShowEnd(tagDVT2D p, bool moveCursor);
    void RedrawAll();

    int32_t first_ = -1;
    int32_t firstEnd_ = 0;
};
