/*
 * Turns three clicks or typed values into a slanted box on the sheet, runs the text dialog over it
 * and appends the typed text as an entity. OnPoint carries step_ from 0 to 3 and calls RunDialog,
 * which returns only when the dialog has ended; meanwhile kTextChanged arrives at OnCmdMsg, which
 * copies the dialog's text into template_ and redraws. DrawFeedback and PlaceText both size the
 * text through fitTemplate, from the pixel box that OnPoint stored. CurrentTextFont and
 * textSettings() are shared state outside the operation, so the font must be fitted before it is
 * looked up in the font table.
 */
#include "operations/draw/op_text.h"

#include <cmath>
#include <cstdlib>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_mtext.h"
#include "dialogs/model/text_settings.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "entities/draw/draw_text.h"
#include "entities/draw/font_table.h"
#include "entities/group/group.h"
#include "environment/option_values.h"
#include "operations/angle_step.h"
#include "operations/xor_draw.h"
#include "platform/math_constants.h"
#include "platform/ui.h"
#include "raster/edit/img_layer.h"

namespace {

constexpr int32_t kNewEntityUndo = 21;
constexpr int32_t kTextOverRasterUndo = 24;
constexpr int kHintBoxNow = 33;
constexpr int32_t kRasterDisplay = 1;
// Tenths of a degree per radian: 1800 / π.
constexpr double kTenthsPerRadian = 572.9577951308232;
constexpr double kTwoPi = 2 * kPi;
// Lies in Unicode's private use area, so no standard character is taken for a line break.
constexpr char16_t kLineBreakMark = u'\uE084';

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t roundToInt(double v)
{
    return static_cast<int32_t>(std::lround(v));
}

DBox boundsOf(const tagDVT2D* points, int count)
{
    DBox box = DBox::Empty();
    for (int i = 0; i < count; ++i) {
        box.minX = std::min(box.minX, points[i].x);
        box.minY = std::min(box.minY, points[i].y);
        box.maxX = std::max(box.maxX, points[i].x);
        box.maxY = std::max(box.maxY, points[i].y);
    }
    return box;
}

// The index is checked against the table before Layer() is called with it; a layer without an
// engine layer does not count either.
bool hasActiveImageLayer(const CFsDoc& doc)
{
    return doc.HasLayerTable() && doc.activeLayer >= 0 && doc.activeLayer < doc.layerCount &&
           doc.Layer(doc.activeLayer).engineLayer >= 0;
}

// The text's height and font for the box at `pixelsPerMm`: the fixed size,
// or the box height shared by the lines and shrunk to the box width.
void fitTemplate(CKRVText& text, DeviceContext* dc, double pixelsPerMm, int32_t boxWidth,
                 int32_t boxHeight, const CDlgMText* dialog)
{
    // The negated comparison turns away NaN as well as zero; the scale is a divisor below.
    if (text.text.empty() || !(pixelsPerMm > 0))
        return;
    TextSettings& settings = textSettings();
    if (settings.fixedSize) {
        // While the dialog is open its size wins over the stored one. 3.3 mm at 4 pixels per mm is
        // 13.2, so the font height becomes -13 and text.height 13 / 4 = 3.25 mm, the size of the
        // whole-pixel font.
        const double size = dialog ? dialog->size : settings.fixedSizeMm;
        settings.textFont.height = -roundToInt(size * pixelsPerMm);
        CurrentTextFont.height = settings.textFont.height;
        text.height = std::abs(CurrentTextFont.height) / pixelsPerMm;
        return;
    }
    const int32_t lines = CountTextLines(text.text);
    // Integer division drops the remainder: 100 pixels over 3 lines gives 33 each.
    const int32_t lineHeight = lines > 1 ? boxHeight / lines : boxHeight;
    CurrentTextFont.height = -lineHeight;
    text.height = lineHeight / pixelsPerMm;
    // Without a device context nothing can be measured, so the text keeps the line height even
    // where it is wider than the box.
    if (!dc)
        return;
    DcSize size;
    (void)text.MeasureText(*dc, lineHeight, size);
    if (size.cx > boxWidth && size.cx > 0) {
        // A 40 pixel line measuring 160 across a 100 pixel box shrinks to 40 * 100 / 160 = 25. The
        // product is formed in double, so it cannot overflow an int.
        const int32_t shrunk = roundToInt(double(lineHeight) * boxWidth / size.cx);
        CurrentTextFont.height = -shrunk;
        text.height = shrunk / pixelsPerMm;
    }
}

} // namespace

