// The edit fields' Qt face, offscreen: keys typed into it reach the field's
// filter and checks, the exchange helpers read what was typed, refused
// values bring the range message and the restore value back, and Enter on
// anything but an edit moves the focus on instead of closing the dialog.
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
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

class Sizes : public CjxDialog {
public:
    Sizes() : CjxDialog(DialogKind::Text) {}
    uint8_t count = 5;
    double length = 5;
    std::vector<std::string> enters;

    bool countFixed = false;

    std::unique_ptr<CjxDialog> Clone() const override { return nullptr; }
    bool FieldEnabled(std::string_view field) const override
    {
        return !(countFixed && field == "count");
    }
    void DoDataExchange(DataExchange& dx) override
    {
        DDX_CalcByte(dx, "count", count);
        (void)DDX_RangeDouble(dx, "length", length, 0, 10000, -1, 1);
    }
    void OnEditEnter(std::string_view field) override { enters.emplace_back(field); }
    // A dialog with an Enter rule of its own in every field.
    bool TakesEditEnter(std::string_view) const override { return true; }
    // Wheel turns that reached the dialog.
    struct Wheel {
        uint32_t keys;
        int32_t delta;
        ScreenPoint at;
    };
    std::vector<Wheel> wheels;
    int32_t OnWheel(uint32_t keys, int32_t delta, ScreenPoint at) override
    {
        wheels.push_back({keys, delta, at});
        return CjxDialog::OnWheel(keys, delta, at);
    }
    // Clicks and mark notices in order, "click" or "mark<code>".
    std::vector<std::string> notes;
    void OnEditClicked(std::string_view) override { notes.emplace_back("click"); }
    void OnEditMark(std::string_view, int32_t code) override
    {
        notes.push_back("mark" + std::to_string(code));
    }
};

class JxEditFaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        headlessUi().reset();
        dialog.setWindowTitle(QStringLiteral("寸法"));
        auto* layout = new QVBoxLayout(&dialog);
        count = new JxLineEdit(QStringLiteral("count"), &dialog);
        length = new JxLineEdit(QStringLiteral("length"), &dialog);
        percent = new JxLineEdit(QStringLiteral("percent"), &dialog);
        check = new QCheckBox(QStringLiteral("check"), &dialog);
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        for (QWidget* w : {(QWidget*)count, (QWidget*)length, (QWidget*)percent, (QWidget*)check,
                           (QWidget*)buttons})
            layout->addWidget(w);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        percent->Model().SetRange(JxEditKind::kByte, 0, 100);
        percent->Model().SetText(u"50");
        rules = std::make_unique<JxDialogRules>(dialog, model);
        QtFieldExchange load(ExchangeMode::Load, dialog);
        (void)model.UpdateData(load);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    void TearDown() override
    {
        rules.reset();
        headlessUi().reset();
    }

    // Replaces a field's text by typing.
    static void Type(JxLineEdit* edit, const QString& keys)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, keys);
    }
    bool Save()
    {
        QtFieldExchange save(ExchangeMode::Save, dialog);
        return model.UpdateData(save);
    }
    const std::vector<HeadlessUi::Message>& messages() { return headlessUi().messages(); }
    // A mouse click, and any menu it opened closed again.
    static void Click(QWidget* widget, Qt::MouseButton button)
    {
        QTest::mouseClick(widget, button, Qt::NoModifier, QPoint(widget->width() / 2, 4));
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    // The background the field is painted with, near its right end.
    static QColor Painted(JxLineEdit* edit)
    {
        return edit->grab().toImage().pixelColor(edit->width() - 6, edit->height() / 2);
    }

    QApplication& application = TestApplication(); // before any widget
    Sizes model;
    QDialog dialog;
    JxLineEdit* count = nullptr;
    JxLineEdit* length = nullptr;
    JxLineEdit* percent = nullptr;
    QCheckBox* check = nullptr;
    QDialogButtonBox* buttons = nullptr;
    std::unique_ptr<JxDialogRules> rules;
};

