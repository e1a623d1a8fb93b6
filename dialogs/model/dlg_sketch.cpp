/*
 * Keeps the state, geometry and mouse handling of the pen-sketch palette, while painting is left
 * to the host. layout() derives the rectangles from the bar height, the measured texts, the image
 * size and the view's scale, and the mouse handlers test points against them. SetDocument attaches
 * the operation and rebuilds what depends on it; without one, clicks store nothing. A new width or
 * layer goes to the current pen's entry in Options().PenSketch and to the operation. During a
 * thumb drag only dragX_ changes, and the width is stored when the button is released.
 */
#include "dialogs/model/dlg_sketch.h"

#include <algorithm>
#include <cstdio>

#include "environment/option_values.h"
#include "geometry/units.h"
#include "platform/c_numbers.h"

namespace {

constexpr int32_t kImageIds[3][4] = {
    {1118, 1119, 1120, 1121},
    {1131, 1133, 1135, 1137},
    {1132, 1134, 1136, 1138},
};

// Without a face: 12-pixel text, ASCII half as wide as the rest.
DcSize roughExtent(std::u16string_view text)
{
    int32_t width = 0;
    for (char16_t c : text)
        width += c < 0x80 ? 6 : 12;
    return {width, 12};
}

bool inside(const DcRect& r, DcPoint p)
{
    // The right and bottom edges are outside, so rectangles that touch never both claim a point.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

std::u16string twoDecimalsMm(double width)
{
    char text[32];
    snprintfC(text, sizeof text, "%.2f mm", width);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

} // namespace

const std::array<std::u16string_view, CDlgSketch::kTools> CDlgSketch::kLabels = {
    u"ボールペン", u"鉛　　筆", u"蛍光ペン", u"消しゴム", u"全 消 去"};

int32_t ShownLayerColour(int32_t code)
{
    // 18 and 19 give 277, 28 and 29 give 282.
    return code >= 18 && code <= 29 ? 277 + (code - 18) / 2 : code;
}

CDlgSketch::CDlgSketch(int32_t barHeight, Measure measure, double screenPixelsPerMm)
    : barHeight_(barHeight), measure_(measure ? std::move(measure) : Measure(roughExtent))
{
    // Heights below 30 are class 0, 30 to 59 class 1, and from 60 class 2; the class picks the row
    // of kImageIds.
    sizeClass_ = barHeight < 30 ? 0 : barHeight >= 60 ? 2 : 1;
    // The thumb is 1.5 mm wide, rounded to whole pixels: at 96 dpi 5.67 becomes 6.
    thumbWidth_ = static_cast<int32_t>(screenPixelsPerMm * 1.5 + 0.5);
    layout();
}

CDlgSketch::~CDlgSketch()
{
    modelessHost().Forget(*this);
}

int32_t CDlgSketch::ImageId(int tool) const
{
    if (tool < 0 || tool >= kTools)
        return 0;
    return kImageIds[sizeClass_][std::min(tool, kEraserTool)]; // delete-all shares the eraser's
}

void CDlgSketch::SetImageSize(DcSize size)
{
    image_ = size;
    layout();
}

void CDlgSketch::layout()
{
    // Runs again whenever the image size or the operation changes, since both move the rectangles.
    const int32_t h = barHeight_;
    const DcSize pen = measure_(u"ペン");
    // Five tool rows share four bar heights plus one text line, but no row is lower than the image
    // and 2 pixels. With h 30, a 12-pixel text and no image, c is 134 / 5 = 26 and the tops are 8,
    // 36, 64 and so on.
    const int32_t c = std::max(image_.cy + 2, (4 * h + pen.cy + 2) / 5);
    int32_t right = 0;
    for (std::u16string_view label : kLabels)
        right = std::max(right, measure_(label).cx + h + 11);
    const int32_t m = std::max(right, pen.cx + 5);
    for (int i = 0; i < kTools; ++i) {
        const int32_t top = 8 + i * (c + 2);
        tools_[size_t(i)] = {5, top, right, top + c};
    }
    int32_t o = 28;
    if (target_) {
        // The sample column must hold a 10 mm stroke, the widest there is, plus an eighth, and is
        // at least 28. At 4 pixels per mm that is 40 + 5 = 45. A view scale of 0 leaves 28.
        const double ppm = target_->ViewPixelsPerMm();
        const auto w10 = static_cast<int32_t>(10 * ppm + 0.5);
        o = std::max(28, w10 + w10 / 8);
    }
    const int32_t t = m + o + 20;
    sample_ = {m + 4, 8, t, tools_[kTools - 1].bottom};
    const DcSize label = measure_(kLayerLabel);
    layerLabel_ = {t, 8, t + label.cx, 8 + label.cy};
    list_ = {t, label.cy + 10, t + 8 * h + 32, label.cy + 10 + 4 * h + 19};
    const int32_t y = label.cy + 4 * h + 31;
    const DcSize widthText = measure_(kWidthLabel);
    const int32_t l5 = widthText.cx + 5;
    widthLabel_ = {5, y, l5, y + std::max(h, widthText.cy)};
    // Measured on the longest value the slider can show, so the box keeps its size while the
    // number changes.
    const int32_t valueWidth = measure_(u"10.00 mm").cx;
    valueBox_ = {l5, y, l5 + valueWidth, y + h};
    slider_ = {l5 + valueWidth + 4, y, t + 8 * h + 22, y + h};
    client_ = {std::max(list_.right, layerLabel_.right) + 8, y + h + 8};
}

double CDlgSketch::penWidth() const
{
    if (!target_)
        return kMinWidth;
    return Options().PenSketch.width[std::clamp(target_->PenIndex(), 0, 2)];
}

int32_t CDlgSketch::ThumbX() const
{
    const int32_t a = TrackLeft(), b = TrackRight();
    // While dragging, the thumb follows the mouse within the track instead of the stored width.
    if (dragging_)
        return std::clamp(dragX_, a, b);
    if (!target_ || target_->InEraserMode())
        return a;
    // 9.99 is the span from 0.01 to 10. On a 200-pixel track 5 mm lands at 100; 10 mm comes to
    // slightly more than the whole track, which the clamp brings back to b.
    const auto x = a + static_cast<int32_t>(penWidth() / 9.99 * (b - a));
    return std::clamp(x, a, b);
}

DcRect CDlgSketch::ThumbRect() const
{
    const int32_t x = ThumbX() - thumbWidth_ / 2;
    const int32_t half = barHeight_ / 4;
    return {x, TrackMiddle() - half, x + thumbWidth_, TrackMiddle() - half + barHeight_ / 2};
}

double CDlgSketch::WidthAt(int32_t x, int32_t a, int32_t b)
{
    // The two end tests also guard the division: past them x lies strictly between a and b, so b -
    // a is positive.
    if (x <= a)
        return kMinWidth;
    if (x >= b)
        return kMaxWidth;
    // 50 pixels along a 200-pixel track give 2.4975, rounded to 2.5. The clamp lifts tiny results
    // on long tracks to 0.01.
    const double w = std::clamp(9.99 * (x - a) / (b - a), kMinWidth, kMaxWidth);
    return RoundToDecimals(w, 2);
}

std::u16string CDlgSketch::ValueText() const
{
    // Shows the width under the mouse, which is not stored before the release.
    if (dragging_)
        return twoDecimalsMm(WidthAt(ThumbX(), TrackLeft(), TrackRight()));
    if (!target_ || target_->InEraserMode())
        return twoDecimalsMm(kMinWidth);
    return twoDecimalsMm(penWidth());
}

int32_t CDlgSketch::SampleWidth() const
{
    if (!target_ || target_->InEraserMode())
        return 3;
    const double ppm = target_->ViewPixelsPerMm();
    // Written as a negation so that NaN is turned away along with 0 and negative scales.
    if (!(ppm > 0))
        return 3;
    // A thin pen still shows: 0.01 mm at 4 pixels per mm rounds to 0 and is raised to 1.
    return std::max(1, static_cast<int32_t>(penWidth() * ppm + 0.5));
}

void CDlgSketch::SetDocument(PenSketchTarget* target)
{
    // target_ must be set first, as layout() reads the view's scale from it and FillLayerList()
    // its layers. The selection comes after the list, whose refill clears every box.
    target_ = target;
    layout();
    FillLayerList();
    if (target_)
        SelectLayer(Options().PenSketch.layer[std::clamp(target_->PenIndex(), 0, 2)]);
    if (modelessHost().IsShown(*this))
        Repaint();
}

void CDlgSketch::FillLayerList()
{
    entries_.clear();
    if (target_)
        for (PenLayerEntry entry : target_->DocumentLayers()) {
            entry.colour = ShownLayerColour(entry.colour);
            entries_.push_back(std::move(entry));
        }
    // boxes_ runs parallel to entries_, one flag a row, and the row functions check their index
    // against its size.
    boxes_.assign(entries_.size(), false);
    chosen_ = -1;
}

void CDlgSketch::SelectLayer(int32_t row)
{
    if (!target_)
        return;
    // Changes only what the palette shows; chooseRow() is the one that also stores the layer.
    chosen_ = row;
    for (size_t i = 0; i < boxes_.size(); ++i)
        boxes_[i] = int32_t(i) == row;
    Repaint();
}

int CDlgSketch::ActiveTool() const
{
    if (!target_)
        return -1;
    return target_->InEraserMode() ? kEraserTool : target_->PenIndex();
}

bool CDlgSketch::RowChecked(int32_t row) const
{
    return row >= 0 && size_t(row) < boxes_.size() && boxes_[size_t(row)];
}

void CDlgSketch::ClickRowBox(int32_t row, bool checked)
{
    if (row < 0 || size_t(row) >= boxes_.size())
        return;
    boxes_[size_t(row)] = checked;
    // Unchecking the chosen row's box leaves the layer as it was.
    if (checked)
        chooseRow(row);
}

void CDlgSketch::DoubleClickRow(int32_t row)
{
    if (row < 0 || size_t(row) >= boxes_.size())
        return;
    chooseRow(row);
}

void CDlgSketch::chooseRow(int32_t row)
{
    // The boxes behave like radio buttons: choosing a row clears the others. The layer is then
    // kept for the current pen, passed to the operation and shown on the command bar.
    for (size_t i = 0; i < boxes_.size(); ++i)
        boxes_[i] = int32_t(i) == row;
    chosen_ = row;
    if (target_) {
        Options().PenSketch.layer[std::clamp(target_->PenIndex(), 0, 2)] = row;
        target_->SetTemplateLayer(row);
        target_->ShowLayerOnBar(row);
    }
    Repaint();
}

int CDlgSketch::toolAt(DcPoint p) const
{
    for (int i = 0; i < kTools; ++i)
        if (inside(tools_[size_t(i)], p))
            return i;
    return -1;
}

void CDlgSketch::OnMouseMove(DcPoint p)
{
    // The highlighted tool stays as it is during a drag.
    if (dragging_) {
        dragX_ = p.x;
        Repaint();
        return;
    }
    const int hot = toolAt(p);
    // Repaints only when the mouse enters or leaves a tool, not on every move.
    if (hot != hot_) {
        hot_ = hot;
        Repaint();
    }
}

void CDlgSketch::OnLButtonDown(DcPoint p)
{
    const int tool = toolAt(p);
    if (tool >= 0) {
        if (!target_)
            return;
        // Clicking the eraser while it is already in use does nothing beyond the repaint.
        if (tool < kEraserTool)
            target_->UsePen(tool);
        else if (tool == kEraserTool && !target_->InEraserMode())
            target_->UseEraser();
        else if (tool == kDeleteAllTool)
            target_->DeleteAllSketches();
        Repaint();
        return;
    }
    if (!target_ || target_->InEraserMode())
        return;
    const DcRect thumb = ThumbRect();
    // A press on the thumb starts a drag and stores nothing yet. A press elsewhere on the track
    // sets the width at once, without updating the command bar.
    if (inside(thumb, p)) {
        dragging_ = true;
        dragX_ = p.x;
        return;
    }
    const int32_t a = TrackLeft(), b = TrackRight();
    // inside() excludes the right edge, so b + 1 keeps the pixel at b, which gives the full 10 mm,
    // clickable.
    const DcRect track{a, slider_.top, b + 1, slider_.bottom};
    if (inside(track, p))
        setWidth(WidthAt(p.x, a, b), false);
}

void CDlgSketch::OnLButtonUp(DcPoint p)
{
    if (!dragging_)
        return;
    // Ends the drag before setWidth() repaints, so that the thumb and the value text come from the
    // stored width again.
    dragging_ = false;
    const int32_t a = TrackLeft(), b = TrackRight();
    dragX_ = -1;
    setWidth(WidthAt(std::clamp(p.x, a, b), a, b), true);
}

void CDlgSketch::setWidth(double width, bool showOnBar)
{
    if (!target_ || target_->InEraserMode())
        return;
    const int pen = std::clamp(target_->PenIndex(), 0, 2);
    // A reference into the options: the assignments below change the setting itself, and the
    // operation and the bar then receive the clamped and rounded value.
    double& stored = Options().PenSketch.width[pen];
    stored = width;
    stored = RoundToDecimals(std::clamp(stored, kMinWidth, kMaxWidth), 3);
    target_->SetTemplateWidth(stored);
    if (showOnBar)
        target_->ShowWidthOnBar(stored);
    (void)target_->CommitStrokes();
    // Marks the current pen's layer row again and repaints, which also shows the thumb at its new
    // place.
    SelectLayer(Options().PenSketch.layer[pen]);
}

void CDlgSketch::OnClose()
{
    modelessHost().Show(*this, false);
}

void CDlgSketch::Repaint()
{
    modelessHost().Repaint(*this);
}
