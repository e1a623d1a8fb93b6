// The text dialogs through the scripted host: the insert buttons against
// hand-built strings, the text stack against the settings file written and
// read by hand, the text input dialog's size rule and its notices, the
// font buttons, and the text edit dialog's OK rule with several texts.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_font.h"
#include "dialogs/model/dlg_modify_text.h"
#include "dialogs/model/dlg_mtext.h"
#include "dialogs/model/dlg_mtxt_lead.h"
#include "dialogs/model/text_settings.h"
#include "environment/ck_profile_tm_option.h"
#include "platform/profile.h"
#include "platform/ui.h"
#include "support/scratch_folder.h"

namespace {

using Answer = ScriptedDialogHost::Answer;

class TextDialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetTextSettings();
        previousUi_ = installUiServices(&messages);
        previousHost_ = installDialogHost(&host);
        CDlgMTxtLead::LastSelectionStart() = CDlgMTxtLead::LastSelectionEnd() = -1;
    }
    void TearDown() override
    {
        installDialogHost(previousHost_);
        (void)installUiServices(previousUi_);
        ResetTextSettings();
    }

    std::filesystem::path Ini() const { return dir_.path() / "TessmarlineLT.INI"; }
    std::vector<std::u16string> StoredStack() const
    {
        std::vector<std::u16string> items;
        CkProfileTmOption(Ini()).ReadTextStack(items);
        return items;
    }
    // A settings file written as a user's editor would: UTF-16LE with its
    // mark, CR LF lines.
    void WriteIni(const std::u16string& text) const
    {
        std::ofstream out(Ini(), std::ios::binary);
        out.put(char(0xFF));
        out.put(char(0xFE));
        for (const char16_t c : text) {
            out.put(char(c & 0xFF));
            out.put(char(c >> 8));
        }
    }

    HeadlessUi messages;
    ScriptedDialogHost host;
    ScratchFolder dir_;

private:
    UiServices* previousUi_ = nullptr;
    DialogHost* previousHost_ = nullptr;
};

} // namespace

// Each shown insert button replaces the selection (characters 3 to 5 of
// "ABCDEFG") by its character and leaves the caret right after it; the
// two reserved marks insert nothing.
TEST_F(TextDialogsTest, InsertButtonsReplaceTheSelection)
{
    for (const TextInsertButton& b : kTextInsertButtons) {
        CDlgMTxtLead dialog(u"ABCDEFG", Ini());
        host.Queue(DialogKind::MTxtLead,
                   Answer({{"selStart", 2.0}, {"selEnd", 5.0}}, kIdCancel, {b.name}));
        EXPECT_EQ(host.Show(dialog), kIdCancel);
        if (!b.shown) {
            EXPECT_EQ(dialog.edit, u"ABCDEFG") << b.name;
            continue;
        }
        EXPECT_EQ(dialog.edit, u"AB" + std::u16string(b.inserted) + u"FG") << b.name;
        EXPECT_EQ(dialog.caret, 3) << b.name;
    }
    // The captions and characters of the table as the dialog shows them.
    EXPECT_EQ(std::u16string(kTextInsertButtons[0].caption), u"上付(&U)");
    EXPECT_EQ(std::u16string(kTextInsertButtons[0].inserted), u"\uE082");
    EXPECT_EQ(std::u16string(kTextInsertButtons[11].inserted), u"φ");
}

// Without a selection reported the last one is used, and before any the
// end of the text.
TEST_F(TextDialogsTest, InsertWithoutASelection)
{
    CDlgMTxtLead first(u"ABC", Ini());
    first.Insert(u"°");
    EXPECT_EQ(first.edit, u"ABC°");
    EXPECT_EQ(first.caret, 4);
    CDlgMTxtLead second(u"WXYZ", Ini());
    second.selStart = 1;
    second.selEnd = 1;
    second.Insert(u"±");
    EXPECT_EQ(second.edit, u"W±XYZ");
    CDlgMTxtLead third(u"PQRST", Ini());
    third.Insert(u"×");
    EXPECT_EQ(third.edit, u"PQ×RST") << "where the last insert left the caret";
}

