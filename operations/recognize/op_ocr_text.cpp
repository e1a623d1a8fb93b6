/*
 * Recognizes the text in a zone of the active raster layer by running an outside program, lets the
 * user correct it, and places it as a text entity. Begin (for an existing selection) and OnPoint
 * (at the second corner) both end in RecognizeZone, which writes the raster, runs the program,
 * reads its text file, shows the dialog and calls PlaceOcrText. While the dialog is open, its
 * changes come back through OnCmdMsg to the shared prototype_, which DrawFeedback previews. The
 * preview needs step_ at 1, so the step is reset only after the dialog closes. FitHeight leaves
 * its result in CurrentTextFont, from which both the preview and the placed text take their font.
 */
#include "operations/recognize/op_ocr_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_ocr_text.h"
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
#include "operations/draw/draw_input.h"
#include "operations/draw/op_text.h"
#include "operations/recognize/ocr_text_file.h"
#include "operations/xor_draw.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "raster/edit/img_layer.h"

namespace {

constexpr int32_t kNewEntityUndo = 21;
constexpr int32_t kRecognizedTextUndo = 65;
constexpr int kHintBoxNow = 33;
constexpr int32_t kRasterDisplay = 1;

constexpr char16_t kCannotStart[] = u"を起動できません。\n実行環境を確認してください。";
constexpr char16_t kRasterNotSaved[] = u"ラスタ保存ができませんでした。";
constexpr char16_t kNothingRecognized[] = u"文字を認識できませんでした。";

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t roundToInt(double v)
{
    return static_cast<int32_t>(std::lround(v));
}

// The index is checked against layerCount before Layer() is called, and a layer with a negative
// engineLayer counts as having no image.
CKImgLayer* activeImageLayer(CFsDoc& doc)
{
    if (!doc.HasLayerTable() || doc.activeLayer < 0 || doc.activeLayer >= doc.layerCount)
        return nullptr;
    CKImgLayer& layer = doc.Layer(doc.activeLayer);
    return layer.engineLayer >= 0 ? &layer : nullptr;
}

// A folder of the system temporary folder for one run of the recognizer,
// which only this user can enter; it goes with what it holds.
class ScratchFolder {
public:
    // Any failure leaves path_ empty, which ok() reports; nothing is thrown for a missing
    // temporary folder.
    ScratchFolder()
    {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec)
            return;
        // Absolute, so that no argument of the recognizer starts with "-".
        std::string pattern = std::filesystem::absolute(base / "tmocr.XXXXXX", ec).string();
        // mkdtemp replaces the X's inside the string itself, so pattern holds the real folder name
        // only after the call succeeds.
        if (!ec && ::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~ScratchFolder()
    {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The active layer's selection within `window` (pixels, both ends
// included; the selection's bounds without one) as a TIFF file. The
// zone's window keeps the white around the text, which the recognizer
// needs to find its lines.
bool writeSelection(CKImgLayer& layer, const std::filesystem::path& image, const gExtents* window)
{
    // The RasterEdit calls below name no layer in their arguments, so this layer's Preamble()
    // comes first.
    layer.Preamble();
    reditBounds bounds{};
    (void)RasterEdit(REDIT_BOUNDS, &bounds); // always answers
    reditCut cut{};
    bool written = false;
    if (ImgLayerFileName(image.u16string(), cut.fn)) {
        cut.window = window ? *window : bounds.selection;
        cut.fmt = 10; // TIFF
        // The status is kept because the selection has to be reopened whether or not the cut
        // worked.
        const int status = RasterEdit(REDIT_CUT, &cut);
        // The selection opens again, as a cut to the work file leaves it.
        (void)RasterEdit(REDIT_PICK_SELECT, nullptr);
        if (status == REDIT_OK) {
            (void)RasterEdit(REDIT_ADD, nullptr);
            (void)RasterEdit(REDIT_PREVIOUS, nullptr);
            written = true;
        }
    }
    // Done on failure too: the edits above touch the selection, so the layer number and the cached
    // flag are set afresh for the caller.
    currentRasterLayerNumber = layer.engineLayer;
    layer.UpdateSelectionFlag();
    return written;
}

} // namespace

VCKOpOCRText::VCKOpOCRText()
{
    // No font is chosen yet; PlaceOcrText sets the index on the copy it adds to the document.
    prototype_.fontIndex = -1;
    const TextSettings& settings = textSettings();
    fixedHeight_ = settings.fixedSize;
    fixedHeightMm_ = settings.fixedSizeMm;
}

VCKOpOCRText::~VCKOpOCRText() = default;

std::u16string VCKOpOCRText::GetKeyInPrompt() const
{
    return step_ == 1 ? u"2点目指定" : u"1点目指定";
}

std::u16string VCKOpOCRText::GetStatusPrompt() const
{
    return step_ == 1 ? u"ゾーン2点目を指定してください。" : u"ゾーン1点目を指定してください。";
}

// 0 without a view. PlaceOcrText refuses such a scale, and MeasureZone then gives a zone of 0 by 0
// pixels.
double VCKOpOCRText::ViewScale() const
{
    const CFsView* view = InputView();
    return view ? view->Context().scaleX : 0;
}

// The corners may be clicked in any order: (30,10) and (5,20) give the box from (5,10) to (30,20).
DBox VCKOpOCRText::ZoneBox() const
{
    return {std::min(p0_.x, p1_.x), std::min(p0_.y, p1_.y), std::max(p0_.x, p1_.x),
            std::max(p0_.y, p1_.y)};
}

void VCKOpOCRText::MeasureZone(double scale)
{
    zoneWidth_ = roundToInt(std::abs(p1_.x - p0_.x) * scale);
    zoneHeight_ = roundToInt(std::abs(p1_.y - p0_.y) * scale);
}

// Returns the base class's result whatever the recognition does. With raster already selected, the
// whole recognition, dialog included, runs before this returns.
int VCKOpOCRText::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    const int begun = VCKOperate::Begin(document, commandId, pointCount);
    if (!document)
        return begun;
    CKImgLayer* layer = activeImageLayer(*document);
    if (!layer)
        return begun;
    layer->Preamble();
    layer->UpdateSelectionFlag();
    if (!layer->hasSelection)
        return begun;
    documentFrame().UpdateAllViews(*document, 0, nullptr);
    reditBounds bounds{};
    (void)RasterEdit(REDIT_BOUNDS, &bounds);
    reditStatus status{};
    (void)RasterEdit(REDIT_STATUS, &status);
    const gExtents& s = bounds.selection;
    const double ppmX = document->pixelsPerMmX, ppmY = document->pixelsPerMmY;
    if (s.xmin == s.xmax && s.ymin == s.ymax) {
        p0_ = p1_ = {0, 0}; // no zone: nothing comes back
    } else if (ppmX > 0 && ppmY > 0) {
        p0_ = {s.xmin / ppmX, s.ymin / ppmY};
        // The far edge is held to the last pixel: in an image 1000 wide, an xmax of 1000 becomes
        // 999 before the division into millimetres.
        p1_ = {std::min(double(s.xmax), status.width - 1) / ppmX,
               std::min(double(s.ymax), status.height - 1) / ppmY};
    }
    MeasureZone(ViewScale());
    // Stands in for the two clicks: DrawFeedback draws nothing at step 0, and with zoneDrawn_
    // false the selection's own bounds are written instead of the zone.
    step_ = 1;
    zoneDrawn_ = false;
    RecognizeZone();
    step_ = 0;
    return begun;
}

// Uses zoneWidth_ and zoneHeight_, so MeasureZone or DrawFeedback must have set them for the same
// scale. For a zone of 200 by 60 pixels and two lines, the height is 60 / 2 = 30; if the text then
// measures 250 wide, it shrinks to 30 * 200 / 250 = 24. Without a dc the width is not checked. The
// result can be 0 for a tiny zone, and callers stop there.
int32_t VCKOpOCRText::FitHeight(DeviceContext* dc, double scale)
{
    int32_t height = 0;
    if (fixedHeight_) {
        height = roundToInt(fixedHeightMm_ * scale);
    } else {
        const int32_t lines = CountTextLines(prototype_.text);
        // A count of 0 or 1 takes the full height, which also avoids dividing by zero.
        height = lines > 1 ? zoneHeight_ / lines : zoneHeight_;
        DcSize size;
        if (dc && height > 0 && prototype_.MeasureText(*dc, height, size) > 0 &&
            size.cx > zoneWidth_)
            height = roundToInt(double(height) * zoneWidth_ / size.cx);
    }
    CurrentTextFont.escapement = 0;
    // The font keeps the height negated, while callers get it positive.
    CurrentTextFont.height = -height;
    return height;
}

int VCKOpOCRText::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 0 || !ctx.dc || ctx.IsPrinting() || ctx.DeviceTechnology() != kRasterDisplay)
        return 1;
    DeviceContext& dc = *ctx.dc;
    const Pen pen = RubberBandPen();
    const DcPoint a = ctx.ToDevice(p0_), b = ctx.ToDevice(p1_);
    DrawRectRop(dc, a, b, Rop2::NotXorPen, pen);
    // Measured again from the device points at each drawing, so the fit below follows the view's
    // current zoom.
    zoneWidth_ = std::abs(b.x - a.x);
    zoneHeight_ = std::abs(b.y - a.y);
    // No text yet means the user is still choosing the second corner, so the rectangle alone is
    // drawn.
    if (prototype_.text.empty())
        return 1;
    const int32_t height = FitHeight(&dc, ctx.scaleX);
    if (height <= 0)
        return 1;
    prototype_.height = fixedHeight_ ? fixedHeightMm_ : height / ctx.scaleX;
    LogFont font;
    if (!MakeLogFont(FindOrAddFont(CurrentTextFont), height, 1, 0, font))
        return 1;
    // The text is drawn in the same reversible mode as the rectangle, so a second drawing removes
    // it. The previous mode, colour and background are put back afterwards because the dc belongs
    // to the caller.
    const Rop2 rop = dc.setRop2(Rop2::NotXorPen);
    const Color colour = dc.setTextColor(pen.color);
    const BkMode mode = dc.setBkMode(BkMode::Transparent);
    (void)DrawTextFitted(dc, prototype_.text, ctx.ToDevice(prototype_.insert), {1, 0}, font,
                         height);
    dc.setBkMode(mode);
    dc.setTextColor(colour);
    dc.setRop2(rop);
    return 1;
}

