// The check lists of the element filter dialog as Qt shows them: a
// one-column list with a check box per row that follows the model's rule
// for several selected rows (dialogs/model/filter_check_list.h).
//
//   FilterCheckListView   the plain list: a label per row
//   CListColor            each row a swatch of its pen colour
//   CListLineT            each row its line-type number and a sample line
//
// The row check boxes are the view's own item check boxes; the swatch and
// the sample are the row's picture, so a scrolled list keeps every check
// box beside its own row.
#pragma once

#include <QTreeWidget>

class FilterCheckList;

class FilterCheckListView : public QTreeWidget {
public:
    FilterCheckListView(FilterCheckList& list, const QString& column, int width, QWidget* parent);
    // Builds the rows from the model's; called once the list is made, as
    // the rows' pictures are the subclass's.
    void Fill();
    // The rows' marks and selection as the model has them, without telling
    // the model.
    void ShowMarks();

protected:
    // The picture of a row; none for the plain list.
    virtual QIcon rowPicture(int32_t /*value*/) const { return {}; }
    virtual QString rowText(size_t row) const;

private:
    void onChanged(QTreeWidgetItem* item);

    FilterCheckList& list_;
    bool syncing_ = false;
};

class CListColor : public FilterCheckListView {
public:
    CListColor(FilterCheckList& list, const QString& column, int width, QWidget* parent);

protected:
    QIcon rowPicture(int32_t value) const override;
    QString rowText(size_t) const override { return {}; }
};

class CListLineT : public FilterCheckListView {
public:
    CListLineT(FilterCheckList& list, const QString& column, int width, QWidget* parent);

protected:
    QIcon rowPicture(int32_t value) const override;
};
