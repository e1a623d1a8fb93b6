// Image layer: selection operations. Each pick runs inside a mode bracket
// (REDIT_REMOVE or REDIT_ADD before it, REDIT_ADD after a removal so that
// the engine is left adding) and refreshes hasSelection afterwards.
//
// hasSelection asks the engine whether the selection holds any pixel, not
// only whether its bounds are a single point: one selected pixel is a
// selection.
#include "raster/edit/img_layer.h"

#include "environment/active_document.h"
#include "environment/option_values.h"
#include "raster/edit/redit_state.h"

#include <algorithm>
#include <vector>

namespace {

// The two corners ordered and clamped to the current layer's image.
gExtents clampedWindow(const gPoint* a, const gPoint* b)
{
    reditLayerStatus s{};
    s.layernum = currentRasterLayerNumber;
    (void)RasterEdit(REDIT_LAYER_STATUS, &s); // zeros without an image
    return {std::max(0.0, std::min(a->x, b->x)), std::max(0.0, std::min(a->y, b->y)),
            std::min(s.imageWidth, std::max(a->x, b->x)),
            std::min(s.imageHeight, std::max(a->y, b->y))};
}

int beginMode(int remove)
{
    return RasterEdit(remove ? REDIT_REMOVE : REDIT_ADD, nullptr);
}

void endMode(int remove)
{
    if (remove)
        (void)RasterEdit(REDIT_ADD, nullptr); // leaves the engine adding
}

} // namespace

void CKImgLayer::UpdateSelectionFlag()
{
    bool image = false, selection = false;
    reditBoundsContent(&image, &selection);
    hasSelection = selection ? 1 : 0;
}