// The first click puts both corners on one point, so the zone starts with no size. The second
// fixes p1_, selects the raster between the corners and goes straight on to recognition; with
// nothing selected it only clears up. Either way the operation is then ready for a new zone.
int VCKOpOCRText::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1) {
        p0_ = p1_ = snapped;
        if (document_)
            document_->lastInputPoint = snapped;
        step_ = 1;
        return 1;
    }
    p1_ = AngleStepped(flags, p0_, snapped);
    if (document_)
        document_->lastInputPoint = p1_;
    CFsDoc* doc = document_;
    CKImgLayer* layer = doc ? activeImageLayer(*doc) : nullptr;
    bool selected = false;
    if (layer) {
        const gPoint c0{p0_.x * doc->pixelsPerMmX, p0_.y * doc->pixelsPerMmY};
        const gPoint c1{p1_.x * doc->pixelsPerMmX, p1_.y * doc->pixelsPerMmY};
        selected = layer->SelectWindow(&c0, &c1, 0) != 0;
        layer->UpdateSelectionFlag();
        // Both must hold: the window selection reported success and the refreshed flag shows that
        // raster really is selected.
        selected = selected && layer->hasSelection;
    }
    if (doc)
        documentFrame().UpdateAllViews(*doc, 0, nullptr);
    MeasureZone(ViewScale());
    // Tells RecognizeZone to write the full zone with its white margin rather than the selection's
    // tight bounds.
    zoneDrawn_ = true;
    if (selected)
        RecognizeZone();
    else
        ClearSelection();
    step_ = 0;
    return 1;
}

