/*
 * Offers a list of layers and keeps the chosen index within it.
 */
#include "dialogs/model/dlg_set_layer.h"

CDlgSetLayer::CDlgSetLayer(std::vector<LayerEntry> layers_, int32_t layer_, int32_t copy_)
    : CjxDialog(DialogKind::SetLayer), layers(std::move(layers_)), layer(layer_), copy(copy_),
      caption(copy_ ? u"レイヤコピー" : u"レイヤ移動")
{}

void CDlgSetLayer::FillCombo(CLayerComboBox& box) const
{
    box.FillLayers(&layers);
    (void)box.SetCurSel(layer);
}

void CDlgSetLayer::DoDataExchange(DataExchange& dx)
{
    // Read into a copy, so an index outside the list never reaches layer; with no layers at all,
    // saving always fails.
    int32_t chosen = layer;
    dx.Choice("layer", chosen);
    // Only a listed layer is an answer.
    if (chosen >= 0 && static_cast<size_t>(chosen) < layers.size())
        layer = chosen;
    else if (dx.Saving())
        dx.Fail();
}
