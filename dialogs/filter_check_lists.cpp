/*
 * Shows a filter list as a one-column tree and leaves every decision about marks to the model.
 * Fill makes an item for each model row; a click goes through onChanged to the model, and
 * ShowMarks copies the outcome back to the items. Items and rows are matched by index alone, so
 * Fill must run again when the model's rows change. syncing_ is set while the view writes its own
 * items, as Qt reports those changes with the same signal as a click.
 */
#include "dialogs/filter_check_lists.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>

#include "dialogs/model/filter_check_list.h"
#include "environment/option_values.h"

namespace {

// The picture a row shows beside its check box, in pixels.
constexpr int kPictureWidth = 90;
constexpr int kPictureHeight = 14;

// The range is tested before the cast, as a negative pen would turn into a huge index. A pen
// outside the table is drawn black.
QColor penColour(int32_t pen)
{
    if (pen < 0 || pen >= kPenColorEntries)
        return Qt::black;
    const Color c = Options().PenColorTable[static_cast<size_t>(pen)];
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

Qt::PenStyle penStyle(int32_t lineType)
{
    switch (lineType) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

} // namespace

FilterCheckListView::FilterCheckListView(FilterCheckList& list, const QString& column, int width,
                                         QWidget* parent)
    : QTreeWidget(parent), list_(list)
{
    setColumnCount(1);
    setHeaderLabels({column});
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setIconSize(QSize(kPictureWidth, kPictureHeight));
    setMinimumWidth(width + 4);
    header()->setStretchLastSection(true);
    connect(this, &QTreeWidget::itemChanged, this, &FilterCheckListView::onChanged);
}

QString FilterCheckListView::rowText(size_t row) const
{
    return QString::fromStdU16String(list_.rows[row].text);
}

void FilterCheckListView::Fill()
{
    syncing_ = true;
    clear();
    // The row band holds the row's check box with a pixel above and below.
    const int rowHeight = FilterRowButtonSide(logicalDpiY()) + 2;
    for (size_t i = 0; i < list_.rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(this);
        // A width of -1 sets no width of its own; only the height is fixed.
        item->setSizeHint(0, QSize(-1, rowHeight));
        item->setText(0, rowText(i));
        item->setIcon(0, rowPicture(list_.rows[i].value));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, list_.rows[i].checked ? Qt::Checked : Qt::Unchecked);
    }
    syncing_ = false;
}

void FilterCheckListView::ShowMarks()
{
    syncing_ = true;
    for (int i = 0; i < topLevelItemCount() && size_t(i) < list_.rows.size(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        item->setCheckState(0, list_.rows[size_t(i)].checked ? Qt::Checked : Qt::Unchecked);
        item->setSelected(list_.rows[size_t(i)].selected);
    }
    syncing_ = false;
}

void FilterCheckListView::onChanged(QTreeWidgetItem* item)
{
    if (syncing_)
        return;
    // Gives -1 for an item that is not a top-level row, which the test below turns away.
    const int row = indexOfTopLevelItem(item);
    if (row < 0 || size_t(row) >= list_.rows.size())
        return;
    std::vector<size_t> selected;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            selected.push_back(size_t(i));
    // The selection goes to the model before the click, since the rule for several rows depends on
    // it. ShowMarks then corrects the box Qt has already toggled if the model decided otherwise.
    list_.Select(selected);
    list_.ClickCheck(size_t(row), item->checkState(0) == Qt::Checked);
    ShowMarks();
    // NoUpdate moves only the current row and leaves the selection just restored as it is.
    if (list_.rows[size_t(row)].selected)
        setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
}

CListColor::CListColor(FilterCheckList& list, const QString& column, int width, QWidget* parent)
    : FilterCheckListView(list, column, width, parent)
{}

QIcon CListColor::rowPicture(int32_t value) const
{
    QPixmap swatch(kPictureWidth, kPictureHeight);
    swatch.fill(penColour(value));
    QPainter painter(&swatch);
    painter.setPen(QPen(Qt::black, 1));
    // A one-pixel outline reaches one past the given size, so 89 by 13 just fits the 90 by 14
    // picture.
    painter.drawRect(0, 0, kPictureWidth - 1, kPictureHeight - 1);
    return QIcon(swatch);
}

CListLineT::CListLineT(FilterCheckList& list, const QString& column, int width, QWidget* parent)
    : FilterCheckListView(list, column, width, parent)
{}

QIcon CListLineT::rowPicture(int32_t value) const
{
    QPixmap sample(kPictureWidth, kPictureHeight);
    sample.fill(Qt::transparent);
    QPainter painter(&sample);
    painter.setPen(QPen(Qt::black, 1, penStyle(value)));
    // Runs from x = 2 to x = 87 at half height, leaving two pixels free at each end.
    painter.drawLine(2, kPictureHeight / 2, kPictureWidth - 3, kPictureHeight / 2);
    return QIcon(sample);
}
