/*
 * Gives contour polylines their heights and moves them to the contour layers. A press sets start_,
 * tracking and the release set current_, and release() then picks: two different points form a
 * fence, equal ones a click. Typed points end in the same place. The picks, sorted by distance
 * from the start, wait in picked_ while the dialog asks for values, and on OK applyHeights writes
 * them in one undo record. picked_ holds indexes into the root group, so it is cleared when the
 * gesture ends.
 */
#include "operations/polyline/op_edit_polyheight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_poly_height.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "entities/polyline.h"
#include "geometry/lines.h"
#include "operations/polyline/polyline_edit_support.h"
#include "platform/c_numbers.h"

namespace {

constexpr int32_t kEditPolyHeightUndo = 49;
constexpr double kMillimetresPerMetre = 1000;
// Beyond this many subtractions the remainder is taken at once.
constexpr double kSubtractionLimit = 1e7;

// The text as a number, 0 where it does not start with one.
double readNumber(const std::u16string& text)
{
    std::string narrow;
    // Units from 0x80 up become spaces; a plain cast would drop the high byte and turn U+0135 into
    // the digit 5.
    for (char16_t c : text)
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : ' ');
    return strtodC(narrow.c_str(), nullptr);
}

void nameLayer(CKImgLayer& layer, std::u16string_view name)
{
    // Filling with zeros first and copying at most IMG_LAYER_NAME_SIZE - 1 units keeps the name
    // null-terminated; a longer one is cut.
    std::fill(std::begin(layer.name), std::end(layer.name), u'\0');
    std::copy_n(name.begin(), std::min<size_t>(name.size(), IMG_LAYER_NAME_SIZE - 1), layer.name);
}

double distance(tagDVT2D a, tagDVT2D b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

// Works by repeated subtraction: with an interval of 5000, a height of 10000 goes to 5000, then 0,
// and is a multiple, while 12000 goes to 7000, 2000, -3000 and is not. Signs play no part, and a
// height of 0 matches whatever the interval.
bool IsIndexContourHeight(double height, double interval)
{
    if (interval == 0)
        return height == 0;
    double rest = std::fabs(height);
    const double step = std::fabs(interval);
    // For a huge quotient, rounding could leave rest unchanged by the subtraction and the loop
    // would not end; fmod needs no loop.
    if (rest / step > kSubtractionLimit)
        return std::fmod(rest, step) == 0;
    while (rest > 0)
        rest -= step;
    return rest == 0;
}

std::u16string VCKOpEditPolyHeight::GetKeyInPrompt() const
{
    // step_ is still 1 while the dialog is open, so this flag has to be tested before it.
    if (askingHeights_)
        return u"高さを指定";
    return step_ == 0 ? u"開始点を指定" : u"終了点を指定";
}

std::u16string VCKOpEditPolyHeight::GetStatusPrompt() const
{
    if (askingHeights_)
        return u"高さを指定してください。";
    return step_ == 0 ? u"開始点を指定してください。" : u"終了点を指定してください。";
}

int VCKOpEditPolyHeight::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ >= 1 && ctx.dc && !ctx.IsPrinting())
        DrawXorLine(*ctx.dc, start_, current_);
    return 1;
}

void VCKOpEditPolyHeight::End()
{
    VCKOperate::End();
    if (document_)
        documentFrame().UpdateAllViews(*document_, 0, nullptr);
    picked_.clear();
}

int VCKOpEditPolyHeight::OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    if (step_ == 1) // the release was missed
        return OnLButtonUp(flags, point, view);
    view_ = view;
    if (view)
        (void)SnapCursor(flags, point, *view);
    start_ = current_ = snappedPoint_;
    if (document_)
        document_->lastInputPoint = start_;
    step_ = 1;
    (void)ToggleFeedback();
    UpdatePrompt(1);
    return 1;
}

