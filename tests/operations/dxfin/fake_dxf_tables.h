// The file's tables as a list of records: what the reader would answer,
// with a switch that makes the layer names unreadable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "operations/dxfin/dxf_entity_convert.h"

class FakeDxfTables : public DxfTables {
public:
    std::vector<tagDXFLAYER> layers;
    std::vector<tagDXFLTYPE> lineTypes;
    std::vector<tagDXFSTYLE> styles;
    bool namesFail = false;
    mutable int nameReads = 0; // calls of LayerNames

    bool LayerNames(std::vector<std::u16string>& names) const override
    {
        ++nameReads;
        if (namesFail)
            return false;
        names.clear();
        for (const tagDXFLAYER& layer : layers)
            names.push_back(layer.name);
        return true;
    }
    std::optional<tagDXFLAYER> Layer(const std::u16string& name) const override
    {
        return Find(layers, name);
    }
    std::optional<tagDXFLTYPE> LineType(const std::u16string& name) const override
    {
        return Find(lineTypes, name);
    }
    std::optional<tagDXFSTYLE> Style(const std::u16string& name) const override
    {
        return Find(styles, name);
    }

    void AddLayer(const std::u16string& name, int32_t colour = 7, int32_t flags = 64)
    {
        tagDXFLAYER layer;
        layer.name = name;
        layer.colour = colour;
        layer.flags = flags;
        layers.push_back(layer);
    }

private:
    template <class Record>
    static std::optional<Record> Find(const std::vector<Record>& records,
                                      const std::u16string& name)
    {
        for (const Record& r : records)
            if (r.name == name)
                return r;
        return std::nullopt;
    }
};

// A conversion over `tables` with 255 document layers whose pens are
// 100 + the layer, active layer 5, default line type 3.
inline DxfConversion MakeConversion(const FakeDxfTables& tables)
{
    DxfConversion conversion;
    conversion.tables = &tables;
    conversion.target.activeLayer = 5;
    conversion.target.defaultLineType = 3;
    for (int32_t i = 0; i < 255; ++i)
        conversion.target.layerPens.push_back(100 + i);
    return conversion;
}
