// Commands on the selected entities as a whole: group and ungroup, bring
// to the front and send to the back of the drawing order, explode the
// selected dimensions and turn chains of selected lines into free curves
// (ConvertPolylinesToSplines, lines_to_spline.h). Each runs under its undo
// record and records itself as the main frame's last command. Their update
// rules ask for vector selection, and most for a selection operation.
#include "document/doc_change.h"
#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "document/lines_to_spline.h"
#include "document/undo_mgr.h"
#include "entities/dimensions/dim_explode.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>

namespace {

constexpr int32_t kUndoEditPoly2Sp = 51;
constexpr int32_t kUndoGrouping = 55;
constexpr int32_t kUndoUnGrouping = 56;
constexpr int32_t kUndoDispOrder = 57;

bool isSelectionOperation(uint32_t command)
{
    return command == ID_SELECT_CROSS || command == ID_SELECT_OBJECT ||
           command == ID_SELECT_STR_RECT;
}

int32_t indexOfId(const CKRsVtGrp& root, const EntityId& id)
{
    for (int32_t i = 0; i < root.Count(); ++i)
        if (root.At(i)->id == id)
            return i;
    return -1;
}

bool samePoint(const tagDVT2D& a, const tagDVT2D& b)
{
    return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6;
}

const CKRVLine& lineAt(const CKRsVtGrp& root, int32_t index)
{
    return static_cast<const CKRVLine&>(*root.At(index));
}

// The first line of the work list with an end point on `end`: its other
// end point, and the line leaves the work list. None when no line fits.
bool takeNext(const CKRsVtGrp& root, std::vector<int32_t>& work, const tagDVT2D& end, int32_t& line,
              tagDVT2D& far)
{
    for (size_t k = 0; k < work.size(); ++k) {
        const CKRVLine& l = lineAt(root, work[k]);
        if (samePoint(l.start, end))
            far = l.end;
        else if (samePoint(l.end, end))
            far = l.start;
        else
            continue;
        line = work[k];
        work.erase(work.begin() + static_cast<std::ptrdiff_t>(k));
        return true;
    }
    return false;
}

// The free curve of one chain, with the attributes of its starting line.
std::unique_ptr<CKRVNurbs> curveOf(const CKRsVtGrp& root, const SplineChain& chain)
{
    const CKRVLine& first = lineAt(root, chain.startLine);
    CKRVPolyLine path;
    path.vertices = chain.points;
    path.open = 1;
    if (path.vertices.size() > 2 && samePoint(path.vertices.front(), path.vertices.back())) {
        path.vertices.pop_back();
        path.open = 0;
    }
    auto curve = std::make_unique<CKRVNurbs>();
    curve->status = first.status & ~kStatusSelected;
    curve->layer = first.layer;
    curve->pen = first.pen;
    curve->lineType = first.lineType;
    curve->widthClass = first.widthClass;
    curve->lineWidth = first.width;
    (void)curve->SetFromPolyLine(path);
    curve->GetExtent(nullptr, nullptr);
    return curve;
}

} // namespace

// ---------------------------------------------------------------------------
// Lines to free curves

void FreeChainPoints(SplineChain& chain)
{
    chain.points.clear();
    chain.points.shrink_to_fit();
    chain.lines.clear();
    chain.startLine = -1;
}

