/*
 * Puts a QComboBox in front of a ComboBoxModel that it owns. User input goes from the Qt events to
 * the model, or to its CjxComboBox side where it has one, and Refresh brings the model's items,
 * selection, text and colours back into the widget. The refreshing_ flag and a signal blocker keep
 * that way back from being taken for input. Owner-drawn models paint both list items and the
 * closed field through DrawComboItem. The model knows the box as its face from the constructor
 * until the destructor, which detaches it first.
 */
#include "app/controls/qt_jx_combo.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include "platform/qt_raster_dc.h"

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

QColor toQColor(Color c)
{
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

// Items of an owner-drawn model, drawn by the model.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    // Only a reference is kept: the box owns the model, and the delegate is the box's child.
    OwnerDrawDelegate(const ComboBoxModel& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model)
    {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        ComboDrawItem item;
        item.item = index.row();
        // QRect's right() and bottom() name the last pixel inside, while DcRect ends one past it.
        // An item at left 10 with width 50 has right() 59 and is passed on as 10 to 60.
        item.rect = {option.rect.left(), option.rect.top(), option.rect.right() + 1,
                     option.rect.bottom() + 1};
        item.selected = (option.state & QStyle::State_Selected) != 0;
        // A selected row counts as focused even if the view has not given it the focus state.
        item.focused = (option.state & QStyle::State_HasFocus) != 0 || item.selected;
        item.disabled = !(option.state & QStyle::State_Enabled);
        DrawComboItem(*painter, model_, item);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int32_t height = model_.MeasureItemHeight();
        // A height of 0 or less means the model has no wish, and the style's own height stays.
        if (height > 0)
            size.setHeight(height);
        return size;
    }

private:
    const ComboBoxModel& model_;
};

} // namespace

int32_t PrimaryMonitorScalePercent()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // 96 dpi counts as 100 percent: 120 dpi gives 125 and 144 dpi gives 150. Without a screen the
    // answer is 100.
    return screen ? int32_t(screen->logicalDotsPerInchX() / 96.0 * 100.0) : 100;
}

// Lets the model draw into an image of the item's size, then copies that image to the item's
// place. The model therefore works from (0, 0), whether the item is a row of the list or the
// closed field.
void DrawComboItem(QPainter& painter, const ComboBoxModel& model, const ComboDrawItem& item)
{
    const DcRect& r = item.rect;
    if (r.isEmpty())
        return;
    QtRasterDC dc(r.width(), r.height(), SysColour::kWindow);
    LogFont font = dc.font();
    // QFontInfo gives the pixel size really in use, even for a font set in points, where QFont
    // itself reports -1. The minus sign follows the GDI rule that a negative height is the
    // character height without internal leading.
    font.height = -QFontInfo(painter.font()).pixelSize();
    dc.selectFont(font);
    ComboDrawItem local = item;
    local.rect = {0, 0, r.width(), r.height()};
    model.DrawItem(dc, local);
    painter.drawImage(QPoint(r.left, r.top), dc.image());
}

// The palette is saved in plain_ before any state colour is set, as the base to which Refresh
// returns. The model gets its face before Subclass runs, and the first Refresh comes last, when
// the filter and the connections are in place.
QtComboBox::QtComboBox(std::unique_ptr<ComboBoxModel> model, QWidget* parent)
    : QComboBox(parent), model_(std::move(model)), plain_(palette())
{
    setObjectName(QString::fromStdString(model_->Name()));
    setEditable(model_->Style().editable);
    setInsertPolicy(QComboBox::NoInsert);
    setFocusPolicy(model_->Style().tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    if (model_->Style().ownerDraw != OwnerDraw::None)
        setItemDelegate(new OwnerDrawDelegate(*model_, this));
    model_->SetFace(this);
    if (CjxComboBox* family = Family())
        family->Subclass();
    if (QLineEdit* edit = lineEdit()) {
        edit->installEventFilter(this);
        // textEdited reports the user's typing but not setText, so text written by Refresh doesn't
        // come back to the model as an edit.
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (CjxComboBox* family = Family())
                family->OnEditTextChanged(text.toStdU16String());
        });
    }
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (refreshing_)
            return;
        // A choice in the open list reaches the model once the list has
        // closed: what the model opens (the colour dialog) must not find
        // the list's popup still taking the input.
        if (QApplication::activePopupWidget())
            QTimer::singleShot(0, this, [this, index] { model_->OnUserSelect(index); });
        else
            model_->OnUserSelect(index);
    });
    Refresh();
}

QtComboBox::~QtComboBox()
{
    // The face is cleared before Destroy, so the model no longer holds this box while it is being
    // taken down. The model itself still lives here, since members are destroyed after the
    // destructor's body.
    model_->SetFace(nullptr);
    if (CjxComboBox* family = Family())
        family->Destroy();
}

