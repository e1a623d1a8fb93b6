// The confirm callbacks of text recognition (see recognize_confirm.h).
#include "document/recognize_confirm.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_conv_char_image.h"
#include "dialogs/model/dlg_conv_text_image.h"
#include "dialogs/model/dlg_get_string.h"
#include "dialogs/model/text_settings.h"
#include "entities/group/group.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "geometry/vectors.h"
#include "platform/recording_dc.h"
#include "platform/text.h"
#include "raster/edit/img_recognize.h"
#include "raster/edit/img_vectorize.h"

namespace {

// Filled from outside through recognitionPreview(); ConfirmRecognizedStringsForOp takes its view
// scale, origin and picture from here.
RecognitionPreview gPreview;
// Carries the angle and confidence into the character dialog and the angle back out, so verify
// sets both before each run.
CharDialogState gCharDialog;

// The glyph picture's pens: the surroundings grey, the character black.
constexpr uint32_t kContextColour = 0xA0A0A0;
constexpr uint32_t kCharacterColour = 0x000000;

// The recognition's draw functions are handed a plain function with no context argument, so target
// and pen travel in these two globals. The pointer is set just while RunCharRecognitionDialog
// draws.
DialogPicture* gDrawing = nullptr;
uint32_t gPen = 0;

// The draw functions' line: a row from x0 to x1 at y, clipped.
void DialogLineTo(int32_t x0, int32_t x1, int32_t y)
{
    if (!gDrawing || y < 0 || y >= gDrawing->height)
        return;
    if (x0 > x1)
        std::swap(x0, x1);
    // Both ends are painted: x0 = -3 and x1 = 2 colour pixels 0, 1 and 2.
    for (int32_t x = std::max(x0, 0); x <= std::min(x1, gDrawing->width - 1); ++x)
        gDrawing->At(x, y) = gPen;
}

std::u16string fromCp932(const char* bytes)
{
    std::u16string out;
    (void)cp932ToUtf16(bytes ? std::string_view(bytes) : std::string_view(), out,
                       Unconvertible::Replace);
    return out;
}

// Into a label buffer of `size` bytes, NUL-terminated; a character that
// does not fit is left out whole.
void toLabel(std::u16string_view text, char* label, int32_t size)
{
    std::string bytes;
    (void)utf16ToCp932(text, bytes, Unconvertible::Replace);
    // Clearing the whole buffer supplies the terminator, and the strict comparison below keeps
    // room for it: a two-byte character fits a size of 3, while a size of 2 leaves the label
    // empty.
    std::memset(label, 0, static_cast<size_t>(size));
    if (bytes.size() < static_cast<size_t>(size))
        std::memcpy(label, bytes.data(), bytes.size());
}

// (DPI/25.399999 · n) / (DPI/25.399999 · d), each product as "%.6f" prints it.
double scaleRatio()
{
    // With both at 1 the two products are equal, so the ratio is 1 at ordinary DPI values.
    constexpr int32_t numerator = 1, denominator = 1; // new documents start at 1/1
    const double p = Options().DefaultDpi / 25.399999;
    return RoundSixDecimals(p * numerator) / RoundSixDecimals(p * denominator);
}

int32_t recognisedFontHeight(double height)
{
    // Negative, which in Windows fonts asks for a character height and not a cell height. At ratio
    // 1 a height of 20 gives 23.5, truncated to 23, so -23.
    return -static_cast<int32_t>(std::trunc((height + 3) * scaleRatio() + 0.5));
}

// The height in pixels the preview's text takes in `font`, upright.
int32_t previewExtentHeight(const LogFont& font, std::u16string_view text)
{
    const std::unique_ptr<DeviceContext> dc = createScreenContext();
    // A height of 0 makes the caller's offsets vanish, so the item then sits at the unshifted
    // position.
    if (!dc)
        return 0;
    LogFont upright = font;
    upright.escapement = 0;
    (void)dc->selectFont(upright);
    return dc->textExtent(text).cy;
}

// A text entity of `text` at the recognised position; false when it could
// not be set up or kept (the entity is gone then).
bool appendText(const LogFont& font, std::u16string_view text, const double* position,
                const double* fixedHeightMm)
{
    RecognitionGlue& glue = recognitionGlue();
    if (!glue.target)
        return false;
    auto entity = std::make_unique<CKRVText>();
    if (!entity->InitText(glue.target, font, text, position, glue.pixelsPerMm))
        return false;
    // Set after InitText, so that the exact mm value replaces whatever height the set-up left.
    if (fixedHeightMm)
        entity->height = *fixedHeightMm;
    return glue.target->AppendEntity(std::move(entity), 1) >= 1;
}

// Shows the character dialog and passes its answer on: 1 accepted, 0 refused, -1 ignored. The
// label is rewritten whatever the answer; `train` can become nonzero just on 1, and `orientation`
// is written back for the Op variant alone.
int32_t verify(bool forOp, char* label, int32_t labelSize, double* orientation, int32_t confidence,
               IcrDrawFunction context, IcrDrawFunction shape, int32_t* train)
{
    *train = 0;
    // Without both draw functions there is no picture to judge by, so the character is accepted as
    // "?" and not trained.
    if (!context || !shape) {
        toLabel(u"?", label, labelSize);
        return 1;
    }
    gCharDialog.orientation = *orientation;
    gCharDialog.confidence = confidence;
    std::u16string text = fromCp932(label);
    const int32_t answer = RunCharRecognitionDialog(context, shape, text, 2);
    toLabel(text, label, labelSize);
    if (answer == 1)
        *train = forOp ? 1 : Options().ConvText.train;
    if (forOp)
        *orientation = gCharDialog.orientation;
    return answer;
}

} // namespace

