// The edit field without a window: what each value kind accepts, what it
// puts back and says when it refuses, which typed characters it takes, and
// what Enter, Tab and the focus tell its dialog. Expected values and texts
// are worked out by hand.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_jx_edit_ext.h"
#include "dialogs/model/jx_dialog.h"
#include "dialogs/model/jx_edit.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace {

class Owner : public JxEditOwner {
public:
    bool enterHandled = false;
    bool keepTyped = false;
    int enters = 0, corrections = 0;
    std::vector<bool> moves;      // previous?
    std::vector<bool> focusNotes; // gained?

    bool OnEditEnter(CjxEdit&) override
    {
        ++enters;
        return enterHandled;
    }
    void OnEditFocus(CjxEdit&, bool gained) override { focusNotes.push_back(gained); }
    bool OnEditCorrection(CjxEdit&) override
    {
        ++corrections;
        return keepTyped;
    }
    void MoveFocus(bool previous) override { moves.push_back(previous); }
    std::u16string Caption() const override { return u"寸法"; }
    // Clicks and mark notices in order: "click", "mark0", "mark1".
    std::vector<std::string> notes;
    void OnEditClicked(CjxEdit&) override { notes.emplace_back("click"); }
    void OnEditMark(CjxEdit&, int32_t code) override
    {
        notes.push_back("mark" + std::to_string(code));
    }
};

class Face : public JxEditFace {
public:
    std::u16string shown;
    int beeps = 0;
    int32_t limit = -1;
    void ShowText(std::u16string_view text) override { shown = text; }
    void Beep() override { ++beeps; }
    void SetTextLimit(int32_t length) override { limit = length; }
    int refreshes = 0;
    void Refresh() override { ++refreshes; }
    bool firstHidden = false;
    int focusTaken = 0;
    bool FirstCharacterHidden() const override { return firstHidden; }
    std::optional<ScreenPoint> ScreenTopLeft() const override { return ScreenPoint{40, 60}; }
    void TakeFocus() override { ++focusTaken; }
};

class JxEditTest : public testing::Test {
protected:
    HeadlessUi ui_;
    UiServices* previous_ = nullptr;
    Owner owner;
    Face face;
    CjxEdit edit{"value"};

    void SetUp() override
    {
        previous_ = installUiServices(&ui_);
        edit.SetOwner(&owner);
        edit.SetFace(&face);
    }
    void TearDown() override { (void)installUiServices(previous_); }

    const std::vector<HeadlessUi::Message>& messages() const { return ui_.messages(); }
    static std::u16string Range(const char16_t* lower, const char16_t* upper)
    {
        return std::u16string(u"寸法: \n\n数値の入力範囲は ") + lower + u" から " + upper +
               u" まで。";
    }
};

