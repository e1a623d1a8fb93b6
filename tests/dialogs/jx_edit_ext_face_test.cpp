// The enlarged-entry dialog through the program's dialog host, offscreen:
// a field that allows it opens the dialog once typing pushes its first
// character out on the left; the dialog shows the field's text in a larger
// multi-line field at the field's corner (kept on the screen), with the
// range for numbers, and OK brings the text back into the field.
#include <functional>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dialog_host.h"
#include "dialogs/qt_dialog_host.h"
#include "platform/ui.h"
#include "tests/support/qt_application.h"

namespace {

class Memo : public CjxDialog {
public:
    Memo() : CjxDialog(DialogKind::Text) {}
    std::unique_ptr<CjxDialog> Clone() const override { return nullptr; }
    void DoDataExchange(DataExchange&) override {}
};

// What the open enlarged-entry dialog showed.
struct Seen {
    bool opened = false;
    QPoint at;
    QSize size;
    bool labelShown = false;
    QString label;
    QString text;
    int caret = -1;
    bool caretAtEnd = false;
    bool focused = false;
    bool modified = false;
    bool messagesOff = false;
};

class JxEditExtFaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        headlessUi().reset();
        previous = installDialogHost(&host);
        dialog.setWindowTitle(QStringLiteral("メモ"));
        auto* layout = new QVBoxLayout(&dialog);
        memo = new JxLineEdit(QStringLiteral("memo"), &dialog);
        memo->setFixedWidth(90);
        memo->Model().flags |= JxEditFlag::kExtInput;
        after = new QLineEdit(&dialog);
        layout->addWidget(memo);
        layout->addWidget(after);
        rules = std::make_unique<JxDialogRules>(dialog, model);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        memo->setFocus();
    }
    void TearDown() override
    {
        rules.reset();
        (void)installDialogHost(previous);
        headlessUi().reset();
    }

    // Types `keys` one by one into the field until the enlarged-entry
    // dialog has opened; `act` then works in the open dialog, which
    // `press` ends. The count of characters typed.
    int typeUntilOpened(const QString& keys, Seen& seen, const QString& act,
                        QDialogButtonBox::StandardButton press)
    {
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* ext = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!ext || ext == &dialog)
                return;
            auto* edit = ext->findChild<JxTextEdit*>(QStringLiteral("edit"));
            // The caret and the focus come once the dialog runs.
            if (!edit || !edit->hasFocus())
                return;
            poll.stop();
            seen.opened = true;
            seen.at = ext->pos();
            seen.size = ext->size();
            const QLabel* label = ext->findChild<QLabel*>(QStringLiteral("label"));
            seen.labelShown = label && label->isVisible();
            seen.label = label ? label->text() : QString();
            seen.text = edit->toPlainText();
            seen.caret = edit->textCursor().position();
            seen.caretAtEnd = seen.caret == edit->toPlainText().size();
            seen.focused = edit->hasFocus();
            seen.modified = edit->Model().Modified();
            seen.messagesOff = edit->Model().flags & JxEditFlag::kMessagesOff;
            QTest::keyClicks(edit, act);
            auto* buttons = ext->findChild<QDialogButtonBox*>();
            if (buttons)
                buttons->button(press)->click();
            else
                ext->reject();
        });
        poll.start();
        int typed = 0;
        for (const QChar c : keys) {
            QTest::keyClicks(memo, QString(c));
            ++typed;
            if (seen.opened)
                break;
        }
        return typed;
    }

    QApplication& application = TestApplication(); // before any widget
    QtDialogHost host{nullptr};
    DialogHost* previous = nullptr;
    Memo model;
    QDialog dialog;
    JxLineEdit* memo = nullptr;
    QLineEdit* after = nullptr;
    std::unique_ptr<JxDialogRules> rules;
};

const QString kLong = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnop");

