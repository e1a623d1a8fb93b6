// The sheet's attributes page ("色と線形"): line type, width class and layer
// of every selected entity, whatever its kind.
//
// Fields: "attr.lineType" (0 … 4), "attr.width" (W01 … W16 as 0 … 15) and
// "attr.layer" (the layer number), choices with the boxes
// "attr.lineType.apply", "attr.width.apply" and "attr.layer.apply".
//
// A value is the first entity's. kNotApplicable: the selection holds a kind
// the field does not fit, and the field is disabled; another negative value
// is shown (as item -value) but disabled; kSeveral: the selected entities
// differ, no item is chosen until the user chooses one. Applying writes
// only the fields whose box is on; a layer also gives its colour.
#pragma once

#include "dialogs/model/prop_sheet.h"

class CDlgPropAttr : public CDlgPropPageBase {
public:
    static constexpr int32_t kNotApplicable = -1000;
    static constexpr int32_t kSeveral = -2000;
    static constexpr int32_t kLineTypes = 5;
    static constexpr int32_t kWidthClasses = 16;

    CDlgPropAttr() : CDlgPropPageBase("attr", u"色と線形") {}
    std::unique_ptr<CDlgPropPageBase> ClonePage() const override
    {
        return std::make_unique<CDlgPropAttr>(*this);
    }

    int32_t lineType = kNotApplicable;
    int32_t width = kNotApplicable;
    int32_t layer = kNotApplicable;
    PropShown applyLineType, applyWidth, applyLayer;

    // "W01" … "W16".
    static std::u16string WidthName(int32_t widthClass);

    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    bool Applies() const override;
    int OnApply() override;

private:
    // The item each field showed at the last load.
    int32_t shownLineType_ = -1, shownWidth_ = -1, shownLayer_ = -1;
};