// Typed text against a field of each kind holding a restore value: whether
// it passes, what the field shows afterwards and the message it gives.
TEST_F(JxEditTest, ValidateEveryKind)
{
    const std::u16string ones30 = [] {
        std::u16string s = u"1";
        for (int i = 1; i < 30; ++i)
            s += u"+1";
        return s; // 59 characters, 30
    }();
    struct Case {
        const char* name;
        uint32_t kind;
        double lower, upper;
        const char16_t* restore;
        std::u16string typed;
        bool valid;
        std::u16string message; // empty: none
    };
    const Case cases[] = {
        {"double in range", 6, 0, 10000, u"5", u"12+3", true, u""},
        {"double over", 6, 0, 10000, u"5", u"20000", false, Range(u"0", u"10000")},
        {"double, degrees", 6, 0, 360, u"5", u"10 30 0", true, u""},
        {"double, slope 53.13° over 50", 6, 0, 50, u"5", u"3:4", false, Range(u"0", u"50")},
        {"double, slope under 60", 6, 0, 60, u"5", u"3:4", true, u""},
        {"double, long expression", 6, 0, 100, u"5", ones30, true, u""},
        {"double, not a number", 6, 0, 100, u"5", u"abc", false, Range(u"0", u"100")},
        {"double, empty", 6, 0, 100, u"5", u"", false, Range(u"0", u"100")},
        {"double, limits 0.1 to 0.7", 6, 0.1, 0.7, u"0.5", u"0.75", false, Range(u"0.1", u"0.7")},
        {"byte 300 in 0-100", 1, 0, 100, u"5", u"300", false, Range(u"0", u"100")},
        {"byte 100 in 0-100", 1, 0, 100, u"5", u"100", true, u""},
        {"byte 256 in 0-255", 1, 0, 255, u"5", u"256", false, Range(u"0", u"255")},
        {"byte beyond its type", 1, 0, 1000, u"5", u"300", false, Range(u"0", u"255")},
        {"word 65636 in 0-100", 2, 0, 100, u"5", u"65636", false, Range(u"0", u"100")},
        {"word 65535", 2, 0, 70000, u"5", u"65535", true, u""},
        {"int 2.5 in 0-2", 3, 0, 2, u"1", u"2.5", true, u""},
        {"int -1 in 0-10", 3, 0, 10, u"1", u"-1", false, Range(u"0", u"10")},
        {"int -0.9 in 0-10", 3, 0, 10, u"1", u"-0.9", true, u""},
        {"int 1e12", 3, -10, 10, u"1", u"1e12", false, Range(u"-10", u"10")},
        {"long -1e12", 4, -10, 10, u"1", u"-1e12", false, Range(u"-10", u"10")},
        {"ulong 2^32+5 in 0-10", 5, 0, 10, u"1", u"4294967301", false, Range(u"0", u"10")},
        {"ulong 4294967295", 5, 0, 4294967295.0, u"1", u"4294967295", true, u""},
        {"none: no check", 0, 0, 10, u"1", u"abc", true, u""},
        {"upper below lower: no check", 6, 10, 0, u"1", u"abc", true, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CjxEdit field("value");
        field.SetOwner(&owner);
        field.SetRange(c.kind, c.lower, c.upper);
        field.SetText(c.restore);
        const size_t before = messages().size();
        field.OnTextChanged(c.typed);
        EXPECT_EQ(field.Validate(false), c.valid) << "without messages";
        EXPECT_EQ(field.Text(), c.typed) << "without messages the text stays";
        EXPECT_EQ(field.Validate(true), c.valid);
        EXPECT_EQ(field.Text(), c.valid ? c.typed : std::u16string(c.restore));
        EXPECT_TRUE(field.Modified());
        if (c.message.empty()) {
            EXPECT_EQ(messages().size(), before);
        } else {
            ASSERT_EQ(messages().size(), before + 1);
            EXPECT_EQ(messages().back().text, c.message);
        }
    }
}

// The restore text is the restore value in the kind's form, whatever the
// field held when it was refused.
TEST_F(JxEditTest, RestoreTextOfEachKind)
{
    struct Case {
        uint32_t kind;
        double restore;
        const char16_t* shown;
    };
    const Case cases[] = {{1, 7.9, u"7"},
                          {3, -3.5, u"-3"},
                          {5, 4000000000.0, u"4000000000"},
                          {6, 1.0 / 3, u"0.333333"},
                          {6, 2.5e7, u"2.5e+07"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        edit.SetRange(c.kind, -1e10, 1e10);
        edit.SetRestoreValue(c.restore);
        edit.OnTextChanged(u"1e11");
        EXPECT_FALSE(edit.Validate(true));
        EXPECT_EQ(edit.Text(), c.shown);
        EXPECT_EQ(face.shown, c.shown);
    }
}

// Nine digits of a double limit may round outward; the text shown for the
// range then lies inside it.
TEST_F(JxEditTest, DoubleRangeTextsLieInside)
{
    edit.SetRange(6, 0.1234567884, 0.1234567896);
    std::u16string lower, upper;
    edit.FormatRangeTexts(lower, upper);
    // "%.9g" gives 0.123456788 (below the lower limit) and 0.12345679
    // (above the upper one); mirrored about the limits they come inside.
    EXPECT_EQ(lower, u"0.123456789");
    EXPECT_EQ(upper, u"0.123456789");
    edit.SetRange(3, -2.9, 1e12);
    edit.FormatRangeTexts(lower, upper);
    EXPECT_EQ(lower, u"-2");
    EXPECT_EQ(upper, u"2147483647");
}

// A text field checks its length; with equal limits, or 0 and -1, any
// length passes, and it never puts a text back.
TEST_F(JxEditTest, TextLength)
{
    edit.SetRange(7, 1, 20);
    EXPECT_EQ(face.limit, 20);
    for (const std::u16string& typed : {std::u16string(), std::u16string(21, u'x')}) {
        edit.OnTextChanged(typed);
        EXPECT_FALSE(edit.Validate(true));
        EXPECT_EQ(edit.Text(), typed);
    }
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0].text, u"寸法: \n\n入力文字数は 1 から 20 まで。");
    edit.OnTextChanged(std::u16string(20, u'x'));
    EXPECT_TRUE(edit.Validate(true));
    edit.SetRange(7, 0, -1);
    EXPECT_EQ(face.limit, 0);
    edit.OnTextChanged(std::u16string(5000, u'x'));
    EXPECT_TRUE(edit.Validate(true));
    EXPECT_EQ(messages().size(), 2u);
}