VCKOpText::VCKOpText()
{
    template_.fontIndex = -1;
    template_.textWidth = 0;
    template_.height = 0;
}

VCKOpText::~VCKOpText() = default;

std::u16string VCKOpText::GetKeyInPrompt() const
{
    switch (step_) {
    case 1: return u"終了位置を指定";
    case 2: return u"高さを指定";
    default: return u"開始位置を指定";
    }
}

std::u16string VCKOpText::GetStatusPrompt() const
{
    switch (step_) {
    case 1: return u"終了位置を指定してください。";
    case 2: return u"高さを指定してください。";
    default: return u"開始位置を指定してください。";
    }
}

int VCKOpText::Begin(CFsDoc* document, int32_t commandId, int32_t)
{
    // The selection call and the reset of drawableOnly happen only with a valid active layer;
    // otherwise the flag stays set.
    if (document && document->drawableOnly && document->HasLayerTable() &&
        document->activeLayer >= 0 && document->activeLayer < document->layerCount) {
        (void)document->Layer(document->activeLayer)
            .SelectSpeckles(0, Options().SpeckleX * document->pixelsPerMmX,
                            Options().SpeckleY * document->pixelsPerMmY);
        document->drawableOnly = 0;
    }
    return VCKOperate::Begin(document, commandId, 5);
}

// 0 stands for "no view"; PlaceText refuses to work with that scale.
double VCKOpText::ViewScale() const
{
    const CFsView* view = InputView();
    return view ? view->Context().scaleX : 0;
}

DBox VCKOpText::BoxBounds() const
{
    // Four points are enough, since box_[4] repeats box_[0].
    return boundsOf(box_.data(), 4);
}

// As long as the baseline itself: from (0, 0) to (10, 0) it is (0, -10). Multiples of it are
// therefore heights in baseline lengths, not in millimetres.
tagDVT2D VCKOpText::HeightVector() const
{
    return {box_[1].y - box_[0].y, -(box_[1].x - box_[0].x)};
}

// For the baseline (0, 0) to (10, 0) and p = (12, -5), t is (-5 * -10) / 100 = 0.5 and the result
// (10, -5): the offset along the baseline is dropped. A baseline of no length gives t = 0 and P1.
tagDVT2D VCKOpText::ProjectHeight(tagDVT2D p, double& t) const
{
    const tagDVT2D n = HeightVector();
    const double d2 = n.x * n.x + n.y * n.y;
    t = d2 > 0 ? ((p.x - box_[1].x) * n.x + (p.y - box_[1].y) * n.y) / d2 : 0;
    if (t < 0)
        t = 0;
    return {box_[1].x + t * n.x, box_[1].y + t * n.y};
}

