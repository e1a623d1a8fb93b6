// The Qt faces of the recognition confirm dialogs, offscreen and shown by
// the program's host: typing and clicking reach the models, and the
// faces' own buttons end them with their codes. The recognised-text
// dialog opens at the shared dialog position and leaves its own there.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

#include "dialogs/model/dlg_conv_char_image.h"
#include "dialogs/model/dlg_conv_text_image.h"
#include "dialogs/model/dlg_get_string.h"
#include "dialogs/model/dlg_ocr_text.h"
#include "dialogs/model/text_settings.h"
#include "dialogs/qt_dialog_host.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/startup_settings.h"
#include "platform/profile.h"
#include "tests/dialogs/face_test_support.h"
#include "tests/support/qt_application.h"

namespace {

class RecognitionFacesTest : public DialogFaceTest {
protected:
    void SetUp() override
    {
        // The text settings are shared by the whole process and the string dialog writes to them,
        // so they are reset before and after each test.
        ResetTextSettings();
        // Puts the fixture's host in place and keeps the one it replaces for TearDown.
        previousHost_ = installDialogHost(&host);
    }
    void TearDown() override
    {
        // The earlier host goes back while the fixture's own still exists, so no pointer to a
        // destroyed host stays installed.
        installDialogHost(previousHost_);
        ResetTextSettings();
    }

private:
    // Borrowed, not owned: it is held just to be reinstalled.
    DialogHost* previousHost_ = nullptr;
};

// Finds a widget by type and object name at any depth. The result is null when no widget matches
// both, and no failure is recorded here.
template <class T>
T* child(QWidget& dialog, const char* name)
{
    return dialog.findChild<T*>(QString::fromLatin1(name));
}

// Selecting the old text first makes the typed keys replace it. Real key events are sent instead
// of setting the text, so the face's handlers for user edits run too.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

// One model is shown twice. OK takes the typed values, then the ignore button ends the second
// showing and must drop what was typed there.
TEST_F(RecognitionFacesTest, CharacterFaceTypesAndIgnores)
{
    CDlgConvCharImage model;
    model.picture = DialogPicture(200, 200, 0xFFFFFF);
    model.character = u"1";
    model.angle = 0;
    model.confidence = 64;
    bool confidenceEnabled = true;
    WhenShown([&](QWidget* dialog) {
        confidenceEnabled = child<QLineEdit>(*dialog, "confidence")->isEnabled();
        typeInto(child<QLineEdit>(*dialog, "character"), QStringLiteral("I"));
        // The angle field takes an expression: 2*45 arrives in the model as 90.
        typeInto(child<QLineEdit>(*dialog, "angle"), QStringLiteral("2*45"));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(model.character, u"I");
    EXPECT_DOUBLE_EQ(model.angle, 90);
    EXPECT_FALSE(confidenceEnabled);

    WhenShown([&](QWidget* dialog) {
        typeInto(child<QLineEdit>(*dialog, "character"), QStringLiteral("Z"));
        child<QPushButton>(*dialog, "ignore")->click();
    });
    EXPECT_EQ(host.Show(model), CDlgConvCharImage::kIdIgnore);
    // Still the "I" of the first showing, not the "Z" typed before the ignore button.
    EXPECT_EQ(model.character, u"I");
}

// Enter in the character field is the OK button's key, with the focus
// where the face puts it and with Return or the number pad's Enter: one
// key per character confirmed.
TEST_F(RecognitionFacesTest, EnterConfirmsTheCharacter)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        CDlgConvCharImage model;
        model.picture = DialogPicture(200, 200, 0xFFFFFF);
        model.character = u"1";
        bool focused = false, openAfterEnter = true;
        WhenShown([&](QWidget* dialog) {
            dialog->activateWindow();
            // Without an active window QApplication::focusWidget() is null, so the focus check and
            // the key events below have to wait for this.
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            auto* character = child<QLineEdit>(*dialog, "character");
            focused = QApplication::focusWidget() == character;
            // The key goes to whichever widget has the focus, not to a field looked up by name.
            // Nothing is selected here, so ending with "K" alone shows that the face itself lets
            // the first key replace the "1".
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("K"));
            // The number pad's Enter arrives with the keypad modifier, so the event is built as a
            // real one would be.
            QTest::keyClick(QApplication::focusWidget(), key,
                            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            openAfterEnter = dialog->isVisible();
            // If the key did not end the dialog, Cancel does, so Show returns and the checks below
            // fail instead of the test waiting on.
            if (openAfterEnter)
                dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
        EXPECT_EQ(host.Show(model), kIdOk);
        EXPECT_TRUE(focused);
        EXPECT_FALSE(openAfterEnter);
        EXPECT_EQ(model.character, u"K");
    }
}

TEST_F(RecognitionFacesTest, StringFaceCounterFixedSizeAndStop)
{
    CDlgGetString model;
    model.SetCounter(2, 5);
    model.text = u"A1B";
    QString counter;
    bool sizeBefore = true, sizeAfter = false;
    WhenShown([&](QWidget* dialog) {
        counter = child<QLabel>(*dialog, "counter")->text();
        auto* size = child<QLineEdit>(*dialog, "size");
        sizeBefore = size->isEnabled();
        // The check has to come before the typing: the size field is disabled until then and would
        // not take the keys.
        child<QCheckBox>(*dialog, "fixedSize")->click();
        sizeAfter = size->isEnabled();
        // 2*1.5 is evaluated to 3.0.
        typeInto(size, QStringLiteral("2*1.5"));
        typeInto(child<QLineEdit>(*dialog, "text"), QStringLiteral("AIB"));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(host.Show(model), kIdOk);
    EXPECT_EQ(counter, QStringLiteral("2/5"));
    EXPECT_FALSE(sizeBefore);
    EXPECT_TRUE(sizeAfter);
    EXPECT_EQ(model.text, u"AIB");
    // The size and its check go to the shared text settings, not to the model, which is why the
    // fixture resets them.
    EXPECT_DOUBLE_EQ(textSettings().fixedSizeMm, 3.0);
    EXPECT_TRUE(textSettings().fixedSize);

    WhenShown([&](QWidget* dialog) { child<QPushButton>(*dialog, "stop")->click(); });
    EXPECT_EQ(host.Show(model), CDlgGetString::kIdStop);
}

TEST_F(RecognitionFacesTest, TextImageFaceLearningBoxesAndEdit)
{
    CDlgConvTextImage model(true);
    std::vector<ConvTextItem> items(3);
    items[0].text = u"A1B";
    items[1].text = u"C";
    items[2].text = u"DE";
    for (ConvTextItem& item : items) {
        item.font = RecognitionFont();
        // The negative height in the font and the positive fontHeight describe the same 20. The
        // last check makes sure that editing the text leaves the font's sign and size alone.
        item.font.height = -20;
        item.fontHeight = 20;
    }
    ASSERT_TRUE(model.SetItems(items));
    model.before = DialogPicture(120, 60, 0xFFFFFF);
    model.after = model.before;
    // One item out of three left out is enough for the box for all to open unchecked. It is also
    // the item shown later, so its own box has to change.
    model.items[2].learn = false;
    bool allBefore = true, allAfter = false, currentAfter = false;
    QString counter;
    WhenShown([&](QWidget* dialog) {
        allBefore = child<QCheckBox>(*dialog, "learnAll")->isChecked();
        // The index counts from 0 and the counter from 1, so index 2 reads "3/3".
        child<QComboBox>(*dialog, "items")->setCurrentIndex(2);
        counter = child<QLabel>(*dialog, "counter")->text();
        child<QCheckBox>(*dialog, "learnAll")->click();
        allAfter = child<QCheckBox>(*dialog, "learnAll")->isChecked();
        // The item on show had its learning off, so a checked box here proves that the click on
        // the box for all reached it.
        currentAfter = child<QCheckBox>(*dialog, "learnCurrent")->isChecked();
        // "..." opens the edit dialog; its face is answered in turn.
        QTimer::singleShot(0, [] {
            // The timer fires inside the edit dialog's event loop, when that dialog is the topmost
            // modal one.
            QWidget* edit = QApplication::activeModalWidget();
            ASSERT_NE(edit, nullptr);
            typeInto(child<QLineEdit>(*edit, "text"), QStringLiteral("OE"));
            edit->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        // This click does not return until the edit dialog has ended, so the timer that answers it
        // must be set beforehand. The OK on the next line then belongs to the outer dialog.
        child<QPushButton>(*dialog, "edit")->click();
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(host.Show(model), kIdOk);
    EXPECT_FALSE(allBefore);
    EXPECT_EQ(counter, QStringLiteral("3/3"));
    EXPECT_TRUE(allAfter);
    EXPECT_TRUE(currentAfter);
    EXPECT_TRUE(model.AllLearn());
    EXPECT_EQ(model.items[2].text, u"OE");
    EXPECT_EQ(model.items[2].font.height, -20);
}

TEST_F(RecognitionFacesTest, OcrTextFaceKeepsTheSharedDialogPosition)
{
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / "recognition_faces_position";
    // An aborted run may have left the folder behind; its stored position must not leak into this
    // one.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Has to be set before the dialog is shown, so that the position is read from and written to
    // the temporary folder.
    setSettingsFolder(folder);
    const CkProfileTmOption settings(folder / kOptionIniName);
    ASSERT_TRUE(settings.WriteDialogPos(120, 90));

    CDlgOcrText model([] {});
    model.text = u"A1";
    QPoint opened;
    WhenShown([&](QWidget* dialog) {
        // Read before the move, so it is the position the dialog took from the settings.
        opened = dialog->pos();
        dialog->move(200, 150);
        // This button is found by its caption, which includes the "&" that marks the shortcut
        // letter.
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("終了(&E)"))
                button->click();
    });
    EXPECT_EQ(host.Show(model), kIdCancel);
    EXPECT_EQ(opened, QPoint(120, 90));
    int32_t x = 0, y = 0;
    settings.ReadDialogPos(x, y);
    // The moved position is stored although the dialog ended with the cancel code.
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    // The folder setting is dropped before the folder itself is deleted.
    setSettingsFolder({});
    std::filesystem::remove_all(folder);
}
