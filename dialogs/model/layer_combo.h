// The layer, line-type and line-width pickers, without a window.
//
//   LayerEntry       one layer as the boxes show it: name and colour index
//   CLayerComboBox   each layer of a document with its colour and name;
//                    item data is the layer index
//   CLTypeComboBox   each line type drawn as a line in its pen style
//   CLWidthComboBox  the line-width numbers W01 … W16
//
// The layer box takes the document's layers as plain values (the caller
// reads them from its document), so it builds without the document. Item
// height and the no-frames flag are one value per kind, shared by every
// box of it: a toolbar button sets 20 pixels when it sizes itself and
// draws its box's selected item with the frames off.
//
// Item drawing (layer and line-type boxes): the content lies 2 pixels in
// from the item rectangle. The selection frame is the one-pixel ring of
// the item rectangle, blue when selected, else the window colour; the
// focus frame is the rings of the item rectangle and of the rectangle
// grown by one, blue when focused, else the window colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/model/jx_combo.h"

struct LayerEntry {
    std::u16string name;
    uint32_t colour = 0; // colour index
};

// The frames of the layer and line-type items.
inline constexpr Color kFrameBlue = rgb(0, 0, 255);
void DrawItemFrames(DeviceContext& dc, const ComboDrawItem& item, bool noFrames);

class CLayerComboBox : public ComboBoxModel {
public:
    // The primary monitor's scale in percent: above 149 the items are 30
    // pixels high, else as the selection field.
    explicit CLayerComboBox(std::string name = {}, int32_t monitorScalePercent = 100);

    // Empties the box; without a document (null) disables it. Otherwise
    // one item per layer in table order, enabled, item 0 selected.
    void FillLayers(const std::vector<LayerEntry>* layers);
    const std::vector<LayerEntry>& Layers() const { return layers_; }

    void DrawItem(DeviceContext& dc, const ComboDrawItem& item) const override;
    int32_t MeasureItemHeight() const override;

    static int32_t itemHeight;
    static bool noFrames;

private:
    std::vector<LayerEntry> layers_;
};

class CLTypeComboBox : public ComboBoxModel {
public:
    explicit CLTypeComboBox(std::string name = {});

    // One item per line type (data 0 … count - 1), `current` selected,
    // enabled; the kind's item height back to -1, frames on.
    void FillLineTypes(int32_t count, int32_t current);

    void DrawItem(DeviceContext& dc, const ComboDrawItem& item) const override;
    int32_t MeasureItemHeight() const override;

    static int32_t itemHeight;
    static bool noFrames;
};

class CLWidthComboBox : public ComboBoxModel {
public:
    static constexpr int32_t kWidthCount = 16;

    explicit CLWidthComboBox(std::string name = {});

    // W01 … W16 whatever the widths are; `current` (0-based) selected.
    void FillWidths(int32_t current);
};
