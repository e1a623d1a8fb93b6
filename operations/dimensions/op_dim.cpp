/*
 * Places a dimension once its measured points are known and copies it into the drawing. OnPoint
 * and OnDrag move through placement steps counted from GetPlacementStep(), store the points and
 * call BuildDimension, which a derived operation overrides to fill m_dim. Commit then appends a
 * clone of m_dim under one undo record and counts it in m_committed, which sends the next
 * dimension straight to the confirmation step. GoToStep and StepBack share m_stepHistory, and
 * Begin must run first because it loads the text settings, the spacing and the committed count.
 */
#include "operations/dimensions/op_dim.h"

#include <cmath>
#include <new>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/dimensions/dimension.h"
#include "entities/draw/face_names.h"
#include "entities/group/group.h"
#include "environment/option_values.h"
#include "platform/math_constants.h"

namespace {

constexpr int kHintBoxNow = 33;

// The font of the dimension text settings as an index into the face-name
// list; a list that lost the name, or was never filled, gives face 0.
int32_t SettingsFontIndex()
{
    const int32_t index = FindOrAddFontName(Options().DimText.fontFace, 0, 0);
    const auto count = static_cast<int32_t>(FontNameList.names.size());
    return index >= 0 && index < count ? index : 0;
}

} // namespace

tagDVT2D SnapPointToAngleMultiple(tagDVT2D fixed, tagDVT2D moving, double step)
{
    const double dx = moving.x - fixed.x, dy = moving.y - fixed.y;
    const double r = std::hypot(dx, dy);
    // A point closer than this has no usable direction, so it comes back unchanged.
    if (r < 1e-6)
        return moving;
    if (step == 0.0)
        step = 180.0;
    const double a = std::atan2(dy, dx) * 180.0 / kPi;
    const double q = a / step;
    // Halves round away from zero, and the distance r is kept. With step 90 and a point at (3, 4)
    // from the centre, a is 53.13, q is 0.59 and k is 1, so the result lies 5 units away at 90
    // degrees: (0, 5).
    const double k = a >= 0 ? std::trunc(q + 0.5) : std::trunc(q - 0.5);
    const double t = k * step * (kPi / 180);
    return {fixed.x + r * std::cos(t), fixed.y + r * std::sin(t)};
}

int CKOpDim::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    (void)VCKOperate::Begin(document, commandId, pointCount);
    const DimTextSettings& t = Options().DimText;
    if (m_dim) {
        CMxFont& f = *m_dim;
        f.m_vTextDir = {1.0, 0.0};
        f.m_dHeight = t.height;
        f.m_dWidth = t.width;
        f.m_dYInc = t.yInc;
        f.m_dXInc = t.xInc;
        f.m_dSlant = t.slant;
        f.m_dExtra1 = 0.0;
        f.m_dExtra2 = 0.0;
        f.m_nAnchor = 4;
        // A setting counts as on at 2; bold and clip on with italic off give 1 | 4 = 5.
        f.m_bFontFlags = static_cast<uint8_t>((t.bold == 2 ? 1 : 0) | (t.italic == 2 ? 2 : 0) |
                                              (t.clip == 2 ? 4 : 0));
        f.m_dClipFactor = 1.0;
        f.m_nFontIndex = SettingsFontIndex();
    }
    m_span = Options().DimComm.span;
    m_autoReverse = Options().DimComm.autoReverseTerms == 1 ? 1 : 0;
    m_committed = 0;
    return 1;
}

void CKOpDim::GoToStep(int32_t n)
{
    // The history is indexed by the step entered and holds the step left: with P = 3, going from 3
    // to 4 stores 3 in slot 1. Targets outside P … P + 8 move without a record.
    const int32_t slot = n - GetPlacementStep();
    if (slot >= 0 && slot < kHistorySize)
        m_stepHistory[static_cast<size_t>(slot)] = step_;
    step_ = n;
}

