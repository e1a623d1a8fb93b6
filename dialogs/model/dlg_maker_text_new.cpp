/*
 * Moves the mark text settings between the dialog and its model, then turns them into the texts of
 * successive marks. OnOK settles the letter values, StartSequence copies the dialog into a
 * BalloonSequence and returns the first text, and AdvanceSequence returns each later one. Between
 * calls run.next holds the value of the label still to be made, so StartSequence has to fill the
 * run first. The size and fixed-size state start from a static record per kind and are written
 * back to it while the dialog is open.
 */
#include "dialogs/model/dlg_maker_text_new.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_font.h"
#include "dialogs/model/jx_ddx.h"
#include "dialogs/model/text_settings.h"
#include "environment/option_values.h"

namespace {

constexpr size_t kMaxFixedText = 256;
constexpr size_t kMaxAffix = 8;
constexpr int32_t kLetters = 26;
constexpr char16_t kWideCapitalA = 0xFF21, kWideCapitalZ = 0xFF3A;
constexpr char16_t kWideSmallA = 0xFF41, kWideSmallZ = 0xFF5A;

// Where the letter of a base text counts from.
char16_t LetterOrigin(char16_t last)
{
    // Full-width letters have code ranges of their own, so each case gets its own origin: 0xFF23
    // counts as 2 from 0xFF21.
    if (last >= kWideCapitalA && last <= kWideCapitalZ)
        return kWideCapitalA;
    if (last >= kWideSmallA && last <= kWideSmallZ)
        return kWideSmallA;
    // Whatever is not lower case, digits and symbols included, counts from the capital A.
    return std::iswlower(static_cast<wint_t>(last)) ? u'a' : u'A';
}

std::u16string ZeroPadded(int64_t value, int32_t digits)
{
    // The clamp keeps the width at 125 or less, so the padded number and its terminator fit. Value
    // 7 with 3 digits gives 007; a number longer than the width is printed whole.
    char text[160];
    const int width = std::clamp(digits, 0, CDlgMakerTextNew::kMaxZeroDigits);
    const int n = std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(value));
    return n > 0 ? std::u16string(text, text + std::min<size_t>(size_t(n), sizeof text - 1))
                 : std::u16string();
}

std::u16string WithAffixes(const BalloonSequence& run, std::u16string text)
{
    return run.affixes ? run.prefix + text + run.suffix : text;
}

} // namespace

RememberedMarkText& CDlgMakerTextNew::Remembered(int32_t kind)
{
    // Any kind other than kMarkerKind shares the balloon record.
    static RememberedMarkText balloon, marker;
    return kind == kMarkerKind ? marker : balloon;
}

CDlgMakerTextNew::CDlgMakerTextNew(int32_t kind)
    : CjxDialog(DialogKind::MakerTextNew),
      caption(kind == kMarkerKind ? u"マーカー入力" : u"バルーン記号入力"),
      callerKind(kind == kMarkerKind ? kMarkerKind : kBalloonKind), font(Options().DimLine.font)
{
    // The dialog opens with what its kind last used; fixedBefore_ holds the box state that
    // OnCancel puts back.
    const RememberedMarkText& kept = Remembered(callerKind);
    fixedSize = kept.fixedSize;
    size = kept.sizeMm;
    fixedBefore_ = kept.fixedSize;
}

void CDlgMakerTextNew::DoDataExchange(DataExchange& dx)
{
    // The switches go through locals, so a failed save leaves mode and labelType as they were.
    int32_t newMode = mode;
    dx.Choice("mode", newMode);
    int32_t newType = labelType;
    dx.Choice("labelType", newType);
    DDX_LimitedText(dx, "fixedText", fixedText, kMaxFixedText);
    // The box is exchanged before the size because its new state decides whether the size is
    // range-checked.
    dx.Check("fixedSize", fixedSize);
    (void)DDX_RangeDouble(dx, "size", size, 0, 10000, -1, fixedSize ? 1 : 0);
    // Written on every exchange, loading and saving alike, so the size is remembered without
    // waiting for OK.
    Remembered(callerKind).sizeMm = size;
    dx.Check("affixes", affixes);
    // The running label's fields are checked only while they are in use.
    if ((dx.Saving() ? newMode : mode) == 1 || !dx.Saving()) {
        dx.RangeInt("numberStart", numberStart, 0, kMaxCount);
        dx.RangeInt("numberIncrement", numberIncrement, 0, kMaxCount);
        dx.RangeInt("letterIncrement", letterIncrement, 0, kMaxCount);
        dx.RangeInt("zeroDigits", zeroDigits, 0, kMaxZeroDigits);
        DDX_LimitedText(dx, "letterStart", letterStart, kMaxAffix);
        DDX_LimitedText(dx, "prefix", prefix, kMaxAffix);
        DDX_LimitedText(dx, "suffix", suffix, kMaxAffix);
    }
    // A switch that its values refuse is put back.
    if (dx.Saving() && !dx.Failed()) {
        mode = newMode;
        labelType = newType;
    }
}

