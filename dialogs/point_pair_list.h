// The list of point pairs the warping and grid-correction dialogs share:
// columns "ポイント", "既存点" and "移動先点", one row a pair, one row
// selected at a time (delete takes exactly one).
//
//   MakePointPairList   the list, named "list", in `dialog`
//   ShowPointPairs      a model's rows (number, existing, destination)
//                       and its selected row, without selection signals
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QSignalBlocker>
#include <QString>
#include <QTreeWidget>

class QDialog;

QTreeWidget* MakePointPairList(QDialog& dialog);

inline QString PointPairText(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

template <class Row>
void ShowPointPairs(QTreeWidget& list, const std::vector<Row>& rows, int32_t selected)
{
    const QSignalBlocker quiet(list);
    list.clear();
    for (const Row& row : rows) {
        auto* item =
            new QTreeWidgetItem(&list, {PointPairText(row.number), PointPairText(row.existing),
                                        PointPairText(row.destination)});
        item->setTextAlignment(0, Qt::AlignCenter);
    }
    if (QTreeWidgetItem* item = list.topLevelItem(selected))
        item->setSelected(true);
}