TEST_F(JxEditExtFaceTest, TextOpensOnceTheFirstCharacterScrollsOut)
{
    memo->Model().SetRange(JxEditKind::kText, 0, -1);
    // A short entry stays in the field.
    Seen seen;
    EXPECT_EQ(typeUntilOpened(QStringLiteral("abc"), seen, {}, QDialogButtonBox::Cancel), 3);
    EXPECT_FALSE(seen.opened);
    memo->clear();
    memo->Model().SetText(u"");

    const int typed = typeUntilOpened(kLong, seen, QStringLiteral("+more"), QDialogButtonBox::Ok);
    ASSERT_TRUE(seen.opened);
    const QString entry = kLong.left(typed);
    // It opened with the first character pushed out: the entry is wider
    // than the field, and one character less was not.
    const QFontMetrics metrics(memo->font());
    EXPECT_GT(metrics.horizontalAdvance(entry), memo->width() - 8);
    EXPECT_LT(metrics.horizontalAdvance(entry.chopped(1)), memo->width());

    EXPECT_EQ(seen.text, entry);
    EXPECT_TRUE(seen.caretAtEnd) << seen.caret;
    EXPECT_TRUE(seen.focused);
    EXPECT_TRUE(seen.modified); // as the field was
    EXPECT_TRUE(seen.messagesOff);
    EXPECT_FALSE(seen.labelShown); // no range for a text
    EXPECT_EQ(seen.at, memo->mapToGlobal(QPoint(0, 0)));
    // Larger than the field.
    EXPECT_GT(seen.size.width(), memo->width());

    // OK: the dialog's text is the field's, modified, with the focus.
    EXPECT_EQ(memo->text(), entry + QStringLiteral("+more"));
    EXPECT_EQ(memo->Model().Text(), (entry + QStringLiteral("+more")).toStdU16String());
    EXPECT_TRUE(memo->Model().Modified());
    EXPECT_EQ(dialog.focusWidget(), memo);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_TRUE(headlessUi().messages().empty());
}

TEST_F(JxEditExtFaceTest, NumberShowsItsRangeAndCancelKeepsTheField)
{
    memo->Model().SetRange(JxEditKind::kDouble, 0, 10000);
    memo->Model().SetText(u"");
    const QString digits = QStringLiteral("1111111111111111111111111111111111111111");
    Seen seen;
    const int typed = typeUntilOpened(digits, seen, QStringLiteral("22"), QDialogButtonBox::Cancel);
    ASSERT_TRUE(seen.opened);
    EXPECT_TRUE(seen.labelShown);
    EXPECT_EQ(seen.label, QString::fromUtf16(u"数値の入力範囲: 0 ～ 10000"));
    EXPECT_EQ(seen.text, digits.left(typed));
    // Cancel leaves the field as it was typed.
    EXPECT_EQ(memo->text(), digits.left(typed));
}

// Opened near the screen's right or bottom edge, the dialog is moved back
// left and up just enough to end on the screen, keeping its size.
TEST_F(JxEditExtFaceTest, KeptOnTheScreen)
{
    memo->Model().SetRange(JxEditKind::kText, 0, -1);
    Seen roomy;
    dialog.move(10, 10);
    QTest::qWait(0);
    (void)typeUntilOpened(kLong, roomy, {}, QDialogButtonBox::Cancel);
    ASSERT_TRUE(roomy.opened);
    EXPECT_EQ(roomy.at, memo->mapToGlobal(QPoint(0, 0)));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        QPoint fieldAt;
    } cases[] = {{{screen.right() - 100, 40}}, {{20, screen.bottom() - 60}}};
    for (const Case& c : cases) {
        memo->Model().SetText(u"");
        dialog.move(dialog.pos() + c.fieldAt - memo->mapToGlobal(QPoint(0, 0)));
        QTest::qWait(0);
        const QPoint corner = memo->mapToGlobal(QPoint(0, 0));
        ASSERT_EQ(corner, c.fieldAt);
        Seen seen;
        (void)typeUntilOpened(kLong, seen, {}, QDialogButtonBox::Cancel);
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(seen.size, roomy.size);
        const QPoint expected(std::min(corner.x(), screen.right() + 1 - seen.size.width()),
                              std::min(corner.y(), screen.bottom() + 1 - seen.size.height()));
        EXPECT_EQ(seen.at, expected);
        EXPECT_NE(seen.at, corner);
    }
}

} // namespace