int ConvertPolylinesToSplines(SplineConversion& conversion)
{
    CFsDoc& doc = conversion.doc;
    CKRsVtGrp& root = doc.Root();
    if (doc.selection.perType[kTypeLine - 1] < 2)
        return 0;
    // Only lines chain; whatever else is selected is set aside with the
    // lines no chain takes, and selected again at the end.
    std::vector<EntityId> setAside;
    conversion.work.clear();
    for (uint32_t index : doc.selection.indices) {
        const auto i = static_cast<int32_t>(index);
        if (root.At(i)->GetType() == kTypeLine)
            conversion.work.push_back(i);
        else
            setAside.push_back(root.At(i)->id);
    }
    (void)doc.ClearSelection(0);

    while (!conversion.work.empty()) {
        SplineChain chain;
        chain.startLine = conversion.work.front();
        conversion.work.erase(conversion.work.begin());
        const CKRVLine& first = lineAt(root, chain.startLine);
        chain.lines = {chain.startLine};
        chain.points = {first.start, first.end};
        int32_t line = -1;
        tagDVT2D far{};
        while (takeNext(root, conversion.work, chain.points.front(), line, far)) {
            chain.points.insert(chain.points.begin(), far);
            chain.lines.insert(chain.lines.begin(), line);
        }
        while (takeNext(root, conversion.work, chain.points.back(), line, far)) {
            chain.points.push_back(far);
            chain.lines.push_back(line);
        }
        if (chain.lines.size() < 2) {
            setAside.push_back(root.At(chain.startLine)->id);
            continue;
        }
        conversion.chains.push_back(std::move(chain));
    }
    // Lines no curve replaced stay selected; the views redraw once.
    const auto reselect = [&] {
        for (const EntityId& id : setAside)
            if (const int32_t i = indexOfId(root, id); i >= 0)
                (void)doc.SelectEntity(i);
        documentFrame().UpdateAllViews(doc, 0, nullptr);
        for (SplineChain& chain : conversion.chains)
            FreeChainPoints(chain);
        conversion.chains.clear();
    };
    const auto setAsideChains = [&](size_t from) {
        for (size_t k = from; k < conversion.chains.size(); ++k)
            for (int32_t i : conversion.chains[k].lines)
                setAside.push_back(root.At(i)->id);
    };
    if (conversion.chains.empty())
        return 1; // the selection stays cleared

    // The curves, and the room every list below takes, are made before
    // anything changes, while the chains' indices hold: from the first
    // append on nothing may run out of memory.
    std::vector<std::unique_ptr<CKRVNurbs>> curves;
    std::vector<EntityId> made;
    std::vector<int32_t> leaving;
    try {
        size_t lines = 0;
        for (const SplineChain& chain : conversion.chains) {
            curves.push_back(curveOf(root, chain));
            lines += chain.lines.size();
        }
        made.reserve(curves.size());
        leaving.reserve(lines);
        setAside.reserve(setAside.size() + lines);
    } catch (const std::bad_alloc&) {
        setAsideChains(0);
        reselect();
        return 1;
    }

    UndoParam param;
    for (const SplineChain& chain : conversion.chains)
        for (int32_t i : chain.lines) {
            (void)doc.SelectEntity(i);
            param.entities.push_back(root.At(i));
        }
    DocumentChange change(doc);
    if (!change.Open(kUndoEditPoly2Sp, param)) {
        (void)doc.ClearSelection(0);
        setAsideChains(0);
        reselect();
        return 1;
    }

    // A chain whose curve cannot go in keeps its lines, and so does every
    // chain after it.
    const EntityId anchor = root.At(conversion.chains.front().startLine)->id;
    for (auto& curve : curves) {
        CKRVNurbs* raw = curve.get();
        if (root.AppendEntity(std::move(curve), 1) <= 0)
            break;
        made.push_back(raw->id);
    }
    const size_t converted = made.size();
    if (converted == 0) {
        change.Abandon();
        (void)doc.ClearSelection(0);
        setAsideChains(0);
        reselect();
        return 1;
    }
    try {
        (void)root.SetDrawOrder(CKRsVtGrp::DrawOrderList(kTypeLine), anchor, made, 1);
    } catch (const std::bad_alloc&) {
        // The curves stay last in the list.
    }
    // The converted chains' lines leave, highest index first so that the
    // others keep theirs. The lines kept stay selected, so that the record
    // holds them after the change as it does before.
    for (size_t k = 0; k < converted; ++k)
        leaving.insert(leaving.end(), conversion.chains[k].lines.begin(),
                       conversion.chains[k].lines.end());
    setAsideChains(converted);
    std::sort(leaving.begin(), leaving.end(), std::greater<>());
    for (int32_t i : leaving) {
        root.RemoveFromDrawOrder(root.At(i));
        root.RemoveAt(i).reset(); // the record holds copies of its own
    }
    doc.selection.Empty();
    doc.SetModifiedFlag(1);
    change.Close(1);
    reselect();
    return 1;
}

void CFsDoc::OnLinesToSpline()
{
    SplineConversion conversion{*this, {}, {}};
    if (ConvertPolylinesToSplines(conversion) && !grips.empty())
        Operations().ClearOperationGrips();
    documentFrame().UpdateAllViews(*this, 0, nullptr);
    documentFrame().SetLastCommand(ID_MODIFY_LINE2SP);
}

