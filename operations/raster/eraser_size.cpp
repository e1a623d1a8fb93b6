/*
 * Runs the zoomed pixel editor of the raster eraser. The picture travels through a work file:
 * loadWorkImage reads it into work_, CaptureImage samples the visible window into cells_, and a
 * stroke changes work_ and writes the file again. When the button goes up, commitStroke puts that
 * file into the active layer between the owner's BeginStroke and EndStroke. Zoom and client size
 * give the cell counts, these limit the centre, and the centre decides what is sampled, so a
 * change runs through LayoutControls, SetViewPosition and CaptureImage in that order.
 */
#include "operations/raster/eraser_size.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "environment/dialog_helpers.h"
#include "operations/xor_draw.h"
#include "platform/ui.h"
#include "raster/edit/img_layer.h"
#include "raster/io/rast_file.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/tile_ops.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture.h"
#include "resources/command_ids.h"

namespace {

constexpr int32_t kTiffFormat = 10;

FILE* openFile(const std::filesystem::path& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

// Finds a pixel in 32 by 32 tiles whose rows are 32-bit words with the leftmost pixel in the top
// bit. Pixel (37, 70) gives tile column 1, tile row 2, row 6 and bit 26. Negative coordinates
// would wrap, so callers clip first.
PixelCursor cursorAt(int32_t x, int32_t y)
{
    return {uint32_t(x) / 32, uint32_t(y) / 32, uint32_t(y) % 32, 1u << (31 - uint32_t(x) % 32)};
}

// Whole text as a number within the limits, or nothing.
bool takeInt(const std::u16string& text, int32_t minimum, int32_t maximum, int32_t& out)
{
    // Works on a copy, so a refused text leaves the caller's value as it was.
    int32_t value = out;
    const ExchangeResult r =
        ExchangeIntPlain(ExchangeDirection::Save, text, value, minimum, maximum);
    if (!r.accepted) {
        (void)ui().messageBox(r.message, u"", MessageButtons::Ok, MessageIcon::Warning);
        return false;
    }
    out = value;
    return true;
}

} // namespace

CEraserSize::CEraserSize(VCKOpRsErase& owner) : owner_(owner) {}

CEraserSize::~CEraserSize()
{
    // The host must drop its reference before the members are destroyed.
    modelessHost().Forget(*this);
    if (work_)
        (void)rastFreeImage(work_);
}

// Image size and zoom are set before the layout, which needs both, and the stored centre after it,
// because its limits depend on the layout. The window is shown last, with its cells already
// filled.
void CEraserSize::Open(CFsDoc& doc, CFsView* view, int32_t imageWidth, int32_t imageHeight)
{
    doc_ = &doc;
    view_ = view;
    imageW_ = std::max(imageWidth, 1);
    imageH_ = std::max(imageHeight, 1);
    zoom_ = std::clamp(int32_t(std::lround(doc.eraser.zoom)), 1, 1 << kSliderMax);
    // Zoom is kept a power of two, so that it matches a slider position. A stored 3 has a
    // logarithm of about 1.58, which rounds to 2 and gives 4, where the upper limit allows it.
    zoom_ = 1 << int32_t(std::lround(std::log2(zoom_)));
    const int32_t* r = doc.eraser.editorRect;
    windowRect = {r[0], r[1], r[2], r[3]};
    fieldsFromDocument();
    open_ = true;
    LayoutControls(client_);
    SetViewPosition(doc.eraser.centreX, doc.eraser.centreY);
    CaptureImage();
    UpdateUndoRedoButtons();
    modelessHost().Show(*this, true);
}

// Stores the window place, centre and zoom for the next Open. A stroke still running ends here
// without commitStroke.
void CEraserSize::Close(CFsDoc& doc)
{
    doc.eraser.editorRect[0] = windowRect.left;
    doc.eraser.editorRect[1] = windowRect.top;
    doc.eraser.editorRect[2] = windowRect.right;
    doc.eraser.editorRect[3] = windowRect.bottom;
    doc.eraser.centreX = centreX_;
    doc.eraser.centreY = centreY_;
    doc.eraser.zoom = zoom_;
    modelessHost().Show(*this, false);
    open_ = false;
    leftStroke_ = rightStroke_ = panning_ = false;
}

void CEraserSize::DrawViewFrame(DeviceContext& dc)
{
    if (!open_ || !view_ || !doc_ || doc_->pixelsPerMmX <= 0 || doc_->pixelsPerMmY <= 0)
        return;
    const CKDrawContext& ctx = view_->Context();
    const auto mm = [this](double x, double y) {
        return tagDVT2D{x / doc_->pixelsPerMmX, y / doc_->pixelsPerMmY};
    };
    // Pixel edges are turned into millimetres. With centre 100, half width 20 and 10 pixels per
    // mm, the frame runs from 7.9 to 12.0 mm. The exclusive-or pen mode makes a second drawing at
    // the same place remove the first.
    const double x0 = int32_t(centreX_) - halfX_ - 1, y0 = int32_t(centreY_) - halfY_ - 1;
    const double x1 = int32_t(centreX_) + halfX_, y1 = int32_t(centreY_) + halfY_;
    DrawRectRop(dc, ctx.ToDevice(mm(x0, y0)), ctx.ToDevice(mm(x1, y1)), Rop2::NotXorPen,
                RubberBandPen());
}

// The lower limit is applied last and so wins when the image is smaller than the window. A width
// of 1000 with half 20 allows 20 to 981; a width of 10 gives 20 whatever is asked.
void CEraserSize::SetViewPosition(double x, double y)
{
    centreX_ = std::max(double(halfX_), std::min(x, double(imageW_ - halfX_ + 1)));
    centreY_ = std::max(double(halfY_), std::min(y, double(imageH_ - halfY_ + 1)));
}

bool CEraserSize::loadWorkImage()
{
    if (work_) {
        (void)rastFreeImage(work_);
        // Cleared at once, so a file that cannot be opened leaves no pointer to the freed image.
        work_ = nullptr;
    }
    FILE* file = openFile(EraserWorkFilePath(), "rb");
    if (!file)
        return false;
    int32_t format = 0;
    // The reader's scratch memory lives for one toolbox call; the picture
    // keeps its own.
    const bool heap = ToolboxHeapBegin() != 0;
    work_ = rastImportImage(file, 0, nullptr, &format, nullptr, nullptr);
    if (heap)
        ToolboxHeapEnd();
    std::fclose(file);
    return work_ != nullptr;
}

bool CEraserSize::writeWorkImage()
{
    if (!work_ || !doc_)
        return false;
    work_->columnDPI = float(doc_->resolutionX);
    work_->rowDPI = float(doc_->resolutionY);
    FILE* file = openFile(EraserWorkFilePath(), "wb");
    if (!file)
        return false;
    const bool heap = ToolboxHeapBegin() != 0;
    const int written = rastExportImage(file, work_, kTiffFormat, nullptr, nullptr, nullptr);
    if (heap)
        ToolboxHeapEnd();
    // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
    // write.
    const bool closed = std::fclose(file) == 0;
    return written != 0 && closed;
}

// Reads the work file afresh, which replaces work_; pixels changed in memory must therefore be in
// the file before this is called. Without a readable file all cells stay white.
void CEraserSize::CaptureImage()
{
    cells_.assign(size_t(cellsX_) * size_t(cellsY_), 0);
    if (!loadWorkImage())
        return;
    // The window may reach past the image on either side: only the part
    // inside it is read, the rest stays white.
    const int32_t width = std::min<int32_t>(imageW_, int32_t(work_->columns));
    const int32_t height = std::min<int32_t>(imageH_, int32_t(work_->rows));
    const int32_t x0 = originX(), y0 = originY();
    // With the window starting at -5, 40 cells across and a wide image, x runs from 0 to 34 and
    // pixel 0 lands in cell 5.
    const int32_t fromX = std::max(x0, 0), toX = std::min(x0 + cellsX_, width);
    const int32_t fromY = std::max(y0, 0), toY = std::min(y0 + cellsY_, height);
    for (int32_t y = fromY; y < toY; ++y)
        for (int32_t x = fromX; x < toX; ++x)
            cells_[size_t(y - y0) * size_t(cellsX_) + size_t(x - x0)] =
                uint8_t(TPicturePixelIsBlack(work_, {double(x), double(y)}));
    repaint();
}

bool CEraserSize::CellBlack(int32_t cx, int32_t cy) const
{
    if (cx < 0 || cy < 0 || cx >= cellsX_ || cy >= cellsY_ || cells_.empty())
        return false;
    return cells_[size_t(cy) * size_t(cellsX_) + size_t(cx)] != 0;
}

void CEraserSize::UpdateUndoRedoButtons()
{
    undoEnabled_ = owner_.CanUndoStroke();
    redoEnabled_ = owner_.CanRedoStroke();
    repaint();
}

void CEraserSize::SetScrollBarSizes(int32_t verticalWidth, int32_t horizontalHeight)
{
    scrollBarW_ = std::max(verticalWidth, 0);
    scrollBarH_ = std::max(horizontalHeight, 0);
}

void CEraserSize::LayoutControls(DcSize client)
{
    // Stops a layout that is called again from inside itself.
    if (inLayout_)
        return;
    inLayout_ = true;
    client_ = client;
    // At least one cell remains however small the client area is. A width of 341 with a 16-pixel
    // scroll bar at zoom 8 leaves 304 pixels, which is 38 cells and a half of 19.
    cellsX_ = std::max((client.cx - scrollBarW_ - 21) / zoom_, 1);
    cellsY_ = std::max((client.cy - scrollBarH_ - 85) / zoom_, 1);
    halfX_ = cellsX_ / 2;
    halfY_ = cellsY_ / 2;
    // Gives the scroll bar the same limits as SetViewPosition: 1000 pixels with 40 cells and half
    // 20 run from 20 to 981 while the step is 1. A span of kScrollLimit or more raises the step,
    // and positions then count in steps.
    const auto range = [](int32_t image, int32_t cells, int32_t half) {
        const int32_t span = std::max(image - cells + 1, 0);
        const int32_t step = span / kScrollLimit + 1;
        return ScrollRange{half / step, half / step + span / step, step};
    };
    rangeX_ = range(imageW_, cellsX_, halfX_);
    rangeY_ = range(imageH_, cellsY_, halfY_);
    // The new half sizes move the limits, so the old centre has to be fitted again.
    SetViewPosition(centreX_, centreY_);
    inLayout_ = false;
}

DcRect CEraserSize::PreviewRect() const
{
    return {kPaintOrigin, kPaintOrigin, kPaintOrigin + cellsX_ * zoom_,
            kPaintOrigin + cellsY_ * zoom_};
}

DcRect CEraserSize::FrameRect() const
{
    return {8, 8, 8 + cellsX_ * zoom_ + 5, 8 + cellsY_ * zoom_ + 5};
}

bool CEraserSize::insidePreview(DcPoint p) const
{
    return p.x >= 11 && p.x <= cellsX_ * zoom_ + 9 && p.y >= 11 && p.y <= cellsY_ * zoom_ + 9;
}

DcPoint CEraserSize::cellAt(DcPoint p) const
{
    // Division rounds towards zero, so a point slightly before the origin would also give cell 0.
    // Callers test insidePreview first.
    return {(p.x - kPaintOrigin) / zoom_, (p.y - kPaintOrigin) / zoom_};
}

DcRect CEraserSize::PenCursor() const
{
    // A cursor outside the preview gives an empty rectangle.
    if (cursorCell_.x >= cellsX_ || cursorCell_.y >= cellsY_ || cursorCell_.x < 0 ||
        cursorCell_.y < 0)
        return {};
    const int32_t pen = doc_ ? doc_->eraser.penWidth : 1;
    const int32_t x0 = std::max(cursorCell_.x - pen / 2, 0);
    const int32_t y0 = std::max(cursorCell_.y - pen / 2, 0);
    // The end is counted from the unclipped start, so the pen is cut at the border and not pushed
    // inwards. A pen of 3 at cell 0 covers cells 0 and 1.
    const int32_t x1 = std::min(cursorCell_.x - pen / 2 + pen, cellsX_);
    const int32_t y1 = std::min(cursorCell_.y - pen / 2 + pen, cellsY_);
    return {kPaintOrigin + x0 * zoom_, kPaintOrigin + y0 * zoom_, kPaintOrigin + x1 * zoom_,
            kPaintOrigin + y1 * zoom_};
}

// Sets the pen's square around a cell to 0 for white or 1 for black, clipped to the image. The
// result tells whether a pixel really changed, and callers capture again only then.
bool CEraserSize::paintAt(DcPoint cell, int32_t colour)
{
    if (!work_ || !doc_)
        return false;
    const int32_t pen = std::clamp(doc_->eraser.penWidth, kPenWidthMin, kPenWidthMax);
    const int32_t width = std::min<int32_t>(imageW_, int32_t(work_->columns));
    const int32_t height = std::min<int32_t>(imageH_, int32_t(work_->rows));
    // An even pen reaches one pixel further to the left and top: width 4 at pixel 10 covers 8 to
    // 11.
    const int32_t x0 = cell.x + originX() - pen / 2, y0 = cell.y + originY() - pen / 2;
    bool changed = false;
    for (int32_t y = std::max(y0, 0); y < std::min(y0 + pen, height); ++y)
        for (int32_t x = std::max(x0, 0); x < std::min(x0 + pen, width); ++x) {
            const PixelCursor c = cursorAt(x, y);
            // Pixels that already have the colour do not count, so a stroke over them leaves
            // nothing to commit.
            if (PixelCursorIsBlack(work_, &c) == colour)
                continue;
            if (!SetPixelAtCursor(work_, &c, colour))
                return changed; // out of memory: what changed so far stands
            changed = true;
        }
    if (changed) {
        modified_ = true;
        (void)writeWorkImage();
    }
    return changed;
}

// Left paints white and right paints black. A press is ignored while the other button's stroke
// runs, so one stroke has one colour.
void CEraserSize::OnLButtonDown(DcPoint p)
{
    if (rightStroke_ || !insidePreview(p) || !open_)
        return;
    leftStroke_ = true;
    modified_ = false;
    cursorCell_ = cellAt(p);
    if (paintAt(cursorCell_, 0))
        CaptureImage();
}

void CEraserSize::OnRButtonDown(DcPoint p)
{
    if (leftStroke_ || !insidePreview(p) || !open_)
        return;
    rightStroke_ = true;
    modified_ = false;
    cursorCell_ = cellAt(p);
    if (paintAt(cursorCell_, 1))
        CaptureImage();
}

void CEraserSize::OnMButtonDown(DcPoint p)
{
    panning_ = true;
    panPoint_ = p;
}

void CEraserSize::OnMouseMove(DcPoint p, uint32_t buttons)
{
    // A pen width change noted earlier is taken over here, before the move can paint with the old
    // width.
    if (penWidthChanged_) {
        penWidthChanged_ = false;
        (void)ExchangeFields();
    }
    if (panning_) {
        // OnButtonUp does not end panning; the first move without the middle button does.
        if (!(buttons & MK_MIDDLE)) {
            panning_ = false;
        } else {
            // The picture follows the mouse: at zoom 8, a drag of 16 pixels to the left moves the
            // centre 2 pixels to the right. Fractions are kept, so slow drags add up.
            const double dx = double(panPoint_.x - p.x) / zoom_;
            const double dy = double(panPoint_.y - p.y) / zoom_;
            panPoint_ = p;
            moveCentre(centreX_ + dx, centreY_ + dy);
            return;
        }
    }
    // Cell 9999 stands for a mouse outside the preview. Moves that stay in one cell, or stay
    // outside, end at the next test without painting again.
    const DcPoint cell = insidePreview(p) ? cellAt(p) : DcPoint{9999, 9999};
    if (cell == cursorCell_)
        return;
    cursorCell_ = cell;
    if (StrokeRunning() && cell.x != 9999 && paintAt(cell, rightStroke_ ? 1 : 0)) {
        CaptureImage();
        return;
    }
    repaint();
}

void CEraserSize::OnButtonUp()
{
    if (!StrokeRunning())
        return;
    // The flags fall before the commit, so StrokeRunning is already false while the layer and
    // views are updated.
    leftStroke_ = rightStroke_ = false;
    if (modified_)
        commitStroke();
    modified_ = false;
}

void CEraserSize::endStroke()
{
    if (StrokeRunning())
        OnButtonUp();
}

// Puts the finished stroke into the active layer. It does nothing when there is no layer table or
// the active layer has no engine layer.
void CEraserSize::commitStroke()
{
    CFsDoc& doc = *doc_;
    if (!doc.HasLayerTable() || doc.Layer(doc.activeLayer).engineLayer < 0)
        return;
    (void)writeWorkImage(); // with the document's resolution
    owner_.BeginStroke();
    // The layer takes the work image: the whole image goes and the file
    // comes in its place.
    CKImgLayer& layer = doc.Layer(doc.activeLayer);
    // The size query below reads the current layer, so the active one must be made current first.
    doc.MakeEngineLayerCurrent(doc.activeLayer);
    layer.Preamble();
    // The image as it stands goes back should the work file not come in.
    const std::u16string kept = SecondWorkFilePath().u16string();
    // If this copy cannot be saved, the layer is not erased at all.
    const bool keptSaved = SaveRasterToFile(kept, 0, 0) != 0;
    double width = 0, height = 0;
    (void)GetCurrentLayerImageSize(&width, &height);
    const gPoint from{0, 0}, to{width, height};
    // Erases the whole image area, pastes the file and returns the paste's result. It runs a
    // second time with the kept copy when the work file fails to come in.
    const auto replaceWith = [&](const std::u16string& path) {
        if (layer.SelectWindow(&from, &to, 0))
            (void)layer.EraseSelection();
        const int pasted = layer.PasteFileFloating(path);
        (void)layer.CancelSelection();
        return pasted;
    };
    const int pasted = keptSaved ? replaceWith(EraserWorkFilePath().u16string()) : 0;
    if (keptSaved && !pasted)
        (void)replaceWith(kept);
    layer.UpdateSelectionFlag();
    layer.hasSelection = 0;
    doc.MakeEngineLayerCurrent(doc.activeLayer);
    doc.SetModifiedFlag(1);
    (void)owner_.EndStroke();
    if (!pasted)
        owner_.WriteWorkImage(); // the editor shows what the layer holds
    if (doc.pixelsPerMmX > 0 && doc.pixelsPerMmY > 0) {
        // The same corners as in DrawViewFrame, so the views redraw only the part the editor
        // shows.
        const DBox box{(int32_t(centreX_) - halfX_ - 1) / doc.pixelsPerMmX,
                       (int32_t(centreY_) - halfY_ - 1) / doc.pixelsPerMmY,
                       (int32_t(centreX_) + halfX_) / doc.pixelsPerMmX,
                       (int32_t(centreY_) + halfY_) / doc.pixelsPerMmY};
        documentFrame().UpdateAllViews(doc, 1, &box);
    }
    // Comes after the owner may have rewritten the work file, so the cells show the layer's real
    // content.
    CaptureImage();
    UpdateUndoRedoButtons();
}

void CEraserSize::refreshAfterStep()
{
    MarkForRedraw();
    // No box is passed, because a step may have changed pixels outside the present window.
    documentFrame().UpdateAllViews(*doc_, 0, nullptr);
    CaptureImage();
    UpdateUndoRedoButtons();
}

void CEraserSize::OnUndo()
{
    if (!doc_ || !owner_.CanUndoStroke())
        return;
    // A changed stroke still in progress is committed first, so that it is complete before the
    // step back.
    endStroke();
    (void)owner_.UndoStroke();
    refreshAfterStep();
}

void CEraserSize::OnRedo()
{
    if (!doc_ || !owner_.CanRedoStroke())
        return;
    endStroke();
    (void)owner_.RedoStroke();
    refreshAfterStep();
}

void CEraserSize::toggleFrame()
{
    (void)owner_.ToggleFeedback();
}

// The frame is toggled once with the old centre and once with the new one, since its place is
// worked out from the centre at drawing time.
void CEraserSize::moveCentre(double x, double y)
{
    toggleFrame();
    SetViewPosition(x, y);
    CaptureImage();
    toggleFrame();
}

// Lines and tracking count in the range's step, pages in visible cells. With a step of 3, track
// position 100 means pixel 300. Limits are left to SetViewPosition.
void CEraserSize::OnScroll(bool vertical, ScrollCode code, int32_t position)
{
    const ScrollRange& r = vertical ? rangeY_ : rangeX_;
    const int32_t page = vertical ? cellsY_ : cellsX_;
    double c = vertical ? centreY_ : centreX_;
    switch (code) {
    case ScrollCode::LineLess: c -= r.step; break;
    case ScrollCode::LineMore: c += r.step; break;
    case ScrollCode::PageLess: c -= page; break;
    case ScrollCode::PageMore: c += page; break;
    case ScrollCode::Track: c = double(position) * r.step; break;
    }
    moveCentre(vertical ? centreX_ : c, vertical ? c : centreY_);
}

void CEraserSize::OnWheel(WheelArea area, bool up)
{
    if (panning_)
        return;
    switch (area) {
    case WheelArea::Preview:
        // One notch doubles or halves the zoom.
        OnSlider(std::clamp(SliderPosition() + (up ? 1 : -1), 0, kSliderMax));
        break;
    case WheelArea::HorizontalBar:
        OnScroll(false, up ? ScrollCode::PageLess : ScrollCode::PageMore, 0);
        break;
    case WheelArea::VerticalBar:
        OnScroll(true, up ? ScrollCode::PageLess : ScrollCode::PageMore, 0);
        break;
    }
}

int32_t CEraserSize::SliderPosition() const
{
    return int32_t(std::lround(std::log2(double(zoom_))));
}

void CEraserSize::OnSlider(int32_t position)
{
    const int32_t zoom = 1 << std::clamp(position, 0, kSliderMax);
    if (zoom == zoom_)
        return;
    toggleFrame();
    // The window's top-left pixel stays where it is.
    const double left = centreX_ - halfX_, top = centreY_ - halfY_;
    zoom_ = zoom;
    // The layout may already shift the centre to its new limits, which is why left and top were
    // saved before it. With centre 100 and half 20 going to 10, left stays 80 and the centre
    // becomes 90.
    LayoutControls(client_);
    SetViewPosition(left + halfX_, top + halfY_);
    CaptureImage();
    toggleFrame();
}

std::u16string CEraserSize::ZoomLabel() const
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", zoom_);
    std::u16string label;
    for (const char* c = text; *c; ++c)
        label += char16_t(*c);
    return label + u"倍";
}