int VCKOpText::DrawFeedback(CKDrawContext& ctx)
{
    // The drawing below uses NOT-XOR, where repeating the same strokes restores the pixels, so it
    // is kept to raster displays and out of print.
    if (step_ == 0 || !ctx.dc || ctx.IsPrinting() || ctx.DeviceTechnology() != kRasterDisplay)
        return 1;
    DeviceContext& dc = *ctx.dc;
    const Pen pen = RubberBandPen();
    if (step_ == 1) {
        DrawLineRop(dc, ctx.ToDevice(box_[0]), ctx.ToDevice(box_[1]), Rop2::NotXorPen, pen);
        return 1;
    }
    if (step_ == 2) {
        // Dragging moves only box_[2], so the fourth corner is derived here as P2 + P0 - P1. In
        // step 3 OnPoint has already set all corners.
        box_[3] = {box_[2].x + box_[0].x - box_[1].x, box_[2].y + box_[0].y - box_[1].y};
        box_[4] = box_[0];
    }
    const DcPoint outline[5] = {ctx.ToDevice(box_[0]), ctx.ToDevice(box_[1]), ctx.ToDevice(box_[2]),
                                ctx.ToDevice(box_[3]), ctx.ToDevice(box_[0])};
    DrawPolylineRop(dc, outline, Rop2::NotXorPen, pen);
    if (step_ != 3)
        return 1;

    ApplyCurrentAttributes(&template_);
    template_.insert = box_[0];
    const double length = std::hypot(box_[1].x - box_[0].x, box_[1].y - box_[0].y);
    if (length > 0)
        template_.dir = {(box_[1].x - box_[0].x) / length, (box_[1].y - box_[0].y) / length};
    if (template_.text.empty())
        return 1;
    fitTemplate(template_, &dc, ctx.scaleX, boxWidth_, boxHeight_, dialog_);
    LogFont font;
    // A text that rounds to 0 pixels is raised to 1, because a font height of 0 asks for a default
    // size instead of a tiny one.
    const int32_t height = std::max(1, roundToInt(template_.height * ctx.scaleX));
    (void)MakeLogFont(template_.fontIndex, height, template_.dir.x, template_.dir.y, font);
    // Each setter hands back the former value, which is restored after the text so that later
    // drawing on this context is not affected.
    const Rop2 rop = dc.setRop2(Rop2::NotXorPen);
    const Color colour = dc.setTextColor(pen.color);
    const BkMode mode = dc.setBkMode(BkMode::Transparent);
    (void)DrawTextFitted(dc, template_.text, ctx.ToDevice(box_[0]), template_.dir, font, height);
    dc.setBkMode(mode);
    dc.setTextColor(colour);
    dc.setRop2(rop);
    return 1;
}

// A refused point also returns 1 but leaves step_ unchanged, so the user can simply give another
// one.
int VCKOpText::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    switch (step_) {
    case 0:
        box_[0] = box_[1] = snapped;
        if (document_)
            document_->lastInputPoint = snapped;
        step_ = 1;
        return 1;
    case 1: {
        // The comparison comes after the angle stepping, since the stepped end is what would be
        // stored. An end equal to the start would leave HeightVector without a direction.
        const tagDVT2D end = AngleStepped(flags, box_[0], snapped);
        if (end == box_[0])
            return 1;
        box_[1] = box_[2] = end;
        if (document_)
            document_->lastInputPoint = end;
        step_ = 2;
        return 1;
    }
    case 2: break;
    // Points that arrive while the dialog is open are ignored.
    default: return 1;
    }

    if (snapped == box_[0] || snapped == box_[1])
        return 1;
    double t = 0;
    (void)ProjectHeight(snapped, t);
    if (!(t > 0))
        return 1; // on or below the baseline: no box to write in
    if (document_)
        document_->lastInputPoint = snapped;
    // The corners are rebuilt from t and not taken from the click, which may lie off the
    // perpendicular; this keeps the box rectangular.
    const tagDVT2D n = HeightVector();
    box_[2] = {box_[1].x + t * n.x, box_[1].y + t * n.y};
    box_[3] = {box_[0].x + t * n.x, box_[0].y + t * n.y};
    box_[4] = box_[0];
    const double scale = ViewScale();
    const double dx = box_[1].x - box_[0].x, dy = box_[1].y - box_[0].y;
    // The box is frozen in pixels at the current view scale: a 50 mm baseline at 4 pixels per mm
    // gives 200.
    boxWidth_ = roundToInt(std::hypot(dx, dy) * scale);
    boxHeight_ = roundToInt(std::hypot(box_[2].x - box_[1].x, box_[2].y - box_[1].y) * scale);
    // y grows down the sheet, so dy is negated to count angles anticlockwise. dx = 10, dy = -10
    // gives 45° and an escapement of 450; dy = 10 gives -45°, wrapped to 315° and 3150.
    double angle = std::atan2(-dy, dx);
    if (angle < 0)
        angle += kTwoPi;
    CurrentTextFont.escapement = roundToInt(angle * kTenthsPerRadian);
    CurrentTextFont.height = -boxHeight_;
    template_.text.clear();
    // Must be set before the dialog runs, as DrawFeedback previews the text only in step 3.
    // RunDialog puts it back to 0.
    step_ = 3;
    RunDialog();
    return 1;
}

