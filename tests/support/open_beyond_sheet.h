// The open's steps without its sheet check, for benchmarks and the quality
// kit on sheets beyond the 364 x 515 mm the program accepts (A1, A0): a
// document file is read, a raster file loaded into layer 0; then the
// missing layers and the sheet fields. The program's own open keeps its
// limit.
#pragma once

#include "document/fs_doc.h"
#include "environment/paper_sizes.h"
#include "raster/edit/img_layer.h"
#include "raster/edit/redit.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>

inline bool OpenBeyondSheet(CFsDoc& doc, const std::filesystem::path& path)
{
    if (!doc.AllocLayerTable())
        return false;
    doc.layerCount = 1;
    doc.activeLayer = 0;
    if (path.extension() == ".rvk") {
        if (!doc.ReadDocumentFile(path))
            return false;
    } else {
        if (!doc.Layer(0).LoadImageFile(path.u16string(), -1))
            return false;
        engineCurrentLayerNumber = INT32_MIN;
        doc.MakeEngineLayerCurrent(0);
        reditLayerStatus s{};
        s.layernum = currentRasterLayerNumber;
        (void)RasterEdit(REDIT_LAYER_STATUS, &s);
        doc.resolutionX = s.imageColumnDpi;
        doc.resolutionY = s.imageRowDpi;
        for (int32_t i = 0; i < IMG_LAYER_COUNT; ++i)
            doc.Layer(i).colorIndex = (i % 7) * 2;
    }
    doc.MakeEngineLayerCurrent(doc.activeLayer);
    if (!doc.CreateMissingLayers())
        return false;
    reditLayerStatus s{};
    s.layernum = currentRasterLayerNumber;
    (void)RasterEdit(REDIT_LAYER_STATUS, &s);
    doc.pixelsPerMmX = doc.resolutionX / 25.4;
    doc.pixelsPerMmY = doc.resolutionY / 25.4;
    doc.sheetWidth = static_cast<int32_t>(s.imageWidth / doc.pixelsPerMmX);
    doc.sheetHeight = static_cast<int32_t>(s.imageHeight / doc.pixelsPerMmY);
    doc.paperIndex = kPaperUser;
    doc.userWidth = std::max(doc.sheetWidth, doc.sheetHeight);
    doc.userHeight = std::min(doc.sheetWidth, doc.sheetHeight);
    return true;
}
