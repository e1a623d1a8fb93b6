// The character recognition dialog through the scripted host: placing is
// refused while the text is empty, the height is enabled and checked
// against 0 … 10000 mm only with the fixed-height box set, and each
// change of the text, the box or the height asks for a preview.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_ocr_text.h"
#include "platform/ui.h"

namespace {

using Answer = ScriptedDialogHost::Answer;

class OcrTextDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        previousUi_ = installUiServices(&messages);
        previousHost_ = installDialogHost(&host);
    }
    void TearDown() override
    {
        installDialogHost(previousHost_);
        (void)installUiServices(previousUi_);
    }

    HeadlessUi messages;
    ScriptedDialogHost host;
    int previews = 0;
    CDlgOcrText Dialog(std::u16string text, bool fixed, double height)
    {
        CDlgOcrText dialog([this] { ++previews; });
        dialog.text = std::move(text);
        dialog.fixedHeight = fixed;
        dialog.height = height;
        return dialog;
    }

private:
    UiServices* previousUi_ = nullptr;
    DialogHost* previousHost_ = nullptr;
};

} // namespace

// Deleting every character disables "文字列配置(&A)" and OK keeps the
// dialog open; one character typed enables it again.
TEST_F(OcrTextDialogTest, AnEmptyTextCannotBePlaced)
{
    CDlgOcrText dialog = Dialog(u"図面", false, 0);
    EXPECT_TRUE(dialog.FieldEnabled("place"));
    host.Queue(DialogKind::OcrText, Answer({{"text", std::u16string()}}, kIdOk, {"text"}));
    EXPECT_EQ(host.Show(dialog), kIdCancel) << "kept open, then nothing more was done";
    EXPECT_TRUE(dialog.text.empty());
    EXPECT_FALSE(dialog.FieldEnabled("place"));
    EXPECT_EQ(previews, 1);

    host.Queue(DialogKind::OcrText, Answer({{"text", std::u16string()}}, kIdOk));
    host.Queue(DialogKind::OcrText, Answer({{"text", std::u16string(u"X")}}, kIdOk, {"text"}));
    EXPECT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(dialog.text, u"X");
    EXPECT_TRUE(dialog.FieldEnabled("place"));
    EXPECT_EQ(previews, 2);
}

// The height against its range: checked only while the box is set, and
// the box enables the height field.
TEST_F(OcrTextDialogTest, HeightRangeOnlyWithTheFixedHeight)
{
    struct Case {
        bool fixed;
        double typed;
        int end;       // what the showing ends with
        double height; // the model's height afterwards
        size_t messages;
    };
    const Case cases[] = {
        {true, 0, kIdOk, 0, 0},
        {true, 10000, kIdOk, 10000, 0},
        {true, 2.5, kIdOk, 2.5, 0},
        // Refused with the range message as it is left; the field shows
        // the height it had, which OK then takes.
        {true, 10000.5, kIdOk, 3, 1},
        {true, -0.5, kIdOk, 3, 1},
    };
    for (const Case& c : cases) {
        messages.reset();
        CDlgOcrText dialog = Dialog(u"AB", c.fixed, 3);
        EXPECT_TRUE(dialog.FieldEnabled("height"));
        host.Queue(DialogKind::OcrText, Answer({{"height", c.typed}}, kIdOk));
        EXPECT_EQ(host.Show(dialog), c.end) << c.typed;
        EXPECT_DOUBLE_EQ(dialog.height, c.height) << c.typed;
        EXPECT_EQ(messages.messages().size(), c.messages) << c.typed;
    }

    // Unchecked: the field is disabled and a height out of range in it
    // does not stop the placing.
    messages.reset();
    CDlgOcrText unchecked = Dialog(u"AB", false, 20000);
    EXPECT_FALSE(unchecked.FieldEnabled("height"));
    host.Queue(DialogKind::OcrText, Answer({}, kIdOk));
    EXPECT_EQ(host.Show(unchecked), kIdOk);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_DOUBLE_EQ(unchecked.height, 20000);
    EXPECT_THROW(
        {
            host.Queue(DialogKind::OcrText, Answer({{"height", 5.0}}, kIdOk));
            (void)host.Show(unchecked);
        },
        std::logic_error)
        << "a disabled field takes no typing";
    host.Clear(DialogKind::OcrText);
}

// The box switches the height field and asks for a preview; so do the
// text and leaving the height. OK and Cancel ask for none.
TEST_F(OcrTextDialogTest, ChangesAskForAPreview)
{
    CDlgOcrText dialog = Dialog(u"AB", false, 3);
    host.Queue(DialogKind::OcrText, Answer({{"fixedHeight", 1.0}}, kIdCancel, {"fixedHeight"}));
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    EXPECT_TRUE(dialog.fixedHeight);
    EXPECT_TRUE(dialog.FieldEnabled("height"));
    EXPECT_EQ(previews, 1);

    host.Queue(DialogKind::OcrText,
               Answer({{"height", 7.0}, {"deleteArea", 1.0}}, kIdOk, {"height"}));
    EXPECT_EQ(host.Show(dialog), kIdOk);
    EXPECT_DOUBLE_EQ(dialog.height, 7);
    EXPECT_TRUE(dialog.deleteArea);
    EXPECT_EQ(previews, 2);
    const auto loaded = host.Loaded(DialogKind::OcrText);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(std::get<std::u16string>(loaded[0].at("text")), u"AB");
    EXPECT_EQ(std::get<double>(loaded[0].at("fixedHeight")), 0.0);
}
