// The dimension style dialog ("寸法スタイル"): distances, terminators,
// extension lines, number format and text font of the selected
// dimensions, edited on the dialog's own copies of their merged records.
//
//   CDlgDimStyle      the model
//   DimStyleDefaults  the style the dialog leaves after OK, which the
//                     dimension property page applies to its selection
//   DefaultDimStyle   that style, process-wide
//
// How the property page uses it:
//   CDlgDimStyle dialog(fontNames);
//   dialog.SetStyle(attr, text, attrMask, textMask);   the merged copies
//   dialog.orientation = …; dialog.freeSpacing = 1;
//   if (dialog.DoModal() == kIdOk) dialog.StoreDefaults();
//
// Each row's mask byte: 0x40 the row does not apply (its field is
// disabled and the copy keeps its value); 0x80 the selection differs in
// it, so the field starts undecided (an empty edit, a combo without a
// selection); bit 0 set by OK for a row that was given a value, cleared
// for one left undecided.
//
// Fields: "spacing" (text: a number, or "*" and an expression for the
// relative spacing), "dimDist", "overshoot", "termLen", "height", "pitch"
// (numbers with limits), "decimals" (0 … 6), "scaleText" (hidden); the
// combos "font" (position in FontNames()), "italic", "bold" ("オフ",
// "オン"), "termDir" ("内寸", "外寸"), "term1", "term2" ("なし", "矢",
// "スラッシュ", "丸", "塗りつぶし"), "extLine1", "extLine2" ("なし", "あり"),
// "zeros" ("非表示", "表示"), "grouping" ("非表示", "カンマ", "スペース");
// a combo's -1 is undecided. Labels "label1" … "label4" of the terminator
// and extension-line rows. Button "font" (the font combo's selection
// change) takes the fields and shows them again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/model/jx_dialog.h"
#include "entities/dimensions/dim_records.h"
#include "entities/dimensions/dimension.h"

struct DimStyleDefaults {
    DimStyleRecord attr{};
    CMxFont text{};
    DimStyleMask attrMask{};
    DimFontMask textMask{};
};
DimStyleDefaults& DefaultDimStyle();

class CDlgDimStyle : public CjxDialog {
public:
    enum Combo { kFont, kItalic, kBold, kTermDir, kTerm1, kTerm2, kExt1, kExt2, kZeros, kGroup };
    static constexpr int kComboCount = 10;
    static constexpr std::array<const char*, kComboCount> kComboFields = {
        "font",  "italic",   "bold",     "termDir", "term1",
        "term2", "extLine1", "extLine2", "zeros",   "grouping"};

    // `fontNames`: the face-name list the font index refers to.
    explicit CDlgDimStyle(std::vector<std::u16string> fontNames);

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgDimStyle>(*this);
    }

    // The dialog's own copies of the merged records and their masks.
    void SetStyle(const DimStyleRecord& attr, const CMxFont& text, const DimStyleMask& attrMask,
                  const DimFontMask& textMask);
    // Shows the dialog through the installed host: kIdOk or kIdCancel.
    int DoModal();
    // After OK: the copies become the default style.
    void StoreDefaults() const;

    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override { return button == "font"; }

    // The combos' positions as the records give them (-1 undecided or
    // not applicable), for a face to show before the first exchange.
    void LoadChoices();
    // Label 0 … 3 of the terminator and extension-line rows.
    std::u16string LabelText(int row) const;
    const std::vector<std::u16string>& FontNames() const { return fontNames_; }
    bool HasStyle() const { return hasStyle_; }

    // Bits 1 and 5 choose the labels of the terminator and extension-line
    // rows.
    uint8_t orientation = 0;
    // Set by the property page: the spacing takes free text.
    int32_t freeSpacing = 0;

    DimStyleRecord attr{};
    CMxFont text{};
    DimStyleMask attrMask{};
    DimFontMask textMask{};
    std::array<int32_t, kComboCount> choice{};

private:
    // The row's mask byte and whether the row is a text attribute row.
    uint8_t MaskOf(Combo c) const;
    uint8_t& MaskRef(Combo c);
    int32_t ChoiceFromRecord(Combo c) const;
    void StoreChoice(Combo c, int32_t position);
    void ExchangeSpacing(DataExchange& dx);
    std::u16string SpacingText() const;

    std::vector<std::u16string> fontNames_;
    bool hasStyle_ = false;
};