TEST_F(JxEditFaceTest, TypedValuesReachTheVariables)
{
    EXPECT_EQ(count->text(), QStringLiteral("5"));
    EXPECT_EQ(length->text(), QStringLiteral("5"));

    Type(count, QStringLiteral("300"));
    EXPECT_EQ(count->text(), QStringLiteral("300"));
    EXPECT_FALSE(Save()) << "a byte cannot hold 300";
    EXPECT_EQ(model.count, 5);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, u"寸法: \n\n数値の入力範囲は 0 から 255 まで。");

    Type(count, QStringLiteral("2*100+55"));
    Type(length, QStringLiteral("1/3"));
    EXPECT_TRUE(Save());
    EXPECT_EQ(model.count, 255);
    EXPECT_EQ(model.length, 1.0 / 3);
    EXPECT_EQ(length->text(), QStringLiteral("0.333333"));
}

// Leaving a field with a refused value: the message, and the restore value
// back in the field, marked modified.
TEST_F(JxEditFaceTest, RefusedValueOnLeaving)
{
    Type(length, QStringLiteral("20000"));
    QTest::keyClick(length, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), percent);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, u"寸法: \n\n数値の入力範囲は 0 から 10000 まで。");
    EXPECT_EQ(length->text(), QStringLiteral("5"));
    EXPECT_TRUE(length->Model().Modified());
}

// The filter of a byte field drops "+" (with a beep); Enter checks the
// field, tells the dialog and leaves the focus where it is.
TEST_F(JxEditFaceTest, FilterAndEnter)
{
    Type(percent, QStringLiteral("12+3"));
    EXPECT_EQ(percent->text(), QStringLiteral("123"));
    QTest::keyClick(percent, Qt::Key_Return);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, u"寸法: \n\n数値の入力範囲は 0 から 100 まで。");
    EXPECT_EQ(percent->text(), QStringLiteral("50"));
    EXPECT_TRUE(model.enters.empty());

    QTest::keyClick(percent, Qt::Key_Return);
    EXPECT_EQ(model.enters, std::vector<std::string>{"percent"});
    EXPECT_EQ(QApplication::focusWidget(), percent);
    EXPECT_TRUE(dialog.isVisible());

    // Ctrl+V types a control character: dropped in a number field, while
    // a field of no kind pastes.
    QApplication::clipboard()->setText(QStringLiteral("7"));
    percent->selectAll();
    QTest::keyClick(percent, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(percent->text(), QStringLiteral("50"));
    count->setFocus();
    count->selectAll();
    QTest::keyClick(count, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(count->text(), QStringLiteral("7"));
}

// Enter on a check box or a button moves the focus on; it never presses
// OK.
TEST_F(JxEditFaceTest, EnterOutsideEditsMovesTheFocus)
{
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Return);
    QWidget* button = QApplication::focusWidget();
    ASSERT_TRUE(button && buttons->isAncestorOf(button)) << "the next control";
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_NE(QApplication::focusWidget(), button);
}

// The model's enable rules reach the fields; a disabled field passes its
// check whatever it holds.
TEST_F(JxEditFaceTest, EnableRules)
{
    Type(count, QStringLiteral("300"));
    model.countFixed = true;
    rules->ApplyEnableRules();
    EXPECT_FALSE(count->isEnabled());
    EXPECT_TRUE(length->isEnabled());
    uint8_t before = model.count;
    EXPECT_TRUE(count->Model().Validate(true));
    model.countFixed = false;
    rules->ApplyEnableRules();
    EXPECT_TRUE(count->isEnabled());
    EXPECT_FALSE(Save());
    EXPECT_EQ(model.count, before);
}

// A text field stops at its length and says so.
TEST_F(JxEditFaceTest, TextLimit)
{
    count->Model().SetRange(JxEditKind::kText, 1, 3);
    Type(count, QStringLiteral("abcd"));
    EXPECT_EQ(count->text(), QStringLiteral("abc"));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, u"寸法: \n\n入力文字数は半角3文字以内にしてください");
}

// The input method: closed for number fields (Latin digits preferred),
// open for a field that asks for it.
TEST_F(JxEditFaceTest, InputMethodHints)
{
    percent->setFocus();
    EXPECT_TRUE(percent->inputMethodHints() & Qt::ImhPreferNumbers);
    EXPECT_TRUE(percent->inputMethodHints() & Qt::ImhLatinOnly);
    count->Model().flags |= JxEditFlag::kInputMethod;
    count->setFocus();
    EXPECT_EQ(count->inputMethodHints(), Qt::ImhNone);
}

