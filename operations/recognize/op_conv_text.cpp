/*
 * Turns three clicks into a rotated rectangle on the sheet and converts the raster text inside it
 * to text entities. OnPoint collects the corners in p_, with step_ saying which click is due,
 * while OnDrag moves the pending corner and DrawFeedback shows it. The third click fixes the angle
 * and the bounding box, and recognize() relies on both being set. It captures the view for the
 * preview, selects the text-sized raster, and runs the recognizer inside one undo record.
 * Afterwards the selection is cleared and step_ returns to 0 for the next line of text.
 */
#include "operations/recognize/op_conv_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "document/doc_change.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/recognize_confirm.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "environment/option_values.h"
#include "geometry/angles.h"
#include "operations/angle_step.h"
#include "operations/xor_draw.h"
#include "platform/dib.h"
#include "platform/math_constants.h"
#include "raster/edit/img_recognize.h"

namespace {

// Exact equality, no tolerance: it catches repeated points, not merely close ones.
bool samePoint(tagDVT2D a, tagDVT2D b)
{
    return a.x == b.x && a.y == b.y;
}

// Null without a document, without a layer table, or when the active layer's engineLayer is
// negative, so each caller tests the result before using it.
CKImgLayer* activeImageLayer(CFsDoc* doc)
{
    if (!doc || !doc->HasLayerTable() || doc->Layer(doc->activeLayer).engineLayer < 0)
        return nullptr;
    return &doc->Layer(doc->activeLayer);
}

// The pixels of a packed bitmap of 24 or 32 bits (rows bottom-up for a
// positive height); an empty picture for any other form.
DialogPicture pictureOfDib(const std::vector<uint8_t>& dib)
{
    BitmapInfoHeader h{};
    if (dib.size() < sizeof h)
        return {};
    std::memcpy(&h, dib.data(), sizeof h);
    // INT32_MIN is refused because std::abs cannot represent its positive value. The header size
    // is checked because the pixels are taken to start right after h.size bytes.
    if (h.compression != 0 || (h.bitCount != 24 && h.bitCount != 32) || h.width <= 0 ||
        h.height == 0 || h.height == INT32_MIN || h.size < sizeof h)
        return {};
    const int32_t width = h.width, height = std::abs(h.height);
    const size_t bytes = h.bitCount / 8u;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, so 12 bytes instead of 9.
    const size_t stride = (size_t(width) * h.bitCount + 31) / 32 * 4;
    if (h.size + stride * size_t(height) > dib.size())
        return {};
    DialogPicture picture(width, height, 0xFFFFFF);
    for (int32_t y = 0; y < height; ++y) {
        // With a positive height of 3, picture row 0 is read from stored row 2. Each pixel is
        // stored blue, green, red, and a fourth byte is skipped.
        const int32_t row = h.height > 0 ? height - 1 - y : y;
        const uint8_t* p = dib.data() + h.size + stride * size_t(row);
        for (int32_t x = 0; x < width; ++x, p += bytes)
            picture.At(x, y) = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    return picture;
}

} // namespace

std::u16string VCKOpConvText::GetKeyInPrompt() const
{
    switch (step_) {
    case 1: return u"文字選択2点目";
    case 2: return u"文字認識範囲";
    case 3: return u"認識文字を確認、配置";
    default: return u"文字選択1点目";
    }
}

std::u16string VCKOpConvText::GetStatusPrompt() const
{
    switch (step_) {
    case 1: return u"文字選択2点目を指定してください。";
    case 2: return u"文字認識範囲を指定してください。";
    case 3: return u"認識した文字を確認、配置します。";
    default: return u"文字選択1点目を指定してください。";
    }
}

// NotXorPen drawing undoes itself when repeated with the same points, so drawing the same shape
// twice leaves the view as it was. Nothing is drawn before the first click or while recognition
// runs at step 3.
int VCKOpConvText::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 0 || step_ >= 3 || !ctx.dc || ctx.IsPrinting())
        return 1;
    if (step_ == 1) {
        DcPoint ends[2];
        ctx.DrawingToLogical(2, p_.data(), ends);
        DrawLineRop(*ctx.dc, ends[0], ends[1], Rop2::NotXorPen, RubberBandPen());
        return 1;
    }
    // The fourth corner is worked out here because OnPoint stores p_[3] only at the third click.
    const tagDVT2D outline[5] = {
        p_[0], p_[1], p_[2], {p_[2].x + p_[0].x - p_[1].x, p_[2].y + p_[0].y - p_[1].y}, p_[0]};
    DcPoint points[5];
    ctx.DrawingToLogical(5, outline, points);
    DrawPolylineRop(*ctx.dc, points, Rop2::NotXorPen, RubberBandPen());
    return 1;
}