RecognitionPreview& recognitionPreview()
{
    return gPreview;
}

CharDialogState& charDialogState()
{
    return gCharDialog;
}

void InstallRecognitionConfirm()
{
    SetRecognitionConfirm({ConfirmRecognizedStrings, VerifyRecognizedChar},
                          {ConfirmRecognizedStringsForOp, VerifyRecognizedCharForOp});
}

int32_t RunCharRecognitionDialog(IcrDrawFunction context, IcrDrawFunction shape,
                                 std::u16string& label, int32_t mode)
{
    CDlgConvCharImage dialog;
    constexpr int32_t size = CDlgConvCharImage::kPictureSize;
    dialog.picture = DialogPicture(size, size, 0xFFFFFF);
    gDrawing = &dialog.picture;
    gPen = kContextColour;
    // The surroundings go first, so that the character's black covers the grey where they overlap.
    // Both functions are called unchecked; verify has tested them.
    context(size, size, DialogLineTo);
    gPen = kCharacterColour;
    shape(size, size, DialogLineTo);
    // The picture belongs to the local dialog, so the pointer must not outlive this call.
    gDrawing = nullptr;
    dialog.character = label;
    dialog.angle = gCharDialog.orientation;
    dialog.confidence = gCharDialog.confidence;
    dialog.mode = mode;
    const int code = dialogHost().Show(dialog);
    label = dialog.character;
    gCharDialog.orientation = dialog.angle;
    return code == CDlgConvCharImage::kIdIgnore ? -1 : code == kIdOk ? 1 : 0;
}

int32_t VerifyRecognizedChar(int32_t, char* label, int32_t labelSize, double*, double* orientation,
                             int32_t confidence, IcrDrawFunction context, IcrDrawFunction shape,
                             int32_t* train)
{
    // The dialog's angle is not returned here: the document's command
    // recognises at the one orientation it asked for.
    double shown = *orientation;
    // Passing `shown` keeps the caller's orientation unchanged.
    return verify(false, label, labelSize, &shown, confidence, context, shape, train);
}

int32_t VerifyRecognizedCharForOp(int32_t, char* label, int32_t labelSize, double*,
                                  double* orientation, int32_t confidence, IcrDrawFunction context,
                                  IcrDrawFunction shape, int32_t* train)
{
    const ConvTextOptions& o = Options().ConvText;
    // Accepted without a dialog, and trained, when the label is not empty, the mode is on and the
    // confidence reaches the minimum: with a minimum of 80, 80 passes and 79 asks.
    if (label[0] && o.mode && confidence >= o.minConfidence) {
        *train = 1;
        return 1;
    }
    return verify(true, label, labelSize, orientation, confidence, context, shape, train);
}

int32_t ConfirmRecognizedStrings(int32_t count, char** strings, double* heights, double* positions,
                                 int32_t orientation, int32_t)
{
    if (count <= 0)
        return 0;
    RecognitionGlue& glue = recognitionGlue();
    glue.firstResult = 0;
    TextSettings& settings = textSettings();
    // One dialog serves the whole loop, so a font chosen for one string carries over to the next,
    // apart from the height set below.
    CDlgGetString dialog;
    bool anyTaken = false;
    for (int32_t i = 0; i < count; ++i) {
        const std::u16string recognised = fromCp932(strings[i]);
        dialog.SetCounter(i + 1, count);
        dialog.text = recognised;
        if (const int32_t h = recognisedFontHeight(heights[i]); h != 0)
            dialog.font.height = h;
        const int code = dialogHost().Show(dialog);
        // Stop ends the run, but texts appended for earlier strings are not taken back here. Other
        // answers than OK skip just this string.
        if (code == CDlgGetString::kIdStop) {
            glue.cancel = 1;
            return 0;
        }
        if (code != kIdOk)
            continue;
        anyTaken = true;
        LogFont font = dialog.font;
        // Escapement counts tenths of a degree: 90 becomes 900.
        font.escapement = static_cast<int32_t>(std::trunc(orientation * 10 + 0.5));
        if (settings.fixedSize) {
            // 5 mm at 400 DPI is 78.740160 pixels, stored as 79. The entity itself gets the
            // unrounded mm through appendText.
            const double r =
                RoundSixDecimals(settings.fixedSizeMm * Options().DefaultDpi / 25.399999);
            font.height = static_cast<int32_t>(std::trunc(r + 0.5));
        }
        (void)TrainTextCorrections(recognised, dialog.text, orientation);
        const double fixed = settings.fixedSizeMm;
        if (!appendText(font, dialog.text, &positions[2 * i],
                        settings.fixedSize ? &fixed : nullptr))
            return 0;
    }
    // Every string was skipped: the run counts as cancelled although the result is still 1.
    if (!anyTaken)
        glue.cancel = 1;
    return 1;
}

