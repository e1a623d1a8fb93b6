// The sheet's dimension page ("寸法要素"): edits nothing itself. Its two
// buttons open the dimension style dialog and the value text editor of
// the dimension selection, and OK of the sheet has that operation apply
// what was edited to the selected dimensions.
//
//   PropDimServices  what the page asks of the dimension selection: its
//                    text attributes, the default style loaded, the
//                    value text edited and the records applied
//   CDlgPropAnnDim   the page
//
// Buttons "dim.style" and "dim.value"; apply boxes "dim.style.apply" and
// "dim.value.apply", turned on by an edit that was closed with OK. The
// style dialog's OK makes its values the default dimension style at once,
// even when the sheet is then cancelled.
#pragma once

#include "dialogs/model/prop_sheet.h"
#include "entities/dimensions/dim_records.h"
#include "entities/dimensions/dimension.h"

class PropDimServices {
public:
    virtual ~PropDimServices() = default;
    // The selection's text attributes, gathered anew (with `mask`, when
    // given, receiving their mask) when the selection changed.
    virtual CMxStrAttr& GetPickedDimStyle(DimFontMask* mask) = 0;
    virtual DimFontMask& TextMask() = 0;
    // The default style into the records ApplyStyle(1) writes.
    virtual void LoadDefaultStyle(const DimStyleRecord& attr, const CMxFont& text,
                                  const DimStyleMask& attrMask, const DimFontMask& textMask) = 0;
    // 0: the value text to the selection; 1: the attribute records.
    // Non-zero when the selection changed.
    virtual int ApplyStyle(int mode) = 0;
    // The value text dialog: 0 cancelled; else bit 0 the text was given,
    // bit 1 a number-format field is to be written.
    virtual int EditText() = 0;
};

class CDlgPropAnnDim : public CDlgPropPageBase {
public:
    CDlgPropAnnDim() : CDlgPropPageBase("dim", u"寸法要素") {}
    std::unique_ptr<CDlgPropPageBase> ClonePage() const override
    {
        return std::make_unique<CDlgPropAnnDim>(*this);
    }

    PropShown applyStyle, applyText;

    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool Applies() const override;
    int OnApply() override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override;

    // The answer of the last value text edit (bits 0 and 1) and whether
    // the style dialog was left with OK.
    int32_t TextBits() const { return textBits_; }
    bool StyleChanged() const { return styleChanged_; }

private:
    void EditStyle(PropDimServices& services);

    const CKRsVt* current_ = nullptr;
    int32_t textBits_ = 0;
    bool styleChanged_ = false;
};
