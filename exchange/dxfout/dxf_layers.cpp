// Line types, layers and the layer, colour and line type of every entity
// record. The layer split mode (CNVTYPE) decides both the layer table and
// the assignment: 0 one layer, 1 a layer per document layer, 2 a layer per
// element kind, 3 a layer per line-width class.
#include "exchange/dxfout/dxf_exporter.h"

#include "exchange/dxfout/dxf_writer.h"

#include <cstdio>

namespace {

// The length is typed in by hand and nothing computes or checks it, so a change to the dashes
// needs the same change here: HIDDEN has 6.35 + 3.175 = 9.525.
struct LineTypeRow {
    const char16_t* name;
    const char16_t* description;
    double length;              // the sum of the dashes' absolute values, as written
    std::vector<double> dashes; // mm: dash > 0, gap < 0, dot 0
};

// The table in the order it is written, in millimetres; the pattern follows
// the unit (inch output would show millimetre dashes as solid lines) but not
// the scale.
const std::vector<LineTypeRow>& LineTypeTable()
{
    // Each name in kLineTypeNames below needs a row here, or entities would refer to a line type
    // the table lacks. BYBLOCK, BYLAYER and BORDER are written too, though no line-type index
    // leads to them.
    static const std::vector<LineTypeRow> rows = {
        {u"BYBLOCK", u"", 0, {}},
        {u"BYLAYER", u"", 0, {}},
        {u"CONTINUOUS", u"Solid line", 0, {}},
        {u"HIDDEN", u"Hidden __ __ __ __ __ __ __ __ __ __ __ __ __ _", 9.525, {6.35, -3.175}},
        {u"DOT", u"Dot . . . . . . . . . . . . . . . . . . . . . .", 6.35, {0, -6.35}},
        {u"DASHDOT",
         u"Dash dot __ . __ . __ . __ . __ . __ . __ . __",
         25.4,
         {12.7, -6.35, 0, -6.35}},
        {u"DIVIDE",
         u"Divide ____ . . ____ . . ____ . . ____ . . ____",
         31.75,
         {12.7, -6.35, 0, -6.35, 0, -6.35}},
        {u"DASHED", u"Dashed __ __ __ __ __ __ __ __ __ __ __ __ __ _", 19.05, {12.7, -6.35}},
        {u"CENTER",
         u"Center ____ _ ____ _ ____ _ ____ _ ____ _ ____",
         50.8,
         {31.75, -6.35, 6.35, -6.35}},
        {u"PHANTOM",
         u"Phantom ______  __  __  ______  __  __  ______",
         63.5,
         {31.75, -6.35, 6.35, -6.35, 6.35, -6.35}},
        {u"BORDER",
         u"Border __ __ . __ __ . __ __ . __ __ . __ __ .",
         44.45,
         {12.7, -6.35, 12.7, -6.35, 0, -6.35}},
        {u"BORDER2",
         u"Border (.5x) __.__.__.__.__.__.__.__.__.__.__.",
         22.225,
         {6.35, -3.175, 6.35, -3.175, 0, -3.175}},
        {u"HIDDENX2", u"Hidden (2x) ____ ____ ____ ____ ____ ____ ____", 19.05, {12.7, -6.35}},
        {u"DOTX2", u"Dot (2x) .  .  .  .  .  .  .  .  .  .  .  .  . ", 12.7, {0, -12.7}},
        {u"DASHDOTX2",
         u"Dash dot (2x) ____  .  ____  .  ____  .  ___",
         50.8,
         {25.4, -12.7, 0, -12.7}},
        {u"DIVIDEX2",
         u"Divide (2x) ________  .  .  ________  .  .  _",
         63.5,
         {25.4, -12.7, 0, -12.7, 0, -12.7}},
        {u"DASHEDX2", u"Dashed (2x) ____  ____  ____  ____  ____  ___", 38.1, {25.4, -12.7}},
        {u"CENTERX2",
         u"Center (2x) ________  __  ________  __  _____",
         101.6,
         {63.5, -12.7, 12.7, -12.7}},
        {u"PHANTOMX2",
         u"Phantom (2x) ____________    ____    ____   _",
         127.0,
         {63.5, -12.7, 12.7, -12.7, 12.7, -12.7}},
    };
    return rows;
}

// The program's line-type index 0 … 15 to its output name; 8 is the
// half-size border.
const char16_t* const kLineTypeNames[16] = {u"CONTINUOUS", u"HIDDEN",   u"DOT",      u"DASHDOT",
                                            u"DIVIDE",     u"DASHED",   u"CENTER",   u"PHANTOM",
                                            u"BORDER2",    u"HIDDENX2", u"DOTX2",    u"DASHDOTX2",
                                            u"DIVIDEX2",   u"DASHEDX2", u"CENTERX2", u"PHANTOMX2"};

// Colour number c (pen number / 2) to the output colour: the full map and
// the short one of the single-layer output.
int FullColour(int c)
{
    // Entry 0 only keeps the numbering straight and is never read, since the range test starts at
    // 1; colour 3 gives 5 and colour 9 gives 12.
    static const int map[] = {7, 1, 3, 5, 2, 6, 4, 8, 9, 12, 72, 152, 52, 212, 132};
    // 0 is the DXF colour number for BYBLOCK.
    if (c == -1)
        return 0;
    return c >= 1 && c <= 14 ? map[c] : 7;
}

// Agrees with FullColour up to 7 and then stops: 7 gives 8 in both, but 8 gives 7 here and 9
// there.
int ShortColour(int c)
{
    if (c == -1)
        return 0;
    return c >= 1 && c <= 7 ? FullColour(c) : 7;
}

// Element layers of split mode 2 by type code 1 … 14, and the element
// index each one makes current.
const char16_t* const kElementLayers[] = {u"LINE",     u"ARC",     u"CIRCLE",  u"ARROW", u"TEXT",
                                          u"POLYLINE", u"ELLIPSE", u"ELLIPSE", u"HATCH", u"SPLINE",
                                          u"DIML",     u"DIMD",    u"DIMR",    u"DIMA"};
// The values are positions in kElementTable, not type codes less one: ARROW (type 4) gives 4 and
// TEXT (type 5) gives 3, because that table lists TEXT first, and types 7 and 8 share ELLIPSE at
// 6. Reordering either table means redoing these numbers.
const int kElementIndex[] = {0, 1, 2, 4, 3, 5, 6, 6, 7, 8, 9, 10, 11, 12};
// The layer table of mode 2: every element layer an entity can go to,
// dimension entities' own included.
const char16_t* const kElementTable[] = {u"LINE",     u"ARC",     u"CIRCLE", u"TEXT",   u"ARROW",
                                         u"POLYLINE", u"ELLIPSE", u"HATCH",  u"SPLINE", u"DIML",
                                         u"DIMD",     u"DIMR",    u"DIMA"};

// Both codes must agree with kElementLayers, where code 5 is TEXT and code 9 is HATCH.
constexpr int kTypeText = 5;
constexpr int kTypeFill = 9;

std::u16string Decimal(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Pads to two digits, so 1 gives W01 and 16 gives W16. The layer table and the entities both take
// their names from here, which keeps them identical.
std::u16string WidthLayer(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "W%02d", number);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

} // namespace

// WriteLayers and AssignLayerByGroup both convert document layer names through this one function,
// so an entity's layer is spelt as in the table.
std::u16string DxfExporter::DxfLayerName(const std::u16string& name)
{
    return DxfSymbolName(name);
}

// Also fills lineTypeNames, which WriteLayers and AssignLayer read; while an entry is empty they
// fall back to CONTINUOUS. The first record that cannot be written ends the table with 0.
int DxfExporter::WriteLineTypes()
{
    for (int i = 0; i < 16; ++i)
        lineTypeNames[i] = kLineTypeNames[i];
    for (const LineTypeRow& row : LineTypeTable()) {
        tagDXFLTYPE record;
        SetLineType(record, row.name, row.description, static_cast<int>(row.dashes.size()));
        const double u = UnitFactor();
        // The dashes are scaled in the record's own copy, because the rows are shared and would
        // otherwise shrink or grow with each output.
        record.dashes = row.dashes;
        for (double& dash : record.dashes)
            dash *= u;
        // Takes the same factor as the dashes so that it remains their sum: with a factor of
        // 1/25.4, HIDDEN becomes 0.25 and -0.125 with a length of 0.375.
        record.patternLength = u * row.length;
        if (!odWriteDxfTableLtypeData(record))
            return 0;
    }
    return 1;
}

int DxfExporter::WriteLayers()
{
    auto write = [&](const std::u16string& name) {
        tagDXFLAYER record;
        record.name = name;
        record.flags = 64;
        record.colour = 7;
        record.lineType = lineTypeNames[0].empty() ? u"CONTINUOUS" : lineTypeNames[0];
        record.styleCode = -1;
        return odWriteDxfTableLayerData(record) != 0;
    };
    // These two come first in every mode, which is why the numbering below starts at 2.
    if (!write(u"0") || !write(u"1"))
        return 0;
    const int mode = settings.CNVTYPE;
    if (!settings.ENABLELAYER) {
        if (mode == 1) {
            // Together with 0 and 1 this covers the numbers AssignLayerByGroup writes for layers 0
            // to documentLayerCount - 1; a count of 5 adds 2, 3 and 4.
            for (int i = 2; i < documentLayerCount; ++i)
                if (!write(Decimal(i)))
                    return 0;
        } else if (mode == 2) {
            // kElementLayers would not do here, as it holds ELLIPSE twice and the table would get
            // a duplicate.
            for (const char16_t* name : kElementTable)
                if (!write(name))
                    return 0;
        } else if (mode == 3) {
            for (int i = 1; i <= 16; ++i)
                if (!write(WidthLayer(i)))
                    return 0;
        }
        return 1;
    }
    // One past the last position, counted from 2: 15 leaves 13 positions for the names of
    // kElementTable, 18 leaves 16 for the width layers, and 3 leaves the one layer of mode 0.
    const int n = mode == 1 ? documentLayerCount + 2 : mode == 2 ? 15 : mode == 3 ? 18 : 3;
    for (int position = 2; position < n; ++position) {
        std::u16string name;
        if (mode == 0 || mode == 1) {
            const int layer = mode == 0 ? documentCurrentLayer : position - 2;
            if (layer >= 0 && static_cast<size_t>(layer) < layerTable.size())
                name = DxfLayerName(layerTable[static_cast<size_t>(layer)].name);
            // An unnamed or missing layer takes its position as its name, not its own number, so
            // it cannot repeat "0" or "1": in mode 1, layer 3 becomes "5".
            if (name.empty())
                name = Decimal(position);
        } else if (mode == 2) {
            name = kElementTable[position - 2];
        } else {
            name = WidthLayer(position - 1);
        }
        if (!write(name))
            return 0;
    }
    return 1;
}

// The input is the exporter's current state (typeCode, lineTypeIndex, colourNumber, layerIndex,
// widthClass), so a caller sets these before the call, as WriteRasterImages does with a temporary
// line type and colour.
int DxfExporter::AssignLayer(tagDXFENTITY& record)
{
    const int index = lineTypeIndex >= 0 && lineTypeIndex < 16 ? lineTypeIndex : 0;
    // Text is continuous whatever the current line type; an index outside 0 to 15 has already
    // become 0.
    record.lineType = typeCode == kTypeText || lineTypeNames[index].empty()
                          ? std::u16string(u"CONTINUOUS")
                          : lineTypeNames[index];
    record.reserved = 0;
    record.styleCode = -1;
    record.reserved2 = 0;
    if (settings.CNVTYPE == 1 || settings.CNVTYPE == 2)
        return AssignLayerByGroup(record);
    return AssignLayerFlat(record);
}

int DxfExporter::AssignLayerByGroup(tagDXFENTITY& record)
{
    if (settings.CNVTYPE == 1) {
        record.colour = FullColour(colourNumber);
        if (settings.ENABLELAYER)
            record.layer = layerIndex >= 0 && static_cast<size_t>(layerIndex) < layerTable.size()
                               ? DxfLayerName(layerTable[static_cast<size_t>(layerIndex)].name)
                               : std::u16string();
        else
            record.layer = Decimal(layerIndex);
        return 1;
    }
    if (typeCode >= 1 && typeCode <= 14) {
        record.layer = kElementLayers[typeCode - 1];
        // A side effect on the exporter: the current layer index changes to the element's and
        // stays so after the call. A type outside 1 to 14 leaves it alone and gets an empty layer
        // name.
        layerIndex = kElementIndex[typeCode - 1];
    } else {
        record.layer.clear();
    }
    // Mode 2 ignores colourNumber; only fills differ from the rest.
    record.colour = typeCode == kTypeFill ? 8 : 7;
    return 1;
}

int DxfExporter::AssignLayerFlat(tagDXFENTITY& record)
{
    if (settings.CNVTYPE == 0) {
        record.layer = CurrentLayerName();
        record.colour = ShortColour(colourNumber);
    } else if (settings.CNVTYPE == 3 && typeCode != kTypeText && widthClass >= 0 &&
               widthClass < 16) {
        record.layer = WidthLayer(widthClass + 1);
        // The colour belongs to the width class, from the settings, and not to the entity. Text,
        // and entities without a class from 0 to 15, take the branch below with no layer name.
        record.colour = FullColour(settings.LAYERCOL[static_cast<size_t>(widthClass)]);
    } else {
        record.colour = 7;
        record.layer.clear();
    }
    return 1;
}

std::u16string DxfExporter::ElementName(int32_t type)
{
    return type >= 1 && type <= 14 ? kElementLayers[type - 1] : u"";
}
