// The balloon and marker text dialog (template 323, captioned
// "バルーン記号入力" or "マーカー入力"): one fixed text, or a running label
// of numbers or letters that grows by an increment with every mark, with
// an optional prefix and suffix; and the text size the marks' texts take
// when the fixed size is on, remembered per kind for the run of the
// program.
//
//   CDlgMakerTextNew    the model
//   RememberedMarkText  the size and fixed-size state of one kind
//   BalloonSequence     a running label: the state the mark operations
//                       keep between marks
//   StartSequence       the state and the first text after the dialog's OK
//   FormatSequenceText  the text of the current value
//   AdvanceSequence     the next mark: the counter grows by the increment
//
// Fields: "fixedText" (3078, at most 256 characters), "mode" (0 通常,
// 1 連続), "fixedSize" (3229), "size" (mm, 0 to 10000, checked only while
// the box is set, -1 when it does not evaluate), "numberIncrement",
// "letterIncrement", "numberStart" (0 … 99999), "letterStart" (at most 8
// characters), "zeroDigits" (0 … 125), "affixes" (3445), "prefix",
// "suffix" (at most 8 characters), "labelType" (0 数字, 1 文字). The
// running-label fields are checked only in mode 1. Buttons: "font",
// "fixedSize" (the box clicked).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/model/jx_dialog.h"
#include "platform/font.h"

struct RememberedMarkText {
    double sizeMm = 3.0;
    bool fixedSize = false;
};

class CDlgMakerTextNew : public CjxDialog {
public:
    static constexpr int32_t kBalloonKind = 4, kMarkerKind = 9;
    static constexpr int32_t kMaxCount = 99999;
    static constexpr int32_t kMaxZeroDigits = 125;

    // `callerKind` 4 for balloons, 9 for markers; the caption follows.
    explicit CDlgMakerTextNew(int32_t callerKind);

    // Process-wide, by kind.
    static RememberedMarkText& Remembered(int32_t callerKind);

    bool IsBalloon() const { return callerKind == markKind; }

    std::u16string caption;
    int32_t markKind = kBalloonKind, callerKind = kBalloonKind;
    LogFont font;
    std::u16string fixedText;
    int32_t mode = 0;
    bool fixedSize = false;
    double size = 3.0;
    int32_t numberIncrement = 1, letterIncrement = 1, numberStart = 1;
    std::u16string letterStart = u"a";
    int32_t zeroDigits = 1;
    bool affixes = false;
    std::u16string prefix, suffix;
    int32_t labelType = 0;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgMakerTextNew>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override { return button != "font"; }
    // Letter labels need a letter start; a letter increment above 26 is
    // taken modulo 26 (a multiple of 26 stays as typed). The size becomes
    // the fixed text size.
    bool OnOK() override;
    // The kind's fixed-size state goes back to what it was.
    void OnCancel() override;

private:
    bool fixedBefore_ = false;
};

struct BalloonSequence {
    bool numbering = false;
    bool letters = false;
    int64_t next = 1, start = 1;
    int32_t count = 0;
    int64_t increment = 1;
    int32_t digits = 1;
    std::u16string baseText; // letter runs: the last character is the letter
    bool affixes = false;
    std::u16string prefix, suffix;
};

// The run as the dialog left it and the first mark's text (the typed text
// when not numbering); the counter has advanced past that first label.
std::u16string StartSequence(const CDlgMakerTextNew& dialog, BalloonSequence& run);
// The text of `run.next`: in letter runs the counter is first brought into
// 0 … 25 (a true modulo) and stored back; numbers are zero-padded to the
// digit count (at most 125 digits).
std::u16string FormatSequenceText(BalloonSequence& run);
// The next label: the count grows by one, the text is the current value's
// and the counter grows by the increment.
std::u16string AdvanceSequence(BalloonSequence& run);