bool CDlgMakerTextNew::FieldEnabled(std::string_view field) const
{
    if (field == "fixedText")
        return mode == 0;
    if (field == "size")
        return fixedSize;
    if (field == "labelType" || field == "affixes")
        return mode == 1;
    if (field == "prefix" || field == "suffix")
        return mode == 1 && affixes;
    if (field == "numberStart" || field == "zeroDigits" || field == "numberIncrement")
        return mode == 1 && labelType == 0;
    if (field == "letterStart" || field == "letterIncrement")
        return mode == 1 && labelType == 1;
    return true;
}

int CDlgMakerTextNew::OnButton(std::string_view button)
{
    if (button == "fixedSize") {
        // A click on the box takes effect at once, in the shared settings and in the kind's
        // record, before OK.
        textSettings().fixedSize = fixedSize;
        Remembered(callerKind).fixedSize = fixedSize;
    } else if (button == "font") {
        CDlgFont dialog(font, 0, textSettings().fixedSize);
        if (dialogHost().Show(dialog) == kIdOk)
            font = dialog.font;
    }
    return kKeepOpen;
}

bool CDlgMakerTextNew::OnOK()
{
    if (mode == 1 && labelType == 1) {
        if (letterStart.empty())
            return false; // the letter start is needed
        // An increment of 28 becomes 2, the same step round the alphabet. 52 is left alone, as the
        // modulo would turn it into 0.
        if (letterIncrement > kLetters && letterIncrement % kLetters != 0)
            letterIncrement %= kLetters;
    }
    textSettings().fixedSizeMm = size;
    return true;
}

void CDlgMakerTextNew::OnCancel()
{
    Remembered(callerKind).fixedSize = fixedBefore_;
}

std::u16string StartSequence(const CDlgMakerTextNew& dialog, BalloonSequence& run)
{
    run.letters = dialog.labelType == 1;
    run.numbering = dialog.mode == 1;
    run.start = run.next = dialog.numberStart;
    run.count = 0;
    run.increment = run.letters ? dialog.letterIncrement : dialog.numberIncrement;
    run.digits = dialog.zeroDigits;
    run.baseText = dialog.letterStart;
    // A fixed text ends here: it takes no affixes, and the run's affix fields are not written.
    if (!run.numbering)
        return dialog.fixedText;
    run.affixes = dialog.affixes;
    run.prefix = dialog.prefix;
    run.suffix = dialog.suffix;
    std::u16string text;
    if (run.letters) {
        // The first letter label is the base text exactly as typed; later labels replace only its
        // last character.
        text = run.baseText;
        // The counter is the last letter's distance from its origin: a base ending in c gives 2.
        // It may lie outside 0 to 25, which FormatSequenceText corrects before using it.
        run.next = run.baseText.empty()
                       ? 0
                       : int64_t(run.baseText.back()) - int64_t(LetterOrigin(run.baseText.back()));
    } else {
        text = ZeroPadded(run.next, run.digits);
    }
    // The first label is already made, so the counter moves on: start 10 with increment 5 returns
    // 10 and leaves 15 for AdvanceSequence.
    run.next += run.increment;
    return WithAffixes(run, text);
}

std::u16string FormatSequenceText(BalloonSequence& run)
{
    if (!run.letters)
        return WithAffixes(run, ZeroPadded(run.next, run.digits));
    // The remainder of a negative number is negative in C++, so 26 is added and the modulo taken
    // again: -3 becomes 23.
    run.next = ((run.next % kLetters) + kLetters) % kLetters;
    if (run.baseText.empty())
        return WithAffixes(run, std::u16string(1, char16_t(u'A' + run.next)));
    // The origin comes from the base's last letter, so the run keeps its case and width. Base
    // "No.y" with increment 1 goes on to "No.z" and then wraps to "No.a".
    const char16_t origin = LetterOrigin(run.baseText.back());
    std::u16string text = run.baseText.substr(0, run.baseText.size() - 1);
    text += static_cast<char16_t>(origin + run.next);
    return WithAffixes(run, text);
}

std::u16string AdvanceSequence(BalloonSequence& run)
{
    // StartSequence sets the count to 0, so it counts the labels after the first.
    ++run.count;
    std::u16string text = FormatSequenceText(run);
    // Added after formatting, which may have wrapped the counter. In a letter run it can therefore
    // stand at 26 or more until the next label is formatted.
    run.next += run.increment;
    return text;
}
