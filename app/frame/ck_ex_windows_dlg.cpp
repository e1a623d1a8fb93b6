/*
 * Keeps a list widget and a vector of window pointers in step, so a row number in one is the index
 * in the other. The constructor wires the buttons and a double click to the handlers, then fills
 * both. Activating a window ends the dialog, while closing windows leaves it open and fills both
 * again. The pointers are QPointers, so a window destroyed meanwhile reads as null.
 */
#include "app/frame/ck_ex_windows_dlg.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

CkExWindowsDialog::CkExWindowsDialog(QMdiArea& area, QWidget* parent)
    : QDialog(parent), area_(&area)
{
    setWindowTitle(QStringLiteral("ウィンドウ"));
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* activate = new QPushButton(QStringLiteral("アクティブにする(&A)"), this);
    auto* closeWindows = new QPushButton(QStringLiteral("ウィンドウを閉じる(&C)"), this);
    auto* done = new QPushButton(QStringLiteral("閉じる"), this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(activate);
    buttons->addWidget(closeWindows);
    buttons->addStretch(1);
    buttons->addWidget(done);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    QObject::connect(activate, &QPushButton::clicked, this, [this] { OnActivate(); });
    QObject::connect(closeWindows, &QPushButton::clicked, this, [this] { OnCloseWindows(); });
    QObject::connect(done, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnActivate(); });
    Refill();
}

void CkExWindowsDialog::Refill()
{
    list_->clear();
    windows_.clear();
    if (!area_)
        return;
    const QMdiSubWindow* active = area_->activeSubWindow();
    for (QMdiSubWindow* window : area_->subWindowList(QMdiArea::CreationOrder)) {
        QString title = window->windowTitle();
        // Qt's placeholder for the modified mark, which windowTitle() returns unreplaced.
        title.remove(QStringLiteral("[*]"));
        auto* item = new QListWidgetItem(title, list_);
        windows_.emplace_back(window);
        if (window == active) {
            list_->setCurrentItem(item);
            item->setSelected(true);
        }
    }
}

void CkExWindowsDialog::OnActivate()
{
    const int row = list_->currentRow();
    // The row is -1 without a current entry, and the window may have gone since the last fill.
    if (row < 0 || size_t(row) >= windows_.size() || !windows_[size_t(row)] || !area_)
        return;
    QMdiSubWindow* window = windows_[size_t(row)];
    if (window->isMinimized())
        window->showNormal();
    area_->setActiveSubWindow(window);
    accept();
}

void CkExWindowsDialog::OnCloseWindows()
{
    // Chosen before anything closes: with rows 0 and 2 selected, both pointers are held here, and
    // one destroyed by an earlier close is skipped as null.
    std::vector<QPointer<QMdiSubWindow>> chosen;
    for (int row = 0; row < list_->count(); ++row)
        if (list_->item(row)->isSelected() && size_t(row) < windows_.size())
            chosen.push_back(windows_[size_t(row)]);
    for (const QPointer<QMdiSubWindow>& window : chosen)
        if (window)
            window->close();
    Refill();
}