// The x scale serves for both directions. A scale of zero or less also gives 1, so sizes computed
// from it stay usable.
double VCKOpConvText::ViewPixelsPerMm() const
{
    return view_ && view_->Context().scaleX > 0 ? view_->Context().scaleX : 1.0;
}

// Needs p_[0] and p_[1] to differ, since the division is by the squared base length. With a base
// from (0,0) to (10,0), n is (0,-10); s = (12,-4) gives t = 0.4 and the result (10,-4). For s =
// (12,4), t would be -0.4 and is raised to 0, which gives p_[1] itself.
tagDVT2D VCKOpConvText::projectHeight(tagDVT2D s) const
{
    const tagDVT2D n{p_[1].y - p_[0].y, p_[0].x - p_[1].x};
    const double t =
        std::max(0.0, ((s.x - p_[1].x) * n.x + (s.y - p_[1].y) * n.y) / (n.x * n.x + n.y * n.y));
    return {p_[1].x + t * n.x, p_[1].y + t * n.y};
}

int VCKOpConvText::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D s)
{
    CKImgLayer* layer = activeImageLayer(document_);
    switch (step_) {
    case 0:
        if (layer) {
            (void)layer->ClearSelection();
            (void)layer->ClearSelection();
        }
        p_[0] = p_[1] = s;
        step_ = 1;
        return 1;
    case 1:
        p_[1] = s;
        if (CtrlHeld(flags) && !samePoint(p_[0], p_[1]))
            SnapPointToAngleStep(p_[0], p_[1]);
        // Tested after the angle snap, which may have moved p_[1]. A base of no length is refused
        // and the step stays at 1, because projectHeight() would divide by zero.
        if (samePoint(p_[0], p_[1]))
            return 1;
        // The height starts at zero, so the outline is flat until the first drag of step 2.
        p_[2] = p_[1];
        step_ = 2;
        return 1;
    default: break;
    }
    if (samePoint(s, p_[0]) || samePoint(s, p_[1]))
        return 1;
    p_[2] = projectHeight(s);
    p_[3] = {p_[0].x + p_[2].x - p_[1].x, p_[0].y + p_[2].y - p_[1].y};
    p_[4] = p_[0];
    const double scale = ViewPixelsPerMm();
    baseLength_ = int32_t(std::hypot(p_[1].x - p_[0].x, p_[1].y - p_[0].y) * scale);
    height_ = int32_t(std::hypot(p_[2].x - p_[1].x, p_[2].y - p_[1].y) * scale);
    // A base from (0,0) to (10,10) runs down the screen: atan2(-10, 10) is -π/4, which becomes
    // 7π/4 after the correction.
    angle_ = std::atan2(-(p_[1].y - p_[0].y), p_[1].x - p_[0].x);
    if (angle_ < 0)
        angle_ += 2 * kPi;
    minX_ = maxX_ = p_[0].x;
    minY_ = maxY_ = p_[0].y;
    for (const tagDVT2D& q : p_) {
        minX_ = std::min(minX_, q.x);
        maxX_ = std::max(maxX_, q.x);
        minY_ = std::min(minY_, q.y);
        maxY_ = std::max(maxY_, q.y);
    }
    boxWidth_ = int32_t((maxX_ - minX_) * scale + 0.5);
    boxHeight_ = int32_t((maxY_ - minY_) * scale + 0.5);
    // Step 3 lasts while recognize() runs: the prompt changes, and both DrawFeedback and OnDrag
    // leave the finished rectangle alone.
    step_ = 3;
    UpdatePrompt(0);
    recognize();
    // The layer is looked up again after recognition instead of keeping the pointer from the start
    // of the call.
    if (CKImgLayer* current = activeImageLayer(document_)) {
        current->UpdateSelectionFlag();
        (void)current->ClearSelection();
    }
    step_ = 0;
    UpdatePrompt(0);
    return 1;
}

