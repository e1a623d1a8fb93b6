// Section erase (command 33392): one click erases the part of an element
// between the nearest places where other elements cross it on either
// side of the click.
//
//   VCKOpClipSect     the click, the section, the erase
//   FindEraseSection  the section of an element around a foot point
//
// Crossing elements count when their layer is shown and their box meets
// the element's; guide lines only while the command bar's guide-line list
// shows "ガイドライン含む". Crossed on one side only, the section runs to the
// element's end on the other side; not crossed (or a closed curve crossed
// in fewer than two places), the whole element goes, as an erase of the
// selection (undo type 17). A typed point acts as a click there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "operations/select/op_sel_loop.h"

// The guide-line list of the command bar: item 0 lets guide lines cut.
inline constexpr int32_t kGuideLineList = 107;

// The ends (a, b) of the section of `element` around its foot point f
// among the crossing points, searched as the element's kind asks; false
// when there is no section. For circles and ellipses a is the nearer end.
bool FindEraseSection(const CKRsVt& element, tagDVT2D f, const std::vector<tagDVT2D>& crossings,
                      tagDVT2D& a, tagDVT2D& b);

class VCKOpClipSect : public VCKOpSelLoop {
public:
    std::u16string GetTitle() const override;
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    // The coordinate mode and the guide-line list.
    std::vector<int32_t> GetOptionControls() const override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnKeyIn() override;
    int32_t GetStepPickKind() override { return 6; }

private:
    // Where the other elements that cut it cross the element at `index`.
    std::vector<tagDVT2D> Crossings(const CKRsVt& element, int32_t index) const;
    void EraseWhole();

    int32_t elementIndex_ = -1;
    std::vector<tagDVT2D> points_;
};
