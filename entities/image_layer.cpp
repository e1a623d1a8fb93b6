#include "entities/image_layer.h"

RasterLayerServices ImageLayerRaster;
int32_t ImageLayerCurrent = -1;
int32_t RasterEngineCurrentLayer = -1;

CKImgLayer::~CKImgLayer()
{
    ImageLayerCurrent = engineLayer;
    if (engineLayer >= 0 && ImageLayerRaster.rasterEdit) {
        if (engineLayer != RasterEngineCurrentLayer) {
            int32_t number = engineLayer;
            ImageLayerRaster.rasterEdit(REDIT_SET_CUR_RAST_LAYER, &number);
            RasterEngineCurrentLayer = engineLayer;
        }
        ImageLayerRaster.rasterEdit(REDIT_CLOSE, nullptr);
    }
    if (ImageLayerRaster.freeDisplayBuffers)
        ImageLayerRaster.freeDisplayBuffers();
}
