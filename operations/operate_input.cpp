// Typed input and new-entity helpers of the operation base.
//
//   ReadKeyInPoint, ReadKeyInValue   the command bar's line as a point or
//                                    a length
//   ApplyCurrentAttributes           layer, pen, line type and width of a
//                                    new entity
//   AppendEntitiesWithUndo           new entities under one undo record
//   PickNearestElement               the line or construction line near a
//                                    point
//   SnapPointForOp                   a point snapped for the operation
//   MoveCursorTo, WarpCursor         the mouse cursor onto a sheet point
//   InvalidateDrawingRect, RedrawEntity   parts of the views
//
// Typed coordinates are numbers or expressions in the display unit at the
// drawing scale; absolute y is measured up from the sheet's bottom edge,
// relative y up from the last input point, so both flip into the sheet's
// y-down millimetres. Survey input is in metres of the survey frame.
#include "operations/operate.h"

#include <array>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/dimensions/dimension.h"
#include "entities/earc.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "environment/evaluate_expression.h"
#include "environment/option_values.h"
#include "geometry/units.h"
#include "operations/snap.h"

namespace {

// PickNearestElement's reach, whatever the zoom.
constexpr double kNearestElementReach = 22.0; // mm

// Hints of InvalidateDrawingRect and RedrawEntity.
constexpr int kHintOwnViewRect = 0x10020007;
constexpr int kHintOtherViewsRect = 0x20007;
constexpr int kHintEntity = 3;
constexpr int kHintAppended = 49;
constexpr int kHintBoxNow = 33;
// The undo record of one new entity.
constexpr int32_t kNewEntityUndo = 21;

// The drawing scale as a factor; a scale without a denominator reads 1:1.
double DrawingScale(const CFsDoc* doc)
{
    if (!doc || doc->scaleDenominator == 0)
        return 1.0;
    return double(doc->scaleNumerator) / double(doc->scaleDenominator);
}

// A typed length in the display unit at the drawing scale, in sheet mm.
double TypedToMm(const CFsDoc* doc, double value)
{
    return CurrentUnitToMm(value * DrawingScale(doc));
}

// The kinds that carry line type, width class and a width in mm.
template <class Kind, auto Width = &Kind::width>
void SetLineAttributes(CKRsVt& entity)
{
    auto* lined = dynamic_cast<Kind*>(&entity);
    if (!lined)
        return;
    lined->lineType = Options().MparamDrawSettings.lineType;
    lined->widthClass = Options().MparamDrawSettings.widthClass;
    lined->*Width = 0.0;
}

// The pen of the marks of type 17 and 18, whatever the layer's colour.
constexpr int32_t kMarkPen = 3;

// f on every view of the document but `own`.
template <class F>
void ForOtherViews(const CFsDoc& doc, const CFsView* own, F f)
{
    for (CFsView* view : doc.Views())
        if (view != own)
            f(*view);
}

bool IsOneOfViews(const CFsDoc& doc, const CFsView* view)
{
    for (const CFsView* v : doc.Views())
        if (v == view)
            return true;
    return false;
}

} // namespace

int VCKOperate::ReadKeyInPoint(tagDVT2D& out)
{
    if (!document_)
        return 99;
    const double sheetHeight = document_->SheetHeightMm();
    const std::optional<std::u16string> typed = documentFrame().CommandLineText();
    if (!typed)
        return 99;
    if (typed->empty())
        return 1;
    // The whole line is read, however long: no working buffer cuts it.
    const std::u16string_view text = *typed;
    const size_t comma = text.find(u',');
    if (comma == std::u16string_view::npos)
        return 3;
    double x = 0, y = 0;
    if (!EvaluateExpression(text.substr(0, comma), x))
        return 2;
    // A second comma ends y; what follows it is ignored.
    const std::u16string_view rest = text.substr(comma + 1);
    if (!EvaluateExpression(rest.substr(0, rest.find(u',')), y))
        return 2;

    int32_t mode = documentFrame().CoordinateModeSelection();
    if (mode < 0)
        mode = 0;
    if (mode == 2) {
        document_->SurveyToDrawing({x, y}, out);
        return 0;
    }
    x = TypedToMm(document_, x);
    y = TypedToMm(document_, y);
    if (mode == 1)
        out = {document_->lastInputPoint.x + x, document_->lastInputPoint.y - y};
    else
        out = {x, sheetHeight - y};
    return 0;
}

bool VCKOperate::ReadKeyInPointOrShowError(tagDVT2D& out)
{
    if (const int code = ReadKeyInPoint(out); code != 0) {
        (void)documentFrame().ShowInputError(code);
        return false;
    }
    return true;
}

int VCKOperate::OnTypedPoint()
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    return OnPoint(0, {0, 0}, typed, typed);
}