void CEraserSize::fieldsFromDocument()
{
    if (!doc_)
        return;
    penWidthText = FormatTrimmed(doc_->eraser.penWidth);
    mainSizeText = FormatTrimmed(doc_->eraser.mainSize);
}

// Takes both fields or neither. The size is checked first, and a refusal there skips the pen
// width, so one message appears at most.
bool CEraserSize::ExchangeFields()
{
    // The message box can deactivate this window, and OnDeactivate would then enter here again.
    if (!doc_ || exchanging_)
        return true;
    exchanging_ = true;
    int32_t pen = doc_->eraser.penWidth, size = doc_->eraser.mainSize;
    const bool taken = takeInt(mainSizeText, kMainSizeMin, kMainSizeMax, size) &&
                       takeInt(penWidthText, kPenWidthMin, kPenWidthMax, pen);
    if (taken) {
        doc_->eraser.penWidth = pen;
        doc_->eraser.mainSize = size;
    } else {
        // The button release may have gone to the message box, so a running stroke is ended here.
        endStroke();
    }
    // A refused text is replaced by the stored value.
    fieldsFromDocument();
    exchanging_ = false;
    repaint();
    return taken;
}

// Accepted fields also store the current zoom; a refusal returns to the stored one, so a stored 4
// gives slider position 2. Values below 1 are raised to 1, which keeps the logarithm defined.
void CEraserSize::OnDeactivate()
{
    if (!doc_ || exchanging_)
        return;
    if (ExchangeFields())
        doc_->eraser.zoom = zoom_;
    else
        OnSlider(int32_t(std::lround(std::log2(std::max(doc_->eraser.zoom, 1.0)))));
}

void CEraserSize::OnFinish()
{
    (void)ExchangeFields();
    modelessHost().Show(*this, false);
    // The command is posted, so this handler returns before the mode changes.
    documentFrame().PostCommand(ID_SELECT_RSMODE);
}

void CEraserSize::repaint()
{
    if (open_)
        modelessHost().Repaint(*this);
}