// Line breaks: the marks in, CR LF in the box, the marks again in the
// stack; the same text confirmed twice (also in other letter case) is
// stacked once.
TEST_F(TextDialogsTest, AConfirmedTextIsStackedOnce)
{
    CDlgMTxtLead first(u"ab\uE084cd", Ini());
    EXPECT_EQ(first.edit, u"ab\r\ncd");
    EXPECT_TRUE(first.stack.empty());
    host.Queue(DialogKind::MTxtLead, Answer({}, kIdOk));
    ASSERT_EQ(host.Show(first), kIdOk);
    EXPECT_EQ(first.edit, u"ab\r\ncd");
    EXPECT_EQ(StoredStack(), (std::vector<std::u16string>{u"ab\uE084cd"}));

    CDlgMTxtLead second(u"", Ini());
    ASSERT_EQ(second.stack.size(), 1u);
    host.Queue(DialogKind::MTxtLead, Answer({{"edit", std::u16string(u"AB\r\nCD")}}, kIdOk));
    ASSERT_EQ(host.Show(second), kIdOk);
    EXPECT_EQ(StoredStack(), (std::vector<std::u16string>{u"ab\uE084cd"}));
    EXPECT_EQ(CkProfile(Ini()).GetInt(u"TextStack", u"TStackCount", -1), 1);
    EXPECT_EQ(CkProfile(Ini()).GetString(u"TextStack", u"TStackItem1", u""), u"ab\uE084cd");
}

// "スタックをクリア" then Cancel keeps the stored stack; then OK stores only
// the text confirmed.
TEST_F(TextDialogsTest, ClearingTheStackTakesEffectOnlyWithOk)
{
    ASSERT_TRUE(CkProfileTmOption(Ini()).WriteTextStack({u"ONE", u"TWO"}));
    CDlgMTxtLead cancelled(u"NEW", Ini());
    host.Queue(DialogKind::MTxtLead, Answer({}, kIdCancel, {"clearStack"}));
    EXPECT_EQ(host.Show(cancelled), kIdCancel);
    EXPECT_TRUE(cancelled.stack.empty());
    EXPECT_EQ(StoredStack(), (std::vector<std::u16string>{u"ONE", u"TWO"}));

    CDlgMTxtLead confirmed(u"NEW", Ini());
    host.Queue(DialogKind::MTxtLead, Answer({}, kIdOk, {"clearStack"}));
    EXPECT_EQ(host.Show(confirmed), kIdOk);
    EXPECT_EQ(StoredStack(), (std::vector<std::u16string>{u"NEW"}));
}

// A stored count of 3 whose second item is empty shows two entries; a
// double click on one takes it with its line breaks.
TEST_F(TextDialogsTest, StoredStackSkipsEmptyItems)
{
    WriteIni(u"[TextStack]\r\nTStackCount=3\r\nTStackItem1=A\uE084B\r\nTStackItem2=\r\n"
             u"TStackItem3=C\r\n");
    CDlgMTxtLead dialog(u"X", Ini());
    EXPECT_EQ(dialog.stack, (std::vector<std::u16string>{u"A\uE084B", u"C"}));
    host.Queue(DialogKind::MTxtLead, Answer({{"stack", 0.0}}, kIdCancel, {"takeEntry"}));
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    EXPECT_EQ(dialog.edit, u"A\r\nB");
}