int VCKOperate::TakeTypedPoint()
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    (void)OnPoint(0, {0, 0}, typed, typed);
    return 1;
}

int VCKOperate::ReadKeyInValue(double& out, int raw)
{
    const std::optional<std::u16string> typed = documentFrame().CommandLineText();
    if (!typed)
        return 99;
    if (typed->empty())
        return 1;
    double value = 0;
    if (!EvaluateExpression(*typed, value))
        return 2;
    out = raw != 0 ? value : TypedToMm(document_, value);
    return 0;
}

void VCKOperate::ApplyCurrentAttributes(CKRsVt* entity)
{
    if (!entity)
        return;
    entity->layer = document_ ? document_->activeLayer : 0;
    entity->pen = document_ ? document_->LayerColor(entity->layer) : 0;
    entity->drawn = 0;
    switch (entity->GetType()) {
    case kTypeLine: SetLineAttributes<CKRVLine>(*entity); break;
    case kTypeArc: SetLineAttributes<CKRVArc>(*entity); break;
    case kTypeCircle: SetLineAttributes<CKRVCircle>(*entity); break;
    case kTypePolyLine: SetLineAttributes<CKRVPolyLine>(*entity); break;
    case kTypeNurbs: SetLineAttributes<CKRVNurbs, &CKRVNurbs::lineWidth>(*entity); break;
    case kTypeOval: SetLineAttributes<CKRVOval>(*entity); break;
    case kTypeEarc: SetLineAttributes<CKRVEarc>(*entity); break;
    case kTypeFill: SetLineAttributes<CKRVFill>(*entity); break;
    case kTypeDimLinear:
    case kTypeDimDiameter:
    case kTypeDimRadius:
    case kTypeDimAngular:
        if (auto* dim = dynamic_cast<CKRVDim*>(entity))
            dim->m_nLineWidth = Options().MparamDrawSettings.widthClass;
        break;
    case kTypeMparam:
    case kTypeMparam + 1: entity->pen = kMarkPen; break;
    default: break; // arrows, texts, pen sketches, construction lines
    }
}

int VCKOperate::AppendEntitiesWithUndo(std::vector<std::unique_ptr<CKRsVt>> entities, int32_t type,
                                       const UndoParam& param)
{
    if (!document_)
        return 0; // the entities go with the list
    struct BusyScope {
        int32_t& busy;
        ~BusyScope() { busy = 0; }
    } busyScope{busy_};
    busy_ = 1;
    DBox bounds = DBox::Empty();
    CKRsVtGrp& root = *document_->RootGroup();
    CKUndoMgr& undo = document_->UndoManager();
    (void)undo.BeginRecord(type, param, 1); // refused, the entities still go in
    int32_t result = 0;
    size_t appended = 0;
    for (std::unique_ptr<CKRsVt>& entity : entities) {
        if (!entity)
            break;
        DBox box;
        if (entity->GetBoundingBox(box))
            bounds.Add(box);
        result = root.AppendEntity(std::move(entity), 1);
        if (result < 1)
            break;
        ++appended;
    }
    const bool whole = !entities.empty() && appended == entities.size();
    if (!whole) {
        // Take back what this call put in, newest first; the rest of the
        // list is freed with it.
        for (; appended > 0; --appended) {
            std::unique_ptr<CKRsVt> back = root.RemoveAt(root.Count() - 1);
            if (back)
                root.RemoveFromDrawOrder(back.get());
        }
        result = 0;
    }
    undo.EndRecord(whole ? 1 : 0);
    document_->SetModifiedFlag(1);
    documentFrame().UpdateAllViews(*document_, kHintAppended, &bounds);
    return result;
}

int VCKOperate::CommitNewEntity(CKRsVt& entity)
{
    if (!document_)
        return 0;
    struct BusyScope {
        int32_t& busy;
        ~BusyScope() { busy = 0; }
    } busyScope{busy_};
    ApplyCurrentAttributes(&entity);
    busy_ = 1;
    CKUndoMgr& undo = document_->UndoManager();
    (void)undo.BeginRecord(kNewEntityUndo, UndoParam{}, 1); // refused, the entity still goes in
    std::unique_ptr<CKRsVt> clone = entity.Clone();
    DBox bounds = DBox::Empty();
    if (clone)
        (void)clone->GetBoundingBox(bounds);
    CKRsVtGrp& root = *document_->RootGroup();
    bool appended = clone && root.AppendEntity(std::move(clone), 1) > 0;
    try {
        undo.EndRecord(appended ? 1 : 0);
    } catch (const std::bad_alloc&) {
        // A record without its after state could not take the entity back
        // out on undo: it does not stay.
        if (appended) {
            std::unique_ptr<CKRsVt> back = root.RemoveAt(root.Count() - 1);
            if (back)
                root.RemoveFromDrawOrder(back.get());
            appended = false;
        }
    }
    if (!appended)
        return 0;
    document_->SetModifiedFlag(1);
    documentFrame().UpdateAllViews(*document_, kHintBoxNow, &bounds);
    return 1;
}