int CKImgLayer::SelectObjectAt(const gPoint* point, int remove)
{
    Preamble();
    (void)beginMode(remove); // the pick is issued whatever the mode did
    reditPoint h{*point, 0};
    const int status = RasterEdit(REDIT_OBJECT, &h);
    endMode(remove);
    UpdateSelectionFlag();
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

int CKImgLayer::SelectWindow(const gPoint* corner1, const gPoint* corner2, int remove)
{
    Preamble();
    int status = -1;
    if (beginMode(remove) == REDIT_OK) {
        reditWindow h{clampedWindow(corner1, corner2)};
        status = RasterEdit(REDIT_WINDOW, &h);
    }
    endMode(remove);
    UpdateSelectionFlag();
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

int CKImgLayer::SelectTextInWindow(const gPoint* corner1, const gPoint* corner2, int remove)
{
    Preamble();
    int status = -1;
    if (beginMode(remove) == REDIT_OK) {
        const OptionValues& o = Options();
        reditTextWindow h{};
        h.Window = clampedWindow(corner1, corner2);
        h.CharSizeMin = static_cast<uint32_t>(o.General.selTextSizeMin + 0.5);
        h.CharSizeMax = static_cast<uint32_t>(o.General.selTextSizeMax + 0.5);
        status = RasterEdit(REDIT_TEXTWINDOW, &h);
    }
    endMode(remove);
    UpdateSelectionFlag();
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

int CKImgLayer::SelectTextAlongLine(const gPoint* end1, const gPoint* end2, int remove)
{
    Preamble();
    int status = -1;
    if (beginMode(remove) == REDIT_OK) {
        const OptionValues& o = Options();
        const gExtents w = clampedWindow(end1, end2);
        reditTextLine h{};
        h.SourceLine = {w.xmin, w.ymin, w.xmax, w.ymax};
        const DocumentServices* doc = ActiveDocumentServices();
        const double dpi = doc ? doc->Resolution() : o.DefaultDpi;
        h.CharSizeMin = static_cast<uint32_t>(o.General.selTextSizeMin + 0.5);
        h.CharSizeMax = static_cast<uint32_t>(o.General.selTextSizeMax / 200.0 * 1.25 * dpi + 0.5);
        status = RasterEdit(REDIT_TEXTLINE, &h);
    }
    endMode(remove);
    UpdateSelectionFlag();
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

int CKImgLayer::SelectPolygon(int count, const gPoint* points, int inside, int remove)
{
    Preamble();
    (void)beginMode(remove); // the pick is issued whatever the mode did
    int status = -1;
    if (count > 0 && points) {
        std::vector<gPoint> vertices(points, points + count);
        reditPolygon h{};
        h.poly.extents = {vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y};
        for (const gPoint& p : vertices) {
            h.poly.extents.xmin = std::min(h.poly.extents.xmin, p.x);
            h.poly.extents.ymin = std::min(h.poly.extents.ymin, p.y);
            h.poly.extents.xmax = std::max(h.poly.extents.xmax, p.x);
            h.poly.extents.ymax = std::max(h.poly.extents.ymax, p.y);
        }
        h.poly.vertexCount = count;
        h.poly.flags = 1;
        h.poly.vertices = vertices.data();
        status = RasterEdit(inside ? REDIT_PINSIDE : REDIT_POLYGON, &h);
    }
    endMode(remove);
    UpdateSelectionFlag();
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

int CKImgLayer::SelectCrossingWindow(const gPoint* corner1, const gPoint* corner2, int remove)
{
    Preamble();
    (void)beginMode(remove); // the pick is issued whatever the mode did
    reditCrossing h{clampedWindow(corner1, corner2)};
    const int status = RasterEdit(REDIT_CROSSING, &h);
    endMode(remove);
    UpdateSelectionFlag();
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

int CKImgLayer::SelectAlongLine(reditLine* line, int remove)
{
    Preamble();
    (void)beginMode(remove); // the pick is issued whatever the mode did
    const int status = RasterEdit(REDIT_LINE, line);
    endMode(remove);
    UpdateSelectionFlag();
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

int CKImgLayer::SelectAlongArc(reditArc* arc, int remove)
{
    Preamble();
    (void)beginMode(remove); // the pick is issued whatever the mode did
    const int status = RasterEdit(REDIT_ARC, arc);
    endMode(remove);
    UpdateSelectionFlag();
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

int CKImgLayer::SelectAlongCircle(reditCircle* circle, int remove)
{
    Preamble();
    (void)beginMode(remove); // the pick is issued whatever the mode did
    circle->width = 1;
    const int status = RasterEdit(REDIT_CIRCLE, circle);
    endMode(remove);
    UpdateSelectionFlag();
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

int CKImgLayer::SelectWholeImage(int remove, int refresh)
{
    if (remove && !hasSelection) {
        if (!refresh)
            return 0;
        UpdateSelectionFlag();
        if (!hasSelection)
            return 0;
    }
    if (!(visible & 1))
        return 0;
    double width = 0, height = 0;
    (void)GetCurrentLayerImageSize(&width, &height); // zeros without an image
    const gPoint a{0, 0}, b{double(int64_t(width)), double(int64_t(height))};
    return SelectWindow(&a, &b, remove);
}

int CKImgLayer::ClearSelection()
{
    if (!hasSelection)
        return 0;
    double width = 0, height = 0;
    (void)GetCurrentLayerImageSize(&width, &height); // zeros without an image
    const gPoint a{0, 0}, b{width, height};
    (void)SelectWindow(&a, &b, 1); // the selection is cleared as far as the engine can
    return 1;
}

int CKImgLayer::CancelSelection()
{
    Preamble();
    const int status = RasterEdit(REDIT_CANCEL, nullptr);
    (void)RasterEdit(REDIT_PICK_SELECT, nullptr); // starts the next pick
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

int CKImgLayer::EraseSelection()
{
    Preamble();
    // An erase that could not start leaves the selection open; a new pick
    // would forget it, and the next layer switch would drop its pixels.
    const int status = RasterEdit(REDIT_ERASE, nullptr);
    if (status == REDIT_OK)
        (void)RasterEdit(REDIT_PICK_SELECT, nullptr); // starts the next pick
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}

void CKImgLayer::ReselectPrevious()
{
    Preamble();
    (void)RasterEdit(REDIT_PICK_SELECT, nullptr); // a failed step leaves the selection as it was
    (void)RasterEdit(REDIT_ADD, nullptr);
    (void)RasterEdit(REDIT_PREVIOUS, nullptr);
    currentRasterLayerNumber = engineLayer;
}

int CKImgLayer::SelectSpeckles(int on, double width, double height)
{
    Preamble();
    int status;
    if (on) {
        reditSpeckle h{height, width, 1};
        status = RasterEdit(REDIT_SPECKLE, &h);
    } else {
        status = RasterEdit(REDIT_SPECK_END, nullptr);
    }
    currentRasterLayerNumber = engineLayer;
    return status == REDIT_OK ? 1 : 0;
}
