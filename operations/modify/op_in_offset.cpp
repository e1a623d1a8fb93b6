/*
 * Adds a side, a distance and a repeat step to the loop picking of VCKOpSelLoop, which handles the
 * input while step_ is below kSideStep. The finish command leads from picking to ChooseSide, which
 * fixes the side and resets the accumulated distance; TakeDistance stores the typed step and makes
 * the first copy at once. MakeCopy then adds the step to the accumulated distance and builds a
 * fresh offset from pathA_, which stays the source throughout.
 */
#include "operations/modify/op_in_offset.h"

#include <utility>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/trace/offset_path.h"

namespace {

constexpr int32_t kOffsetUndo = 35;
constexpr int32_t kModeCombo = 101;
// A distance must be above this to count.
constexpr double kLeastDistance = 1e-4;

} // namespace

VCKOpInOffset::~VCKOpInOffset() = default;

std::u16string VCKOpInOffset::GetKeyInPrompt() const
{
    switch (step_) {
    case kSideStep: return u"移動方向指示";
    case kDistanceStep: return u"オフセット値を入力";
    case kRepeatStep: return u"Enterで入力";
    default: return VCKOpSelLoop::GetKeyInPrompt();
    }
}

std::u16string VCKOpInOffset::GetStatusPrompt() const
{
    switch (step_) {
    case kSideStep: return u"移動方向を指定してください。";
    case kDistanceStep: return u"オフセット値を入力してください。";
    case kRepeatStep: return u"Enterキーで入力します。";
    default: return VCKOpSelLoop::GetStatusPrompt();
    }
}

std::vector<int32_t> VCKOpInOffset::GetOptionControls() const
{
    const size_t loops = pathA_.loopSizes.size();
    // The place button is offered only for a path of a single loop, and the finish button only
    // while picking is still under way.
    if (step_ == kRepeatStep && loops == 1)
        return {kModeCombo, kTraceCombo, kPlaceButton};
    const int state = GetLoopState();
    if (step_ < kSideStep && state != -1 && (state == 1 || loops == 1))
        return {kModeCombo, kTraceCombo, kFinishButton};
    return {kModeCombo, kTraceCombo};
}

int VCKOpInOffset::OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped)
{
    if (step_ < kSideStep)
        return VCKOpSelLoop::OnPoint(flags, point, raw, snapped);
    if (step_ == kSideStep)
        return ChooseSide(snapped);
    return 0;
}

int VCKOpInOffset::OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped)
{
    return step_ < kSideStep ? VCKOpSelLoop::OnDrag(flags, point, raw, snapped) : 0;
}

int VCKOpInOffset::StepBack(uint32_t flags, DcPoint point)
{
    if (step_ < kSideStep) {
        const int result = VCKOpSelLoop::StepBack(flags, point);
        // Once the base is back at its start, a total left from earlier copies must not carry into
        // the next pick.
        if (step_ == 0)
            accumulated_ = 0;
        return result;
    }
    // From the repeat a new distance may be typed; the next copy then lies
    // that far beyond the last one.
    step_ = step_ == kRepeatStep ? kDistanceStep : 1;
    return 1;
}

int VCKOpInOffset::OnKeyIn()
{
    if (step_ < kSideStep) {
        // A free trace finishes on Enter unless an element waits for its
        // end point.
        if (mode_ == 2 && freeState_ != 2 && (pathB_.PieceCount() > 0 || pathA_.PieceCount() > 0)) {
            (void)OnOptionCommand(kFinishButton);
            return 1;
        }
        return VCKOpSelLoop::OnKeyIn();
    }
    if (step_ == kSideStep) {
        tagDVT2D p;
        if (!ReadKeyInPointOrShowError(p))
            return 0;
        (void)ChooseSide(p);
        return 1;
    }
    if (step_ == kDistanceStep)
        return TakeDistance();
    double value = 0;
    const int read = ReadKeyInValue(value, 1);
    // Result 1 is Enter without a number, which places the next copy; 0 is a number read and other
    // values are input errors.
    if (read == 1)
        return MakeCopy();
    if (read != 0) {
        (void)documentFrame().ShowInputError(read);
        return 0;
    }
    return 1; // a number here changes nothing
}