// Messages take texts of any length; a field with messages off, or its
// dialog keeping the typed text, behaves as documented.
TEST_F(JxEditTest, MessagesAndCorrection)
{
    edit.rangeTemplate = std::u16string(300, u'あ') + u" %s〜%s";
    edit.SetRange(6, 0, 1);
    edit.SetText(u"1");
    edit.OnTextChanged(u"2");
    EXPECT_FALSE(edit.Validate(true));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, u"寸法: \n\n" + std::u16string(300, u'あ') + u" 0〜1");

    owner.keepTyped = true;
    edit.OnTextChanged(u"3");
    EXPECT_FALSE(edit.Validate(true));
    EXPECT_EQ(edit.Text(), u"3") << "the dialog kept the typed text";
    EXPECT_EQ(messages().size(), 2u) << "and the message is still shown";

    edit.flags |= JxEditFlag::kMessagesOff;
    owner.keepTyped = false;
    EXPECT_FALSE(edit.Validate(true));
    EXPECT_EQ(edit.Text(), u"1");
    EXPECT_EQ(messages().size(), 2u);
    EXPECT_EQ(owner.corrections, 3);

    // Hidden or disabled fields pass.
    edit.OnTextChanged(u"9");
    edit.SetEnabled(false);
    EXPECT_TRUE(edit.Validate(true));
    edit.SetEnabled(true);
    edit.SetShown(false);
    EXPECT_TRUE(edit.Validate(true));
}

// A leading "*" is skipped only with its flag.
TEST_F(JxEditTest, LeadingStar)
{
    edit.SetRange(3, 0, 20);
    edit.OnTextChanged(u"*12");
    EXPECT_FALSE(edit.Validate(false));
    edit.flags |= JxEditFlag::kSkipStar;
    EXPECT_TRUE(edit.Validate(false));
}

