// Offset: copies of a picked run of entities, parallel to it at a typed
// distance, one more distance further out at each Enter.
//
//   VCKOpInOffset  the loop picking of VCKOpSelLoop (automatic or free
//                  trace), then step 10 the side click, 11 the distance,
//                  12 a copy at each Enter or "配置"; each copy is one undo
//                  record (type 35) whose undo and redo also set the
//                  accumulated distance
//
// Copies are always made from the picked run, never from the last copy:
// the k-th copy lies k × distance from it (BuildOffsetPath), neighbouring
// copies joined at their new meeting points. A run whose pieces do not
// form one chain gets no copy.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "operations/select/op_sel_loop.h"

class VCKOpInOffset : public VCKOpSelLoop {
public:
    static constexpr int32_t kSideStep = 10;
    static constexpr int32_t kDistanceStep = 11;
    static constexpr int32_t kRepeatStep = 12;
    static constexpr int32_t kPlaceButton = 113;

    ~VCKOpInOffset() override;
    std::u16string GetTitle() const override { return u"オフセット"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    std::vector<int32_t> GetOptionControls() const override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;
    int OnOptionCommand(int32_t control) override;
    int RequiresClosedPath() const override { return 0; }
    double GetOffsetDistance() const override { return accumulated_; }
    void SetOffsetDistance(double distance) override { accumulated_ = distance; }

    int32_t Side() const { return side_; }
    int32_t ChainKind() const { return chainKind_; }
    double Distance() const { return distance_; }

private:
    // The pieces of the finished path in chain order; the chain kind.
    int32_t OrderPieces(std::vector<int32_t>& order) const;
    int ChooseSide(tagDVT2D p);
    int TakeDistance();
    int MakeCopy();

    int32_t side_ = 1;
    int32_t chainKind_ = 0;
    double distance_ = 5.0;
    double accumulated_ = 0.0;
};