CjxComboBox* QtComboBox::Family() const
{
    // Null for a model of another kind; the handlers then fall back to QComboBox's own behaviour.
    return dynamic_cast<CjxComboBox*>(model_.get());
}

// Compares the number and texts of the items and rebuilds the list only on a difference. clear()
// would also drop the current index and the edit text, which a mere change of colour or selection
// should not cost.
void QtComboBox::SyncItems()
{
    const auto& items = model_->Items();
    bool same = count() == int(items.size());
    for (int i = 0; same && i < count(); ++i)
        same = itemText(i).toStdU16String() == items[size_t(i)].text;
    if (same)
        return;
    clear();
    for (const auto& item : items)
        addItem(toQString(item.text));
}

void QtComboBox::Refresh()
{
    // A call that arrives while the widget is being updated returns at once, so a setter below
    // that leads back here can't start a second pass.
    if (refreshing_)
        return;
    refreshing_ = true;
    const QSignalBlocker block(this);
    SyncItems();
    // Has to follow SyncItems, as the index refers to the new list. An index of -1 leaves nothing
    // selected.
    setCurrentIndex(model_->Selected());
    setEnabled(model_->Enabled());
    if (model_->droppedWidth > 0)
        view()->setMinimumWidth(model_->droppedWidth);
    CjxComboBox* family = Family();
    if (QLineEdit* edit = lineEdit()) {
        const std::u16string text = family ? family->Text() : model_->WindowText();
        // Equal text is not set again, because setText moves the cursor to the end and clears the
        // selection and the undo history.
        if (edit->text().toStdU16String() != text)
            edit->setText(toQString(text));
    }
    // Each pass starts from the saved palette, so the colours of an earlier state vanish when
    // StateColoursFor has none to give.
    QPalette colours = plain_;
    StateColours state;
    if (family && family->StateColoursFor(model_->Enabled(), view()->isVisible(), state)) {
        colours.setColor(QPalette::Base, toQColor(state.background));
        colours.setColor(QPalette::Button, toQColor(state.background));
        colours.setColor(QPalette::Text, toQColor(state.text));
        colours.setColor(QPalette::ButtonText, toQColor(state.text));
    }
    setPalette(colours);
    if (QLineEdit* edit = lineEdit())
        edit->setPalette(colours);
    refreshing_ = false;
    update();
}

void QtComboBox::CloseList()
{
    hidePopup();
}

int32_t QtComboBox::TextWidth(std::u16string_view text) const
{
    return fontMetrics().horizontalAdvance(toQString(text));
}

int32_t QtComboBox::ScrollBarWidth() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

int32_t QtComboBox::StandardSelectionHeight() const
{
    // A standard drop-down list with the parent's font.
    QComboBox standard(parentWidget());
    // The font is set explicitly so that the height follows the parent's font and not one given to
    // this box. The temporary box is only measured and goes at the end of the call.
    standard.setFont(parentWidget() ? parentWidget()->font() : font());
    standard.setVisible(false);
    return standard.sizeHint().height();
}

// Qt places and sizes the list first; its geometry is then corrected if droppedHeight_ is set.
// That height includes the box: with 200 and a box 24 high, a list directly below gets 176 pixels.
// The early return also covers a view whose window is the box's own, where setting the geometry
// would resize the wrong window.
void QtComboBox::showPopup()
{
    QComboBox::showPopup();
    QWidget* list = view()->window();
    if (droppedHeight_ <= 0 || !list || list == window() || !list->isVisible())
        return;
    // The box's own height counts; at least one item stays in view.
    const int frame = list->height() - view()->viewport()->height();
    const int least = frame + std::max(1, view()->sizeHintForRow(0));
    QRect r = list->geometry();
    const QRect box(mapToGlobal(QPoint(0, 0)), size());
    // The list's top tells on which side Qt opened it. Below the box the top edge stays and the
    // bottom moves; above it the bottom edge stays, so the list keeps touching the box.
    if (r.top() >= box.center().y())
        r.setBottom(std::max(box.top() + droppedHeight_, r.top() + least) - 1); // below the box
    else
        r.setTop(r.bottom() + 1 - std::max(droppedHeight_ - box.height(), least)); // above it
    list->setGeometry(r);
}