// Which typed characters reach the text, by kind, with the filter on.
TEST_F(JxEditTest, CharacterFilter)
{
    const std::u16string probe = u"09azAZ\b ().:_+-*/^eE,;%=\x03\x16";
    // For each kind, the probe's characters that pass.
    struct Case {
        uint32_t kind;
        std::u16string passes;
    };
    const Case cases[] = {
        {0, probe},
        {1, u"09azAZ\b ().:_eE"},
        {2, u"09azAZ\b ().:_eE"},
        {3, u"09azAZ\b ().:_+-*/^eE"},
        {4, u"09azAZ\b ().:_+-*/^eE"},
        {5, u"09azAZ\b ().:_eE"},
        {6, u"09azAZ\b ().:_+-*/^eE"},
        {7, probe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        edit.flags = JxEditFlag::kInitial | c.kind;
        std::u16string passed;
        int dropped = 0;
        for (char16_t ch : probe) {
            if (edit.OnChar(ch) == CjxEdit::Typed::Insert)
                passed += ch;
            else
                ++dropped;
        }
        EXPECT_EQ(passed, c.passes);
        EXPECT_EQ(face.beeps, dropped) << "every refused character beeps";
        face.beeps = 0;
    }
    edit.flags = JxEditFlag::kInitial & ~JxEditFlag::kFilter;
    edit.flags |= JxEditKind::kInt;
    EXPECT_EQ(edit.OnChar(u','), CjxEdit::Typed::Insert) << "filter off";
    edit.flags |= JxEditFlag::kChecked;
    EXPECT_EQ(edit.OnChar(u'1'), CjxEdit::Typed::Dropped) << "checked: ignored";
    EXPECT_EQ(face.beeps, 0);
}

// Enter validates, then tells the dialog, which moves the focus on only
// when it did not handle it; Tab moves it either way.
TEST_F(JxEditTest, EnterAndTab)
{
    edit.SetRange(6, 0, 10);
    edit.SetText(u"5");
    edit.OnTextChanged(u"11");
    EXPECT_EQ(edit.OnChar(u'\r'), CjxEdit::Typed::Handled);
    EXPECT_EQ(owner.enters, 0) << "refused: no Enter notice";
    EXPECT_TRUE(owner.moves.empty());
    EXPECT_EQ(edit.Text(), u"5");
    EXPECT_EQ(messages().size(), 1u);

    EXPECT_EQ(edit.OnChar(u'\r'), CjxEdit::Typed::Handled);
    EXPECT_EQ(owner.enters, 1);
    EXPECT_EQ(owner.moves, std::vector<bool>{false});
    owner.enterHandled = true;
    (void)edit.OnChar(u'\r');
    EXPECT_EQ(owner.moves.size(), 1u) << "handled: the focus stays";

    EXPECT_EQ(edit.OnChar(u'\t', true), CjxEdit::Typed::Handled);
    EXPECT_EQ(owner.moves.back(), true) << "Shift+Tab: back";

    // Without the Enter bit Enter is no character to filter: it is the
    // dialog's default button's key.
    edit.flags &= ~JxEditFlag::kTakesEnter;
    EXPECT_EQ(edit.OnChar(u'\r'), CjxEdit::Typed::ToDialog);
    EXPECT_EQ(owner.enters, 2);
    EXPECT_EQ(face.beeps, 0);
}

// Enter goes to the dialog's default button unless the field's owner has
// a rule for it: a field without an owner, and a dialog that takes Enter
// in none of its fields or not in this one, leave it to the dialog.
TEST_F(JxEditTest, EnterWithoutARuleIsTheDefaultButtons)
{
    struct Takes : CjxDialog {
        Takes() : CjxDialog(DialogKind::Distance) {}
        std::unique_ptr<CjxDialog> Clone() const override { return std::make_unique<Takes>(); }
        void DoDataExchange(DataExchange&) override {}
        std::vector<std::string> entered;
        void OnEditEnter(std::string_view field) override { entered.emplace_back(field); }
        bool TakesEditEnter(std::string_view field) const override { return field == "own"; }
    } dialog;
    JxDialogEditOwner dialogOwner(dialog);
    CjxEdit alone("alone"), own("own"), other("other");
    EXPECT_EQ(alone.OnChar(u'\r'), CjxEdit::Typed::ToDialog) << "no owner";
    own.SetOwner(&dialogOwner);
    other.SetOwner(&dialogOwner);
    EXPECT_EQ(other.OnChar(u'\r'), CjxEdit::Typed::ToDialog);
    EXPECT_EQ(own.OnChar(u'\r'), CjxEdit::Typed::Handled);
    EXPECT_EQ(dialog.entered, std::vector<std::string>{"own"});
    other.flags |= JxEditFlag::kChecked;
    EXPECT_EQ(other.OnChar(u'\r'), CjxEdit::Typed::ToDialog) << "checked";
    own.SetOwner(nullptr);
    other.SetOwner(nullptr);
}

// A dialog answers every Enter of its fields as handled and hears of it.
TEST_F(JxEditTest, DialogHandlesEnter)
{
    class Dialog : public CjxDialog {
    public:
        Dialog() : CjxDialog(DialogKind::Text) {}
        std::vector<std::string> enters;
        std::unique_ptr<CjxDialog> Clone() const override { return nullptr; }
        void DoDataExchange(DataExchange&) override {}
        void OnEditEnter(std::string_view field) override { enters.emplace_back(field); }
        // A dialog with an Enter rule of its own in every field.
        bool TakesEditEnter(std::string_view) const override { return true; }
    } dialog;
    JxDialogEditOwner dialogOwner(dialog);
    CjxEdit field("width");
    field.SetOwner(&dialogOwner);
    field.SetRange(3, 0, 9);
    field.OnTextChanged(u"4");
    (void)field.OnChar(u'\r');
    EXPECT_EQ(dialog.enters, std::vector<std::string>{"width"});
}

// The restore value: given by the first text set or the first valid focus
// loss, put within the limits, and lost when the limits change.
TEST_F(JxEditTest, RestoreValue)
{
    edit.SetRange(6, 0, 100);
    EXPECT_FALSE(edit.RestoreValid());
    edit.OnTextChanged(u"12+3");
    edit.OnFocusLost();
    EXPECT_TRUE(edit.RestoreValid());
    EXPECT_EQ(edit.RestoreValue(), 15);
    EXPECT_EQ(owner.focusNotes, std::vector<bool>{false});
    edit.SetText(u"40");
    EXPECT_EQ(edit.RestoreValue(), 15) << "a valid restore value stays";
    EXPECT_FALSE(edit.Modified());
    edit.SetRange(6, 0, 50);
    EXPECT_FALSE(edit.RestoreValid());
    edit.SetText(u"70");
    EXPECT_EQ(edit.RestoreValue(), 0) << "outside the limits: the lower one";
    edit.SetRange(6, 0, 50);
    EXPECT_TRUE(edit.RestoreValid()) << "the same limits keep it";

    // The field that fails while it is edited is the invalid field.
    edit.OnTextChanged(u"70");
    EXPECT_EQ(CjxEdit::InvalidField(), &edit);
    edit.OnTextChanged(u"7");
    EXPECT_EQ(CjxEdit::InvalidField(), nullptr);
    edit.OnTextChanged(u"70");
    {
        CjxEdit other;
        other.SetRange(3, 0, 1);
        other.OnTextChanged(u"5");
        EXPECT_EQ(CjxEdit::InvalidField(), &other);
    }
    EXPECT_EQ(CjxEdit::InvalidField(), nullptr) << "gone with the field";
}

// Focus gained: the notice, and whether the input method opens.
TEST_F(JxEditTest, FocusGained)
{
    EXPECT_FALSE(edit.OnFocusGained());
    edit.flags |= JxEditFlag::kInputMethod;
    EXPECT_TRUE(edit.OnFocusGained());
    EXPECT_EQ(owner.focusNotes, (std::vector<bool>{true, true}));
}

// Check-box mode, step by step: right click checks (a click, then the
// mark notice 1, no menu), a second right click leaves it with its menu,
// left click unchecks (a click); BM_SETCHECK sets either state silently.
TEST_F(JxEditTest, CheckBoxMode)
{
    enum Action { RightUp, LeftUp, Set1, Set0, Set2 };
    struct Step {
        Action action;
        bool menu; // RightUp: the control's own handling follows
        int32_t checked;
        std::vector<std::string> notes;
    };
    edit.flags |= JxEditFlag::kCheckBox;
    EXPECT_EQ(edit.OnGetCheck(), 0);
    const Step steps[] = {
        {RightUp, false, 1, {"click", "mark1"}},
        {RightUp, true, 1, {}},
        {LeftUp, false, 0, {"click"}},
        {LeftUp, false, 0, {}},
        {Set1, false, 1, {}},
        {Set2, false, 0, {}},
        {Set1, false, 1, {}},
        {LeftUp, false, 0, {"click"}},
        {Set0, false, 0, {}},
    };
    int i = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(i++);
        owner.notes.clear();
        switch (step.action) {
        case RightUp: EXPECT_EQ(edit.OnRButtonUp(), step.menu); break;
        case LeftUp: edit.OnLButtonUp(); break;
        case Set1: EXPECT_EQ(edit.OnSetCheck(1), 1); break;
        case Set0: EXPECT_EQ(edit.OnSetCheck(0), 1); break;
        case Set2: EXPECT_EQ(edit.OnSetCheck(2), 1); break;
        }
        EXPECT_EQ(edit.OnGetCheck(), step.checked);
        EXPECT_EQ(owner.notes, step.notes);
    }

    // Checked, typing is ignored.
    (void)edit.OnSetCheck(1);
    EXPECT_EQ(edit.OnChar(u'5'), CjxEdit::Typed::Dropped);
    EXPECT_EQ(face.beeps, 0);

    // Outside check-box mode BM_SETCHECK changes nothing.
    CjxEdit plain;
    EXPECT_EQ(plain.OnSetCheck(1), 1);
    EXPECT_EQ(plain.OnGetCheck(), 0);
}

