// The re-settings of a DXF append ("DXF/DWG追加パラメータ再設定"), opened
// when the user steps back while placing a file: how the file is turned,
// scaled, grouped and layered.
//
//   CDlgResettingDXF  the model: the append's values in, the answer out
//
// Fields: "rotation" (degrees, -360 … 360), "scale" (1e-6 … 10000),
// "group", "layerGiven" and "skipHidden" (checks), "layer" (1 … 255, an
// expression; takes input only while "layerGiven" is checked). Button
// "layerGiven" takes the fields as they stand, so the layer field follows
// the check; button "openFile" takes them and ends the dialog asking for
// another file. DoModal answers kOpenFile, kIdOk or kIdCancel; on either
// of the first two the append takes the values back.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "dialogs/model/dlg_base.h"

class CDlgResettingDXF : public CDlgBase {
public:
    static constexpr int kOpenFile = 0;
    static constexpr double kMinRotation = -360, kMaxRotation = 360;
    static constexpr double kMinScale = 1e-6, kMaxScale = 10000;
    static constexpr int32_t kMaxLayer = 255;

    CDlgResettingDXF(double rotation, double scale, bool group, bool layerGiven, int32_t layer,
                     bool skipHidden);

    // The dialog host, its open-file ending answered as kOpenFile.
    int DoModal();

    double rotation;
    double scale;
    bool group;
    bool layerGiven;
    int32_t layer; // 1-based
    bool skipHidden;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgResettingDXF>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override;

    // The host's ending code of the open-file button: a dialog's own code
    // cannot be 0, the "keep open" answer.
    static constexpr int kOpenFileEnding = 57601;
};
