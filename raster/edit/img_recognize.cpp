// The image layer's recognition commands and the correction feed (see
// img_recognize.h).
#include "raster/edit/img_recognize.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "environment/active_document.h"
#include "environment/option_values.h"
#include "platform/text.h"
#include "r2vtool/r2v_entry.h"
#include "raster/edit/img_layer.h"
#include "raster/edit/img_vectorize.h"
#include "raster/edit/redit.h"

namespace {

RecognitionGlue gGlue;
// Both sets hold null callbacks until SetRecognitionConfirm runs, and recognize hands them to the
// command as they are.
RecognitionConfirm gForText, gForOp;

void noProgress(int32_t) {}

// The cast changes the pointer's type, not the function: code that calls through it must first
// cast back to the real signature, because a call through the wrong type is undefined.
template <class Function>
ReditTextCallback asReditCallback(Function f)
{
    return reinterpret_cast<ReditTextCallback>(f);
}

// The characters of a text, a surrogate pair kept together.
std::vector<std::u16string_view> charactersOf(std::u16string_view text)
{
    // The views point into the caller's text, which must outlive the returned vector.
    std::vector<std::u16string_view> out;
    for (size_t i = 0; i < text.size();) {
        const size_t n = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// Size in pixels of a length in mm at `dpi`, rounded as "%.6f" first.
int32_t pixelsOf(double mm, double dpi)
{
    // The divisor lies a hair under 25.4, so a whole result lands just above its integer and the
    // truncating cast keeps it: 2.54 mm at 300 dpi gives 30.000001, then 30.
    return static_cast<int32_t>(RoundSixDecimals(mm * dpi / 25.399999));
}

double activeResolution()
{
    const DocumentServices* doc = ActiveDocumentServices();
    return doc ? doc->Resolution() : Options().DefaultDpi;
}

void initOrientations(const int16_t* angles, int32_t count)
{
    std::vector<int16_t> copy(angles, angles + count);
    reditICRInit h{copy.data(), count};
    (void)RasterEdit(REDIT_TEXT_ICR_INIT, &h); // the old orientations stay on failure
}

// The common command sequence of both recognition commands.
int recognize(CKImgLayer& layer, CKRsVtGrp* group, const RecognitionConfirm& confirm,
              int32_t& status)
{
    layer.recognizing = 1;
    layer.Preamble();
    reditLayerStatus s{};
    s.layernum = layer.engineLayer;
    (void)RasterEdit(REDIT_LAYER_STATUS, &s); // zeros without an image; the command reports it
    reditStatus st{};
    (void)RasterEdit(REDIT_STATUS, &st);
    gGlue.pixelsPerMm = {s.imageColumnDpi / 25.4, s.imageRowDpi / 25.4};

    // Radians to whole degrees: 0.7854 gives about 45.5 after the half is added, then 45.
    const int16_t single =
        static_cast<int16_t>(std::trunc(gGlue.textAngle * 180 / 3.141592653589793 + 0.5));
    initOrientations(&single, 1);

    const ConvTextOptions& o = Options().ConvText;
    const double dpi = activeResolution();
    reditTextConvert h{};
    h.char_alignment = o.alignRatio;
    h.spacesize = o.spaceRatio;
    h.recogthresh = 100; // every character is confirmed unless the verify decides
    h.ambiguous = nullptr;
    h.numAmbiguous = 0;
    h.callback = asReditCallback(confirm.strings);
    h.icrflag = o.train;
    h.delraster = o.deleteRaster;
    h.maxSpaces = 1;
    h.minCharSize = pixelsOf(o.minSize, dpi);
    h.maxCharSize = pixelsOf(o.maxSize, dpi);
    h.ptrVerifyFunction = asReditCallback(confirm.verify);
    h.wordflag = 0;
    h.wordlowsim = 0;
    h.wordhighsim = 100;
    h.ptrWordVerifyFunction = nullptr;
    h.touchflag = 0;

    // The callbacks run inside the command, so the group and the flag must be in place before it
    // starts.
    gGlue.target = group;
    vrSetProgressFunc(noProgress);
    gGlue.firstResult = 1;
    status = RasterEdit(REDIT_CONVERT_TEXT, &h);

    // The single angle was installed for this run; the default set goes back so that later
    // recognition is not held to it. The count passed must match the table.
    static const int16_t kDefaultOrientations[] = {0, 45, 90, 135, 180, 225, 270, 360};
    initOrientations(kDefaultOrientations, 8);
    gGlue.target = nullptr;
    currentRasterLayerNumber = layer.engineLayer;
    layer.recognizing = 0;
    // Success means that a callback cleared the flag, whatever the command's status; a caller that
    // needs the status takes it from the reference parameter.
    return gGlue.firstResult ? 0 : 1;
}

} // namespace

RecognitionGlue& recognitionGlue()
{
    return gGlue;
}

void SetRecognitionConfirm(const RecognitionConfirm& forText, const RecognitionConfirm& forOp)
{
    gForText = forText;
    gForOp = forOp;
}

int CKImgLayer::RecognizeText(CKRsVtGrp* group)
{
    int32_t status = REDIT_OK;
    return recognize(*this, group, gForText, status);
}

// Stricter than RecognizeText, which ignores the status: text that arrived before the command
// failed still gives 0 here.
int CKImgLayer::RecognizeTextForOp(CKRsVtGrp* group)
{
    int32_t status = REDIT_OK;
    const int delivered = recognize(*this, group, gForOp, status);
    return status == REDIT_OK ? delivered : 0;
}

int32_t TrainTextCorrections(std::u16string_view recognised, std::u16string_view corrected,
                             double angle)
{
    const std::vector<std::u16string_view> was = charactersOf(recognised);
    const std::vector<std::u16string_view> now = charactersOf(corrected);
    if (was.size() != now.size())
        return 0;
    int16_t orientation = static_cast<int16_t>(std::trunc(angle + 0.5));
    // From ABC to ADC, the first and third characters match and are skipped; one training command
    // runs, searching for B while D waits in the glue.
    for (size_t i = 0; i < was.size(); ++i) {
        if (was[i] == now[i])
            continue;
        std::string search, label;
        // A character without a code-page-932 form has no label to match
        // or to write; so has one too long for the label field.
        if (!utf16ToCp932(was[i], search) || !utf16ToCp932(now[i], label) ||
            label.size() >= ICR_LABEL_BYTES || search.size() >= ICR_LABEL_BYTES)
            continue;
        gGlue.corrected = label;
        gGlue.pending = 1;
        char* chars[] = {search.data()};
        reditTextTrain h{};
        h.numOrients = 1;
        h.SearchOrientations = &orientation;
        h.numChars = 1;
        h.SearchChars = chars;
        h.ptrVerifyFunction = asReditCallback(&TrainFeedVerify);
        (void)RasterEdit(REDIT_TRAIN_TEXT, &h);
        // A search without a match leaves the request open; closing it here keeps a later review
        // from writing a stale label.
        gGlue.pending = 0;
    }
    // 1 says that the strings could be paired, not that a pattern was relabelled.
    return 1;
}

// Answers one request: the first pattern offered takes the label, and further calls return 1 with
// label and train untouched.
int32_t TrainFeedVerify(int32_t, char* label, int32_t labelSize, double*, double*, int32_t,
                        IcrDrawFunction, IcrDrawFunction, int32_t* train)
{
    if (!gGlue.pending)
        return 1;
    std::memset(label, 0, static_cast<size_t>(labelSize));
    // At most labelSize - 1 bytes go over the zeroed field, so its last byte stays NUL; labelSize
    // must be at least 1.
    std::memcpy(label, gGlue.corrected.data(),
                std::min(gGlue.corrected.size(), static_cast<size_t>(labelSize - 1)));
    if (train)
        *train = 1;
    gGlue.pending = 0;
    return 1;
}