// Drops the raster selection and the document's own selection; without an image layer only the
// second applies.
void VCKOpOCRText::ClearSelection()
{
    if (!document_)
        return;
    if (CKImgLayer* layer = activeImageLayer(*document_)) {
        (void)layer->SelectWholeImage(1, 1); // nothing selected is no failure
        layer->UpdateSelectionFlag();
    }
    (void)document_->ClearSelection(0);
}

// True means only that the program started. A run that produced no text shows up later, when
// RecognizeZone finds the text empty.
bool VCKOpOCRText::RunOcrProgram(const std::filesystem::path& image,
                                 const std::filesystem::path& base)
{
    std::u16string program = Options().OcrProgram;
    if (program.empty())
        program = u"tesseract";
    const std::vector<std::string> argv{toUtf8(program), image.string(), base.string(), "-l",
                                        "jpn"};
    // What the recognizer prints is of no use here; it goes beside the
    // image and with it.
    ProcessRedirects quiet;
    quiet.standardOutput = base.parent_path() / "ocr.log";
    quiet.standardError = quiet.standardOutput;
    ProcessResult result;
    {
        const WaitCursor wait;
        result = runProcess(argv, {}, quiet);
    }
    if (result.started())
        return true;
    (void)ui().messageBox(program + kCannotStart, u"", MessageButtons::Ok, MessageIcon::Warning);
    return false;
}

