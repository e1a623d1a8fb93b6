/*
 * Takes two measured points by clicks and turns them into a linear or ordinate dimension, with
 * step_ deciding what each click, drag and step back means. Before the placement step the clicks
 * and drags are handled here: they set the points and base points, and BuildDimension turns these
 * into geometry. From the placement step on, events go to CKOpDim after local adjustments to
 * direction and stacking. Commit then either ends the chain or moves the second end into the
 * first, so that the next click gives another second point.
 */
#include "operations/dimensions/op_in_ann_dim_ln.h"

#include <cmath>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "operations/xor_draw.h"
#include "resources/command_ids.h"

namespace {

constexpr int32_t kModeCombo = 101;
constexpr uint32_t kAltKey = 0x20;

// Compares each axis on its own, so the tolerance is a square: offsets of 1e-6 in both x and y
// still count as the same point.
bool Coincide(tagDVT2D a, tagDVT2D b)
{
    return std::fabs(a.x - b.x) <= 1e-6 && std::fabs(a.y - b.y) <= 1e-6;
}

} // namespace

VCKOpInAnnDimLn::VCKOpInAnnDimLn(int inputKind)
{
    // m_dim points into this object, so a memberwise copy would still refer to the source's
    // m_lineDim.
    m_dim = &m_lineDim;
    m_inputKind = inputKind;
    ApplyCurrentAttributes(&m_lineDim);
}

std::u16string VCKOpInAnnDimLn::GetTitle() const
{
    switch (commandId_) {
    case ID_INPUT_DIM_LENGTH_H: return u"通常寸法・水平";
    case ID_INPUT_DIM_LENGTH_V: return u"通常寸法・垂直";
    case ID_INPUT_DIM_LENGTH_F: return u"通常寸法・任意";
    case ID_INPUT_DIM_RUN: return u"累進寸法";
    default: return u"寸法線";
    }
}

std::u16string VCKOpInAnnDimLn::GetKeyInPrompt() const
{
    // The tests run upwards through the steps, so this case has to precede the step_ <= 1 test,
    // which would also match. Steps without a case, such as 4, give an empty prompt, to which
    // GetStatusPrompt adds no ending.
    if (step_ == 0 && (m_mode == 3 || m_mode == 4))
        return u"直線を指定";
    if (step_ <= 1)
        return u"測定点１を指定";
    if (step_ <= 3)
        return u"測定点２を指定";
    if (step_ == 5)
        return u"寸法線位置を指定";
    if (step_ == 11)
        return u"配置を確認";
    return {};
}

std::u16string VCKOpInAnnDimLn::GetStatusPrompt() const
{
    const std::u16string prompt = GetKeyInPrompt();
    return prompt.empty() ? prompt : prompt + u"してください。";
}

std::vector<int32_t> VCKOpInAnnDimLn::GetOptionControls() const
{
    if (m_inputKind == kInputOrdinate)
        return {kModeCombo, kDimDirectionCombo, kDimOriginCombo};
    return {kModeCombo, kDimChainCombo};
}

int VCKOpInAnnDimLn::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    (void)CKOpDim::Begin(document, commandId, pointCount);
    const int code = m_inputKind == kInputOrdinate ? 3 : 2;
    if (m_inputKind == kInputOrdinate)
        m_dimClass = 4;
    InitDimAttrFromSettings(m_attr, code);
    m_attr.nStyle = static_cast<uint8_t>(code);
    m_lineDim.m_nDimStyle = static_cast<uint8_t>(code);
    ClearChain();
    m_hasRefLine = false;
    switch (commandId) {
    case ID_INPUT_DIM_LENGTH_H:
        m_optionIndex = 1;
        m_mode = 0;
        break;
    case ID_INPUT_DIM_LENGTH_V:
        m_optionIndex = 2;
        m_mode = 1;
        break;
    case ID_INPUT_DIM_LENGTH_F:
        m_optionIndex = 0;
        m_mode = 2;
        break;
    case ID_INPUT_DIM_RUN:
        m_mode = 2;
        // Zero is the fallback: OnOptionCommand replaces it when the combo shows 1 to 5, and the
        // mode is then derived from whichever index remains.
        m_optionIndex = 0;
        (void)OnOptionCommand(kDimDirectionCombo);
        m_mode = ModeOfOption(m_optionIndex);
        break;
    default: break;
    }
    return 1;
}