void VCKOpText::RunDialog()
{
    TextSettings& settings = textSettings();
    // Snapshots for the cancel path; they are written back only when the dialog ends with neither
    // input nor replace.
    const std::u16string textBefore = template_.text;
    const bool recognitionBefore = settings.recognitionFixedSize;
    const double lastTypedBefore = settings.lastTypedSizeMm;

    CDlgMText dialog(template_.text, CurrentTextFont,
                     [] { documentFrame().SendCommand(kTextChanged); });
    // Points at a local, so it must be cleared before this method returns. It stays set through
    // PlaceText, where fitTemplate still reads the dialog's size.
    dialog_ = &dialog;
    (void)ToggleFeedback(); // the box, while the dialog is up
    const int result = dialogHost().Show(dialog);
    // Ends the preview before anything is placed, so the redraw below shows no box; box_ itself
    // keeps its corners for PlaceText.
    step_ = 0;
    DBox update = BoxBounds();
    if (result == CDlgMText::kInput || result == CDlgMText::kReplace) {
        template_.text = dialog.text;
        (void)PlaceText(result == CDlgMText::kReplace, update);
    } else {
        template_.text = textBefore;
        settings.recognitionFixedSize = recognitionBefore;
        settings.lastTypedSizeMm = lastTypedBefore;
    }
    dialog_ = nullptr;
    // Runs after a cancel as well, so that the box area is redrawn without the preview.
    if (document_)
        documentFrame().UpdateAllViews(*document_, kHintBoxNow, &update);
}

int VCKOpText::OnCmdMsg(uint32_t command)
{
    if (command != kTextChanged)
        return 0;
    OnTextChanged();
    return 1;
}

void VCKOpText::OnTextChanged()
{
    if (!dialog_)
        return;
    template_.text = dialog_->text;
    // Only the fixed size is converted here; a text fitted to the box gets its height when the
    // preview is drawn.
    if (dialog_->fixedSize)
        textSettings().textFont.height = -roundToInt(dialog_->size * ViewScale());
    if (document_) {
        const DBox bounds = BoxBounds();
        documentFrame().UpdateAllViews(*document_, kHintBoxNow, &bounds);
    }
}

// Everything that can fail without touching the document comes first: fitting, cloning and
// measuring. Only then is the raster selected, the undo record opened, the entity appended and the
// raster erased.
int VCKOpText::PlaceText(bool replace, DBox& update)
{
    if (template_.text.empty())
        return 1;
    if (!document_)
        return 0;
    CFsDoc& doc = *document_;
    TextSettings& settings = textSettings();

    // The text is measured as the preview fitted it, on a client context
    // of the view.
    std::unique_ptr<DeviceContext> dc;
    CKDrawContext ctx;
    if (CFsView* view = InputView()) {
        dc = view->Window().ClientDC();
        if (dc) {
            view->OnPrepareDC(*dc);
            (void)view->BuildDrawContext(*dc, ctx);
        }
    }
    // Without a client context the view's scale still allows placing, but the text is not measured
    // and its width stays 0.
    const double pixelsPerMm = dc ? ctx.scaleX : ViewScale();
    if (!(pixelsPerMm > 0))
        return 0;
    fitTemplate(template_, dc.get(), pixelsPerMm, boxWidth_, boxHeight_, dialog_);

    // The copy goes into the document, while template_ stays with the operation. `text` refers
    // into `made`, so it is not to be used once `made` has been moved.
    std::unique_ptr<CKRsVt> made = template_.Clone();
    if (!made)
        return 0;
    auto& text = static_cast<CKRVText&>(*made);
    // Has to follow fitTemplate, which sets the height in CurrentTextFont that is looked up here.
    text.fontIndex = FindOrAddFont(CurrentTextFont);
    ApplyCurrentAttributes(&text);
    DcSize size;
    if (dc)
        (void)text.MeasureText(*dc, roundToInt(template_.height * pixelsPerMm), size);
    text.textWidth = size.cx / pixelsPerMm;
    text.height =
        settings.fixedSize ? settings.fixedSizeMm : std::abs(CurrentTextFont.height) / pixelsPerMm;
    text.insert = box_[0];
    const double length = std::hypot(box_[1].x - box_[0].x, box_[1].y - box_[0].y);
    if (length > 0)
        text.dir = {(box_[1].x - box_[0].x) / length, (box_[1].y - box_[0].y) / length};
    text.text = template_.text;

    const WaitCursor wait;
    // Non-null only when there are selected pixels to erase; it decides the kind of undo record
    // and the clean-up on each way out.
    CKImgLayer* erased = nullptr;
    if (replace && hasActiveImageLayer(doc)) {
        CKImgLayer& layer = doc.Layer(doc.activeLayer);
        gPoint pixels[5];
        // From sheet millimetres to raster pixels, using the document's resolution and not the
        // view's: 20 mm at 10 pixels per mm is 200.
        for (int i = 0; i < 5; ++i)
            pixels[i] = {box_[size_t(i)].x * doc.pixelsPerMmX,
                         box_[size_t(i)].y * doc.pixelsPerMmY};
        (void)layer.SelectPolygon(5, pixels, 0, 0); // nothing inside: a plain new text
        if (layer.hasSelection)
            erased = &layer;
    }
    CKUndoMgr& undo = doc.UndoManager();
    // The raster record keeps the box's five points; the plain one nothing.
    const bool opened = erased ? undo.BeginRecord(kTextOverRasterUndo, UndoParam(5), 5) != 0
                               : undo.BeginRecord(kNewEntityUndo, UndoParam{}, 1) != 0;
    if (!opened) {
        if (erased)
            (void)erased->SelectWholeImage(1, 1); // the pixels stay where they were
        return 0;
    }
    // Taken before the append, which gives the entity away.
    DBox textBox = DBox::Empty();
    (void)text.GetBoundingBox(textBox);
    const bool appended = doc.RootGroup()->AppendEntity(std::move(made), 1) > 0;
    // The raster is erased only for a text that went in, inside the record
    // that keeps the pixels for the undo.
    if (erased) {
        if (appended)
            (void)erased->EraseSelection();
        else
            (void)erased->SelectWholeImage(1, 1);
    }
    // Closed on both paths, so a refused append does not leave the record open.
    undo.EndRecord(appended ? 1 : 0);
    if (!appended)
        return 0;
    doc.SetModifiedFlag(1);
    update.Add(textBox);
    return 1;
}

