#include "app/controls/qt_jx_edit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWheelEvent>

#include "dialogs/model/jx_dialog_aw.h"
#include "platform/qt_font.h"

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// The character a key press types, as the fields' filter sees it: Ctrl
// with a letter is its control character (the clipboard keys among them);
// keys that type nothing give 0.
char16_t TypedChar(const QKeyEvent& e)
{
    const Qt::KeyboardModifiers mods = e.modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && e.key() >= Qt::Key_A &&
        e.key() <= Qt::Key_Z)
        return char16_t(e.key() - Qt::Key_A + 1);
    if (e.key() == Qt::Key_Delete || e.key() == Qt::Key_Escape || e.text().size() != 1)
        return 0;
    return e.text()[0].unicode();
}

bool IsEdit(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

} // namespace

JxLineEdit::JxLineEdit(const QString& name, QWidget* parent)
    : QLineEdit(parent), model_(name.toStdString()), plain_(palette())
{
    setObjectName(name);
    model_.SetFace(this);
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.OnTextChanged(text.toStdU16String()); });
}

void JxLineEdit::ShowText(std::u16string_view text)
{
    setText(toQString(text));
}

void JxLineEdit::Refresh()
{
    QPalette colours = plain_;
    StateColours state;
    if (model_.StateColoursFor(state)) {
        const auto toQColor = [](Color c) { return QColor(redOf(c), greenOf(c), blueOf(c)); };
        colours.setColor(QPalette::Base, toQColor(state.background));
        colours.setColor(QPalette::Text, toQColor(state.text));
    }
    setPalette(colours);
    update();
}

void JxLineEdit::Beep()
{
    QApplication::beep();
}

void JxLineEdit::SelectAll()
{
    if (hasFocus())
        selectAll();
}

void JxLineEdit::SetTextLimit(int32_t length)
{
    setMaxLength(length > 0 ? length : 32767);
}

void JxLineEdit::setVisible(bool visible)
{
    QLineEdit::setVisible(visible);
    model_.SetShown(!isHidden());
}

