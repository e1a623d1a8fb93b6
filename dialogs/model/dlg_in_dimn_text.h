// The text of a dimension drawn as shape lines ("寸法文字入力", or
// "引き出し線入力" for a leader): the text, its font and an optional fixed
// text height in millimetres.
//
//   DimnTextSizes   the fixed text size and switch of each text family
//                   (dimensions, leaders, balloons, markers), the switch
//                   the builders read and the height left for the caller;
//                   kept for the life of the process
//   dimnTextSizes   the one instance; ResetDimnTextSizes (tests)
//   CDlgInDimnText  the model
//
// Fields: "text" (at most 256 characters), "unit" (label: the display
// unit's name, or nothing), "fixedSize" (check), "height" (mm, 0 to
// 10000; enabled with the check). Push buttons "font" and "editValue"
// (the value editor over the text); "fixedSize" also notifies as a button
// when clicked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/model/jx_dialog.h"

struct DimnTextSizes {
    enum Family { kDimension = 0, kLeader, kBalloon, kMarker, kFamilies };
    bool fixed[kFamilies] = {};
    double sizeMm[kFamilies] = {3.0, 3.0, 3.0, 3.0};
    // The switch of the family the current dimension belongs to.
    bool activeFixed = false;
    // The general fixed text size, which the current height returns to.
    double generalSizeMm = 3.0;
    double currentHeightMm = 3.0;
};
DimnTextSizes& dimnTextSizes();
void ResetDimnTextSizes();

class CDlgInDimnText : public CjxDialog {
public:
    static constexpr int32_t kFamilyCode = 3; // the leader's kind
    static constexpr size_t kMaxTextLength = 256;
    static constexpr double kMaxHeightMm = 10000;

    // The height and the check start from the kind's family.
    CDlgInDimnText(int32_t kind, bool showUnit, const LogFont& font, std::u16string title);

    int32_t kind = 0;
    bool showUnit = true;
    LogFont font;
    std::u16string text;
    bool fixedSize = false;
    double height = 0;
    std::u16string title;

    DimnTextSizes::Family Family() const
    {
        return kind == kFamilyCode ? DimnTextSizes::kLeader : DimnTextSizes::kDimension;
    }

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgInDimnText>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override
    {
        return button == "fixedSize" || button == "font" || button == "editValue";
    }
    bool OnOK() override;
};
