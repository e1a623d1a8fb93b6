/*
 * Turns accelerator records into window-wide Qt shortcuts. Each record's key code is translated
 * first, then joined with its modifier flags into one key sequence, and each usable sequence
 * becomes an action that passes the record's command to the caller's callback. Records without a
 * Qt key, or with keys already taken, are skipped.
 */
#include "app/qt_accelerators.h"

#include <QAction>
#include <QWidget>

#include <set>

namespace {

// Qt key of a virtual-key code, with the keypad modifier for the number
// pad; 0 when Qt has no key for it.
int QtKeyOf(uint16_t code, bool& keypad)
{
    keypad = false;
    if (code >= 'A' && code <= 'Z')
        return Qt::Key_A + (code - 'A');
    if (code >= '0' && code <= '9')
        return Qt::Key_0 + (code - '0');
    // The function keys run in step in both numberings: 116 gives F1 + 4, which is F5.
    if (code >= 112 && code <= 135)
        return Qt::Key_F1 + (code - 112);
    // Number pad digits share Qt's digit keys and differ only by the modifier: 101 gives Key_5
    // with keypad set.
    if (code >= 96 && code <= 105) {
        keypad = true;
        return Qt::Key_0 + (code - 96);
    }
    switch (code) {
    case 8: return Qt::Key_Backspace;
    case 9: return Qt::Key_Tab;
    case 12: return Qt::Key_Clear;
    case 13: return Qt::Key_Return;
    case 19: return Qt::Key_Pause;
    case 27: return Qt::Key_Escape;
    case 32: return Qt::Key_Space;
    case 33: return Qt::Key_PageUp;
    case 34: return Qt::Key_PageDown;
    case 35: return Qt::Key_End;
    case 36: return Qt::Key_Home;
    case 37: return Qt::Key_Left;
    case 38: return Qt::Key_Up;
    case 39: return Qt::Key_Right;
    case 40: return Qt::Key_Down;
    case 41: return Qt::Key_Select;
    case 42: return Qt::Key_Print;
    case 43: return Qt::Key_Execute;
    case 44: return Qt::Key_Print;
    case 45: return Qt::Key_Insert;
    case 46: return Qt::Key_Delete;
    case 47: return Qt::Key_Help;
    case 144: return Qt::Key_NumLock;
    case 145: return Qt::Key_ScrollLock;
    }
    // Set ahead of the switch so that its five keys return with it; an unknown code falls through
    // and clears it again.
    keypad = true;
    switch (code) {
    case 106: return Qt::Key_Asterisk;
    case 107: return Qt::Key_Plus;
    case 109: return Qt::Key_Minus;
    case 110: return Qt::Key_Period;
    case 111: return Qt::Key_Slash;
    }
    keypad = false;
    return 0;
}

} // namespace

QKeySequence KeySequenceOf(const AccelRecord& record)
{
    bool keypad = false;
    const int key = QtKeyOf(record.key, keypad);
    if (key == 0)
        return {};
    Qt::KeyboardModifiers modifiers;
    if (record.flags & kAccelShift)
        modifiers |= Qt::ShiftModifier;
    if (record.flags & kAccelControl)
        modifiers |= Qt::ControlModifier;
    if (record.flags & kAccelAlt)
        modifiers |= Qt::AltModifier;
    if (keypad)
        modifiers |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

std::vector<QAction*> InstallAccelerators(QWidget& window, const std::vector<AccelRecord>& table,
                                          std::function<void(uint16_t command)> onCommand)
{
    std::vector<QAction*> actions;
    std::set<int> taken;
    for (const AccelRecord& record : table) {
        const QKeySequence keys = KeySequenceOf(record);
        // The empty test must come first, since keys[0] needs an entry. Qt fires neither of two
        // actions with the same active shortcut, so a repeat gets no action at all.
        if (keys.isEmpty() || !taken.insert(keys[0].toCombined()).second)
            continue;
        auto* action = new QAction(&window);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setData(record.command);
        // Copied out because the lambda outlives this loop and perhaps the table.
        const uint16_t command = record.command;
        QObject::connect(action, &QAction::triggered, &window,
                         [onCommand, command] { onCommand(command); });
        window.addAction(action);
        actions.push_back(action);
    }
    return actions;
}