// Each side of the box touches a corner of the rectangle, so a box corner normally shares a
// coordinate with two of them, and those three points form the triangle to cut. For the rectangle
// (0,0), (10,-10), (5,-15), (-5,-5), box corner (-5,-15) matches (5,-15) and (-5,-5). Exact
// comparison works because the box limits are copies of corner coordinates. Only four entries of
// p_ are tried, since p_[4] repeats p_[0].
void VCKOpConvText::removeCornerTriangles(CFsDoc& doc)
{
    CKImgLayer& layer = doc.Layer(doc.activeLayer);
    const tagDVT2D corners[4] = {{minX_, minY_}, {minX_, maxY_}, {maxX_, minY_}, {maxX_, maxY_}};
    for (const tagDVT2D& c : corners) {
        std::vector<tagDVT2D> matches;
        for (int i = 0; i < 4; ++i)
            if (p_[size_t(i)].x == c.x || p_[size_t(i)].y == c.y)
                matches.push_back(p_[size_t(i)]);
        if (matches.size() >= 3)
            return; // the rectangle is the box (a quarter turn): nothing to cut
        // A single match lies on both sides meeting here, so the rectangle reaches into this box
        // corner and there is no triangle.
        if (matches.size() < 2)
            continue;
        const tagDVT2D triangle[4] = {c, matches[0], matches[1], c};
        gPoint image[4];
        (void)DrawingToImagePoints(doc, 4, triangle, image);
        (void)layer.SelectPolygon(4, image, 1, 1); // a triangle outside the image cuts nothing
    }
}