int VCKOpEditPolyHeight::OnTrackMove(uint32_t flags, DcPoint point, CFsView* view)
{
    if (step_ != 1)
        return 0;
    (void)ToggleFeedback();
    view_ = view;
    if (view) {
        // Near the window's edge the view scrolls and the point moves with
        // the drawing.
        (void)view->AutoScrollAtEdge(point);
        (void)SnapCursor(flags, point, *view);
    }
    current_ = snappedPoint_;
    (void)ToggleFeedback();
    return 1;
}

int VCKOpEditPolyHeight::OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view)
{
    if (step_ != 1)
        return 0;
    (void)ToggleFeedback();
    view_ = view;
    if (view)
        (void)SnapCursor(flags, point, *view);
    current_ = snappedPoint_;
    release();
    return 1;
}

int VCKOpEditPolyHeight::OnEnterKey(CFsView* view)
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    view_ = view;
    // The first typed point starts the fence as a press does and the second ends it. Typing the
    // same point twice therefore picks as a click does.
    if (step_ == 0) {
        start_ = current_ = typed;
        if (document_)
            document_->lastInputPoint = typed;
        step_ = 1;
        (void)ToggleFeedback();
        UpdatePrompt(1);
        return 1;
    }
    (void)ToggleFeedback();
    current_ = typed;
    release();
    return 1;
}

void VCKOpEditPolyHeight::pickFence()
{
    CKRsVtGrp& root = *document_->RootGroup();
    for (int32_t i = 0; i < root.Count(); ++i) {
        const CKRVPolyLine* polyline = PolylineAt(root, i);
        if (!polyline || document_->LayerVisible(polyline->layer) == 0)
            continue;
        const int32_t n = polyline->VertexCount();
        const int32_t segments = polyline->open == 0 ? n : n - 1;
        if (n < 2)
            continue;
        bool crossed = false;
        tagDVT2D nearest{};
        double best = 0;
        for (int32_t s = 0; s < segments; ++s) {
            tagDVT2D x{};
            if (!IntersectSegments(start_, current_, polyline->vertices[static_cast<size_t>(s)],
                                   polyline->vertices[static_cast<size_t>((s + 1) % n)], x))
                continue;
            const double d = distance(start_, x);
            // A polyline crossed more than once is picked once, by the crossing nearest to the
            // start: hits at distances 7 and 3 leave best at 3. The crossed flag lets the first
            // hit in while best still holds its initial 0.
            if (!crossed || d < best) {
                crossed = true;
                best = d;
                nearest = x;
            }
        }
        if (!crossed)
            continue;
        (void)root.SelectAtPoint(nearest, pickTolerance_, 0, &document_->selection);
        // The record keeps the selection: the polyline given a height must
        // be in it even where another entity lies nearer the crossing.
        (void)document_->SelectEntity(i);
        picked_.push_back({i, best});
    }
}

void VCKOpEditPolyHeight::pickClick()
{
    CKRsVtGrp& root = *document_->RootGroup();
    const int32_t index = NearestEntityIndex(root, start_);
    const CKRVPolyLine* polyline = PolylineAt(root, index);
    // Being nearest is not enough for a click: SelectAtPoint must also answer 1 with
    // pickTolerance_. Otherwise picked_ stays empty and no dialog opens.
    if (!polyline || root.SelectAtPoint(start_, pickTolerance_, 0, &document_->selection) != 1)
        return;
    (void)document_->SelectEntity(index);
    picked_.push_back({index, 0});
    // The dialog works in metres: a heightValue of 2500 is offered as 2.5.
    singleHeight_ = polyline->heightValue / kMillimetresPerMetre;
}

