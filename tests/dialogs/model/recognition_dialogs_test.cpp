// The recognition confirm dialogs through the scripted host: the per-
// character dialog's ignore and empty-character rules, the per-string
// dialog's counter, size expression, stop and fixed-size box, and the
// recognised-text image dialog's learning boxes and item editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_conv_char_image.h"
#include "dialogs/model/dlg_conv_text_image.h"
#include "dialogs/model/dlg_font.h"
#include "dialogs/model/dlg_get_string.h"
#include "dialogs/model/text_settings.h"

namespace {

using Answer = ScriptedDialogHost::Answer;

class RecognitionDialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetTextSettings();
        previous_ = installDialogHost(&host);
    }
    void TearDown() override
    {
        installDialogHost(previous_);
        ResetTextSettings();
    }
    ScriptedDialogHost host;

private:
    DialogHost* previous_ = nullptr;
};

// "無視(&Q)" ends with 3137 and takes nothing typed; OK needs exactly one
// character (a surrogate pair is one).
TEST_F(RecognitionDialogsTest, CharacterDialogIgnoreAndCharacterRule)
{
    struct Case {
        std::u16string typed;
        std::vector<std::string> presses;
        int end;
        int result;
        std::u16string character;
        double angle;
    } cases[] = {
        {u"X", {"ignore"}, kIdOk, CDlgConvCharImage::kIdIgnore, u"1", 90},
        {u"I", {}, kIdOk, kIdOk, u"I", 45},
        {u"漢", {}, kIdOk, kIdOk, u"漢", 45},
        {u"\U00020B9F", {}, kIdOk, kIdOk, u"\U00020B9F", 45},
        {u"", {}, kIdOk, kIdCancel, u"1", 90},   // kept open, then cancelled
        {u"AB", {}, kIdOk, kIdCancel, u"1", 90}, // two characters refused
        {u"Z", {}, kIdCancel, kIdCancel, u"1", 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        CDlgConvCharImage dialog;
        dialog.character = u"1";
        dialog.angle = 90;
        dialog.confidence = 73;
        host.Queue(DialogKind::ConvCharImage,
                   Answer({{"character", c.typed}, {"angle", 45.0}}, c.end, c.presses));
        host.Queue(DialogKind::ConvCharImage, Answer({}, kIdCancel)); // when kept open
        EXPECT_EQ(host.Show(dialog), c.result);
        EXPECT_EQ(dialog.character, c.character);
        EXPECT_DOUBLE_EQ(dialog.angle, c.angle);
        host.Clear(DialogKind::ConvCharImage);
    }
    const auto loaded = host.Loaded(DialogKind::ConvCharImage).front();
    EXPECT_EQ(loaded.at("confidence"), FieldValue(std::u16string(u"73")));
    EXPECT_EQ(loaded.at("character"), FieldValue(std::u16string(u"1")));
}

TEST_F(RecognitionDialogsTest, CharacterDialogDisableFlags)
{
    CDlgConvCharImage dialog;
    EXPECT_FALSE(dialog.FieldEnabled("confidence"));
    for (uint8_t flags = 0; flags < 4; ++flags) {
        dialog.disableFlags = flags;
        EXPECT_EQ(dialog.FieldEnabled("character"), !(flags & 1)) << int(flags);
        EXPECT_EQ(dialog.FieldEnabled("angle"), !(flags & 2)) << int(flags);
    }
}

TEST_F(RecognitionDialogsTest, StringDialogCounterSizeAndStop)
{
    CDlgGetString dialog;
    EXPECT_EQ(dialog.font.height, 10);
    EXPECT_EQ(dialog.font.charSet, 128);
    EXPECT_EQ(dialog.font.face(), u"ＭＳ ゴシック");
    dialog.SetCounter(2, 5);
    dialog.text = u"A1B";
    // The size box is enabled only with the fixed-size box.
    EXPECT_FALSE(dialog.FieldEnabled("size"));
    host.Queue(
        DialogKind::GetString,
        Answer({{"fixedSize", 1.0}, {"size", std::u16string(u"2*1.5")}}, kIdOk, {"fixedSize"}));
    EXPECT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(host.Loaded(DialogKind::GetString).front().at("counter"),
              FieldValue(std::u16string(u"2/5")));
    EXPECT_DOUBLE_EQ(dialog.size, 3.0);
    EXPECT_TRUE(dialog.FieldEnabled("size"));
    EXPECT_DOUBLE_EQ(textSettings().fixedSizeMm, 3.0);
    EXPECT_DOUBLE_EQ(textSettings().lastTypedSizeMm, 3.0);
    EXPECT_TRUE(textSettings().fixedSize);
    EXPECT_TRUE(textSettings().recognitionFixedSize);
    // The next dialog starts where this one left the shared settings.
    CDlgGetString next;
    EXPECT_TRUE(next.fixedSize);
    EXPECT_DOUBLE_EQ(next.size, 3.0);

    struct Case {
        ScriptedDialogHost::Answer::Fields fields;
        std::vector<std::string> presses;
        int result;
    } cases[] = {
        {{{"text", std::u16string()}}, {}, kIdCancel}, // empty: kept open
        {{{"size", 10000.5}}, {}, kIdCancel},          // out of range: kept open
        {{{"size", std::u16string(u"2*")}}, {}, kIdCancel},
        {{{"text", std::u16string(u"AIB")}}, {"stop"}, CDlgGetString::kIdStop},
        {{{"text", std::u16string(u"AIB")}}, {}, kIdOk},
    };
    for (const Case& c : cases) {
        CDlgGetString shown;
        shown.text = u"A1B";
        host.Queue(DialogKind::GetString, Answer(c.fields, kIdOk, c.presses));
        EXPECT_EQ(host.Show(shown), c.result);
        host.Clear(DialogKind::GetString);
    }
}

// A size that is off is not a size. With the size last typed out of range
// (what a text placed with its box off used to leave), a recognised string
// is accepted with its own box off, and switching the box on enables it at
// the default size.
TEST_F(RecognitionDialogsTest, StringDialogWithItsSizeOff)
{
    textSettings().lastTypedSizeMm = -1;
    CDlgGetString off;
    off.text = u"A";
    host.Queue(DialogKind::GetString, Answer({}, kIdOk));
    EXPECT_EQ(host.Show(off), kIdOk);

    CDlgGetString on;
    EXPECT_DOUBLE_EQ(on.size, 3.0);
    on.text = u"A";
    host.Queue(DialogKind::GetString, Answer({{"fixedSize", 1.0}}, kIdOk, {"fixedSize"}));
    EXPECT_EQ(host.Show(on), kIdOk);
    EXPECT_TRUE(on.FieldEnabled("size"));
    EXPECT_DOUBLE_EQ(textSettings().fixedSizeMm, 3.0);
}

// The font button sets the four bytes whatever the font dialog answers,
// and a cancelled font dialog leaves face and height as they were.
TEST_F(RecognitionDialogsTest, StringDialogFontButton)
{
    CDlgGetString dialog;
    dialog.text = u"X";
    dialog.font.height = -23;
    dialog.font.quality = 5;
    host.Queue(DialogKind::GetString, Answer({}, kIdOk, {"font"}));
    host.Queue(DialogKind::Font, Answer({{"face", std::u16string(u"Other")}}, kIdCancel));
    EXPECT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(dialog.font.face(), u"ＭＳ ゴシック");
    EXPECT_EQ(dialog.font.height, -23);
    EXPECT_EQ(dialog.font.quality, 1);
    EXPECT_TRUE(host.Shown<CDlgFont>(DialogKind::Font).SizeShown());

    host.Queue(DialogKind::GetString, Answer({}, kIdOk, {"font"}));
    host.Queue(DialogKind::Font, Answer({{"face", std::u16string(u"Other")}, {"bold", 1.0}}));
    EXPECT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(dialog.font.face(), u"Other");
    EXPECT_EQ(dialog.font.weight, 700);
}

std::vector<ConvTextItem> threeItems()
{
    std::vector<ConvTextItem> items(3);
    const char16_t* texts[] = {u"A1B", u"C", u"DE"};
    for (size_t i = 0; i < 3; ++i) {
        items[i].text = texts[i];
        items[i].font = RecognitionFont();
        items[i].font.height = -23 - int32_t(i);
        items[i].fontHeight = 12.7;
    }
    return items;
}

TEST_F(RecognitionDialogsTest, TextImageLearningBoxes)
{
    CDlgConvTextImage dialog(true);
    EXPECT_FALSE(dialog.SetItems({}));
    ASSERT_TRUE(dialog.SetItems(threeItems()));
    dialog.items[1].learn = false; // two of three learn
    // What a showing loads as the model stands.
    const auto shownNow = [this, &dialog] {
        host.Queue(DialogKind::ConvTextImage, Answer({}, kIdCancel));
        EXPECT_EQ(host.Show(dialog), kIdCancel);
        return host.Loaded(DialogKind::ConvTextImage).back();
    };
    auto loaded = shownNow();
    EXPECT_EQ(loaded.at("learnCurrent"), FieldValue(1.0));
    EXPECT_EQ(loaded.at("learnAll"), FieldValue(0.0));
    EXPECT_EQ(loaded.at("learnNone"), FieldValue(0.0));
    EXPECT_EQ(loaded.at("counter"), FieldValue(std::u16string(u"1/3")));
    // Item 2 chosen: its box unchecked.
    host.Queue(DialogKind::ConvTextImage, Answer({{"items", 1.0}}, kIdOk, {"items"}));
    EXPECT_EQ(host.Show(dialog), kIdOk);
    loaded = shownNow();
    EXPECT_EQ(loaded.at("learnCurrent"), FieldValue(0.0));
    EXPECT_EQ(loaded.at("counter"), FieldValue(std::u16string(u"2/3")));

    struct Step {
        const char* press;
        bool current, all, none;
    } steps[] = {
        {"learnAll", true, true, false},
        {"learnCurrent", false, false, false},
        {"learnNone", false, false, true},
        {"learnCurrent", true, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.press);
        host.Queue(DialogKind::ConvTextImage, Answer({}, kIdOk, {s.press}));
        EXPECT_EQ(host.Show(dialog), kIdOk);
        const auto last = shownNow();
        EXPECT_EQ(last.at("learnCurrent"), FieldValue(s.current ? 1.0 : 0.0));
        EXPECT_EQ(last.at("learnAll"), FieldValue(s.all ? 1.0 : 0.0));
        EXPECT_EQ(last.at("learnNone"), FieldValue(s.none ? 1.0 : 0.0));
    }
    EXPECT_EQ(dialog.current, 1);
    EXPECT_FALSE(dialog.items[0].learn);
    EXPECT_TRUE(dialog.items[1].learn);
}

TEST_F(RecognitionDialogsTest, TextImageWithLearningOffStartsUnlearnedAndDisabled)
{
    CDlgConvTextImage dialog(false);
    ASSERT_TRUE(dialog.SetItems(threeItems()));
    for (const ConvTextItem& item : dialog.items)
        EXPECT_FALSE(item.learn);
    for (const char* field : {"learnCurrent", "learnAll", "learnNone"}) {
        EXPECT_FALSE(dialog.FieldEnabled(field)) << field;
        host.Queue(DialogKind::ConvTextImage, Answer({}, kIdOk, {field}));
        EXPECT_EQ(host.Show(dialog), kIdOk);
    }
    EXPECT_TRUE(dialog.NoneLearn());
}

// Editing item 2: new text and a bold face; its height in the picture
// stays, and the edit dialog was shown the font-dialog height.
TEST_F(RecognitionDialogsTest, TextImageEditKeepsTheItemsHeight)
{
    CDlgConvTextImage dialog(true);
    ASSERT_TRUE(dialog.SetItems(threeItems()));
    host.Queue(DialogKind::ConvTextImage, Answer({{"items", 1.0}}, kIdOk, {"items", "edit"}));
    host.Queue(DialogKind::EditText, Answer({{"text", std::u16string()}}, kIdOk, {"font"}));
    host.Queue(DialogKind::Font, Answer({{"bold", 1.0}}));
    host.Queue(DialogKind::EditText, Answer({{"text", std::u16string(u"G")}}, kIdOk));
    EXPECT_EQ(host.Show(dialog), kIdOk);
    // The empty text kept it open for the second answer.
    ASSERT_EQ(host.ShownCount(DialogKind::EditText), 1u);
    EXPECT_EQ(host.Shown<CDlgEditText>(DialogKind::EditText).font.height, 12);
    EXPECT_FALSE(host.Shown<CDlgFont>(DialogKind::Font).FieldEnabled("size"));
    EXPECT_EQ(dialog.items[1].text, u"G");
    EXPECT_EQ(dialog.items[1].font.weight, 700);
    EXPECT_EQ(dialog.items[1].font.height, -24);
    EXPECT_EQ(dialog.items[0].text, u"A1B");
}

} // namespace