int CKOpDim::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D point)
{
    const int32_t p = GetPlacementStep();
    if (step_ < p) {
        // The operation must have set m_cursor before handing on its last click, since both ends
        // of the placement start there.
        m_ptA = m_ptB = m_cursor;
        // After a first commit the chained dimension skips the line placement and waits at P + 7
        // for confirmation.
        if (m_committed > 0) {
            m_ptB = point;
            (void)BuildDimension();
            GoToStep(p + 7);
            (void)BuildDimension();
        } else if (m_dimClass == 2) {
            m_ptD = m_ptE = point;
            GoToStep(p + 4);
        } else {
            GoToStep(p + 1);
        }
        return 1;
    }
    switch (step_ - p) {
    case 0:
        m_ptA = m_ptB = point;
        if (document_)
            document_->lastInputPoint = point;
        (void)BuildDimension();
        GoToStep(p + 1);
        (void)BuildDimension();
        break;
    case 1:
        m_ptB = point;
        (void)BuildDimension();
        if (m_committed > 0) {
            GoToStep(p + 7);
            (void)BuildDimension();
        } else {
            (void)FinishPlacement();
        }
        break;
    case 4:
        m_cursor = SnapPointToAngleMultiple(m_ptD, m_cursor, 90.0);
        m_ptE = point;
        (void)BuildDimension();
        (void)Commit();
        SetTerminatorKind(0);
        break;
    case 7: {
        const int32_t here = step_;
        // BuildDimension chooses by step_, so the confirming click builds as step 3 and the real
        // step returns before Commit; a failed build commits nothing.
        step_ = 3;
        const int built = BuildDimension();
        step_ = here;
        if (built)
            (void)Commit();
        break;
    }
    default: break;
    }
    return 1;
}

int CKOpDim::FinishPlacement()
{
    DocumentFrame& frame = documentFrame();
    // The combo must change before Commit, because the angular operation's Commit reads
    // m_chainMode back from it.
    if (m_inputKind == kInputAngular && m_extended) {
        m_chainMode = 1;
        frame.SetOptionListSelection(kDimChainCombo, 1);
    }
    (void)Commit();
    if (m_restartPending) {
        m_extended = 1;
        m_restartPending = 0;
        step_ = 0;
        m_committed = 0;
        m_chainMode = 1;
        // The switch the click turned off for one dimension is on again.
        frame.EnableOption(kDimExtendButton, true);
        frame.SetOptionCheck(kDimExtendButton, true);
        frame.SetOptionListSelection(kDimChainCombo, m_chainMode);
    }
    return -1;
}

int CKOpDim::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D)
{
    const int32_t p = GetPlacementStep();
    if (step_ < p || step_ > p + 8)
        return 0;
    switch (step_ - p) {
    case 0: m_ptA = m_ptB = m_cursor; break;
    case 1: m_ptB = m_ptF = m_cursor; break;
    case 4:
        // The radial preview keeps to multiples of 90 degrees around m_ptD, at the cursor's
        // distance.
        m_cursor = SnapPointToAngleMultiple(m_ptD, m_cursor, 90.0);
        m_ptE = m_cursor;
        break;
    default: break;
    }
    (void)BuildDimension();
    return 0;
}

int CKOpDim::StepBack(uint32_t, DcPoint)
{
    const int32_t p = GetPlacementStep();
    if (step_ < p || step_ > p + 8)
        return 1;
    // An unset slot gives -1, which ends at step 0 below; a pending restart overrides the history
    // and also starts over, with the extension on.
    step_ = m_stepHistory[static_cast<size_t>(step_ - p)];
    if (m_restartPending) {
        m_extended = 1;
        m_restartPending = 0;
        step_ = 0;
    } else if (step_ < 0) {
        step_ = 0;
    }
    return 1;
}

void CKOpDim::SetTextOverride(const std::u16string* text)
{
    if (text)
        m_textOverride = *text;
    else
        m_textOverride.reset();
}

