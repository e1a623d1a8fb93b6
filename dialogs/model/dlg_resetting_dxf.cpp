#include "dialogs/model/dlg_resetting_dxf.h"

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/jx_ddx.h"

namespace {

// What a text that is no number reads as: outside the limits, so it is
// refused with the range message.
constexpr double kUnreadableRotation = -1000;
constexpr double kUnreadableScale = -1;
constexpr int32_t kUnreadableLayer = 0;

} // namespace

CDlgResettingDXF::CDlgResettingDXF(double rotation_, double scale_, bool group_, bool layerGiven_,
                                   int32_t layer_, bool skipHidden_)
    : CDlgBase(DialogKind::ResettingDxf), rotation(rotation_), scale(scale_), group(group_),
      layerGiven(layerGiven_), layer(layer_), skipHidden(skipHidden_)
{}

int CDlgResettingDXF::DoModal()
{
    const int end = dialogHost().Show(*this);
    return end == kOpenFileEnding ? kOpenFile : end;
}

void CDlgResettingDXF::DoDataExchange(DataExchange& dx)
{
    // A refused entry keeps the dialog open; the field has said why.
    const auto keep = [&dx](int valid) {
        if (dx.Saving() && !valid)
            dx.Fail();
    };
    keep(DDX_RangeDouble(dx, "rotation", rotation, kMinRotation, kMaxRotation, kUnreadableRotation,
                         1));
    keep(DDX_RangeDouble(dx, "scale", scale, kMinScale, kMaxScale, kUnreadableScale, 1));
    dx.Check("group", group);
    dx.Check("layerGiven", layerGiven);
    keep(DDX_RangeInt(dx, "layer", layer, 1, kMaxLayer, kUnreadableLayer));
    dx.Check("skipHidden", skipHidden);
}

bool CDlgResettingDXF::FieldEnabled(std::string_view field) const
{
    return field != "layer" || layerGiven;
}

int CDlgResettingDXF::OnButton(std::string_view button)
{
    return button == "openFile" ? kOpenFileEnding : kKeepOpen;
}

bool CDlgResettingDXF::ButtonTakesFields(std::string_view button) const
{
    return button == "openFile" || button == "layerGiven";
}
