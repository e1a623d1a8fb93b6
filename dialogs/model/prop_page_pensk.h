// The sheet's pen-sketch page ("ペンスケッチ"): the pen kind and the pen
// width of every selected pen sketch.
//
// Fields: "pensk.kind" (0 "ボールペン", 1 "鉛筆", 2 "蛍光ペン") and
// "pensk.width" (millimetres, 0.01 to 10), each with its apply box.
// Where the selected sketches differ the kind shows no item and the width
// an empty field; only a field the user changed is written.
#pragma once

#include <array>

#include "dialogs/model/prop_sheet.h"

class CDlgPropPenSk : public CDlgPropPageBase {
public:
    static constexpr std::array<const char16_t*, 3> kKinds = {u"ボールペン", u"鉛筆", u"蛍光ペン"};
    static constexpr double kMinWidth = 0.01;
    static constexpr double kMaxWidth = 10;

    CDlgPropPenSk() : CDlgPropPageBase("pensk", u"ペンスケッチ") {}
    std::unique_ptr<CDlgPropPageBase> ClonePage() const override
    {
        return std::make_unique<CDlgPropPenSk>(*this);
    }

    // The kind as its item; -1 none.
    PropShown kind;
    double width = kMinWidth;
    bool severalWidths = false;
    PropShown applyKind, applyWidth;

    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool Applies() const override;
    int OnApply() override;
};
