// The Qt faces of the text input, text editing and font dialogs, offscreen
// and shown by the program's host: what the user types and clicks reaches
// the model, and the faces' own buttons end them with their codes.
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

#include "dialogs/model/dlg_font.h"
#include "dialogs/model/dlg_mtext.h"
#include "dialogs/model/dlg_mtxt_lead.h"
#include "dialogs/model/text_settings.h"
#include "dialogs/qt_dialog_host.h"
#include "environment/ck_profile_tm_option.h"
#include "platform/profile.h"
#include "platform/ui.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/qt_application.h"
#include "tests/support/scratch_folder.h"

namespace {

class TextFacesTest : public DialogFaceTest {
protected:
    void SetUp() override
    {
        ResetTextSettings();
        headlessUi().reset();
        previousHost_ = installDialogHost(&host);
        // The text dialogs keep their place in the settings.
        setSettingsFolder(dir.path());
    }
    void TearDown() override
    {
        setSettingsFolder({});
        installDialogHost(previousHost_);
        headlessUi().reset();
        ResetTextSettings();
    }

    ScratchFolder dir;

private:
    DialogHost* previousHost_ = nullptr;
};

template <class T>
T* child(QWidget& dialog, const char* name)
{
    return dialog.findChild<T*>(QString::fromLatin1(name));
}

} // namespace

// Typing previews at each change; the fixed-size box clicked switches the
// shared settings and enables the size; "置換(&R)" ends with its code and
// stores the size typed as the fixed text size.
TEST_F(TextFacesTest, TextInputFace)
{
    LogFont font;
    int previews = 0;
    CDlgMText model(u"", font, [&previews] { ++previews; });
    bool sizeEnabledBefore = true, sizeEnabledAfter = false;
    QString caption;
    WhenShown([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        auto* text = child<QPlainTextEdit>(*dialog, "text");
        ASSERT_NE(text, nullptr);
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("AB"));
        auto* size = child<QLineEdit>(*dialog, "size");
        ASSERT_NE(size, nullptr);
        sizeEnabledBefore = size->isEnabled();
        child<QCheckBox>(*dialog, "fixedSize")->click();
        sizeEnabledAfter = size->isEnabled();
        size->setFocus();
        size->selectAll();
        QTest::keyClicks(size, QStringLiteral("4.5"));
        child<QPushButton>(*dialog, "replace")->click();
    });
    EXPECT_EQ(host.Show(model), CDlgMText::kReplace);
    EXPECT_EQ(caption, QStringLiteral("文字入力と置換"));
    EXPECT_EQ(model.text, u"AB");
    EXPECT_FALSE(sizeEnabledBefore);
    EXPECT_TRUE(sizeEnabledAfter);
    EXPECT_TRUE(textSettings().fixedSize);
    EXPECT_TRUE(textSettings().recognitionFixedSize);
    EXPECT_DOUBLE_EQ(textSettings().fixedSizeMm, 4.5);
    EXPECT_GE(previews, 3) << "two characters typed and the box clicked";
}

// With the size box off the face greys it: placing the text leaves the
// size last typed as it was, since a size that is off is not a size (the
// recognised-string dialog starts from it).
TEST_F(TextFacesTest, TextInputWithTheSizeOffKeepsTheSizeLastTyped)
{
    LogFont font;
    textSettings().lastTypedSizeMm = 4;
    CDlgMText model(u"", font, [] {});
    WhenShown([&](QWidget* dialog) {
        auto* text = child<QPlainTextEdit>(*dialog, "text");
        ASSERT_NE(text, nullptr);
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("AB"));
        child<QPushButton>(*dialog, "input")->click();
    });
    EXPECT_EQ(host.Show(model), CDlgMText::kInput);
    EXPECT_DOUBLE_EQ(textSettings().lastTypedSizeMm, 4);
    EXPECT_DOUBLE_EQ(model.size, 4);
}

// "φ" over the second and third characters, the caret after it; the
// stack's entry taken by a double click; OK stores the result.
TEST_F(TextFacesTest, TextEditingFace)
{
    const auto ini = dir.path() / "TessmarlineLT.INI";
    ASSERT_TRUE(CkProfileTmOption(ini).WriteTextStack({u"P\uE084Q"}));
    CDlgMTxtLead model(u"ABCD", ini);
    int caretAfter = -1;
    QString taken;
    WhenShown([&](QWidget* dialog) {
        auto* edit = child<QPlainTextEdit>(*dialog, "edit");
        ASSERT_NE(edit, nullptr);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(1);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        child<QPushButton>(*dialog, "diameter")->click();
        caretAfter = edit->textCursor().position();
        auto* list = child<QListWidget>(*dialog, "stackList");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 1);
        emit list->itemDoubleClicked(list->item(0));
        taken = edit->toPlainText();
        edit->setPlainText(QStringLiteral("AφD"));
        auto* box = dialog->findChild<QDialogButtonBox*>();
        box->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(caretAfter, 2);
    EXPECT_EQ(taken, QStringLiteral("P\nQ"));
    EXPECT_EQ(model.edit, u"AφD");
    std::vector<std::u16string> stored;
    CkProfileTmOption(ini).ReadTextStack(stored);
    EXPECT_EQ(stored, (std::vector<std::u16string>{u"P\uE084Q", u"AφD"}));
}

// The font face: the bold box reaches the model; with the size hidden no
// size box is shown.
TEST_F(TextFacesTest, FontFace)
{
    LogFont font;
    font.height = -12;
    CDlgFont model(font, 0, true);
    bool sizeShown = true;
    WhenShown([&](QWidget* dialog) {
        sizeShown = child<QSpinBox>(*dialog, "size") != nullptr;
        child<QCheckBox>(*dialog, "bold")->click();
        auto* box = dialog->findChild<QDialogButtonBox*>();
        box->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_EQ(host.Show(model), kIdOk);
    EXPECT_FALSE(sizeShown);
    EXPECT_EQ(model.font.weight, 700);
    EXPECT_EQ(model.font.height, -12);
}