int VCKOperate::PickNearestElement(tagDVT2D point, tagDVT2D& segmentStart, tagDVT2D& segmentEnd,
                                   int kind)
{
    if (!document_ || !document_->HasLayerTable())
        return -1;
    const CKRsVtGrp& root = *document_->RootGroup();
    if (kind == 2 && root.constructionCount == 0)
        return -1;

    // The reach stands in for the pick tolerance while the scan runs and
    // the tolerance comes back on every way out.
    struct ToleranceScope {
        double& tolerance;
        double saved;
        ~ToleranceScope() { tolerance = saved; }
    } scope{pickTolerance_, pickTolerance_};
    pickTolerance_ = kNearestElementReach;
    const double reach2 = kNearestElementReach * kNearestElementReach;

    int32_t best = -1;
    int32_t bestPart = 0;
    double bestDist2 = 0;
    for (int32_t i = 0; i < root.Count(); ++i) {
        const CKRsVt* e = root.At(i);
        const int32_t type = e->GetType();
        const bool construction = e->IsConstructionLine() != 0;
        const bool plain =
            (type == kTypeLine || type == kTypePolyLine) && document_->LayerVisible(e->layer) != 0;
        const bool candidate = kind == 2 ? construction : kind == 1 ? plain : plain || construction;
        if (!candidate)
            continue;
        int32_t part = 0;
        double d = 0;
        if (!e->DistanceTo(point, pickTolerance_, part, d) || d > reach2)
            continue;
        if (best >= 0 && !(d < bestDist2))
            continue;
        best = i;
        bestPart = part;
        bestDist2 = d;
    }
    if (best < 0)
        return -1;

    const CKRsVt* e = root.At(best);
    if (const auto* poly = dynamic_cast<const CKRVPolyLine*>(e)) {
        // A closed polyline names its closing side past its last vertex.
        const int32_t n = poly->VertexCount();
        if (n < 1 || bestPart < 0)
            return -1;
        const int32_t first = bestPart < n - 1 ? bestPart : n - 1;
        segmentStart = poly->vertices[static_cast<size_t>(first)];
        segmentEnd = poly->vertices[static_cast<size_t>(first + 1 < n ? first + 1 : 0)];
    } else {
        tagDVT2D keys[2];
        if (e->GetKeyPoints(nullptr) < 2)
            return -1;
        (void)e->GetKeyPoints(keys);
        segmentStart = keys[0];
        segmentEnd = keys[1];
    }
    return best;
}

int VCKOperate::SnapPointForOp(tagDVT2D source, tagDVT2D& out, int withFlags)
{
    const CFsDoc* active = docApp().active;
    if (!document_ || !active || !active->HasLayerTable())
        return 0;
    const std::array<uint8_t, 255> layers = LayerVisibilityTable(active);
    const CKRsVtGrp& root = *document_->RootGroup();
    const auto mask = static_cast<uint32_t>(GetSnapFlags());
    if (withFlags != 0)
        return SnapPoint(root, mask, source, out, layers.data(), root.constructionShown, nullptr,
                         pickTolerance_);
    return SnapPointOnElement(root, mask, source, out, layers.data(), root.constructionShown,
                              pickTolerance_);
}

void WarpCursor(ViewWindow& window, DcPoint client)
{
    window.WarpCursor(client);
}

void VCKOperate::MoveCursorTo(tagDVT2D point)
{
    if (!view_)
        return;
    DcPoint device;
    view_->DrawingToDevice(point, device);
    if (view_->AutoScrollAtEdge(device))
        return; // the view scrolled and took the cursor with it
    WarpCursor(view_->Window(), device);
}

void VCKOperate::InvalidateDrawingRect(const DBox& rect)
{
    if (!document_ || !view_ || !IsOneOfViews(*document_, view_))
        return;
    view_->OnUpdate(kHintOwnViewRect, &rect);
    ForOtherViews(*document_, view_,
                  [&](CFsView& other) { other.OnUpdate(kHintOtherViewsRect, &rect); });
}

void VCKOperate::RedrawEntity(const CKRsVt* entity)
{
    if (!view_ || !document_)
        return;
    OnEntityRedraw(entity);
    view_->OnUpdate(kHintEntity, nullptr, entity);
    ForOtherViews(*document_, view_,
                  [&](CFsView& other) { other.OnUpdate(kHintEntity, nullptr, entity); });
}