// A missing settings file is made, holding only its byte-order mark.
TEST_F(TextDialogsTest, TheSettingsFileIsMadeWhenMissing)
{
    CDlgMTxtLead dialog(u"X", Ini());
    std::ifstream in(Ini(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("\xFF\xFE"));
}

// The text input dialog: the size is checked against 10000 mm only with
// the fixed-size box set; input and replace end it with their codes and
// store the size as the fixed text size.
TEST_F(TextDialogsTest, TextInputSizeRule)
{
    LogFont font;
    int previews = 0;
    const auto preview = [&previews] { ++previews; };

    textSettings().recognitionFixedSize = true;
    CDlgMText refused(u"AB", font, preview);
    EXPECT_TRUE(refused.fixedSize) << "the box starts at the shared start state";
    // The size box refuses the entry with the range message as it is left
    // and shows the size it had.
    host.Queue(DialogKind::MText, Answer({{"size", 10000.5}}, kIdCancel, {"input"}));
    EXPECT_EQ(host.Show(refused), CDlgMText::kInput);
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_DOUBLE_EQ(refused.size, 3);
    EXPECT_DOUBLE_EQ(textSettings().fixedSizeMm, 3) << "10000.5 mm never taken";

    textSettings().recognitionFixedSize = false;
    textSettings().lastTypedSizeMm = 10000.5;
    CDlgMText unchecked(u"AB", font, preview);
    EXPECT_FALSE(unchecked.FieldEnabled("size"));
    host.Queue(DialogKind::MText, Answer({}, kIdCancel, {"replace"}));
    EXPECT_EQ(host.Show(unchecked), CDlgMText::kReplace) << "the disabled size is not checked";
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_DOUBLE_EQ(textSettings().fixedSizeMm, 10000.5);

    textSettings().recognitionFixedSize = true;
    CDlgMText accepted(u"", font, preview);
    host.Queue(DialogKind::MText, Answer({{"text", std::u16string(u"X\r\nY")}, {"size", 2.5}},
                                         kIdCancel, {"text", "size", "input"}));
    EXPECT_EQ(host.Show(accepted), CDlgMText::kInput);
    EXPECT_EQ(accepted.text, u"X\r\nY");
    EXPECT_DOUBLE_EQ(textSettings().fixedSizeMm, 2.5);
    EXPECT_DOUBLE_EQ(textSettings().lastTypedSizeMm, 2.5);
    EXPECT_EQ(previews, 2) << "the text changed and the size left";
}

// Cancel after switching the fixed-size box: the start state and the size
// last typed come back, the fixed text size stays as switched.
TEST_F(TextDialogsTest, TextInputCancelRestoresTheStartState)
{
    LogFont font;
    int previews = 0;
    textSettings().lastTypedSizeMm = 6;
    CDlgMText dialog(u"AB", font, [&previews] { ++previews; });
    host.Queue(DialogKind::MText,
               Answer({{"fixedSize", 1.0}, {"size", 9.0}}, kIdCancel, {"fixedSize"}));
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(textSettings().fixedSize);
    EXPECT_FALSE(textSettings().recognitionFixedSize);
    EXPECT_DOUBLE_EQ(textSettings().lastTypedSizeMm, 6);
}

// The font button: the font dialog shows no size and works on the shared
// text font; OK puts the face and style into the default font (its height
// and angle stay) and refreshes the preview; Cancel leaves both fonts.
TEST_F(TextDialogsTest, TextInputFontButton)
{
    LogFont target;
    target.height = -33;
    target.escapement = 900;
    target.setFaceName(u"Before");
    const LogFont before = target;
    const LogFont settingsBefore = textSettings().textFont;
    int previews = 0;
    CDlgMText dialog(u"AB", target, [&previews] { ++previews; });

    host.Queue(DialogKind::MText, Answer({}, kIdCancel, {"font"}));
    host.Queue(DialogKind::Font, Answer({{"face", std::u16string(u"Other")}}, kIdCancel));
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    EXPECT_EQ(target, before);
    EXPECT_EQ(textSettings().textFont, settingsBefore);
    EXPECT_EQ(previews, 0);
    EXPECT_FALSE(textSettings().fixedSize) << "forced on only while the font dialog is open";
    ASSERT_EQ(host.ShownCount(DialogKind::Font), 1u);
    EXPECT_FALSE(host.Shown<CDlgFont>(DialogKind::Font).SizeShown());

    host.Queue(DialogKind::MText, Answer({}, kIdCancel, {"font"}));
    host.Queue(DialogKind::Font,
               Answer({{"face", std::u16string(u"Other")}, {"bold", 1.0}, {"italic", 1.0}}));
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    EXPECT_EQ(target.face(), u"Other");
    EXPECT_EQ(target.weight, 700);
    EXPECT_EQ(target.italic, 1);
    EXPECT_EQ(target.height, -33);
    EXPECT_EQ(target.escapement, 900);
    EXPECT_EQ(textSettings().textFont.face(), u"Other");
    EXPECT_EQ(previews, 1);
}

// The edit button: the editing dialog gets the text and its result, with
// the marks turned into CR LF, replaces it.
TEST_F(TextDialogsTest, TextInputEditButton)
{
    setSettingsFolder(dir_.path());
    LogFont font;
    int previews = 0;
    CDlgMText dialog(u"AB", font, [&previews] { ++previews; });
    host.Queue(DialogKind::MText, Answer({}, kIdCancel, {"edit"}));
    host.Queue(DialogKind::MTxtLead, Answer({{"edit", std::u16string(u"P\uE084Q")}}, kIdOk));
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    ASSERT_EQ(host.ShownCount(DialogKind::MTxtLead), 1u);
    EXPECT_EQ(host.Shown<CDlgMTxtLead>(DialogKind::MTxtLead).edit, u"AB");
    EXPECT_EQ(dialog.text, u"P\r\nQ");
    EXPECT_EQ(previews, 1);
}

// Several texts: the text box is empty and disabled, and OK does nothing
// until the size, the box or the font changed. One text may not be
// emptied; the size lies within 0 … 10000 mm.
TEST_F(TextDialogsTest, TextEditOkRule)
{
    LogFont font;
    CDlgModifyText several(u"", font);
    EXPECT_FALSE(several.FieldEnabled("text"));
    host.Queue(DialogKind::Text, Answer({}, kIdOk));
    EXPECT_EQ(host.Show(several), kIdCancel) << "nothing changed: kept open";

    host.Queue(DialogKind::Text, Answer({{"fixedSize", 1.0}}, kIdOk, {"fixedSize"}));
    EXPECT_EQ(host.Show(several), kIdOk);
    EXPECT_TRUE(textSettings().fixedSize);

    CDlgModifyText fonted(u"", font);
    host.Queue(DialogKind::Text, Answer({}, kIdOk, {"font"}));
    host.Queue(DialogKind::Font, Answer({{"face", std::u16string(u"Other")}}));
    EXPECT_EQ(host.Show(fonted), kIdOk);
    EXPECT_TRUE(fonted.fontChanged);
    EXPECT_EQ(fonted.font.face(), u"Other");
    EXPECT_EQ(fonted.font.quality, 1);

    CDlgModifyText one(u"AB", font);
    host.Queue(DialogKind::Text, Answer({{"text", std::u16string()}}, kIdOk));
    EXPECT_EQ(host.Show(one), kIdCancel) << "an emptied text is refused";
    // At most 128 characters go back; a longer text still shows.
    const std::u16string longest(128, u'x');
    CDlgModifyText typedLong(longest, font);
    host.Queue(DialogKind::Text, Answer({{"text", longest + u"y"}}, kIdOk));
    EXPECT_EQ(host.Show(typedLong), kIdCancel);
    EXPECT_EQ(host.Loaded(DialogKind::Text).back().at("text"), FieldValue(longest));
    host.Queue(DialogKind::Text, Answer({{"text", longest}}, kIdOk));
    EXPECT_EQ(host.Show(typedLong), kIdOk);

    CDlgModifyText tooLarge(u"AB", font);
    host.Queue(DialogKind::Text, Answer({{"size", 10000.5}}, kIdOk));
    EXPECT_EQ(host.Show(tooLarge), kIdCancel);
    CDlgModifyText resized(u"AB", font);
    host.Queue(DialogKind::Text, Answer({{"size", 12.0}}, kIdOk, {"size"}));
    EXPECT_EQ(host.Show(resized), kIdOk);
    EXPECT_DOUBLE_EQ(textSettings().fixedSizeMm, 12);
}

// The font dialog's flag word disables the face, style and size; its font
// goes back to the caller only through the model, and a size typed keeps
// the sign of a character height.
TEST_F(TextDialogsTest, FontDialogFlags)
{
    LogFont font;
    font.height = -20;
    font.setFaceName(u"Face");
    struct Case {
        int32_t flags;
        bool hide;
        bool face, style, size;
    };
    const Case cases[] = {
        {0, false, true, true, true},  {1, false, false, true, true},
        {2, false, true, false, true}, {4, false, true, true, false},
        {0, true, true, true, false},  {7, false, false, false, false},
    };
    for (const Case& c : cases) {
        const CDlgFont dialog(font, c.flags, c.hide);
        EXPECT_EQ(dialog.FieldEnabled("face"), c.face) << c.flags;
        EXPECT_EQ(dialog.FieldEnabled("bold"), c.style) << c.flags;
        EXPECT_EQ(dialog.FieldEnabled("size"), c.size) << c.flags;
    }
    CDlgFont dialog(font, 0, false);
    host.Queue(DialogKind::Font, Answer({{"size", 30.0}, {"underline", 1.0}}));
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(dialog.font.height, -30);
    EXPECT_EQ(dialog.font.underline, 1);
    EXPECT_EQ(dialog.font.face(), u"Face");
}
