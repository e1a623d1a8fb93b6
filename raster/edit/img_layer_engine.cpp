// Image layer: the interpreter's layer state as the document asks for it.
//
//   MakeLayerCurrent, SetCurrentLayer     which engine layer is current
//   GetLayerStatus, CurrentLayerStatus    a layer's image size and resolution
//   ResetLayerDpi                         a new resolution for the image
//   SetLayerVisible, HideOtherEngineLayers, InterpreterCurrentLayer
//                                         what the interpreter's display draws
//   GetLayerBounds, GetLayerContent       the image and its selection
//
// Each issues the RasterEdit commands the document issued itself before,
// in the same order: the call trace of a document command is unchanged.
#include "raster/edit/img_layer.h"

#include "raster/edit/redit_state.h"

#include <algorithm>

void MakeLayerCurrent(int32_t engineLayer)
{
    currentRasterLayerNumber = engineLayer;
    if (engineLayer == engineCurrentLayerNumber)
        return;
    (void)SetCurrentLayer(engineLayer); // a missing image shows in the next command
}

int SetCurrentLayer(int32_t engineLayer)
{
    reditCurRastLayer h{std::max(engineLayer, 0)};
    const int status = RasterEdit(REDIT_SET_CUR_RAST_LAYER, &h);
    currentRasterLayerNumber = engineLayer;
    engineCurrentLayerNumber = engineLayer;
    return status;
}

int GetLayerStatus(int32_t engineLayer, reditLayerStatus* status)
{
    *status = {};
    status->layernum = engineLayer;
    return RasterEdit(REDIT_LAYER_STATUS, status);
}

reditLayerStatus CurrentLayerStatus()
{
    reditLayerStatus s{};
    (void)GetLayerStatus(currentRasterLayerNumber, &s); // zeros without an image
    return s;
}

int ResetLayerDpi(double rowDpi, double columnDpi)
{
    reditResetDPI h{rowDpi, columnDpi};
    return RasterEdit(REDIT_RESET_DPI, &h);
}

int SetLayerVisible(int32_t engineLayer, int visible)
{
    reditLayerVisible h{visible, engineLayer};
    return RasterEdit(REDIT_SET_LAYER_VISIBLE, &h);
}

void HideOtherEngineLayers(int32_t engineLayer)
{
    const RasterEditState& st = reditState();
    for (int32_t i = 0; i < st.layerEntries; ++i) {
        const int32_t n = st.layers[i].number;
        if (n != engineLayer)
            (void)SetLayerVisible(n, 0); // the record exists
    }
}

int32_t InterpreterCurrentLayer()
{
    return reditState().curLayer;
}

int GetLayerBounds(reditBounds* bounds)
{
    *bounds = {};
    return RasterEdit(REDIT_BOUNDS, bounds);
}

void GetLayerContent(bool* image, bool* selection)
{
    reditBoundsContent(image, selection);
}