// The several-values look: a right click shows it grey, typing clears it
// (the field then shows as modified).
TEST_F(JxEditFaceTest, SeveralValuesLookClearsOnTyping)
{
    percent->Model().flags |= JxEditFlag::kSeveralAllowed;
    Click(percent, Qt::RightButton);
    ASSERT_TRUE(percent->Model().flags & JxEditFlag::kSeveralValues);
    EXPECT_EQ(Painted(percent), QColor(128, 128, 128));
    EXPECT_EQ(percent->palette().color(QPalette::Text), QColor(255, 255, 255));

    percent->setFocus();
    QTest::keyClick(percent, Qt::Key_End);
    QTest::keyClick(percent, Qt::Key_0);
    EXPECT_EQ(percent->text(), QStringLiteral("500"));
    EXPECT_FALSE(percent->Model().flags & JxEditFlag::kSeveralValues);
    EXPECT_EQ(Painted(percent), QColor(128, 0, 0)) << "500 lies outside 0 to 100";
    QTest::keyClick(percent, Qt::Key_Backspace);
    EXPECT_EQ(Painted(percent), QColor(0, 128, 0)) << "modified";
    EXPECT_TRUE(model.notes.empty());
}

// Check-box mode through the mouse: right click checks (black, white
// text, typing ignored), left click unchecks; each tells the dialog.
TEST_F(JxEditFaceTest, CheckBoxByClicks)
{
    percent->Model().flags |= JxEditFlag::kCheckBox;
    Click(percent, Qt::RightButton);
    EXPECT_EQ(percent->Model().OnGetCheck(), 1);
    EXPECT_EQ(model.notes, (std::vector<std::string>{"click", "mark1"}));
    EXPECT_EQ(Painted(percent), QColor(0, 0, 0));
    EXPECT_EQ(percent->palette().color(QPalette::Text), QColor(255, 255, 255));

    percent->setFocus();
    QTest::keyClick(percent, Qt::Key_7);
    EXPECT_EQ(percent->text(), QStringLiteral("50"));

    model.notes.clear();
    Click(percent, Qt::LeftButton);
    EXPECT_EQ(percent->Model().OnGetCheck(), 0);
    EXPECT_EQ(model.notes, std::vector<std::string>{"click"});
    EXPECT_NE(Painted(percent), QColor(0, 0, 0));
}

// A wheel notch over an edit field: the field leaves it (so a real turn
// passes on to the dialog; a synthesized one is not passed on) and keeps
// its value; the dialog hears the keys, the turn and the cursor, and takes
// every turn without doing anything with it.
TEST_F(JxEditFaceTest, WheelGoesToTheDialog)
{
    const QPoint local(5, 5);
    const QPoint global = percent->mapToGlobal(local);
    const auto notch = [&](QWidget* to) {
        QWheelEvent turn(to->mapFromGlobal(global), global, QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::ControlModifier | Qt::ShiftModifier, Qt::NoScrollPhase, false);
        const bool taken = QApplication::sendEvent(to, &turn);
        return taken && turn.isAccepted();
    };
    EXPECT_FALSE(notch(percent));
    EXPECT_TRUE(model.wheels.empty());
    EXPECT_EQ(percent->text(), QStringLiteral("50"));
    EXPECT_FALSE(percent->Model().Modified());

    EXPECT_TRUE(notch(&dialog));
    ASSERT_EQ(model.wheels.size(), 1u);
    EXPECT_EQ(model.wheels[0].keys, 0x0004u | 0x0008u);
    EXPECT_EQ(model.wheels[0].delta, -120);
    EXPECT_EQ(model.wheels[0].at, (ScreenPoint{global.x(), global.y()}));
    EXPECT_EQ(percent->text(), QStringLiteral("50"));
}

// A dialog with the custom-font flag opens with the font it gives; without
// the flag it keeps the application's.
TEST_F(JxEditFaceTest, CustomFont)
{
    class Styled : public Sizes {
    public:
        std::optional<LogFont> GetDialogFont() const override
        {
            LogFont font;
            font.height = -23;
            font.italic = 1;
            font.setFaceName(u"DejaVu Sans");
            return font;
        }
    };
    for (const int32_t flag : {0, 1}) {
        SCOPED_TRACE(flag);
        Styled styled;
        styled.customFont = flag;
        QDialog other;
        const QFont before = other.font();
        JxDialogRules otherRules(other, styled);
        EXPECT_EQ(other.font().pixelSize() == 23, flag != 0);
        EXPECT_EQ(other.font().italic(), flag != 0);
        if (!flag) {
            EXPECT_EQ(other.font(), before);
        }
    }
}

} // namespace
