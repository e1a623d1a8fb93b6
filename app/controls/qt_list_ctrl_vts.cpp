/*
 * Shows the vertex list model in a table and lays one reusable line edit over the cell being
 * edited. Rows travel from the model to the table through showModel and showRow, which raise
 * showing_ so that the itemChanged handler does not take their writes for clicks on a check box.
 * An edit starts in EditCell, which scrolls, asks the model to open it and then shows the editor;
 * the editor's keys and focus loss end it through EndEdit or CancelEdit. Both return at once
 * unless the model has an edit open, because hiding the editor can call EndEdit a second time.
 */
#include "app/controls/qt_list_ctrl_vts.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

QString toQString(std::u16string_view text)
{
    // The length goes along because a string_view need not end in a null.
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

} // namespace

// ---------------------------------------------------------------------------

QtEditItem::QtEditItem(QtListCtrlVts& list) : QLineEdit(list.viewport()), list_(list)
{
    setObjectName(QStringLiteral("100"));
    setFont(list.font());
}

// Both keys are eaten even when no cell is being edited.
void QtEditItem::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: list_.EndEdit(true); return;
    case Qt::Key_Escape: list_.CancelEdit(); return;
    default: QLineEdit::keyPressEvent(e);
    }
}

// Also runs when hideEditor hides an editor that still has the focus, so EndEdit must cope with
// being called while an edit is closing.
void QtEditItem::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    list_.EndEdit(true);
}

// ---------------------------------------------------------------------------

QtListCtrlVts::QtListCtrlVts(QWidget* parent) : QTableWidget(parent)
{
    verticalHeader()->hide();
    // Qt's own cell editor stays shut; the double click belongs to EditCell.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The editor's cell scrolls into view by pixels, as the model counts.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setShowGrid(false);
    // A check box the user clicks is the model's check mark.
    QObject::connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // The signal fires for text and alignment changes too, and for the writes of showRow,
        // which showing_ filters out.
        if (showing_ || item->column() != 0 || size_t(item->row()) >= model_.rows.size())
            return;
        model_.rows[size_t(item->row())].checked = item->checkState() == Qt::Checked;
    });
}

// The editor goes while the list is whole: losing the focus calls it.
QtListCtrlVts::~QtListCtrlVts()
{
    delete editor_;
}

void QtListCtrlVts::FillVertices(std::span<const tagDVT2D> points)
{
    model_.FillVertices(points, viewport()->width());
    showModel();
}

void QtListCtrlVts::showModel()
{
    showing_ = true;
    setShowGrid(model_.extendedStyle & VtsStyle::kGridLines);
    setSelectionBehavior((model_.extendedStyle & VtsStyle::kFullRowSelect)
                             ? QAbstractItemView::SelectRows
                             : QAbstractItemView::SelectItems);
    setColumnCount(int(model_.columns.size()));
    for (size_t c = 0; c < model_.columns.size(); ++c) {
        const VtsColumn& column = model_.columns[c];
        auto* header = new QTableWidgetItem(toQString(column.title));
        header->setTextAlignment(column.rightAligned ? Qt::AlignRight | Qt::AlignVCenter
                                                     : Qt::AlignLeft | Qt::AlignVCenter);
        setHorizontalHeaderItem(int(c), header);
        setColumnWidth(int(c), column.width);
    }
    // Surplus rows go here; the items of the rows that remain are reused by showRow.
    setRowCount(int(model_.rows.size()));
    for (size_t r = 0; r < model_.rows.size(); ++r)
        showRow(int32_t(r));
    showing_ = false;
}

void QtListCtrlVts::showRow(int32_t row)
{
    // The value found is put back at the end: a call from showModel leaves the flag up, one from
    // EndEdit leaves it down.
    const bool wasShowing = showing_;
    // Without the flag, setText on a new item in column 0 would reach the handler while the item
    // is still unchecked, and would clear the very model mark that r.checked reads a few lines
    // below.
    showing_ = true;
    const VtsRow& r = model_.rows[size_t(row)];
    // Stops at the shorter of the two, since the alignment is read from the column of the same
    // index.
    for (size_t c = 0; c < r.cells.size() && c < model_.columns.size(); ++c) {
        QTableWidgetItem* it = item(row, int(c));
        if (!it) {
            it = new QTableWidgetItem;
            setItem(row, int(c), it);
        }
        it->setText(toQString(r.cells[c]));
        it->setTextAlignment(model_.columns[c].rightAligned ? Qt::AlignRight | Qt::AlignVCenter
                                                            : Qt::AlignLeft | Qt::AlignVCenter);
        // ItemIsEditable is left out on purpose of the set, so Qt cannot open an editor of its own
        // on the cell.
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (c == 0 && (model_.extendedStyle & VtsStyle::kCheckBoxes)) {
            flags |= Qt::ItemIsUserCheckable;
            it->setCheckState(r.checked ? Qt::Checked : Qt::Unchecked);
        }
        it->setFlags(flags);
    }
    showing_ = wasShowing;
}

