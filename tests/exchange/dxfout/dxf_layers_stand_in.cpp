// Test-only stand-ins for the exporter members defined beside the output's
// driver (coordinate conversion, the destructor, the shared output path
// and the layer assignment), so that the entity writers can be tested on
// their own. Layer assignment here: the layer is the entity's layer index
// as a number, the colour the current colour number, the line type
// "CONTINUOUS".
#include "exchange/dxfout/dxf_exporter.h"

#include <string>

std::u16string DxfOutputPath;

DxfExporter::~DxfExporter()
{
    if (outputFile)
        std::fclose(outputFile);
}

double DxfExporter::UnitFactor() const
{
    return settings.CNVUNIT ? 0.03937007874015748 : 1.0;
}

tagDXFPOINT3 DxfExporter::ToOutput(tagDVT2D p) const
{
    const double k = UnitFactor() * scale;
    return {k * p.x, k * (sheetHeight - p.y), 0};
}

double DxfExporter::ToOutputLength(double length) const
{
    return UnitFactor() * length * scale;
}

int DxfExporter::AssignLayer(tagDXFENTITY& record)
{
    const std::string layer = std::to_string(layerIndex);
    record.reserved = 0;
    record.styleCode = -1;
    record.reserved2 = 0;
    record.layer.assign(layer.begin(), layer.end());
    record.colour = colourNumber;
    record.lineType = u"CONTINUOUS";
    return 1;
}
