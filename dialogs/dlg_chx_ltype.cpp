/*
 * Runs a modal dialog that edits the caller's model in place: one combo chooses a line pattern,
 * another a width class, and four read-only fields show the model's numbers. A change in either
 * combo goes to the model first, and the fields are then filled again from it. The patterns are
 * painted in two places, by a delegate for the open list and by a combo subclass for the closed
 * field; both ask the model for the pen style of a row.
 */
#include "dialogs/dlg_chx_ltype.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>

#include "dialogs/model/dlg_chx_ltype.h"

namespace {

QString toQString(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Styles outside 1 to 4, negative ones included, give a solid line, so an unknown style still
// draws something.
Qt::PenStyle penStyleOf(int32_t style)
{
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

// The combo's closed field draws the chosen pattern too.
class PatternCombo : public QComboBox {
public:
    PatternCombo(const CDlgChxLtype& model, QWidget* parent) : QComboBox(parent), model_(model) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        QPainter painter(this);
        // The wide right margin keeps the line clear of the drop-down arrow. A combo 160 wide has
        // a field from x = 2 to 135, and the line runs from 10 to 127.
        const QRect field = rect().adjusted(2, 2, -24, -2);
        painter.setPen(QPen(Qt::black, 1, penStyleOf(model_.PenStyle(currentIndex()))));
        const int y = field.center().y();
        painter.drawLine(field.left() + 8, y, field.right() - 8, y);
    }

private:
    const CDlgChxLtype& model_;
};

} // namespace

// Paints the whole item without calling the base class, so background, frame and focus must be
// drawn here, the background first because it covers the full item.
void LinePatternDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    painter->save();
    const QRect item = option.rect.adjusted(2, 2, -2, -2);
    painter->fillRect(option.rect, option.palette.base());
    const bool chosen = (option.state & QStyle::State_Selected) != 0;
    const QColor blue(0, 0, 255);
    // An item that is not chosen has its frame drawn in the background colour, so it does not
    // show.
    painter->setPen(QPen(chosen ? blue : option.palette.base().color(), 1));
    // drawRect covers one pixel more than the width it is given. For an item 100 wide the inset
    // rectangle is 96, grows to 99 here, and the outline ends on the item's last pixel.
    painter->drawRect(item.adjusted(-2, -2, 1, 1));
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(blue, 1));
        painter->drawRect(item.adjusted(-1, -1, 0, 0));
    }
    painter->setPen(QPen(Qt::black, 1, penStyleOf(model_.PenStyle(index.row()))));
    const int y = item.center().y();
    painter->drawLine(item.left() + 8, y, item.right() - 8, y);
    painter->restore();
}

QSize LinePatternDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The item texts are empty, so the base height alone could be too low for the frames and the
    // line.
    size.setHeight(std::max(size.height(), 18));
    return size;
}

bool RunChxLtypeFace(QWidget* parent, CDlgChxLtype& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("線種変更"));
    auto* form = new QFormLayout(&dialog);

    auto* pattern = new PatternCombo(model, &dialog);
    pattern->setObjectName(QStringLiteral("lineType"));
    // The rows need no text: the row number is the line type, and painting works from that alone.
    for (int32_t i = 0; i < model.LineTypeCount(); ++i)
        pattern->addItem(QString());
    pattern->setItemDelegate(new LinePatternDelegate(model, pattern));
    pattern->setMinimumWidth(160);
    form->addRow(QStringLiteral("線種パターン"), pattern);
    const auto shown = [&dialog](const char* name) {
        auto* edit = new QLineEdit(&dialog);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        return edit;
    };
    QLineEdit* number = shown("lineTypeNumber");
    form->addRow(QStringLiteral("線種No."), number);

    auto* classes = new QComboBox(&dialog);
    classes->setObjectName(QStringLiteral("widthClass"));
    for (int32_t i = 0; i < model.WidthClassCount(); ++i)
        classes->addItem(toQString(CDlgChxLtype::WidthClassText(i)));
    form->addRow(QStringLiteral("線幅No."), classes);
    QLineEdit* width = shown("width");
    form->addRow(toQString(model.WidthLabel()), width);
    QLineEdit* minimum = shown("minimum");
    form->addRow(toQString(model.MinimumLabel()), minimum);
    QLineEdit* maximum = shown("maximum");
    form->addRow(toQString(model.MaximumLabel()), maximum);

    const auto show = [&] {
        number->setText(QString::number(model.lineTypeNumber));
        width->setText(QString::number(model.width));
        minimum->setText(QString::number(model.minimum));
        maximum->setText(QString::number(model.maximum));
    };
    // Both indexes are set before the signals are connected, so opening the dialog does not run
    // the model's change handlers; show() then fills the fields once.
    pattern->setCurrentIndex(model.lineType);
    classes->setCurrentIndex(model.widthClass);
    show();
    QObject::connect(pattern, &QComboBox::currentIndexChanged, &dialog, [&](int index) {
        model.OnLineTypeChanged(index);
        show();
    });
    QObject::connect(classes, &QComboBox::currentIndexChanged, &dialog, [&](int index) {
        model.OnWidthClassChanged(index);
        show();
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    // When OnOK returns false the dialog stays open with the user's choices as they are.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (model.OnOK())
            dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return dialog.exec() == QDialog::Accepted;
}
