// The layer dialog of the layer commands: the one layer the selection is
// moved or copied to ("レイヤ移動", "レイヤコピー"), or that becomes active.
//
//   CDlgSetLayer  the model: the document's layers as the layer box shows
//                 them, the layer chosen (0-based) and the caption
//
// Field: "layer", the index chosen in the layer box. Any listed layer is
// taken, the active one too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/jx_dialog.h"
#include "dialogs/model/layer_combo.h"

class CDlgSetLayer : public CjxDialog {
public:
    // `layer`: preselected; `copy` 1 for the copy command, 0 for the move.
    CDlgSetLayer(std::vector<LayerEntry> layers, int32_t layer, int32_t copy);

    std::vector<LayerEntry> layers;
    int32_t layer; // the answer after OK
    int32_t copy;
    std::u16string caption; // from the copy flag; a caller may set another

    // The box filled with the layers and the chosen one selected.
    void FillCombo(CLayerComboBox& box) const;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgSetLayer>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
};
