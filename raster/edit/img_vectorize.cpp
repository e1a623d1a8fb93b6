// The image layer's conversion commands and the result receiver (see
// img_vectorize.h).
#include "raster/edit/img_vectorize.h"

#include "entities/factory.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "platform/c_numbers.h"
#include "platform/math_constants.h"
#include "r2vtool/r2v_entry.h"
#include "raster/edit/img_layer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// prepare fills the scale, convertInto the target and the flag, and ReceiveVectorizerResult uses
// all three, so a conversion must run prepare first and cannot overlap another.
VectorizeReceiver gReceiver;

constexpr double kOrthoTolerance = 5.0;
constexpr double kGridTolerance = 5.0;
constexpr int32_t kPromotionDistance = 50;
constexpr int32_t kRectifyVertices = 5;

void noProgress(int32_t) {}

void receiveConvertResult(int32_t kind, const int32_t* values)
{
    (void)ReceiveVectorizerResult(kind, values); // the conversion does not look at it
}

// Direction from p to q in [0, 2π).
double directionAngle(tagDVT2D p, tagDVT2D q)
{
    const double g = std::atan2(q.y - p.y, q.x - p.x);
    return g < 0 ? g + 2 * kPi : g;
}

// Nearly horizontal and nearly vertical long lines become exactly so,
// through the mean of their end coordinates. All comparisons are strict.
void straighten(CKRVLine* line)
{
    const ConvertOptions& o = Options().Convert;
    if (o.mode != 0 || !o.straighten)
        return;
    const double dx = line->end.x - line->start.x, dy = line->end.y - line->start.y;
    const double length =
        std::abs(dx) < 1e-200 && std::abs(dy) < 1e-200 ? 0 : std::sqrt(dx * dx + dy * dy);
    // Negated so that a NaN length also leaves the line alone.
    if (!(length > o.straightenMinLen))
        return;
    constexpr double pi = kPi;
    const double g = directionAngle(line->start, line->end);
    // h is the half-width of the band around each axis direction. With straightenAngle 5, a long
    // enough line from (0,0) to (100,4) runs at about 2.3 degrees and gets y = 2 at both ends. A
    // line pointing exactly right has g = 0 and needs no change.
    const double h = o.straightenAngle * pi / 180;
    if ((0 < g && g < h) || (2 * pi - h < g && g < 2 * pi) || (pi - h < g && g < pi + h)) {
        const double y = (line->start.y + line->end.y) * 0.5;
        line->start.y = line->end.y = y;
    } else if ((pi / 2 - h < g && g < pi / 2 + h) || (3 * pi / 2 - h < g && g < 3 * pi / 2 + h)) {
        const double x = (line->start.x + line->end.x) * 0.5;
        line->start.x = line->end.x = x;
    }
}

// Makes the layer current with no display, reads its resolution into the
// receiver's scales.
void prepare(CKImgLayer& layer)
{
    layer.Preamble();
    reditLayerStatus s{};
    s.layernum = layer.engineLayer;
    (void)RasterEdit(REDIT_LAYER_STATUS, &s); // zeros without an image; the command reports it
    reditStatus status{};
    (void)RasterEdit(REDIT_STATUS, &status); // read for its side of the protocol only
    // Pixels per millimetre times 1024: 300 dpi gives about 12094.5. It must be set before the
    // command, since entities are scaled as they arrive.
    gReceiver.scale = {s.imageColumnDpi / 25.4 * 1024, s.imageRowDpi / 25.4 * 1024};
}

// Runs one conversion command into the group; its status.
int convertInto(CKImgLayer& layer, CKRsVtGrp* group, int command, void* handle)
{
    gReceiver.target = group;
    vrSetProgressFunc(noProgress);
    gReceiver.nothingReceived = 1;
    const int status = RasterEdit(command, handle);
    // The group belongs to the caller; with the target cleared, a late result is refused instead
    // of landing in a group that may be gone.
    gReceiver.target = nullptr;
    currentRasterLayerNumber = layer.engineLayer;
    return status;
}

// The handle points at the widths beside it, so the pair must stay where it was filled until the
// command has run; a copy would still point into the original.
struct ContourHandle {
    double widths[16] = {};
    reditContour handle{};
};

void fillContour(ContourHandle& c, double lineWidthMax, double smoothing, int32_t erase,
                 const VectorizeFileSettings* settings)
{
    ContourWidthTable(settings, c.widths);
    reditContour& h = c.handle;
    h.lineWidthMax = lineWidthMax;
    h.lineWidths = c.widths;
    h.smoothing = smoothing;
    h.textOption = 0;
    h.composeSegments = 1;
    h.layerFill = 1;
    h.textString = 1;
    h.function = receiveConvertResult;
    h.erase = erase;
    h.units = 'M';
}

struct ConvertHandle {
    gPoint rectify[kRectifyVertices] = {};
    reditConvert handle{};
};

void fillConvert(ConvertHandle& c, int32_t composedSegments, int32_t promote, int32_t erase,
                 int32_t promotionDistance, int32_t rectifyVertices)
{
    reditConvert& h = c.handle;
    h.orthoTolerance = kOrthoTolerance;
    h.orthoUseWidth = 1;
    h.gridTolerance = kGridTolerance;
    h.gridUseWidth = 1;
    h.composedSegments = composedSegments;
    h.function = receiveConvertResult;
    h.promoteAlignments = promote;
    h.erase = erase;
    h.alignment = promotionDistance;
    // The count may be 0, as VectorizeEdges passes it, but must not exceed kRectifyVertices, the
    // size of the zeroed array behind the pointer.
    h.rectifyInfo.vertexCount = rectifyVertices;
    h.rectifyInfo.vertices = c.rectify;
}

} // namespace