// Does nothing without an image layer. Each failure shows its message, resets the step and clears
// the selection, so the user can mark another zone at once.
void VCKOpOCRText::RecognizeZone()
{
    CFsDoc* doc = document_;
    CKImgLayer* layer = doc ? activeImageLayer(*doc) : nullptr;
    if (!layer)
        return;
    // Lives until this function returns, by whichever path, so the image and the text file exist
    // for as long as they are needed and then go together.
    const ScratchFolder scratch;
    const std::filesystem::path image = scratch.path() / "__TempOcrTiff__.tif";
    const std::filesystem::path base = scratch.path() / "__TempOcrText__";
    // A zone drawn by the user is written whole; one taken from a
    // selection is the selection's bounds.
    const double ppmX = doc->pixelsPerMmX, ppmY = doc->pixelsPerMmY;
    const DBox zone = ZoneBox();
    // Whole pixels, rounded down: an edge at 10.05 mm with 10 pixels per mm is 100.5 and becomes
    // 100.
    const gExtents window{std::floor(zone.minX * ppmX), std::floor(zone.minY * ppmY),
                          std::floor(zone.maxX * ppmX), std::floor(zone.maxY * ppmY)};
    if (!scratch.ok() || !writeSelection(*layer, image, zoneDrawn_ ? &window : nullptr)) {
        (void)ui().messageBox(kRasterNotSaved, u"", MessageButtons::Ok, MessageIcon::Error);
        step_ = 0;
        ClearSelection();
        return;
    }
    if (!RunOcrProgram(image, base)) {
        step_ = 0;
        ClearSelection();
        return;
    }
    std::filesystem::path output = base;
    // += extends the file name itself, where / would add a new path component.
    output += ".txt";
    const std::u16string text = ReadOcrTextFile(output);
    if (text.empty()) {
        (void)ui().messageBox(kNothingRecognized, u"", MessageButtons::Ok,
                              MessageIcon::Information);
        step_ = 0;
        ClearSelection();
        return;
    }

    DBox update = ZoneBox();
    documentFrame().UpdateAllViews(*doc, kHintBoxNow, &update);
    // The dialog does not know the operation: its callback sends a command to the frame, which
    // reaches OnTextChanged through OnCmdMsg.
    CDlgOcrText dialog([] { documentFrame().SendCommand(kOcrTextChanged); });
    dialog.text = text;
    dialog.deleteArea = replaceRaster_;
    dialog.fixedHeight = fixedHeight_;
    dialog.height = fixedHeightMm_;
    prototype_.text = text;
    // The smallest x and largest y, because the sheet's y grows downward. Set with the text before
    // the preview is switched on below.
    prototype_.insert = {update.minX, update.maxY};
    dialog_ = &dialog;
    (void)ToggleFeedback(); // the zone and the preview, while the dialog is up
    const int result = dialogHost().Show(dialog);
    if (result == kIdOk && !dialog.text.empty()) {
        replaceRaster_ = dialog.deleteArea;
        fixedHeight_ = dialog.fixedHeight;
        fixedHeightMm_ = dialog.height;
        prototype_.text = dialog.text;
        (void)PlaceOcrText(update, replaceRaster_);
    }
    // The dialog is a local object, so the pointer must not outlast it; OnTextChanged ignores
    // commands once this is null.
    dialog_ = nullptr;
    prototype_.text.clear();
    ClearSelection();
    // Reset before the redraw below, so DrawFeedback has neither zone nor text to draw again.
    step_ = 0;
    // The preview text, fitted to the zone's height, may reach beyond the
    // zone: the whole view is drawn again, or a piece of it stays behind.
    documentFrame().UpdateAllViews(*doc, 0, nullptr);
}

// 1 marks the command as handled, 0 leaves any other command to someone else.
int VCKOpOCRText::OnCmdMsg(uint32_t command)
{
    if (command != kOcrTextChanged)
        return 0;
    OnTextChanged();
    return 1;
}