// The several-values look: a right click shows it on an unmodified field
// that allows it; a left click clears it with the mark notice 0, typing
// clears it without.
TEST_F(JxEditTest, SeveralValuesLook)
{
    const auto shown = [&] { return (edit.flags & JxEditFlag::kSeveralValues) != 0; };
    EXPECT_TRUE(edit.OnRButtonUp());
    EXPECT_FALSE(shown()) << "not allowed";

    edit.flags |= JxEditFlag::kSeveralAllowed;
    const int refreshes = face.refreshes;
    EXPECT_TRUE(edit.OnRButtonUp()) << "the menu follows";
    EXPECT_TRUE(shown());
    EXPECT_GT(face.refreshes, refreshes);
    edit.OnLButtonUp();
    EXPECT_FALSE(shown());
    EXPECT_EQ(owner.notes, std::vector<std::string>{"mark0"});

    owner.notes.clear();
    edit.OnLButtonUp();
    EXPECT_TRUE(owner.notes.empty()) << "no mark without the look";

    (void)edit.OnRButtonUp();
    ASSERT_TRUE(shown());
    edit.OnTextChanged(u"3");
    EXPECT_FALSE(shown()) << "typing clears it";
    EXPECT_TRUE(owner.notes.empty());

    (void)edit.OnRButtonUp();
    EXPECT_FALSE(shown()) << "a modified field keeps its text";
}

