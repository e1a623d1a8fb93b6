// The Qt face of the line type change dialog ("線種変更").
//
//   RunChxLtypeFace   the face; false on Cancel
//   LinePatternDelegate  draws a pattern item: a line in the type's pen
//                     style 8 pixels inside either edge, at the middle of
//                     the item inset by 2; a blue frame round the chosen
//                     item, a double one round the focused item
#pragma once

#include <QStyledItemDelegate>

class CDlgChxLtype;
class QWidget;

class LinePatternDelegate : public QStyledItemDelegate {
public:
    LinePatternDelegate(const CDlgChxLtype& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model)
    {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const CDlgChxLtype& model_;
};

bool RunChxLtypeFace(QWidget* parent, CDlgChxLtype& model);