// Copies the dialog's state into the fields DrawFeedback reads, then redraws the zone. The choice
// to erase the raster has no effect on the preview, so RecognizeZone takes it over on OK.
void VCKOpOCRText::OnTextChanged()
{
    if (!dialog_)
        return;
    fixedHeight_ = dialog_->fixedHeight;
    fixedHeightMm_ = dialog_->height;
    prototype_.text = dialog_->text;
    if (document_) {
        const DBox zone = ZoneBox();
        documentFrame().UpdateAllViews(*document_, kHintBoxNow, &zone);
    }
}

// All the checks that can fail on scale, font height or cloning come before the undo record opens,
// so those exits leave the document untouched.
int VCKOpOCRText::PlaceOcrText(DBox& box, bool replace)
{
    if (prototype_.text.empty())
        return 1;
    if (!document_)
        return 0;
    CFsDoc& doc = *document_;

    // Measured on a client context of the view, as the preview was.
    std::unique_ptr<DeviceContext> dc;
    CKDrawContext ctx;
    if (CFsView* view = InputView()) {
        dc = view->Window().ClientDC();
        if (dc) {
            view->OnPrepareDC(*dc);
            (void)view->BuildDrawContext(*dc, ctx);
        }
    }
    const double scale = dc ? ctx.scaleX : ViewScale();
    // Written as a negation so that a NaN is refused along with zero and negative scales.
    if (!(scale > 0))
        return 0;
    // Measured again at this scale, since FitHeight works in pixels and the sizes may come from
    // another context.
    MeasureZone(scale);
    const int32_t fontHeight = FitHeight(dc.get(), scale);
    if (fontHeight <= 0)
        return 0;

    // A copy goes into the document, so the prototype stays with the operation.
    std::unique_ptr<CKRsVt> made = prototype_.Clone();
    if (!made)
        return 0;
    auto& text = static_cast<CKRVText&>(*made);
    text.fontIndex = FindOrAddFont(CurrentTextFont);
    ApplyCurrentAttributes(&text);
    DcSize size;
    if (dc)
        (void)text.MeasureText(*dc, fontHeight, size);
    // Pixels back to millimetres: 240 pixels at 4 per mm are 60 mm.
    text.textWidth = size.cx / scale;
    text.height = fixedHeight_ ? fixedHeightMm_ : fontHeight / scale;
    // Only a fixed height can exceed the zone, since a fitted one starts at the zone's height or
    // less and can only shrink.
    text.squeeze = zoneHeight_ < fontHeight ? 1 : 0;
    text.dir = {1, 0};

    const WaitCursor wait;
    CKImgLayer* layer = replace ? activeImageLayer(doc) : nullptr;
    if (layer) {
        layer->Preamble();
        layer->UpdateSelectionFlag();
        if (!layer->hasSelection)
            layer = nullptr; // nothing to erase: a plain new text
    }
    CKUndoMgr& undo = doc.UndoManager();
    // The record kind follows what will really happen: replacing raster, or simply adding a new
    // entity.
    const bool opened = layer ? undo.BeginRecord(kRecognizedTextUndo, UndoParam{}, 1) != 0
                              : undo.BeginRecord(kNewEntityUndo, UndoParam{}, 1) != 0;
    if (!opened)
        return 0;
    // Read before the text is moved into the group, after which this function no longer owns it.
    DBox extent = DBox::Empty();
    (void)text.GetBoundingBox(extent);
    const bool appended = doc.RootGroup()->AppendEntity(std::move(made), 1) > 0;
    // The raster goes only for a text that went in, inside the record that
    // keeps the pixels for the undo.
    if (layer && appended)
        (void)layer->EraseSelection();
    // Passing 0 closes the record as failed when the text was not added, so the record is ended on
    // both paths.
    undo.EndRecord(appended ? 1 : 0);
    if (!appended)
        return 0;
    doc.SetModifiedFlag(1);
    // The caller's box grows to take in the text, which may reach beyond the zone.
    box.Add(extent);
    return 1;
}

int VCKOpOCRText::OnKeyIn()
{
    return TakeTypedPoint();
}

// Drops the first corner; 0 at step 0 says there was nothing to undo here.
int VCKOpOCRText::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    step_ = 0;
    return 1;
}

int VCKOpOCRText::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1)
        return 0;
    p1_ = AngleStepped(flags, p0_, snapped);
    // With Ctrl held the corner may have been turned away from the mouse, so the cursor is brought
    // to where the corner really is.
    if (CtrlHeld(flags) && FarFromCursor(view_, p1_, point))
        MoveCursorTo(p1_);
    return 1;
}
