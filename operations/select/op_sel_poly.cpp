/*
 * Collects vertices into a polygon and selects the raster inside it once it closes. Presses and
 * typed points both go through AddPoint, which either adds a vertex or closes by way of Close or
 * CloseAtCrossing; both end in SelectAndReset. While a polygon is open, step_ equals the number of
 * vertices and last_ is the newest one, and the right button has to keep both in line when it
 * takes a vertex back.
 */
#include "operations/select/op_sel_poly.h"

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "operations/select/sel_raster.h"
#include "operations/xor_draw.h"
#include "platform/ui.h"
#include "raster/edit/img_layer.h"

namespace {

constexpr int32_t kSelectObjectsInPolygon = 33461;

double dot(tagDVT2D a, tagDVT2D b)
{
    return a.x * b.x + a.y * b.y;
}

} // namespace

std::u16string VCKOpSelPoly::GetTitle() const
{
    return u"多辺形内選択";
}

std::u16string VCKOpSelPoly::GetKeyInPrompt() const
{
    return step_ == 0 ? u"始点を指定" : u"点を指定";
}

std::u16string VCKOpSelPoly::GetStatusPrompt() const
{
    return step_ == 0 ? u"始点を指定してください。" : u"点を指定してください。";
}

int VCKOpSelPoly::DrawFeedback(CKDrawContext& ctx)
{
    if (!ctx.dc || ctx.IsPrinting() || step_ == 0 || !view_ || vertices_.empty())
        return 1;
    const CKDrawContext& v = view_->Context();
    std::vector<DcPoint> points;
    points.reserve(vertices_.size() + 1);
    for (const tagDVT2D& p : vertices_)
        points.push_back(v.ToDevice(p));
    // The cursor is the last point and no edge leads back to the start, so the band shows an open
    // polygon.
    points.push_back(v.ToDevice(current_));
    DrawPolylineRop(*ctx.dc, points, Rop2::NotXorPen, RubberBandPen());
    return 1;
}

int VCKOpSelPoly::OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    return WithBandRedrawn(view, 1, [&] {
        if (view)
            (void)SnapCursor(flags, point, *view);
        tagDVT2D at = snappedPoint_;
        if (const int32_t mask = GetSnapFlags(); mask != 0)
            (void)SnapToEntities(mask, snappedPoint_, at); // where nothing is found it stays
        AddPoint(flags, at);
    });
}

void VCKOpSelPoly::AddPoint(uint32_t flags, tagDVT2D at)
{
    if (step_ == 0) {
        vertices_.assign(1, at);
        last_ = current_ = at;
        step_ = 1;
        return;
    }
    current_ = at;
    // With fewer than three vertices there is no area to close and no earlier edge that the new
    // one could cross.
    if (vertices_.size() > 2) {
        if ((flags & MK_SHIFT) != 0 || at == vertices_.front()) {
            current_ = vertices_.front();
            if (document_)
                document_->lastInputPoint = current_;
            Close(flags);
            return;
        }
        if (CloseAtCrossing(flags))
            return;
    }
    // A repeated point is dropped, so no edge of zero length enters the crossing test.
    if (at.x != last_.x || at.y != last_.y) {
        vertices_.push_back(at);
        ++step_;
        last_ = at;
        if (document_)
            document_->lastInputPoint = at;
    }
}

void VCKOpSelPoly::ClosePolygon()
{
    if (!vertices_.empty()) // no polygon under way: nothing to close
        Close(0);
}

// On a closing press current_ is already the first vertex, so the ring ends where it began. From
// ClosePolygon it is the current cursor point, which becomes one more corner.
void VCKOpSelPoly::Close(uint32_t flags)
{
    std::vector<tagDVT2D> polygon = vertices_;
    polygon.push_back(current_);
    SelectAndReset(polygon, flags);
}