int VCKOpText::OnKeyIn()
{
    // Typed points go through OnPoint like clicks, with flags 0, so no held key changes them.
    if (step_ != 2) {
        tagDVT2D typed{};
        if (!ReadKeyInPointOrShowError(typed))
            return 0;
        (void)OnPoint(0, {}, typed, typed);
        UpdatePrompt(0);
        return 1;
    }
    double height = 0;
    if (const int code = ReadKeyInValue(height, 1); code != 0) {
        (void)documentFrame().ShowInputError(code);
        return 0;
    }
    if (!(height > 0))
        return 1; // no box to write in
    // The vector is as long as the baseline, so it is scaled to unit length first. On a 10 mm
    // baseline a typed 4 gives a point 4 mm from P1, which OnPoint reads as t = 0.4.
    const tagDVT2D n = HeightVector();
    const double length = std::hypot(n.x, n.y);
    const tagDVT2D p{box_[1].x + height * n.x / length, box_[1].y + height * n.y / length};
    (void)OnPoint(0, {}, p, p);
    UpdatePrompt(0);
    return 1;
}

int VCKOpText::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    if (step_ == 1) {
        step_ = 0;
        return 1;
    }
    // Back from the height to the end position, with the cursor placed on the old end so that
    // dragging resumes from there.
    step_ = 1;
    MoveCursorTo(box_[1]);
    return 1;
}

int VCKOpText::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    if (step_ == 1) {
        box_[1] = AngleStepped(flags, box_[0], snapped);
        // The cursor is pulled onto the stepped end only while Ctrl is held; otherwise it moves
        // freely.
        if (CtrlHeld(flags) && FarFromCursor(view_, box_[1], point))
            MoveCursorTo(box_[1]);
        return 1;
    }
    if (step_ != 2)
        return 0;
    double t = 0;
    box_[2] = ProjectHeight(snapped, t);
    // The cursor stays on the line square to the baseline through P1.
    if (FarFromCursor(view_, box_[2], point))
        MoveCursorTo(box_[2]);
    return 1;
}

// An empty text counts as one line, so the result can be used as a divisor. "A\r\nB\rC" gives 3, a
// trailing CR adds a line, and an LF on its own adds none.
int32_t CountTextLines(std::u16string_view text)
{
    int32_t lines = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            ++lines;
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (text[i] == kLineBreakMark) {
            ++lines;
        }
    }
    return lines;
}