int32_t ConfirmRecognizedStringsForOp(int32_t count, char** strings, double* heights,
                                      double* positions, int32_t, int32_t)
{
    if (count <= 0)
        return 0;
    RecognitionGlue& glue = recognitionGlue();
    glue.firstResult = 0;
    const double dpiPerMm = Options().DefaultDpi / 25.399999;
    const double e = scaleRatio();
    // Radians to tenths of a degree (1800 / pi): 0.5 gives 286.
    const int32_t escapement = static_cast<int32_t>(std::trunc(glue.textAngle * 572.9577951308232));

    CDlgConvTextImage dialog(Options().ConvText.train != 0);
    std::vector<ConvTextItem> items(static_cast<size_t>(count));
    // Kept apart from the items, which move into the dialog and may be edited there; training
    // needs the text before and after.
    std::vector<std::u16string> recognised(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        recognised[i] = fromCp932(strings[i]);
        ConvTextItem& item = items[i];
        item.text = recognised[i];
        // The text height in mm, and in the preview's pixels.
        const double mm = RoundSixDecimals(((heights[i] + 3) * e + 0.5) / dpiPerMm);
        item.font = RecognitionFont();
        // A height of 20 at 400 DPI is 23.5 / 15.748032 = 1.492250 mm; at 4 view pixels per mm
        // that makes 6.469, so -6.
        item.font.height = -static_cast<int32_t>(std::trunc(gPreview.viewPixelsPerMm * mm + 0.5));
        item.font.escapement = escapement;
        item.fontHeight = -recognisedFontHeight(heights[i]);
        // Where the face starts the text, its cell's top-left: the
        // string's position in mm moved to the baseline in the text's own
        // frame (as the text entity will be), into view pixels, then up
        // by the cell's height across the turned baseline.
        const int32_t extent = previewExtentHeight(item.font, item.text);
        const double th = RoundSixDecimals(extent / dpiPerMm);
        const tagDVT2D own = RotateVector(
            {positions[2 * i] / glue.pixelsPerMm.x, positions[2 * i + 1] / glue.pixelsPerMm.y},
            glue.textAngle);
        // In the text's own frame a th of 6.6 shifts x by -0.6 and y by +1.1; the opposite
        // rotation then returns to the page's frame.
        const tagDVT2D base = RotateVector({own.x - th / 11, own.y + th / 6}, -glue.textAngle);
        const tagDVT2D up = RotateVector({0, double(extent)}, -glue.textAngle);
        const double ppm = gPreview.viewPixelsPerMm;
        // Each term is rounded by itself: 40.8 less an origin of 12.4 gives 41 - 12 = 29, where
        // rounding the difference would give 28.
        item.x = static_cast<int32_t>(std::lround(base.x * ppm) - std::lround(gPreview.originX) -
                                      std::lround(up.x));
        item.y = static_cast<int32_t>(std::lround(base.y * ppm) - std::lround(gPreview.originY) -
                                      std::lround(up.y));
    }
    (void)dialog.SetItems(std::move(items)); // count > 0: never refused
    dialog.before = gPreview.before;
    dialog.after = gPreview.before;
    // Nothing has been appended yet, so leaving here adds no text.
    if (dialogHost().Show(dialog) != kIdOk) {
        glue.cancel = 1;
        return 0;
    }
    const double angleDegrees = glue.textAngle * 180 / 3.141592653589793;
    // The index ties each item to its recognised text, height and position, so the dialog must
    // keep the items' number and order.
    for (size_t i = 0; i < dialog.items.size(); ++i) {
        const ConvTextItem& item = dialog.items[i];
        if (!item.text.empty() && item.learn)
            (void)TrainTextCorrections(recognised[i], item.text, angleDegrees);
        LogFont font = item.font;
        // The item's font still has the preview's height; the recognised one goes back in, while
        // the other font settings stay as the dialog left them.
        font.height = recognisedFontHeight(heights[i]);
        if (!appendText(font, item.text, &positions[2 * i], nullptr))
            return 0;
    }
    return 1;
}
