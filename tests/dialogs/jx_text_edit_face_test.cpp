// The multi-line edit field's Qt face, offscreen: Enter makes a new line
// until the field's line cap, the wheel scrolls the text and stays with
// the field, Tab moves on, and the field's text keeps its lines broken by
// CR LF for the exchange helpers. Expected texts and caret places are
// worked out by hand.
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/jx_ddx.h"
#include "dialogs/qt_field_exchange.h"
#include "platform/ui.h"
#include "tests/support/qt_application.h"

namespace {

class Notes : public CjxDialog {
public:
    Notes() : CjxDialog(DialogKind::Text) {}
    std::u16string notes = u"first\r\nsecond";
    std::vector<std::string> enters;
    int32_t wheels = 0;

    std::unique_ptr<CjxDialog> Clone() const override { return nullptr; }
    void DoDataExchange(DataExchange& dx) override { DDX_EditText(dx, "notes", notes); }
    void OnEditEnter(std::string_view field) override { enters.emplace_back(field); }
    // A dialog with an Enter rule of its own in every field.
    bool TakesEditEnter(std::string_view) const override { return true; }
    int32_t OnWheel(uint32_t keys, int32_t delta, ScreenPoint at) override
    {
        ++wheels;
        return CjxDialog::OnWheel(keys, delta, at);
    }
};

class JxTextEditFaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        headlessUi().reset();
        dialog.setWindowTitle(QStringLiteral("注記"));
        auto* layout = new QVBoxLayout(&dialog);
        notes = new JxTextEdit(QStringLiteral("notes"), &dialog);
        // A text field that makes its own lines: Enter is not the dialog's.
        notes->Model().flags &= ~JxEditFlag::kTakesEnter;
        notes->Model().SetRange(JxEditKind::kText, 0, -1);
        after = new QLineEdit(&dialog);
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        layout->addWidget(notes);
        layout->addWidget(after);
        layout->addWidget(buttons);
        rules = std::make_unique<JxDialogRules>(dialog, model);
        QtFieldExchange load(ExchangeMode::Load, dialog);
        (void)model.UpdateData(load);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        notes->setFocus();
    }
    void TearDown() override
    {
        rules.reset();
        headlessUi().reset();
    }

    // The field's text replaced as the program sets it, caret at `caret`
    // of the shown text.
    void Start(std::u16string_view text, int caret)
    {
        notes->Model().SetText(text);
        QTextCursor cursor = notes->textCursor();
        cursor.setPosition(caret);
        notes->setTextCursor(cursor);
    }
    bool Save()
    {
        QtFieldExchange save(ExchangeMode::Save, dialog);
        return model.UpdateData(save);
    }

    QApplication& application = TestApplication(); // before any widget
    Notes model;
    QDialog dialog;
    JxTextEdit* notes = nullptr;
    QLineEdit* after = nullptr;
    QDialogButtonBox* buttons = nullptr;
    std::unique_ptr<JxDialogRules> rules;
};

