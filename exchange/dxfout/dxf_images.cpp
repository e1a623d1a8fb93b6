// Raster companion images: the document's raster layers referenced as TIFF
// files placed under the vector drawing.
//
//   WriteRasterImages   one image record per raster layer, in model space
//
// The TIFF files are written by the document's export before the output
// starts; here they are only named and placed: "<base>.tif" for a single
// layer, "<base>_<i>.tif" for several, <base> being the output path
// without its extension. An image lies at the origin and spans its size in
// whole millimetres; neither the unit factor nor the scale applies.
//
// Each image takes the size and resolution of its own raster layer, asked
// by the layer's number in the raster command layer. A layer without an
// image is skipped; the numbering of the files still counts it, so the
// names stay tied to the list's positions.
#include "exchange/dxfout/dxf_exporter.h"

#include "entities/rsvt.h"
#include "exchange/dxfout/dxf_writer.h"
#include "raster/edit/img_layer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

std::u16string Decimal(size_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

void DxfExporter::WriteRasterImages()
{
    const std::u16string base =
        std::filesystem::path(DxfOutputPath).replace_extension().u16string();
    for (size_t i = 0; i < rasterLayers.size(); ++i) {
        const CKImgLayer* layer = rasterLayers[i];
        if (!layer || layer->engineLayer < 0)
            continue; // never given an image
        reditLayerStatus status;
        // The status reports the first layer with an image from the number
        // asked on (or the current one): only an answer for this very
        // layer gives its size.
        if (GetLayerStatus(layer->engineLayer, &status) == 0 ||
            status.layernum != layer->engineLayer)
            continue;
        const double xDpi = status.imageColumnDpi, yDpi = status.imageRowDpi;
        if (!(xDpi > 0) || !(yDpi > 0))
            continue; // no image there: the writer would refuse it
        // Millimetres per pixel with the program's 25.399999; the size in
        // whole millimetres with 25.4.
        const double mx = 25.399999 / xDpi, my = 25.399999 / yDpi;
        const double w = std::max(1.0, std::round(status.imageWidth / (xDpi / 25.4)));
        const double h = std::max(1.0, std::round(status.imageHeight / (yDpi / 25.4)));

        tagDXFIMAGE r;
        const int32_t savedType = typeCode, savedLineType = lineTypeIndex;
        const int32_t savedColour = colourNumber;
        typeCode = kTypeLine;
        lineTypeIndex = 0;
        colourNumber = 0;
        AssignLayer(r);
        typeCode = savedType;
        lineTypeIndex = savedLineType;
        colourNumber = savedColour;
        if (settings.CNVTYPE == 0)
            r.layer = u"LAYER1";
        else
            r.layer = i < layerTable.size() ? layerTable[i].name : std::u16string();

        r.filePath = rasterLayers.size() == 1 ? base + u".tif" : base + u"_" + Decimal(i) + u".tif";
        r.insertion = {0, 0, 0};
        r.u = {w, 0, 0};
        r.v = {0, h, 0};
        r.pixelsWide = w / mx;
        r.pixelsHigh = h / my;
        r.displayFlags = 7;
        r.brightness = 50;
        r.contrast = 50;
        r.fade = 0;
        r.clipping = 1;
        r.clipVertices = {{-0.5, -0.5}, {r.pixelsWide - 0.5, r.pixelsHigh - 0.5}};
        if (!odWriteDxfImageData(r))
            return;
    }
}