// The colours of each state, first match wins: checked (or always
// checked), several values, invalid, modified. Text colours worked out by
// hand: the complement, or white on the middle grey.
TEST_F(JxEditTest, StateColours)
{
    using namespace JxEditFlag;
    struct Case {
        const char* what;
        uint32_t flags;
        bool invalid, modified, enabled;
        bool coloured;
        Color background, text;
    };
    const Case cases[] = {
        {"plain", kInitial, false, false, true, false, 0, 0},
        {"modified", kInitial, false, true, true, true, rgb(0, 128, 0), rgb(255, 127, 255)},
        {"invalid", kInitial, true, true, true, true, rgb(128, 0, 0), rgb(127, 255, 255)},
        {"several", kInitial | kSeveralValues, true, true, true, true, rgb(128, 128, 128),
         rgb(255, 255, 255)},
        {"checked", kInitial | kCheckBox | kChecked | kSeveralValues, true, true, true, true,
         rgb(0, 0, 0), rgb(255, 255, 255)},
        {"checked bit without the mode", kInitial | kChecked, false, false, true, false, 0, 0},
        {"always checked", kInitial | kAlwaysChecked, false, false, true, true, rgb(0, 0, 0),
         rgb(255, 255, 255)},
        {"disabled", kInitial | kAlwaysChecked, false, true, false, false, 0, 0},
        {"state colours off", kFilter | kAlwaysChecked, false, true, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CjxEdit field;
        field.SetRange(JxEditKind::kInt, 0, 9);
        field.SetText(u"1");
        if (c.invalid)
            field.OnTextChanged(u"10");
        else if (c.modified)
            field.OnTextChanged(u"2");
        field.flags = c.flags | JxEditKind::kInt;
        field.SetEnabled(c.enabled);
        ASSERT_EQ(CjxEdit::InvalidField() == &field, c.invalid);
        StateColours colours;
        ASSERT_EQ(field.StateColoursFor(colours), c.coloured);
        if (c.coloured) {
            EXPECT_EQ(colours.background, c.background);
            EXPECT_EQ(colours.text, c.text);
        }
    }
}

// Enter in a multi-line field with a line cap: a break while the field has
// fewer lines; at the cap none, the caret sent to the end when the
// selection ends no further than the start of the second line.
TEST_F(JxEditTest, MultiLineCap)
{
    using LineBreak = CjxEdit::LineBreak;
    struct Case {
        const char16_t* text;
        int32_t maxLines, selEnd;
        LineBreak expected;
    };
    const Case cases[] = {
        {u"ab\ncd", -1, 5, LineBreak::Insert},
        {u"ab\ncd", 0, 5, LineBreak::Insert},
        {u"ab\ncd", 3, 5, LineBreak::Insert},
        {u"ab", 2, 1, LineBreak::Insert},
        {u"ab\ncd", 2, 0, LineBreak::DropCaretToEnd},
        {u"ab\ncd", 2, 3, LineBreak::DropCaretToEnd}, // the second line's first character
        {u"ab\ncd", 2, 4, LineBreak::Drop},
        {u"ab\ncd", 2, -1, LineBreak::Drop}, // selection unknown
        {u"ab\ncd\nef", 2, 1, LineBreak::DropCaretToEnd},
        {u"abc", 1, 0, LineBreak::Drop}, // no second line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text) + " max " + std::to_string(c.maxLines) + " at " +
                     std::to_string(c.selEnd));
        edit.maxLines = c.maxLines;
        edit.SetText(c.text);
        EXPECT_EQ(edit.OnMultiLineEnter(c.selEnd), c.expected);
    }
}