int VCKOpInOffset::OnOptionCommand(int32_t control)
{
    if (control == kPlaceButton)
        return step_ == kRepeatStep ? MakeCopy() : 0;
    // The base runs first because it may still have to close a free trace and fill pathA_, which
    // the test below looks at.
    const int claimed = VCKOpSelLoop::OnOptionCommand(control);
    // The finish of a free trace is the base's first; either way a pick
    // with pieces goes on to the side.
    if (control == kFinishButton && step_ < kSideStep && pathA_.PieceCount() > 0) {
        step_ = kSideStep;
        return 1;
    }
    return claimed;
}

int32_t VCKOpInOffset::OrderPieces(std::vector<int32_t>& order) const
{
    const auto n = static_cast<int32_t>(pathA_.PieceCount());
    // ChainPieces writes through the raw pointer, so the vector must have its full size
    // beforehand.
    order.assign(static_cast<size_t>(n), 0);
    return n > 0 ? ChainPieces(pathA_, n, order.data()) : kChainNone;
}

int VCKOpInOffset::ChooseSide(tagDVT2D p)
{
    std::vector<int32_t> order;
    if (pathA_.PieceCount() == 0)
        return 0;
    chainKind_ = OrderPieces(order);
    const int side = pathA_.GetPointSide(p, static_cast<int32_t>(order.size()), order.data());
    // A point that lies on neither side counts as side 1, so a copy has a direction in every case.
    side_ = side == 0 ? 1 : side;
    if (document_)
        document_->lastInputPoint = p;
    accumulated_ = 0;
    // A run that forms no chain stays at the side step and is not asked for a distance.
    if (chainKind_ > kChainNone)
        step_ = kDistanceStep;
    return 1;
}

int VCKOpInOffset::TakeDistance()
{
    double value = 0;
    const int read = ReadKeyInValue(value, 1);
    if (read == 1)
        return 0;
    if (read != 0) {
        (void)documentFrame().ShowInputError(read);
        return 0;
    }
    // Written as a negated comparison so that a NaN is refused too. 0.0001 itself is refused,
    // 0.0002 passes; after a refusal the old distance and step stay.
    if (!(value > kLeastDistance))
        return 1;
    distance_ = value;
    step_ = kRepeatStep;
    return MakeCopy();
}

int VCKOpInOffset::MakeCopy()
{
    std::vector<int32_t> order;
    if (pathA_.PieceCount() == 0 || !document_)
        return 0;
    chainKind_ = OrderPieces(order);
    // With a step of 5 the copies lie at 5, 10 and 15; if 3 is typed then, the next lies at 18.
    accumulated_ += distance_;
    // The copies are built in a scratch group, so a failed build leaves the drawing untouched.
    CKRsVtGrp made;
    const int32_t count =
        BuildOffsetPath(pathA_, made, static_cast<int32_t>(order.size()), order.data(), chainKind_,
                        side_, accumulated_, nullptr, nullptr);
    if (count <= 0)
        return 1; // the accumulated distance keeps its step all the same
    std::vector<std::unique_ptr<CKRsVt>> copies;
    // Taking from the front keeps the order of the pieces while ownership passes from the scratch
    // group to the list.
    while (made.Count() > 0)
        copies.push_back(made.RemoveAt(0));
    UndoParam param;
    // The third copy of a run giving four entities at a step of 5 records 4, 15 and 5.
    param.values = {static_cast<double>(copies.size()), accumulated_, distance_};
    (void)AppendEntitiesWithUndo(std::move(copies), kOffsetUndo, param);
    documentFrame().UpdateAllViews(*document_, 0, nullptr);
    return 1;
}