// Resets the chain's counters and stacking state only. step_ and the measured points stay as they
// are, so a caller that restarts the input has to reset those itself.
void VCKOpInAnnDimLn::ClearChain()
{
    m_committed = 0;
    m_chainStart = -1;
    m_chainLinks = 0;
    m_stackCount[0] = m_stackCount[1] = 0;
    m_stackSide = 1;
    m_rememberedValue.reset();
    m_stacked = 0;
    m_switch = 0;
    m_stackOffset = 0.0;
    m_otherEnd = false;
    m_endFlag = 1;
}

int VCKOpInAnnDimLn::ResetInput()
{
    step_ = 0;
    ClearChain();
    m_attr.dAuxLen = 0.0;
    return 1;
}

int VCKOpInAnnDimLn::OnOptionCommand(int32_t)
{
    if (m_inputKind != kInputOrdinate)
        return 0;
    // Both combos are read whichever control fired. A new direction drops the points and returns
    // to step 0, because directions 3 and 4 start with a reference line; a negative index means no
    // selection and changes nothing.
    const int32_t index = documentFrame().OptionListSelection(kDimDirectionCombo);
    if (index >= 0 && index < 6 && index != m_optionIndex) {
        m_optionIndex = index;
        step_ = 0;
        ClearChain();
        m_h = m_i = m_base1 = m_base2 = {};
    }
    const int32_t origin = documentFrame().OptionListSelection(kDimOriginCombo);
    if (origin >= 0)
        m_originShown = origin == 1 ? 1 : 0;
    return 0;
}

int VCKOpInAnnDimLn::OnHover(uint32_t, DcPoint, CFsView* view)
{
    if (m_inputKind != kInputOrdinate)
        return 0;
    view_ = view;
    m_mode = ModeOfOption(m_optionIndex);
    return 1;
}

int VCKOpInAnnDimLn::OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    if (step_ >= GetPlacementStep()) {
        m_ctrlLock = 0;
        // Whatever the base call does to m_cursor is undone, so the position from the last drag
        // survives the click.
        const tagDVT2D saved = m_cursor;
        (void)CKOpDim::OnPoint(flags, point, raw, snapped);
        m_cursor = saved;
        return 1;
    }
    if (step_ == 0 && (m_mode == 3 || m_mode == 4)) {
        tagDVT2D a{}, b{};
        // A failed pick stays at step 0, so the next click tries again.
        if (PickNearestElement(snapped, a, b, 0) < 0)
            return 1;
        m_ref1 = a;
        m_ref2 = b;
        m_hasRefLine = true;
        step_ = 1;
        return 1;
    }
    if (step_ <= 1) {
        // Both ends start on the same point, giving a zero-length line until the mouse moves.
        m_h = m_i = m_base1 = m_base2 = snapped;
        m_ptA = m_ptB = snapped;
        document_->lastInputPoint = snapped;
        step_ = 2;
        return 1;
    }
    // The second measured point.
    const tagDVT2D i = snapped;
    // The first dimension must have a length in its own direction. With the horizontal option,
    // (0,0) and (0,50) are 50 apart but measure 0, so the click is ignored; the automatic option
    // accepts it. Chained points skip this test.
    if (m_committed == 0) {
        double measured = std::hypot(i.x - m_h.x, i.y - m_h.y);
        if (m_optionIndex == 1)
            measured = std::fabs(i.x - m_h.x);
        else if (m_optionIndex == 2)
            measured = std::fabs(i.y - m_h.y);
        if (measured <= 1e-6)
            return 1;
    }
    m_i = i;
    m_base2 = SecondBasePoint(i);
    m_cursor = m_base2;
    document_->lastInputPoint = i;
    // BuildDimension runs as if one step further on, so a click at step 2 builds as step 3. The
    // step is put back first because CKOpDim::OnPoint must see the step the click belongs to.
    ++step_;
    (void)BuildDimension();
    --step_;
    return CKOpDim::OnPoint(flags, point, raw, snapped);
}