void QtComboBox::CloseInputMethod()
{
    QWidget* field = lineEdit() ? static_cast<QWidget*>(lineEdit()) : this;
    // Ends a composition under way before the platform is told.
    if (field->hasFocus())
        QGuiApplication::inputMethod()->reset();
    // Stays off until focusInEvent sets it again for the edit field.
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    if (field->hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

QSize QtComboBox::sizeHint() const
{
    QSize size = QComboBox::sizeHint();
    // The model's height can only raise the hint, never push it below what the style needs.
    if (model_->selectionFieldHeight > 0)
        size.setHeight(std::max(size.height(), int(model_->selectionFieldHeight)));
    return size;
}

QSize QtComboBox::minimumSizeHint() const
{
    return QComboBox::minimumSizeHint();
}

// For owner-drawn models the style draws just the frame and the arrow; the model fills the edit
// field's rectangle. inField tells the model that this is the closed field and not a row of the
// list.
void QtComboBox::paintEvent(QPaintEvent* e)
{
    if (model_->Style().ownerDraw == OwnerDraw::None) {
        QComboBox::paintEvent(e);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    ComboDrawItem item;
    // Without a selection the index handed to the model is whatever Selected() returns for that
    // case, so DrawItem has to cope with it.
    item.item = model_->Selected();
    item.rect = {field.left(), field.top(), field.right() + 1, field.bottom() + 1};
    item.focused = hasFocus();
    item.selected = hasFocus();
    item.disabled = !isEnabled();
    item.inField = true;
    DrawComboItem(painter, *model_, item);
}

// A false from OnLButtonDown means the press is used up and the list doesn't open. While the list
// is showing, the family isn't asked.
void QtComboBox::mousePressEvent(QMouseEvent* e)
{
    CjxComboBox* family = Family();
    if (family && e->button() == Qt::LeftButton && !view()->isVisible()) {
        if (!family->OnLButtonDown()) {
            e->accept();
            return;
        }
    }
    QComboBox::mousePressEvent(e);
}

void QtComboBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    CjxComboBox* family = Family();
    if (family && !family->OnLButtonDblClk()) {
        e->accept();
        return;
    }
    QComboBox::mouseDoubleClickEvent(e);
}

void QtComboBox::mouseReleaseEvent(QMouseEvent* e)
{
    CjxComboBox* family = Family();
    // The sense is the reverse of the left button's: here true means the family has used the
    // click.
    if (family && e->button() == Qt::RightButton && family->OnRButtonUp()) {
        e->accept();
        return;
    }
    QComboBox::mouseReleaseEvent(e);
}

// In a family box without an edit field and with its list closed, the keys go to OnKeyDown and not
// to Qt, so arrows and typed letters don't change the selection by Qt's rules. Tab and Backtab are
// let through to the base class.
void QtComboBox::keyPressEvent(QKeyEvent* e)
{
    CjxComboBox* family = Family();
    if (family && !view()->isVisible() && !lineEdit()) {
        if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
            QComboBox::keyPressEvent(e);
            return;
        }
        family->OnKeyDown();
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void QtComboBox::focusInEvent(QFocusEvent* e)
{
    // A commit closed the input method; back in the field the user may
    // open it again.
    if (QLineEdit* edit = lineEdit())
        edit->setAttribute(Qt::WA_InputMethodEnabled, true);
    // The attribute is set again before the base class handles the focus. Font boxes are told
    // last, through OnFocusOrDrop.
    QComboBox::focusInEvent(e);
    if (auto* font = dynamic_cast<CkFontComboBox*>(model_.get()))
        font->OnFocusOrDrop();
}

// Watches the edit field of a family box: Tab, Enter, loss of focus and mouse clicks reach the
// family before the field acts on them. Returning true keeps the event from the field; the other
// branches let it go on.
bool QtComboBox::eventFilter(QObject* watched, QEvent* e)
{
    CjxComboBox* family = Family();
    QLineEdit* edit = lineEdit();
    if (!family || watched != edit)
        return QComboBox::eventFilter(watched, e);
    // May be null, so each use checks it; committing the text and the Tab handling don't depend on
    // it.
    CjxComboEdit* field = family->Edit();
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (family->flags & JxComboFlag::kTabMoves)) {
            const bool back =
                key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            // Without an owner to move the focus, the dialog's own order does.
            if (family->Owner())
                family->OnTabKey(back);
            else
                focusNextPrevChild(!back);
            return true;
        }
        // The key ends here after the model has taken the text, so it doesn't go on to a dialog's
        // default button. Refresh then shows what the model made of the input.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && field) {
            field->OnComboEnter();
            Refresh();
            return true;
        }
        // The family only takes note of the key; the field still handles it below.
        if (field)
            field->OnComboKey();
    } else if (e->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
        // The edit field's loss first, then the box's own: it commits.
        if (field)
            field->OnComboFocusLost(int32_t(edit->selectionStart()),
                                    int32_t(edit->selectionStart() + edit->selectedText().size()));
        // A loss of focus to a popup, such as the box's own list, doesn't come this far: the edit
        // is not over then and nothing is committed.
        family->CommitText();
        Refresh();
    } else if (e->type() == QEvent::MouseButtonPress) {
        // The result is not used, unlike in mousePressEvent: the press still reaches the field,
        // which needs it to place the cursor.
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            family->OnLButtonDown();
    } else if (e->type() == QEvent::ContextMenu &&
               static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Mouse) {
        // The box's right click (the look back, the check toggled) before
        // the field's own menu; the platform sends this once per click.
        if (family->OnRButtonUp())
            return true;
    }
    return QComboBox::eventFilter(watched, e);
}
