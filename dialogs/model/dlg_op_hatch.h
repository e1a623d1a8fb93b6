// The hatch parameter dialog ("ハッチング間隔"): angles, spacings, gaps,
// block sizes and the solid fill's transparency of the hatch patterns.
//
//   CDlgOpHatch       the model, in options mode (nine patterns, the save
//                     button) or operation mode (all fifteen, for the
//                     hatch operation's working values)
//   ApplyOpHatch      an options-mode end into the option record and, on
//                     save, the settings file
//   TakeChosenPattern an operation-mode end into the operation's values
//
// Fields: "pattern", the combo position; "value1" … "value5", the values
// of the pattern on display in its order of fields, with "label1" …
// "label5" their labels ("未定義" and hidden where the pattern has fewer).
// The values on display belong to that pattern: each save of the fields
// (an edit left, the pattern changed, OK, save) stores them into the
// record. Buttons: "pattern" is the combo's selection change (it takes the
// fields and shows the newly chosen pattern), "save" (options mode only)
// requests the settings write and ends the dialog like OK.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/model/dlg_base.h"
#include "dialogs/model/hatch_values.h"

struct OptionValues;

class CDlgOpHatch : public CDlgBase {
public:
    static constexpr int kSlots = 5;
    static constexpr std::u16string_view kUndefined = u"未定義";

    // 1: options mode; 0: operation mode.
    explicit CDlgOpHatch(int32_t optionsMode = 1);

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgOpHatch>(*this);
    }

    // The 28 values the dialog edits.
    void SetHatchParams(const HatchValues& record);
    // Shows the pattern of `code` (0 … 14); a code the list lacks shows
    // the first pattern.
    void SelectPatternCode(int32_t code);
    // The combo's selection changed to `position`, the values on display
    // already stored: the pattern there is shown. A position outside the
    // list changes nothing.
    void ChoosePattern(int32_t position);

    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override;

    // The pattern names and codes in combo order.
    const std::vector<std::u16string>& PatternNames() const { return names_; }
    const std::vector<int32_t>& PatternCodes() const { return codes_; }
    // The code of the pattern on display.
    int32_t PatternCode() const;
    // Slot 0 … 4: its label ("未定義" when unused) and whether it shows.
    std::u16string_view LabelText(int slot) const;
    bool SlotShown(int slot) const;
    int32_t Mode() const { return mode_; }

    HatchValues values{};
    int32_t pattern = 0;                // combo position of the pattern on display
    std::array<double, kSlots> shown{}; // VALUE1 … VALUE5
    bool saveRequested = false;

private:
    // The record's values of the pattern on display into `shown`.
    void ShowPattern();
    // `shown` into the record, for the pattern on display.
    void StoreShown();

    int32_t mode_ = 1;
    int32_t selection_ = 0; // the combo's selection as last saved
    std::vector<std::u16string> names_;
    std::vector<int32_t> codes_;
};

struct OpHatchResult {
    bool changed = false;     // the option record took the values
    bool writeFailed = false; // the settings write did not reach the file
};

// An options-mode end: OK or save put the record into the option group;
// save also writes the hatch group to `optionIni`. Cancel changes nothing.
OpHatchResult ApplyOpHatch(const CDlgOpHatch& dialog, int end, OptionValues& o,
                           const std::filesystem::path& optionIni);

// An operation-mode end: on OK the fields of the pattern on display (its
// code; 0 the solid fill's transparency) go into `target`; the answer is
// that pattern's code, -1 after Cancel.
int32_t TakeChosenPattern(const CDlgOpHatch& dialog, int end, HatchValues& target);