int VCKOpInAnnDimLn::OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped)
{
    if (flags & MK_RIGHT)
        return 0;
    m_cursor = snapped;
    const int32_t p = GetPlacementStep();
    if (step_ < p) {
        // Derived again on each move, so a direction chosen by the mouse during an earlier
        // placement does not carry over.
        m_mode = ModeOfOption(m_optionIndex);
        if (step_ >= 2) {
            if (step_ == 3)
                m_i = snapped;
            if (step_ == 3 && m_inputKind == kInputLinear && m_committed > 0 && !m_stacked)
                ChooseChainStart(snapped);
            m_base2 = SecondBasePoint(snapped);
            if (step_ == 3)
                (void)BuildDimension();
        }
        return 0;
    }
    if ((step_ == p || step_ == p + 1) && m_optionIndex == 0) {
        const int32_t before = m_mode;
        const bool ctrl = (flags & MK_CONTROL) && !(flags & (MK_SHIFT | kAltKey));
        // Ctrl without Shift or Alt forces the aligned direction. The first drag after its release
        // still keeps the mode and only clears the lock; later drags choose by position again.
        if (ctrl) {
            m_ctrlLock = 1;
            m_mode = 2;
        } else {
            if (!m_ctrlLock) {
                // For points (0,0) and (100,50), a mouse at (50,200) gives horizontal, (150,25)
                // vertical and (50,25) aligned; (150,200) lies in neither band and keeps the
                // current mode. The 1e-6 inset leaves the band empty when the points share a
                // coordinate, so a zero measurement is never chosen.
                const double x0 = std::fmin(m_h.x, m_i.x) + 1e-6,
                             x1 = std::fmax(m_h.x, m_i.x) - 1e-6;
                const double y0 = std::fmin(m_h.y, m_i.y) + 1e-6,
                             y1 = std::fmax(m_h.y, m_i.y) - 1e-6;
                const bool inX = raw.x > x0 && raw.x<x1, inY = raw.y> y0 && raw.y < y1;
                if (inX && inY)
                    m_mode = 2;
                else if (inX)
                    m_mode = 0;
                else if (inY)
                    m_mode = 1;
            }
            m_ctrlLock = 0;
        }
        if (m_mode != before) {
            // The measuring line turns with the direction; the dimension
            // line still passes through the mouse.
            m_base2 = SecondBasePoint(m_i);
            m_ptA = m_base2;
            if (m_inputKind == kInputOrdinate)
                (void)UpdateMeasuredValue();
            DBox box = DBox::Empty();
            if (GetGripBounds(box) && box.minX <= box.maxX)
                InvalidateDrawingRect(box);
        }
    }
    // p + 7 is the confirmation step 11. Stacking needs a nonzero spacing, and a cursor still on
    // the second point leaves the current choice alone.
    if (step_ == p + 7 && m_inputKind == kInputLinear && m_committed > 0 &&
        std::fabs(m_attr.dDimDist) > 1e-10 && std::hypot(raw.x - m_i.x, raw.y - m_i.y) > 1e-6)
        SwitchStacking(DecideStacking(raw));
    return CKOpDim::OnDrag(flags, point, raw, snapped);
}

void VCKOpInAnnDimLn::ChooseChainStart(tagDVT2D cursor)
{
    // The previous dimension of the chain and the newest one of the
    // drawing each offer their nearer end; the nearer of the two wins.
    const CKRVDiml* candidates[] = {LinearAt(m_lastIndex),
                                    LinearAt(document_->RootGroup()->Count() - 1)};
    const CKRVDiml* best = nullptr;
    double bestDistance = 0.0;
    // The first pass only compares, and the winner is applied afterwards. Negative distances drop
    // out, a tie goes to the chain's own previous dimension, and with no candidate the start stays
    // unchanged.
    for (const CKRVDiml* d : candidates) {
        const double distance = StartFrom(d, cursor, false);
        if (distance >= 0 && (!best || distance < bestDistance)) {
            best = d;
            bestDistance = distance;
        }
    }
    if (best)
        (void)StartFrom(best, cursor, true);
}

std::optional<std::u16string> VCKOpInAnnDimLn::UpdateMeasuredValue()
{
    m_base2 = SecondBasePoint(m_i);
    const int32_t here = step_;
    // BuildDimension depends on step_, so it is set to 3 for the rebuild and restored before the
    // text is read.
    step_ = 3;
    m_ptA = m_base2;
    (void)BuildDimension();
    step_ = here;
    return GetText(0);
}