bool JxLineEdit::event(QEvent* e)
{
    // Tab belongs to the field before the focus chain sees it.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const bool back =
                key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            (void)model_.OnChar(u'\t', back);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void JxLineEdit::keyPressEvent(QKeyEvent* e)
{
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const char16_t c =
        (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) ? char16_t(u'\r') : TypedChar(*e);
    if (c == 0) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (model_.OnChar(c, shift) != CjxEdit::Typed::Insert) {
        e->accept();
        return;
    }
    if (c >= u' ' && !hasSelectedText() && text().size() >= maxLength()) {
        model_.OnTextLimitReached(maxLength());
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void JxLineEdit::focusInEvent(QFocusEvent* e)
{
    // The input method opens only for the fields that want it; numbers
    // and codes are typed in Latin letters and digits.
    const bool open = model_.OnFocusGained();
    const uint32_t kind = model_.Kind();
    Qt::InputMethodHints hints = Qt::ImhNone;
    if (!open) {
        hints = Qt::ImhLatinOnly | Qt::ImhNoPredictiveText;
        if (kind >= JxEditKind::kByte && kind <= JxEditKind::kDouble)
            hints |= Qt::ImhPreferNumbers;
    }
    setInputMethodHints(hints);
    QLineEdit::focusInEvent(e);
}

void JxLineEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // A menu or another window (the field's own message among them) takes
    // the focus only for a while: the field is still the one edited.
    if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
        model_.OnFocusLost();
}

void JxLineEdit::changeEvent(QEvent* e)
{
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        model_.SetEnabled(isEnabled());
        Refresh();
    }
}

void JxLineEdit::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        QLineEdit::mouseReleaseEvent(e);
        model_.OnLButtonUp();
        return;
    }
    if (e->button() == Qt::RightButton && !model_.OnRButtonUp()) {
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void JxLineEdit::contextMenuEvent(QContextMenuEvent* e)
{
    // A right click on an unchecked check-box field checks it instead.
    const uint32_t flags = model_.flags;
    if ((flags & JxEditFlag::kCheckBox) && !(flags & JxEditFlag::kChecked)) {
        e->accept();
        return;
    }
    QLineEdit::contextMenuEvent(e);
}

JxLineEdit* FindJxEdit(QDialog& dialog, std::string_view name)
{
    const QString objectName = QString::fromUtf8(name.data(), qsizetype(name.size()));
    for (QLineEdit* line : dialog.findChildren<QLineEdit*>(objectName))
        if (auto* edit = dynamic_cast<JxLineEdit*>(line))
            return edit;
    return nullptr;
}

void PlaceFaceNextToAnchor(QDialog& dialog, const QWidget& anchor)
{
    const QRect desktop = anchor.screen()->geometry();
    const QPoint topLeft = anchor.mapToGlobal(QPoint(0, 0));
    const ScreenRect around{topLeft.x(), topLeft.y(), topLeft.x() + anchor.width(),
                            topLeft.y() + anchor.height()};
    dialog.adjustSize();
    const QSize size = dialog.frameGeometry().size();
    if (const std::optional<ScreenPoint> at = PlaceNextToAnchor(around, size.width(), size.height(),
                                                                desktop.width(), desktop.height()))
        dialog.move(at->x, at->y);
}

JxDialogRules::JxDialogRules(QDialog& dialog, CjxDialog& model)
    : JxDialogEditOwner(model), dialog_(dialog), model_(model)
{
    for (QLineEdit* line : dialog.findChildren<QLineEdit*>())
        if (auto* edit = dynamic_cast<JxLineEdit*>(line))
            edit->Model().SetOwner(this);
    ApplyEnableRules();
    if (model.customFont)
        if (const std::optional<LogFont> font = model.GetDialogFont())
            dialog.setFont(qtFont(*font));
    qApp->installEventFilter(this);
}

void JxDialogRules::ApplyEnableRules()
{
    for (QLineEdit* line : dialog_.findChildren<QLineEdit*>())
        if (auto* edit = dynamic_cast<JxLineEdit*>(line))
            edit->setEnabled(model_.FieldEnabled(edit->Model().Name()));
}

JxDialogRules::~JxDialogRules()
{
    qApp->removeEventFilter(this);
    for (QLineEdit* line : dialog_.findChildren<QLineEdit*>())
        if (auto* edit = dynamic_cast<JxLineEdit*>(line))
            edit->Model().SetOwner(nullptr);
}

void JxDialogRules::MoveFocus(bool previous)
{
    QKeyEvent tab(QEvent::KeyPress, previous ? Qt::Key_Backtab : Qt::Key_Tab,
                  previous ? Qt::ShiftModifier : Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog_, &tab);
}

std::u16string JxDialogRules::Caption() const
{
    return dialog_.windowTitle().toStdU16String();
}

// The wheel's turn as the dialog's OnWheel takes it, MK_ bits for the
// buttons and keys.
int32_t JxDialogRules::OnWheel(const QWheelEvent& wheel)
{
    uint32_t keys = 0;
    const Qt::MouseButtons buttons = wheel.buttons();
    const Qt::KeyboardModifiers mods = wheel.modifiers();
    if (buttons & Qt::LeftButton)
        keys |= 0x0001;
    if (buttons & Qt::RightButton)
        keys |= 0x0002;
    if (mods & Qt::ShiftModifier)
        keys |= 0x0004;
    if (mods & Qt::ControlModifier)
        keys |= 0x0008;
    if (buttons & Qt::MiddleButton)
        keys |= 0x0010;
    const QPoint at = wheel.globalPosition().toPoint();
    return model_.OnWheel(keys, wheel.angleDelta().y(), ScreenPoint{at.x(), at.y()});
}

bool JxDialogRules::eventFilter(QObject* watched, QEvent* e)
{
    // A turn no control took reaches the dialog.
    if (e->type() == QEvent::Wheel && watched == &dialog_)
        return OnWheel(*static_cast<QWheelEvent*>(e)) != 0;
    if (e->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &dialog_)
        return false;
    // Enter is left to edits (and from them to the dialog); on anything
    // else it moves the focus on instead of pressing a button.
    QWidget* focus = QApplication::focusWidget();
    if (focus && (widget != focus || IsEdit(focus)))
        return false;
    MoveFocus(false);
    return true;
}