void VCKOpConvText::recognize()
{
    CKImgLayer* layer = activeImageLayer(document_);
    if (!layer)
        return;
    CFsDoc& doc = *document_;
    // The view's picture of the box for the confirm dialog, taken before
    // the selection: drawing the view's raster may end a pick in progress.
    RecognitionPreview& preview = recognitionPreview();
    preview = RecognitionPreview{};
    preview.viewPixelsPerMm = ViewPixelsPerMm();
    if (view_) {
        DcPoint corner{};
        view_->DrawingToDevice({minX_, minY_}, corner);
        preview.originX = corner.x;
        preview.originY = corner.y;
        (void)ToggleFeedback();
        if (const std::unique_ptr<DeviceContext> dc = view_->Window().ClientDC()) {
            const DcRect rect{corner.x, corner.y, corner.x + boxWidth_, corner.y + boxHeight_};
            if (const std::optional<std::vector<uint8_t>> dib = CopyDCRectToDib(*dc, rect))
                preview.before = pictureOfDib(*dib);
        }
        (void)ToggleFeedback();
        // Where the view shows the sheet's origin: the items are placed
        // from sheet millimetres.
        DcPoint origin{};
        view_->DrawingToDevice({0, 0}, origin);
        // Subtracted only after the capture, which needs the corner in device coordinates; from
        // here on the origin is relative to the sheet's origin.
        preview.originX -= origin.x;
        preview.originY -= origin.y;
    }

    const tagDVT2D box[2] = {{minX_, minY_}, {maxX_, maxY_}};
    gPoint window[2];
    (void)DrawingToImagePoints(doc, 2, box, window);
    (void)layer->SelectTextInWindow(&window[0], &window[1], 0); // nothing text-sized: no selection
    // A horizontal base makes the rectangle equal to its box, so there are no corners to cut.
    if (p_[0].y != p_[1].y)
        removeCornerTriangles(doc);

    layer->UpdateSelectionFlag();
    // If nothing is selected after the cut, the box is selected again and its corners are left in,
    // so text near the edge still gets a try.
    if (!layer->hasSelection) {
        (void)layer->SelectTextInWindow(&window[0], &window[1], 0);
        layer->UpdateSelectionFlag();
    }
    if (layer->hasSelection) {
        RecognitionGlue& glue = recognitionGlue();
        // Cleared before each run, or a cancel left over from an earlier one would roll this one
        // back.
        glue.cancel = 0;
        glue.textAngle = angle_;
        InstallRecognitionConfirm();
        DocumentChange change(doc);
        if (change.Open(UNDO_RTOV, 0, 1)) {
            const int made = layer->RecognizeTextForOp(&doc.Root());
            // The record is closed before the rollback below fetches it through Current() and
            // replays it.
            change.Close(1);
            // Roll back what a cancelled or fruitless recognition erased.
            if (glue.cancel || (!made && Options().ConvText.deleteRaster))
                if (CKUndoCmd* record = doc.UndoManager().Current())
                    record->Replay();
            if (made && !glue.cancel)
                doc.SetModifiedFlag(1);
        }
        change.Commit();
    }
    preview = RecognitionPreview{};
}

int VCKOpConvText::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D s)
{
    if (step_ >= 3)
        return 1;
    if (step_ == 0) {
        p_[0] = s;
        return 1;
    }
    tagDVT2D constrained = s;
    bool follow = false;
    if (step_ == 1) {
        if (CtrlHeld(flags) && !samePoint(p_[0], s)) {
            SnapPointToAngleStep(p_[0], constrained);
            follow = true;
        }
        p_[1] = constrained;
    } else {
        constrained = projectHeight(s);
        p_[2] = constrained;
        follow = true;
    }
    // The cursor is moved only when a constraint has pulled the point away from it; an
    // unconstrained drag leaves it alone.
    if (follow && view_ && FarFromCursor(view_, constrained, point)) {
        DcPoint at{};
        view_->DrawingToDevice(constrained, at);
        WarpCursor(view_->Window(), at);
    }
    return 1;
}

int VCKOpConvText::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    if (step_ == 1) {
        step_ = 0;
        return 1;
    }
    // Going back from the height reopens the second point, and the cursor is put on the old one so
    // the base line does not jump.
    step_ = 1;
    if (view_) {
        DcPoint at{};
        view_->DrawingToDevice(p_[1], at);
        WarpCursor(view_->Window(), at);
    }
    return 1;
}

int VCKOpConvText::OnKeyIn()
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    DcPoint at{};
    if (view_)
        view_->DrawingToDevice(typed, at);
    // Flags of 0 mean no Ctrl, so a typed second point is not turned to an angle step.
    const int result = OnPoint(0, at, typed, typed);
    UpdatePrompt(0);
    return result;
}

// Scales each axis by its own resolution without rounding or clipping: (10, 20) mm at 8 and 16
// pixels per mm gives (80, 320). `image` must have room for `count` points.
int DrawingToImagePoints(const CFsDoc& document, int count, const tagDVT2D* sheet, gPoint* image)
{
    for (int i = 0; i < count; ++i)
        image[i] = {sheet[i].x * document.pixelsPerMmX, sheet[i].y * document.pixelsPerMmY};
    return count;
}

std::unique_ptr<VCKOperate> MakeConvText(uint32_t)
{
    return std::make_unique<VCKOpConvText>();
}
