#include "app/controls/qt_jx_edit.h"

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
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

// Tab (with or without Shift) belongs to the field before the focus chain
// sees it; true when `e` was one.
bool TabToField(CjxEdit& field, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(e);
    if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    (void)field.OnChar(u'\t', back);
    return true;
}

// The input method opens only for the fields that want it; numbers and
// codes are typed in Latin letters and digits.
Qt::InputMethodHints HintsOnFocus(CjxEdit& field)
{
    const bool open = field.OnFocusGained();
    const uint32_t kind = field.Kind();
    Qt::InputMethodHints hints = Qt::ImhNone;
    if (!open) {
        hints = Qt::ImhLatinOnly | Qt::ImhNoPredictiveText;
        if (kind >= JxEditKind::kByte && kind <= JxEditKind::kDouble)
            hints |= Qt::ImhPreferNumbers;
    }
    return hints;
}

// `plain` with the field's state look, if any.
QPalette StateLook(const CjxEdit& field, QPalette plain)
{
    StateColours state;
    if (field.StateColoursFor(state)) {
        const auto toQColor = [](Color c) { return QColor(redOf(c), greenOf(c), blueOf(c)); };
        plain.setColor(QPalette::Base, toQColor(state.background));
        plain.setColor(QPalette::Text, toQColor(state.text));
    }
    return plain;
}

// A menu or another window (the field's own message among them) takes
// the focus only for a while: the field is still the one edited.
bool LeavesTheField(const QFocusEvent& e)
{
    return e.reason() != Qt::PopupFocusReason && e.reason() != Qt::ActiveWindowFocusReason;
}

// A right click on an unchecked check-box field checks it instead of
// opening the menu.
bool ChecksInsteadOfMenu(const CjxEdit& field)
{
    return (field.flags & JxEditFlag::kCheckBox) && !(field.flags & JxEditFlag::kChecked);
}

std::optional<ScreenPoint> TopLeftOnScreen(const QWidget& widget)
{
    if (!widget.isVisible())
        return std::nullopt;
    const QPoint at = widget.mapToGlobal(QPoint(0, 0));
    return ScreenPoint{at.x(), at.y()};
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
    setPalette(StateLook(model_, plain_));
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

bool JxLineEdit::FirstCharacterHidden() const
{
    // The line scrolls once the caret would pass the right edge of the
    // text area (the frame's contents less the line's own 2-pixel margins).
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                               .marginsRemoved(textMargins());
    const int caretX = fontMetrics().horizontalAdvance(text().left(cursorPosition()));
    return caretX + 1 > contents.width() - 2 * 2;
}

std::optional<ScreenPoint> JxLineEdit::ScreenTopLeft() const
{
    return TopLeftOnScreen(*this);
}

void JxLineEdit::TakeFocus()
{
    // Taking the focus brings the field's window forward, as after a
    // dialog over it has closed.
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

bool JxLineEdit::event(QEvent* e)
{
    if (TabToField(model_, e))
        return true;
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
    const CjxEdit::Typed typed = model_.OnChar(c, shift);
    if (typed == CjxEdit::Typed::ToDialog) {
        e->ignore(); // on to the dialog, whose default button takes it
        return;
    }
    if (typed != CjxEdit::Typed::Insert) {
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
    setInputMethodHints(HintsOnFocus(model_));
    QLineEdit::focusInEvent(e);
}

void JxLineEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (LeavesTheField(*e))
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
    if (ChecksInsteadOfMenu(model_)) {
        e->accept();
        return;
    }
    QLineEdit::contextMenuEvent(e);
}

// ---------------------------------------------------------------------------
// Multi-line field

JxTextEdit::JxTextEdit(const QString& name, QWidget* parent)
    : QPlainTextEdit(parent), model_(name.toStdString()), plain_(palette())
{
    setObjectName(name);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    model_.SetFace(this);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_)
            model_.OnTextChanged(FieldText());
    });
}

std::u16string JxTextEdit::FieldText() const
{
    return toPlainText().replace(u'\n', QStringLiteral("\r\n")).toStdU16String();
}

int32_t JxTextEdit::FieldPosition(int position) const
{
    // Each line break before it is one character more there (CR LF).
    return int32_t(position + toPlainText().left(position).count(u'\n'));
}