void VCKOpEditPolyHeight::release()
{
    if (!document_)
        return;
    document_->lastInputPoint = current_;
    (void)document_->ClearSelection(0);
    picked_.clear();
    // Exact comparison: the smallest difference between the two points makes a fence.
    pickMode_ = current_.x != start_.x || current_.y != start_.y ? 1 : 0;
    if (pickMode_ == 1)
        pickFence();
    else
        pickClick();
    documentFrame().UpdateAllViews(*document_, 0, nullptr);

    if (!picked_.empty()) {
        // The place in the sorted list becomes the factor of the increment in applyHeights, so the
        // sort must come first. Polylines crossed at equal distances keep their order in the root
        // group.
        std::stable_sort(picked_.begin(), picked_.end(),
                         [](const Picked& a, const Picked& b) { return a.distance < b.distance; });
        askingHeights_ = true;
        UpdatePrompt(1);
        CDlgPolyHeight dialog;
        dialog.contourEnabled = 1;
        if (pickMode_ == 1) {
            dialog.height = baseHeight_;
            dialog.increment = increment_;
            dialog.contourInterval = contourText_;
            dialog.mode = 1;
        } else {
            dialog.height = singleHeight_;
            dialog.increment = increment_;
            dialog.mode = 0;
        }
        const int answer = dialogHost().Show(dialog);
        askingHeights_ = false;
        if (answer == kIdOk) {
            if (pickMode_ == 1) {
                baseHeight_ = dialog.height;
                increment_ = dialog.increment;
                contourText_ = dialog.contourInterval;
                applyHeights(baseHeight_, increment_, dialog.contourInterval);
            } else {
                singleHeight_ = dialog.height;
                applyHeights(singleHeight_, 0, dialog.contourInterval);
            }
        }
    }
    picked_.clear();
    documentFrame().UpdateAllViews(*document_, 0, nullptr);
    step_ = 0;
    UpdatePrompt(1);
}

void VCKOpEditPolyHeight::applyHeights(double base, double increment,
                                       const std::u16string& contourText)
{
    CFsDoc& doc = *document_;
    // Done only while no main contour layer is set. With 16 layers the main one becomes 14 and the
    // index one 15, the latter only when an interval text is given.
    if (doc.HasLayerTable() && doc.mainContourLayer < 0 && doc.layerCount >= 2) {
        doc.mainContourLayer = doc.layerCount - 2;
        doc.Layer(doc.mainContourLayer).visible = 1;
        nameLayer(doc.Layer(doc.mainContourLayer), u"主曲線レイヤ");
        if (!contourText.empty()) {
            doc.indexContourLayer = doc.layerCount - 1;
            doc.Layer(doc.indexContourLayer).visible = 1;
            nameLayer(doc.Layer(doc.indexContourLayer), u"計曲線レイヤ");
        }
    }
    CKUndoMgr& undo = doc.UndoManager();
    if (!undo.BeginRecord(kEditPolyHeightUndo, UndoParam(), 1))
        return;
    doc.SetModifiedFlag(1);
    CKRsVtGrp& root = *doc.RootGroup();
    const double interval = readNumber(contourText) * kMillimetresPerMetre;
    // A contour layer may be unset (negative) or lie outside the table; such an index must not
    // reach Layer().
    const auto layerUsable = [&doc](int32_t layer) {
        return doc.HasLayerTable() && layer >= 0 && layer < doc.layerCount;
    };
    for (size_t i = 0; i < picked_.size(); ++i) {
        CKRVPolyLine* polyline = PolylineAt(root, picked_[i].index);
        if (!polyline)
            continue;
        // With a base of 10 and an increment of 5, the first three polylines along the fence get
        // 10000, 15000 and 20000. A click uses the base alone.
        const double height = pickMode_ == 1 ? increment * kMillimetresPerMetre * double(i) +
                                                   base * kMillimetresPerMetre
                                             : base * kMillimetresPerMetre;
        polyline->heightValue = height;
        polyline->heightFlag = 1;
        int32_t layer = -1;
        // With a text of 5 the interval is 5000, so a height of 10000 goes to the index layer and
        // 12000 to the main one. A text without a number gives interval 0, which only a height of
        // 0 matches. If neither layer is usable, layer stays -1 and the polyline keeps its layer
        // and pen.
        if (!contourText.empty() && IsIndexContourHeight(height, interval) &&
            layerUsable(doc.indexContourLayer))
            layer = doc.indexContourLayer;
        else if (layerUsable(doc.mainContourLayer))
            layer = doc.mainContourLayer;
        if (layer >= 0) {
            polyline->layer = layer;
            polyline->pen = doc.Layer(layer).colorIndex;
        }
        root.NoteEdited(picked_[i].index);
    }
    undo.EndRecord(1);
}
