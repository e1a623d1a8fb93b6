// The windows dialog of the frame: the MDI windows in the order they were
// opened, to bring one to the front or to close several at once.
#pragma once

#include <vector>

#include <QDialog>
#include <QPointer>

class QListWidget;
class QMdiArea;
class QMdiSubWindow;

class CkExWindowsDialog : public QDialog {
public:
    explicit CkExWindowsDialog(QMdiArea& area, QWidget* parent = nullptr);

    QListWidget& List() { return *list_; }
    // Lists the windows again, the active one selected.
    void Refill();
    // Brings the current entry's window to the front and closes the dialog.
    void OnActivate();
    // Closes the selected windows; a window that refuses (its document
    // stays) stays listed.
    void OnCloseWindows();

private:
    QPointer<QMdiArea> area_;
    QListWidget* list_ = nullptr;
    std::vector<QPointer<QMdiSubWindow>> windows_; // by list row
};
