// The line-width table of the conversion settings (dialog "レイヤ設定",
// group "線幅テーブル"): sixteen widths, each with one of the first seven
// palette colours, that split a contour conversion's lines into layers.
//
// Fields: "width1" … "width16" in the unit of CNVUNIT (the callers set
// millimetres), "colour1" … "colour16" (0-6), and the hidden checks
// "sepArc", "sepArrow". Width 1 lies between one pixel and 10^6 pixels at
// the default resolution; each later width between the one before it and
// that maximum. A width that breaks this keeps the dialog open with the
// range message, and `focusField` names it. OK writes the widths back in
// pixels at the conversion resolution, with the colours and checks.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "dialogs/model/jx_dialog.h"
#include "environment/cnv_settings.h"

class CDlgCnvLayer : public CjxDialog {
public:
    // `defaultDpi` bounds the widths; the settings' dpi converts them.
    CDlgCnvLayer(CnvSettings& settings, double defaultDpi);
    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgCnvLayer>(*this);
    }

    std::array<double, 16> widths{}; // in the unit
    std::array<int32_t, 16> colours{};
    bool sepArc = false;
    bool sepArrow = false;
    std::string focusField;
    std::u16string refusal; // the range message of the last refused OK

    static std::string WidthField(size_t n) { return "width" + std::to_string(n + 1); }
    static std::string ColourField(size_t n) { return "colour" + std::to_string(n + 1); }
    // The bounds of a width in the unit.
    double MinWidth() const;
    double MaxWidth() const;
    const char16_t* UnitName() const { return settings_->CNVUNIT == 1 ? u"inch" : u"mm"; }

    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    bool OnOK() override;

private:
    CnvSettings* settings_;
    double defaultDpi_;
};
