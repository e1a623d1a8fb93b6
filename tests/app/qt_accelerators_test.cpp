/*
 * Checks how accelerator records turn into Qt key sequences, and how a table of them becomes
 * actions on a widget. Comparing portable text keeps the expected strings independent of platform
 * and locale. The second test follows a command from its record through the installed action to
 * the callback.
 */
#include "app/qt_accelerators.h"

#include <gtest/gtest.h>

#include "support/qt_application.h"

#include <QAction>
#include <QWidget>

namespace {

constexpr uint8_t kPlain = kAccelVirtualKey | kAccelNoInvert;

} // namespace

TEST(QtAccelerators, RecordsBecomeKeySequences)
{
    TestApplication();
    struct Case {
        AccelRecord record;
        QString text; // portable text of the sequence
    };
    // Function keys count up from 112 for F1, so 135 is 112 + 23, F24. Codes 97 and 107 must keep
    // the Num prefix, which sets keypad keys apart from the digit row's '7'.
    const Case cases[] = {
        {{kPlain | kAccelControl, 'S', 1}, QStringLiteral("Ctrl+S")},
        {{kPlain | kAccelShift, 46, 1}, QStringLiteral("Shift+Del")},
        {{kPlain | kAccelAlt, 8, 1}, QStringLiteral("Alt+Backspace")},
        {{kPlain, 112, 1}, QStringLiteral("F1")},
        {{kPlain | kAccelControl | kAccelShift, 135, 1}, QStringLiteral("Ctrl+Shift+F24")},
        {{kPlain, 34, 1}, QStringLiteral("PgDown")},
        {{kPlain, 37, 1}, QStringLiteral("Left")},
        {{kPlain, 13, 1}, QStringLiteral("Return")},
        {{kPlain, 97, 1}, QStringLiteral("Num+1")},
        {{kPlain, 107, 1}, QStringLiteral("Num++")},
        {{kPlain, '7', 1}, QStringLiteral("7")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeySequenceOf(c.record).toString(QKeySequence::PortableText), c.text)
            << c.text.toStdString();
    // A code without a Qt key gives an empty sequence.
    EXPECT_TRUE(KeySequenceOf({kPlain, 200, 1}).isEmpty());
}

TEST(QtAccelerators, TheBuiltInTableBecomesWindowActions)
{
    TestApplication();
    QWidget window;
    std::vector<uint16_t> seen;
    const std::vector<AccelRecord>& table = CjxKeyManager::BuiltInShortcuts();
    const auto actions =
        InstallAccelerators(window, table, [&](uint16_t command) { seen.push_back(command); });
    // Fatal on mismatch, because the indexes below take actions and records to correspond one to
    // one.
    ASSERT_EQ(actions.size(), table.size()); // every built-in key has a Qt key
    EXPECT_EQ(window.actions().size(), static_cast<qsizetype>(table.size()));
    EXPECT_EQ(actions[0]->shortcut().toString(QKeySequence::PortableText), QStringLiteral("F1"));
    actions[27]->trigger(); // Ctrl+S
    EXPECT_EQ(actions[27]->shortcut().toString(QKeySequence::PortableText),
              QStringLiteral("Ctrl+S"));
    // Comparing the whole vector also proves that one trigger calls back exactly once.
    EXPECT_EQ(seen, std::vector<uint16_t>{57603});

    // Of two records with the same keys the first stands.
    QWidget other;
    const auto two = InstallAccelerators(
        other, {{kPlain | kAccelControl, 'C', 57634}, {kPlain | kAccelControl, 'C', 33351}},
        [](uint16_t) {});
    ASSERT_EQ(two.size(), 1u);
    // The action's data holds its command, which tells the kept record from the dropped 33351.
    EXPECT_EQ(two[0]->data().toUInt(), 57634u);
}