int VCKOpInAnnDimLn::OnKeyIn()
{
    return OnTypedPoint();
}

int VCKOpInAnnDimLn::StepBack(uint32_t flags, DcPoint point)
{
    const int32_t p = GetPlacementStep();
    if (step_ == 0)
        return 1;
    // Before placement, a running chain is given up entirely. Otherwise step 3 returns to 2, and
    // step 2 to 0, or to 1 in modes 3 and 4 so that the picked reference line is kept.
    if (step_ < p) {
        if (m_committed > 0)
            (void)ResetInput();
        else if (step_ == 1 || (step_ == 2 && m_mode != 3 && m_mode != 4))
            step_ = 0;
        else
            --step_;
    } else {
        // Stacking is undone before the base steps back, so the base works from the serial
        // geometry.
        if (m_switch != 0 && step_ != p + 4)
            SwitchStacking(0);
        (void)CKOpDim::StepBack(flags, point);
    }
    if (step_ == 0)
        ClearChain();
    return 1;
}

int VCKOpInAnnDimLn::Commit()
{
    // The text is applied before the final build. If the build or the base commit fails, the chain
    // state below stays untouched.
    ApplyText();
    if (!BuildDimension())
        return 0;
    if (!CKOpDim::Commit())
        return 0;
    m_rememberedValue.reset();
    if (m_chainStart == -1 && document_)
        m_chainStart = document_->RootGroup()->Count() - 1;
    // Read after the base commit, so that the index refers to the newest entity in the root group;
    // ChooseChainStart uses it later.
    if (document_)
        m_lastIndex = document_->RootGroup()->Count() - 1;
    if (m_committed == 1)
        m_first = SaveGeometry();
    m_switch = 0;
    ++m_chainLinks;
    step_ = 0;
    m_chainMode = documentFrame().OptionListSelection(kDimChainCombo);
    // A nonzero chain mode ends a linear chain here. Mode 1 also takes back the link just counted
    // and forgets the start, so a first dimension goes from 0 links to 1 and back to 0. Ordinate
    // input continues regardless.
    if (m_inputKind == kInputLinear && m_chainMode != 0) {
        m_committed = 0;
        step_ = 0;
        if (m_chainMode == 1) {
            --m_chainLinks;
            m_chainStart = -1;
        }
        return 1;
    }
    ContinueChain();
    return 1;
}

// Only the first end is overwritten, so both ends coincide until the next drag. Step 3 replaces
// the 0 set by Commit, so the next click is taken as a second point, not a first.
void VCKOpInAnnDimLn::ContinueChain()
{
    m_dimEnd1 = m_dimEnd2;
    m_extEnd1 = m_extEnd2;
    m_base1 = m_base2;
    m_h = m_i;
    m_stacked = 0;
    m_otherEnd = false;
    step_ = 3;
    (void)BuildDimension();
    DBox box = DBox::Empty();
    if (GetGripBounds(box) && box.minX <= box.maxX)
        InvalidateDrawingRect(box);
}

int VCKOpInAnnDimLn::DrawFeedback(CKDrawContext& ctx)
{
    // XOR drawing erases itself when repeated over the same geometry, so the working points must
    // not change between drawing and erasing.
    if (!ctx.dc || ctx.IsPrinting() || step_ < 1)
        return 1;
    DeviceContext& dc = *ctx.dc;
    if (step_ == 2) {
        DrawXorLine(dc, m_base1, m_base2);
        return 1;
    }
    if (step_ < 3)
        return 1;
    if (step_ <= 5 && Coincide(m_dimEnd1, m_dimEnd2))
        return 1;
    // Only the first dimension of a chain draws this line; a chained one starts at an end of an
    // existing dimension.
    if (m_committed == 0)
        DrawXorLine(dc, m_h, m_dimEnd1);
    DrawXorLine(dc, m_i, m_dimEnd2);
    DrawXorLine(dc, m_dimEnd1, m_dimEnd2);
    m_lineDim.DrawXor(ctx, RubberBandPen());
    return 1;
}

std::unique_ptr<VCKOperate> MakeInAnnDimLn(uint32_t command)
{
    return std::make_unique<VCKOpInAnnDimLn>(command == ID_INPUT_DIM_RUN ? CKOpDim::kInputOrdinate
                                                                         : CKOpDim::kInputLinear);
}