// The enlarged-entry dialog: opened once typing hides the first character
// of a field that allows it, with the field's text, place, modified flag
// and settings (messages off); on OK its text comes back, checked.
TEST_F(JxEditTest, ExtendedInput)
{
    ScriptedDialogHost& host = scriptedDialogHost();
    host.shown.clear();
    host.Clear(DialogKind::JxEditExt);
    edit.SetRange(JxEditKind::kDouble, 0, 10000);
    edit.SetText(u"5");
    face.firstHidden = true;

    edit.OnTextChanged(u"12+3");
    EXPECT_EQ(host.ShownCount(DialogKind::JxEditExt), 0u) << "not allowed";

    struct Case {
        const char16_t* typed; // into the larger field
        int end;               // OK or Cancel
        const char16_t* shown; // the field afterwards
    };
    const Case cases[] = {
        {u"1+2", kIdOk, u"1+2"},
        {u"7", kIdCancel, u"12+3"},
        // Refused by the inner field, which puts back the restore value
        // without a message.
        {u"20000", kIdOk, u"5"},
    };
    edit.flags |= JxEditFlag::kExtInput;
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.typed));
        const size_t shownBefore = host.ShownCount(DialogKind::JxEditExt);
        const int focusBefore = face.focusTaken;
        host.Queue(DialogKind::JxEditExt, {{{"edit", std::u16string(c.typed)}}, c.end});
        edit.OnTextChanged(u"12+3");
        ASSERT_EQ(host.ShownCount(DialogKind::JxEditExt), shownBefore + 1);
        const auto& dialog = host.Shown<CDlgJxEditExt>(DialogKind::JxEditExt, shownBefore);
        EXPECT_EQ(dialog.text, u"12+3");
        EXPECT_EQ(dialog.label, u"数値の入力範囲: 0 ～ 10000");
        EXPECT_EQ(dialog.x, 40);
        EXPECT_EQ(dialog.y, 60);
        EXPECT_EQ(dialog.modified, 1);
        // 0x170066 without 0x10, 0x40000, 0x80000, 0x100000, with 0x20,
        // 0x40, 0x200000, 0x400000 (the field's own restore bits are set).
        EXPECT_EQ(dialog.innerFlags, 0x00630066u);
        EXPECT_EQ(dialog.innerRestore, 5);
        EXPECT_EQ(dialog.innerUpper, 10000);
        EXPECT_EQ(host.Loaded(DialogKind::JxEditExt).back().at("edit"), FieldValue(u"12+3"));
        EXPECT_EQ(edit.Text(), c.shown);
        if (c.end == kIdOk) {
            EXPECT_EQ(face.shown, c.shown);
        }
        EXPECT_TRUE(edit.Modified());
        EXPECT_EQ(edit.RestoreValue(), 5);
        EXPECT_EQ(face.focusTaken, focusBefore + (c.end == kIdOk ? 1 : 0));
    }
    EXPECT_TRUE(messages().empty());

    // A text field has no range label.
    edit.SetRange(JxEditKind::kText, 0, 20);
    host.Queue(DialogKind::JxEditExt, {{}, kIdCancel});
    edit.OnTextChanged(u"abc");
    EXPECT_EQ(host.Shown<CDlgJxEditExt>(DialogKind::JxEditExt, 3).label, u"");
    host.shown.clear();
}

} // namespace
