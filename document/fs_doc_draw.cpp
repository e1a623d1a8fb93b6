// Drawing the whole document into a device context: the view's painting,
// printing and print preview all come here with a context their view has
// built.
//
// Order: the raster layers other than the active one from the highest in
// use down to layer 0, then the active layer on top, then the entities in
// two passes (unselected, then selected in the selection colour). The
// interpreter draws every engine layer it believes visible, so before each
// layer it is told to show that one alone.
//
// Fill entities let raster show through, so while the drawing holds one
// the display records its runs (the first drawn layer starts the list,
// the others append) and the entities get them through the context.
#include "document/fs_doc.h"

#include <algorithm>
#include <optional>

#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "entities/draw/draw_context.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "raster/edit/img_display.h"

// The layer's colour code while it is drawn. On the screen vector mode
// greys every layer out with code 17, and the test switch ColorR dims the
// inactive ones (a negative code); on paper the ColorB switch swaps black
// and white codes so that white-on-black scans print dark.
int32_t CFsDoc::LayerDrawColor(int32_t code, bool active, bool printing, int32_t vectorMode)
{
    if (!printing) {
        if (vectorMode)
            return 17;
        return !active && Options().RasterSystemColor != 0 ? -code : code;
    }
    if (Options().DrawColors.printColorMode != 0) {
        if (code == 0 || code == 1)
            return 14;
        if (code == 14 || code == 15)
            return 0;
    }
    return code;
}

void CFsDoc::Draw(CKDrawContext& ctx)
{
    if (!HasLayerTable() || !ctx.dc)
        return;
    DeviceContext& dc = *ctx.dc;
    const bool printing = ctx.IsPrinting();
    const int32_t inUse = std::min(layerCount, IMG_LAYER_COUNT);

    // --- Raster layers
    RasterDrawContext raster;
    raster.dc = &dc;
    raster.sheet = ctx.page;
    raster.pixelsPerDeviceX = ctx.scaleX > 0 ? pixelsPerMmX / ctx.scaleX : 1;
    raster.pixelsPerDeviceY = ctx.scaleY > 0 ? pixelsPerMmY / ctx.scaleY : 1;
    raster.rasterBand = ctx.rasterBand;
    raster.bandOffset = ctx.bandOffset;
    raster.vectorPass = ctx.vectorPass;
    // Looked for once, when the first layer is drawn: a drawing without
    // raster shown does not walk its entities for it.
    std::optional<bool> fills;
    bool drawnAny = false;
    bool runsLost = false;
    const auto drawLayer = [&](int32_t index, bool active) {
        const CKImgLayer& layer = Layer(index);
        // Other documents' images share the interpreter: they are hidden too.
        (void)ShowOnlyEngineLayer(index); // a layer it cannot show draws nothing
        ImgLayerView view = ViewOf(layer);
        view.colorIndex = LayerDrawColor(layer.colorIndex, active, printing, vectorMode);
        if (!fills)
            fills = root_.HoldsFill();
        const int hint = !*fills ? -1 : drawnAny ? 0 : 1;
        if (!DrawLayerVisiblePart(&view, raster, hint))
            runsLost = true;
        drawnAny = true;
    };
    for (int32_t i = inUse - 1; i >= 0; --i) {
        const CKImgLayer& layer = Layer(i);
        if (i != activeLayer && (layer.visible & 1) && !layer.blank)
            drawLayer(i, false);
    }
    if (activeLayer >= 0 && activeLayer < inUse && (Layer(activeLayer).visible & 1) &&
        !Layer(activeLayer).blank)
        drawLayer(activeLayer, true);
    if (runsLost)
        (void)ui().messageBox(u"エラー4", u"", MessageButtons::Ok, MessageIcon::Error);

    // --- Survey frame and grid (fs_doc_survey_grid.cpp), on the screen only.
    // It shows when SurveyMode is 1 and the survey or grid-correction
    // operation runs, the command bar's mode box chooses the grid, or the
    // grid cache is valid.
    if (!printing && ctx.DeviceTechnology() == Technology::RasterDisplay &&
        Options().General.surveyMode == 1) {
        survey.gridShown = 1;
        DrawSurveyOverlay(ctx);
    }

    // --- Entities
    const int savedState = dc.saveState();
    ResetPenState(ctx, DefaultPenColor());
    SelectPenColor(ctx, DefaultPenColor());
    (void)dc.setBkColor(Options().PenColorTable[kEntryBackground]);
    (void)dc.setBkMode(BkMode::Transparent);
    (void)dc.setTextAlign(TextAlign::Bottom);
    (void)dc.selectFont(LogFont::system());
    (void)dc.intersectClipRect(ctx.page.left, ctx.page.top, ctx.page.right,
                               ctx.page.bottom); // an empty sheet draws nothing
    ctx.vectorMode = static_cast<uint32_t>(vectorMode);
    ctx.layerVisible.assign(static_cast<size_t>(inUse), 0);
    int32_t anyRaster = 0;
    for (int32_t i = 0; i < inUse; ++i) {
        ctx.layerVisible[static_cast<size_t>(i)] = Layer(i).visible & 1;
        if (!Layer(i).blank)
            anyRaster = 1;
    }
    ctx.rasterPresent = anyRaster;
    ctx.activeLayer = static_cast<uint32_t>(std::max(activeLayer, 0));
    const CBit runs; // must outlive both passes
    ctx.rasterRuns = runs.runs();
    const int32_t savedPass = ctx.drawPass;
    {
        DrawFrameScope frame(root_, true); // the passes move nothing
        ctx.drawPass = 0;
        (void)root_.Draw(ctx);
        if (!printing && ctx.DeviceTechnology() == Technology::RasterDisplay) {
            const uint32_t op = Operations().CurrentOperation();
            if ((op >= ID_MODIFY_PARAM && op <= ID_MODIFY_PARAMF) || op == ID_MODIFY_PARAM_AUTO)
                Operations().DrawOperationMarks(ctx);
        }
        SelectPenColor(ctx, SelectionColor());
        ctx.drawPass = 1;
        (void)root_.Draw(ctx);
    }
    // The running operation's overlay follows here once operations exist.
    ctx.drawPass = savedPass;
    ctx.rasterRuns = {};
    ctx.layerVisible.clear();
    (void)dc.restoreState(savedState);
}