// Read from the table and not from the model, because the user can drag the header's dividers.
std::vector<int32_t> QtListCtrlVts::columnWidths() const
{
    std::vector<int32_t> widths;
    for (int c = 0; c < columnCount(); ++c)
        widths.push_back(columnWidth(c));
    return widths;
}

// Works in viewport pixels. A false return can still leave the list scrolled, since the row is
// brought into view before the column is examined.
bool QtListCtrlVts::EditCell(int32_t row, int32_t column)
{
    if (row < 0 || row >= rowCount())
        return false;
    // The scroll ranges follow the rows only at the next layout.
    executeDelayedItemsLayout();
    updateGeometries();
    // The row fully visible first.
    const int32_t height = viewport()->height();
    int32_t top = rowViewportPosition(row);
    const int32_t rowHeight = this->rowHeight(row);
    QScrollBar* vertical = verticalScrollBar();
    // With a height of 200 and rows of 20, a row at 190 scrolls by 190 + 20 - 200 = 10 and ends at
    // 180; one at -15 scrolls by -15 and ends at 0. The bar clamps its value, so top follows the
    // distance really moved.
    if (top < 0 || top + rowHeight > height) {
        const int before = vertical->value();
        vertical->setValue(before + (top < 0 ? top : top + rowHeight - height));
        top -= vertical->value() - before;
    }
    const std::vector<int32_t> widths = columnWidths();
    int32_t total = 0;
    for (int32_t w : widths)
        total += w;
    const int32_t left = -horizontalOffset();
    const std::optional<VtsCellPlacement> place =
        PlaceVtsCell({left, top, left + total, top + rowHeight}, widths, column,
                     {0, 0, viewport()->width(), height});
    if (!place)
        return false;
    DcRect cell = place->cell;
    // What the scroll bars could not take stays in the cell's place.
    if (place->scrollX != 0) {
        // The cell is given as it lies after the whole scroll. If 50 is asked and the bar moves
        // 30, the missing 20 shifts the cell to the right.
        QScrollBar* bar = horizontalScrollBar();
        const int before = bar->value();
        bar->setValue(before + place->scrollX);
        const int32_t missed = place->scrollX - (bar->value() - before);
        cell.left += missed;
        cell.right += missed;
    }
    if (place->scrollY != 0) {
        const int before = vertical->value();
        vertical->setValue(before + place->scrollY);
        const int32_t missed = place->scrollY - (vertical->value() - before);
        cell.top += missed;
        cell.bottom += missed;
    }
    // The model must accept first: the text and rectangle used below come from its edit record.
    if (!model_.EditCell(row, column, cell))
        return false;
    if (!editor_)
        editor_ = new QtEditItem(*this);
    const DcRect& r = model_.editor.rect;
    editor_->setText(toQString(model_.editor.text));
    editor_->setGeometry(r.left, r.top, r.width(), r.height());
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
    editor_->selectAll();
    // EndEdit passes this flag to the model, so only typing from here on counts as a change.
    editor_->setModified(false);
    return true;
}

void QtListCtrlVts::EndEdit(bool commit)
{
    if (!editor_ || !model_.editor.Editing())
        return;
    model_.editor.text = editor_->text().toStdU16String();
    model_.editor.modified = editor_->isModified();
    // Kept before the model ends the edit, so that the redraw does not depend on a finished edit
    // record.
    const int32_t row = model_.editor.row;
    model_.EndEdit(commit);
    showRow(row);
    hideEditor();
}

void QtListCtrlVts::CancelEdit()
{
    if (!editor_ || !model_.editor.Editing())
        return;
    // Typed text enters the model only in EndEdit, so there is no row to redraw here.
    model_.CancelEdit();
    hideEditor();
}

void QtListCtrlVts::hideEditor()
{
    // Asked before hiding, which takes the focus away. When the edit ended because the user moved
    // to another widget this is false, and the table does not pull the focus back.
    const bool hadFocus = editor_->hasFocus();
    editor_->setModified(false);
    editor_->hide();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

void QtListCtrlVts::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableWidget::mouseDoubleClickEvent(e);
    const QPoint at = e->position().toPoint();
    // Only the first row under the point is looked at.
    const int row = rowAt(at.y());
    if (row < 0)
        return;
    // Scrolled by 30, the columns start at -30, so a click at x = 20 lies 50 pixels into them.
    const int32_t column = VtsColumnAt(-horizontalOffset(), columnWidths(), at.x());
    // Column 0 carries the check box and opens no editor.
    if (column == 1 || column == 2)
        (void)EditCell(row, column); // a cell it cannot place stays as it is
}