TEST_F(JxTextEditFaceTest, ShowsLinesAndKeepsCrLf)
{
    EXPECT_EQ(notes->blockCount(), 2);
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("first\nsecond"));
    EXPECT_EQ(notes->Model().Text(), u"first\r\nsecond");
    EXPECT_FALSE(notes->Model().Modified());

    Start(u"ab", 2);
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, QStringLiteral("cd"));
    EXPECT_EQ(notes->Model().Text(), u"ab\r\ncd");
    EXPECT_TRUE(notes->Model().Modified());
    // Typing paints the modified look.
    EXPECT_EQ(notes->palette().color(QPalette::Base), QColor(0, 128, 0));
    ASSERT_TRUE(Save());
    EXPECT_EQ(model.notes, u"ab\r\ncd");

    // Shift+Enter makes the same plain break.
    QTest::keyClick(notes, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(notes->Model().Text(), u"ab\r\ncd\r\n");

    // Tab moves on instead of typing a tab.
    QTest::keyClick(notes, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(notes->Model().Text(), u"ab\r\ncd\r\n");
    EXPECT_TRUE(model.enters.empty());
}

// Enter against the line cap: a break while the field has fewer lines; at
// the cap none, the caret sent to the end when it stands no further than
// the first character of the second line.
TEST_F(JxTextEditFaceTest, EnterMakesLinesUpToTheCap)
{
    struct Case {
        int32_t maxLines;
        const char16_t* text;
        int caret; // in the shown text (LF breaks)
        const char16_t* after;
        int caretAfter;
    } cases[] = {
        {-1, u"ab\r\ncd", 5, u"ab\r\ncd\r\n", 6},
        {3, u"ab\r\ncd", 5, u"ab\r\ncd\r\n", 6},
        {2, u"ab", 1, u"a\r\nb", 2},
        {2, u"ab\r\ncd", 5, u"ab\r\ncd", 5},
        {2, u"ab\r\ncd", 4, u"ab\r\ncd", 4},
        {2, u"ab\r\ncd", 1, u"ab\r\ncd", 5},
        {2, u"ab\r\ncd", 3, u"ab\r\ncd", 5}, // the second line's first character
        {1, u"abc", 0, u"abc", 0},
        {2, u"ab\r\ncd\r\nef", 2, u"ab\r\ncd\r\nef", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " max " +
                     std::to_string(c.maxLines) + " at " + std::to_string(c.caret));
        notes->Model().maxLines = c.maxLines;
        Start(c.text, c.caret);
        QTest::keyClick(notes, Qt::Key_Return);
        EXPECT_EQ(notes->Model().Text(), c.after);
        EXPECT_EQ(notes->FieldText(), c.after);
        EXPECT_EQ(notes->textCursor().position(), c.caretAfter);
    }

    // However often Enter comes, two lines stay two.
    notes->Model().maxLines = 2;
    Start(u"ab", 2);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, QStringLiteral("x"));
    EXPECT_EQ(notes->Model().Text(), u"ab\r\nx");
    EXPECT_TRUE(model.enters.empty());
}

// A field that takes Enter hands it to the dialog and makes no line.
TEST_F(JxTextEditFaceTest, FieldTakingEnterTellsTheDialog)
{
    notes->Model().flags |= JxEditFlag::kTakesEnter;
    Start(u"ab", 2);
    QTest::keyClick(notes, Qt::Key_Return);
    EXPECT_EQ(notes->Model().Text(), u"ab");
    EXPECT_EQ(model.enters, std::vector<std::string>{"notes"});
}

// The text limit counts the field's text, a line break as two characters.
TEST_F(JxTextEditFaceTest, TextLimitCountsBreaksAsTwo)
{
    notes->Model().SetRange(JxEditKind::kText, 0, 5);
    Start(u"", 0);
    QTest::keyClicks(notes, QStringLiteral("ab"));
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, QStringLiteral("cd"));
    EXPECT_EQ(notes->Model().Text(), u"ab\r\nc");
    const auto& messages = headlessUi().messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find(u"入力文字数は半角5文字以内にしてください"),
              std::u16string::npos);
}

// The wheel scrolls the text and stays with the field, also a turn the
// text cannot follow (at its top): the dialog never hears of it.
TEST_F(JxTextEditFaceTest, WheelStaysWithTheField)
{
    std::u16string many;
    for (int i = 0; i < 60; ++i)
        many += u"line " + std::u16string(1, char16_t(u'A' + i % 26)) + u"\r\n";
    notes->Model().SetText(many);
    notes->setFixedHeight(80);
    QTest::qWait(0);
    QScrollBar* bar = notes->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    const auto notch = [&](int delta) {
        QWidget* to = notes->viewport();
        const QPoint local(5, 5);
        QWheelEvent turn(local, to->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        const bool taken = QApplication::sendEvent(to, &turn);
        return taken && turn.isAccepted();
    };
    EXPECT_TRUE(notch(-120));
    EXPECT_GT(bar->value(), 0);
    bar->setValue(0);
    EXPECT_TRUE(notch(120));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(model.wheels, 0);
    EXPECT_FALSE(notes->Model().Modified());
}

} // namespace