void JxTextEdit::ShowText(std::u16string_view text)
{
    showing_ = true;
    setPlainText(toQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    showing_ = false;
}

void JxTextEdit::Refresh()
{
    setPalette(StateLook(model_, plain_));
    viewport()->update();
}

void JxTextEdit::Beep()
{
    QApplication::beep();
}

void JxTextEdit::SelectAll()
{
    if (hasFocus())
        selectAll();
}

void JxTextEdit::SetTextLimit(int32_t length)
{
    textLimit_ = std::max(0, length);
}

std::optional<ScreenPoint> JxTextEdit::ScreenTopLeft() const
{
    return TopLeftOnScreen(*this);
}

void JxTextEdit::TakeFocus()
{
    // Taking the focus brings the field's window forward, as after a
    // dialog over it has closed.
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void JxTextEdit::setVisible(bool visible)
{
    QPlainTextEdit::setVisible(visible);
    model_.SetShown(!isHidden());
}

bool JxTextEdit::event(QEvent* e)
{
    if (TabToField(model_, e))
        return true;
    return QPlainTextEdit::event(e);
}

void JxTextEdit::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // A field at its line cap takes no further line.
    if (enter && model_.maxLines > 0) {
        switch (model_.OnMultiLineEnter(FieldPosition(textCursor().selectionEnd()))) {
        case CjxEdit::LineBreak::Insert: break;
        case CjxEdit::LineBreak::Drop: e->accept(); return;
        case CjxEdit::LineBreak::DropCaretToEnd:
            moveCursor(QTextCursor::End);
            e->accept();
            return;
        }
    }
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const char16_t c = enter ? char16_t(u'\r') : TypedChar(*e);
    if (c == 0) {
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    // Enter that the field's rules leave alone makes a new line here.
    const CjxEdit::Typed typed = model_.OnChar(c, shift);
    if (typed != CjxEdit::Typed::Insert && typed != CjxEdit::Typed::ToDialog) {
        e->accept();
        return;
    }
    // The limit counts the field's text, a line break as two characters.
    if ((c >= u' ' || enter) && textLimit_ > 0 && !textCursor().hasSelection() &&
        int32_t(FieldText().size()) + (enter ? 2 : 1) > textLimit_) {
        model_.OnTextLimitReached(textLimit_);
        e->accept();
        return;
    }
    if (enter) {
        // A plain line break, also with Shift.
        insertPlainText(QStringLiteral("\n"));
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void JxTextEdit::focusInEvent(QFocusEvent* e)
{
    setInputMethodHints(HintsOnFocus(model_));
    QPlainTextEdit::focusInEvent(e);
}

void JxTextEdit::focusOutEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusOutEvent(e);
    if (LeavesTheField(*e))
        model_.OnFocusLost();
}

void JxTextEdit::changeEvent(QEvent* e)
{
    QPlainTextEdit::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        model_.SetEnabled(isEnabled());
        Refresh();
    }
}

void JxTextEdit::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        QPlainTextEdit::mouseReleaseEvent(e);
        model_.OnLButtonUp();
        return;
    }
    if (e->button() == Qt::RightButton && !model_.OnRButtonUp()) {
        e->accept();
        return;
    }
    QPlainTextEdit::mouseReleaseEvent(e);
}

void JxTextEdit::contextMenuEvent(QContextMenuEvent* e)
{
    if (ChecksInsteadOfMenu(model_)) {
        e->accept();
        return;
    }
    QPlainTextEdit::contextMenuEvent(e);
}

void JxTextEdit::wheelEvent(QWheelEvent* e)
{
    // A multi-line field keeps every turn, also one at the end of its
    // text: the dialog behind it does not see it.
    QPlainTextEdit::wheelEvent(e);
    e->accept();
}

// ---------------------------------------------------------------------------

CjxEdit* JxEditOf(QWidget* widget)
{
    if (auto* line = dynamic_cast<JxLineEdit*>(widget))
        return &line->Model();
    if (auto* text = dynamic_cast<JxTextEdit*>(widget))
        return &text->Model();
    return nullptr;
}

JxLineEdit* FindJxEdit(QDialog& dialog, std::string_view name)
{
    const QString objectName = QString::fromUtf8(name.data(), qsizetype(name.size()));
    for (QLineEdit* line : dialog.findChildren<QLineEdit*>(objectName))
        if (auto* edit = dynamic_cast<JxLineEdit*>(line))
            return edit;
    return nullptr;
}

CjxEdit* FindJxEditModel(QDialog& dialog, std::string_view name)
{
    const QString objectName = QString::fromUtf8(name.data(), qsizetype(name.size()));
    for (QWidget* widget : dialog.findChildren<QWidget*>(objectName))
        if (CjxEdit* field = JxEditOf(widget))
            return field;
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
    : DlgBaseEditOwner(model), dialog_(dialog), model_(model)
{
    for (QWidget* widget : dialog.findChildren<QWidget*>())
        if (CjxEdit* field = JxEditOf(widget))
            field->SetOwner(this);
    ApplyEnableRules();
    if (model.customFont)
        if (const std::optional<LogFont> font = model.GetDialogFont())
            dialog.setFont(qtFont(*font));
    qApp->installEventFilter(this);
}

void JxDialogRules::ApplyEnableRules()
{
    for (QWidget* widget : dialog_.findChildren<QWidget*>())
        if (const CjxEdit* field = JxEditOf(widget))
            widget->setEnabled(model_.FieldEnabled(field->Name()));
}

JxDialogRules::~JxDialogRules()
{
    qApp->removeEventFilter(this);
    for (QWidget* widget : dialog_.findChildren<QWidget*>())
        if (CjxEdit* field = JxEditOf(widget))
            field->SetOwner(nullptr);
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