VectorizeReceiver& vectorizeReceiver()
{
    return gReceiver;
}

int ReceiveVectorizerResult(int32_t kind, const void* data)
{
    // Cleared before anything can fail, so filled triangles or a result that makes no entity still
    // count as received.
    gReceiver.nothingReceived = 0;
    if (kind == 4)
        return 1; // filled triangles make no entity
    // Kind 5 becomes a polyline; the other kinds serve directly as the entity type number.
    std::unique_ptr<CKRsVt> entity = CreateEntityByType(kind == 5 ? kTypePolyLine : kind);
    if (!entity)
        return 0;
    if (!entity->SetFromVectorizer(gReceiver.target, data, gReceiver.scale) || !gReceiver.target)
        return 0;
    // Must come before the append, which takes over ownership and leaves the local pointer empty.
    if (kind == 1)
        straighten(static_cast<CKRVLine*>(entity.get()));
    return gReceiver.target->AppendEntity(std::move(entity), 1) > 0 ? 1 : 0;
}

// Rounding goes through decimal text, so 0.12345678 becomes the double that 0.123457 parses to.
double RoundSixDecimals(double value)
{
    // Room for the largest double: sign, 309 digits, point, six decimals and the NUL make 318
    // characters.
    char text[400];
    snprintfC(text, sizeof text, "%.6f", value);
    return strtodC(text, nullptr);
}

void ContourWidthTable(const VectorizeFileSettings* settings, double (&widths)[16])
{
    if (!settings || settings->type != 3) {
        for (int i = 0; i < 16; ++i)
            widths[i] = Options().CurrentLineWidths.widths[i];
        return;
    }
    const double pixelsPerMm = settings->resolution / 25.4;
    // The file's widths alternate between the two halves of the table. At 254 dpi, 10 pixels per
    // mm, layerWidths[0] = 5 gives widths[0] = 0.5 and layerWidths[1] = 8 gives widths[8] = 0.8.
    // The resolution must not be zero.
    for (int i = 0; i < 8; ++i) {
        widths[i] = RoundSixDecimals(settings->layerWidths[2 * i] / pixelsPerMm);
        widths[8 + i] = RoundSixDecimals(settings->layerWidths[2 * i + 1] / pixelsPerMm);
    }
}

int CKImgLayer::VectorizeSelection(CKRsVtGrp* group, int composedSegments)
{
    prepare(*this);
    const ConvertOptions& o = Options().Convert;
    int status = 0;
    if (o.mode == 1) {
        ContourHandle c;
        fillContour(c, o.contourWidthMax, o.smooth, o.deleteRaster, nullptr);
        status = convertInto(*this, group, REDIT_CONTOUR, &c.handle);
    } else {
        ConvertHandle c;
        fillConvert(c, composedSegments, o.gapHandling, o.deleteRaster,
                    o.gapHandling ? kPromotionDistance : 0, kRectifyVertices);
        status = convertInto(*this, group, REDIT_CONVERT, &c.handle);
    }
    // A successful command that delivered nothing counts as a failure here, unlike in
    // VectorizeEdges and VectorizeLayer.
    return status == REDIT_OK && !gReceiver.nothingReceived ? 1 : 0;
}

int CKImgLayer::VectorizeEdges(CKRsVtGrp* group)
{
    prepare(*this);
    const ConvertOptions& o = Options().Convert;
    const int32_t edge = Options().General.edge > 1 ? 0 : Options().General.edge;
    reditEdge h{};
    // Both are declared outside the branches because h.handle may point into one of them until
    // convertInto returns.
    ContourHandle contour;
    ConvertHandle convert;
    if (!edge) {
        h.mode = 1;
    } else if (o.mode == 1) {
        fillContour(contour, o.contourWidthMax, o.smooth, o.deleteRaster, nullptr);
        h.mode = 3;
        h.handle = &contour.handle;
    } else {
        fillConvert(convert, 1, 1, o.deleteRaster, 0, 0);
        h.mode = 2;
        h.handle = &convert.handle;
    }
    return convertInto(*this, group, REDIT_EDGE, &h) == REDIT_OK ? 1 : 0;
}

int CKImgLayer::VectorizeLayer(CKRsVtGrp* group, int remove, const VectorizeFileSettings* settings)
{
    Preamble();                        // the whole image is measured on the current layer
    (void)SelectWholeImage(remove, 1); // an empty layer converts to nothing
    prepare(*this);
    const ConvertOptions& o = Options().Convert;
    // File settings win over the options for mode, smoothing and widths; the convert branch takes
    // nothing further from them.
    const int32_t mode = settings ? settings->mode : o.mode;
    int status = 0;
    if (mode == 1) {
        const double smoothing = settings ? settings->smooth : o.smooth;
        // Pixels to millimetres: a maxLineWidth of 12 at 254 dpi gives 1.2.
        const double widthMax =
            settings ? RoundSixDecimals(settings->maxLineWidth / (settings->resolution / 25.4))
                     : o.contourWidthMax;
        ContourHandle c;
        fillContour(c, widthMax, smoothing, 1, settings);
        status = convertInto(*this, group, REDIT_CONTOUR, &c.handle);
    } else {
        ConvertHandle c;
        // The erase flag is fixed at 1 here and in the contour branch, so the deleteRaster option
        // has no say in a layer conversion.
        fillConvert(c, 1, 0, 1, 0, kRectifyVertices);
        status = convertInto(*this, group, REDIT_CONVERT, &c.handle);
    }
    return status == REDIT_OK ? 1 : 0;
}