// The new edge L → P against every earlier edge Vi → Vi+1 but the last
// (which ends at L), the most recent first. With d = P − L and e = Vi+1 −
// Vi, the lines meet at X = L + t d where t = cross(Vi − L, e) / cross(d, e);
// X must lie on both segments.
bool VCKOpSelPoly::CloseAtCrossing(uint32_t flags)
{
    const size_t n = vertices_.size();
    const tagDVT2D d = current_ - last_;
    // k runs from n - 3 down to 0; with three vertices only the edge from vertex 0 to vertex 1 is
    // tested. The unsigned start value needs at least two vertices, which AddPoint ensures.
    for (size_t k = n - 2; k-- > 0;) {
        const tagDVT2D vi = vertices_[k], vj = vertices_[k + 1];
        const tagDVT2D e = vj - vi;
        const double det = d.x * e.y - d.y * e.x;
        if (det == 0)
            continue; // parallel
        const tagDVT2D w = vi - last_;
        const double t = (w.x * e.y - w.y * e.x) / det;
        const tagDVT2D x{last_.x + t * d.x, last_.y + t * d.y};
        // The vectors from X to the two ends point apart when X lies between them, so a positive
        // product means outside, and touching an end gives 0 and counts as a crossing. For
        // vertices (0, 0), (4, 0), (4, 4) and a new point (2, -4), t is 0.5 and X is (3, 0). The
        // loop is then X, (4, 0), (4, 4), X; vertex (0, 0) and the new point are left out.
        if (dot(x - last_, x - current_) > 0 || dot(x - vi, x - vj) > 0)
            continue;
        std::vector<tagDVT2D> loop{x};
        loop.insert(loop.end(), vertices_.begin() + static_cast<std::ptrdiff_t>(k + 1),
                    vertices_.end());
        loop.push_back(x);
        SelectAndReset(loop, flags);
        return true;
    }
    return false;
}

// Resets before it selects, so `polygon` must not be vertices_ itself, which is emptied here; both
// callers pass a list of their own.
void VCKOpSelPoly::SelectAndReset(const std::vector<tagDVT2D>& polygon, uint32_t flags)
{
    step_ = 0;
    vertices_.clear();
    vertices_.shrink_to_fit();
    if (!document_)
        return;
    CFsDoc& doc = *document_;
    if (HasActiveImageLayer(doc)) {
        const WaitCursor wait;
        const int remove = RasterRemoveFlag(doc, flags, RemoveInvertKey::Ctrl);
        std::vector<gPoint> pixels;
        pixels.reserve(polygon.size());
        for (const tagDVT2D& p : polygon)
            pixels.push_back(DrawingToImagePixels(doc, p));
        CKImgLayer& layer = doc.Layer(doc.activeLayer);
        (void)layer.SelectPolygon(static_cast<int>(pixels.size()), pixels.data(),
                                  commandId_ == kSelectObjectsInPolygon ? 1 : 0, remove);
        (void)VectorizeOnSelect(doc, remove, 0);
    }
    documentFrame().UpdateAllViews(doc, 0, nullptr);
}

int VCKOpSelPoly::OnTrackMove(uint32_t flags, DcPoint point, CFsView* view)
{
    return WithBandAtCursor(flags, point, view, 0, [&](tagDVT2D at) { current_ = at; });
}

int VCKOpSelPoly::OnRButtonDown(uint32_t, DcPoint, CFsView* view)
{
    if (step_ == 0)
        return 0;
    return WithBandRedrawn(view, 1, [&] {
        if (step_ == 1) {
            vertices_.clear();
            vertices_.shrink_to_fit();
            step_ = 0;
        } else {
            // Two or more vertices are left here, so back() is still valid after the pop. From A,
            // B, C the current point becomes C, last_ becomes B and step_ 2.
            current_ = vertices_.back();
            vertices_.pop_back();
            last_ = vertices_.back();
            --step_;
            if (view) {
                DcPoint device;
                view->DrawingToDevice(current_, device);
                WarpCursor(view->Window(), device);
            }
        }
    });
}

int VCKOpSelPoly::OnEnterKey(CFsView* view)
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    // Without keys a typed point cannot close by Shift, but it still closes when it equals the
    // first vertex or its edge crosses an earlier one.
    return WithBandRedrawn(view, 1, [&] { AddPoint(0, typed); });
}