void CKOpDim::SetTerminatorKind(int kind)
{
    static constexpr uint8_t kCodes[] = {0, 0, 2, 4};
    if (kind < 0 || kind > 3)
        return;
    m_variant = kind;
    m_attr.nTermTypeNr = kCodes[kind];
}

int CKOpDim::Commit()
{
    if (!document_ || !m_dim)
        return 0;
    CKRsVtGrp& root = *document_->RootGroup();
    m_dim->GetExtent(nullptr, &root);
    std::unique_ptr<CKRsVt> copy = m_dim->Clone();
    auto* dim = dynamic_cast<CKRVDim*>(copy.get());
    int appended = 0;
    DBox bounds = DBox::Empty();
    // A failed clone or a clone of another type leaves dim null, and nothing is appended.
    if (dim) {
        ApplyCurrentAttributes(dim);
        dim->ClearSel();
        // No export runs while the user places a dimension: the text's
        // cell is square.
        if (CMxStrAttr* text = dim->GetTextAttr(0))
            text->m_dWidth = text->m_dHeight;
        (void)dim->GetBoundingBox(bounds);
        // Clears busy_ on every way out, an exception included.
        struct BusyScope {
            int32_t& busy;
            ~BusyScope() { busy = 0; }
        } busyScope{busy_};
        busy_ = 1;
        CKUndoMgr& undo = document_->UndoManager();
        if (undo.BeginRecord(kDimCommitUndo, UndoParam{}, 1)) {
            appended = root.AppendEntity(std::move(copy), 1) > 0 ? 1 : 0;
            try {
                undo.EndRecord(appended);
            } catch (const std::bad_alloc&) {
                // Without its after state the record could not take the
                // dimension back out: it does not stay.
                if (appended) {
                    std::unique_ptr<CKRsVt> back = root.RemoveAt(root.Count() - 1);
                    // back still owns the entity here, so the draw order lets go of it before it
                    // is destroyed.
                    if (back)
                        root.RemoveFromDrawOrder(back.get());
                    appended = 0;
                }
            }
            if (appended)
                document_->SetModifiedFlag(1);
        }
    }
    if (appended) {
        ++m_committed;
        // The views draw without the operation's preview meanwhile.
        const int32_t here = step_;
        step_ = 0;
        documentFrame().UpdateAllViews(*document_, kHintBoxNow, &bounds);
        step_ = here;
    }
    // Text and override belong to one dimension; without this the next one would start with the
    // old wording.
    m_dim->m_strText.clear();
    m_textOverride.reset();
    return appended;
}

void CKOpDim::ApplyText()
{
    if (!m_dim)
        return;
    std::u16string composed;
    const std::u16string* text = nullptr;
    // An empty composed text does not hide the user's override; with neither, a null text goes on
    // to RefreshValueText.
    if (ComposeText(composed) && !composed.empty())
        text = &composed;
    else if (m_textOverride)
        text = &*m_textOverride;
    m_dim->RefreshValueText(document_ ? document_->RootGroup() : nullptr, m_attr, text);
    m_dim->ClearSel();
}

std::optional<std::u16string> CKOpDim::GetText(int)
{
    if (!IsPlacing()) {
        m_textOverride.reset();
        return std::nullopt;
    }
    if (m_textOverride)
        return m_textOverride;
    if (!m_dim)
        return std::nullopt;
    // Style 21 stores the built text as the override, so the next call returns that copy and
    // ApplyText can use it too.
    if (m_dim->m_nDimStyle == 21) {
        // However long the user's text, value and suffix grow, all of it.
        std::u16string shown;
        (void)m_dim->BuildDisplayText(document_ ? document_->RootGroup() : nullptr, &shown);
        SetTextOverride(&shown);
        return m_textOverride;
    }
    return m_dim->m_strText;
}

double CKOpDim::GetMeasuredValue(int flag)
{
    return m_dim ? m_dim->GetMeasuredValue(flag) : 0.0;
}

int CKOpDim::ResetInput()
{
    step_ = 0;
    m_committed = 0;
    m_attr.dAuxLen = 0.0;
    return 1;
}
