/*
 * Builds the three-column list of point pairs as a child of the caller's dialog, which then owns
 * it; the rows come later from ShowPointPairs.
 */
#include "dialogs/point_pair_list.h"

#include <QDialog>
#include <QHeaderView>

QTreeWidget* MakePointPairList(QDialog& dialog)
{
    auto* list = new QTreeWidget(&dialog);
    list->setObjectName(QStringLiteral("list"));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels(
        {QStringLiteral("ポイント"), QStringLiteral("既存点"), QStringLiteral("移動先点")});
    list->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    list->header()->setStretchLastSection(false);
    list->setColumnWidth(0, 80);
    list->setColumnWidth(1, 210);
    list->setColumnWidth(2, 210);
    // The three columns take 500 pixels; 24 to spare make 524.
    list->setMinimumWidth(80 + 210 + 210 + 24);
    return list;
}