// ---------------------------------------------------------------------------
// Group and ungroup

void CFsDoc::OnGroup()
{
    DBox box = DBox::Zero();
    (void)GetSelectionExtents(box);
    DocumentChange change(*this, ID_EDIT_GROUP);
    if (change.Open(kUndoGrouping, {}, 1))
        change.Close(root_.GroupSelected(selection));
    change.Commit(1, &box);
}

void CFsDoc::OnUngroup()
{
    DBox box = DBox::Zero();
    (void)GetSelectionExtents(box);
    DocumentChange change(*this, ID_EDIT_UNGROUP);
    if (change.Open(kUndoUnGrouping)) {
        for (int32_t i = 0; i < root_.Count(); ++i)
            if (root_.At(i)->IsSelected())
                root_.At(i)->AndStatus(~(kStatusSelected | kStatusGroupHead | kStatusGroupMember));
        selection.Empty();
        change.Close(1);
    }
    change.Commit(1, &box);
}

// ---------------------------------------------------------------------------
// Drawing order

namespace {

// The record keeps nothing itself: the undo manager puts the draw-order
// lists back.
void moveInDrawOrder(CFsDoc& doc, int toFront, uint32_t command)
{
    DocumentChange change(doc, command);
    if (change.Open(kUndoDispOrder))
        change.Close(doc.Root().MoveSelectedInDrawOrder(toFront));
    (void)doc.ClearSelection(1);
    change.Commit();
}

} // namespace

void CFsDoc::OnBringToFront()
{
    moveInDrawOrder(*this, 1, ID_DISP_ORDER_FRONT);
}

void CFsDoc::OnSendToBack()
{
    moveInDrawOrder(*this, 0, ID_DISP_ORDER_END);
}

// ---------------------------------------------------------------------------
// Explode dimensions

void CFsDoc::OnExplodeDimensions()
{
    std::vector<uint32_t> dimensions;
    for (int32_t i = 0; i < root_.Count(); ++i) {
        CKRsVt& e = *root_.At(i);
        if (!e.IsSelected())
            continue;
        if (e.IsDimension())
            dimensions.push_back(static_cast<uint32_t>(i));
        else
            e.AndStatus(~kStatusSelected);
    }
    root_.CollectSelection(selection);
    (void)ExplodeSelectedDimensions(root_, dimensions); // records its own undo step
    SetModifiedFlag(1);
    OnSelectEscape();
    documentFrame().UpdateAllViews(*this, 0, nullptr);
    documentFrame().SetLastCommand(ID_EDIT_RESOLVEDIM);
}

// ---------------------------------------------------------------------------
// Update rules

CFsDoc::CommandState CFsDoc::OnUpdateGroupCommand(uint32_t command)
{
    const CKSelection& s = selection;
    const bool selecting = vectorMode && isSelectionOperation(Operations().CurrentOperation());
    bool enabled = false;
    switch (command) {
    case ID_EDIT_GROUP:
        enabled = selecting && s.constructionLines == 0 && s.total >= 2 &&
                  (s.groupMembers + s.groupHeads < s.total || s.groupHeads > 1);
        break;
    case ID_EDIT_UNGROUP:
        enabled = selecting && s.groupHeads >= 1 && s.constructionLines == 0 &&
                  s.groupHeads + s.groupMembers == s.total;
        break;
    case ID_MODIFY_LINE2SP: enabled = selecting && s.perType[kTypeLine - 1] > 1; break;
    case ID_DISP_ORDER_FRONT: enabled = vectorMode && root_.CanChangeDrawOrder(1, 0); break;
    case ID_DISP_ORDER_END: enabled = vectorMode && root_.CanChangeDrawOrder(0, 0); break;
    case ID_EDIT_RESOLVEDIM: {
        int32_t dimensions = 0;
        for (int32_t type = kTypeDimLinear; type <= kTypeDimAngular; ++type)
            dimensions += s.perType[type - 1];
        enabled = vectorMode && s.total >= 1 && dimensions >= 1;
        break;
    }
    default: break;
    }
    return {enabled, false};
}
