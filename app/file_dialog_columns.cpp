#include "app/file_dialog_columns.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

// Qt's own widths cut a size such as "33.5 KiB" short, and the side
// panel leaves the list too narrow for its columns: once a folder is read
// the dialog widens until they all show, as far as the screen allows.
void FitDetailColumns(QFileDialog& dialog)
{
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (!list || !files)
        return;
    for (int column = 1; column < list->header()->count(); ++column)
        list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    const auto widen = [&dialog, list] {
        QTimer::singleShot(0, list, [&dialog, list] {
            const int missing = list->header()->length() - list->viewport()->width();
            if (missing <= 0)
                return;
            int width = dialog.width() + missing;
            const QScreen* screen = dialog.screen();
            if (screen)
                width = std::min(width, screen->availableGeometry().width());
            const int grown = std::max(width, dialog.width()) - dialog.width();
            if (grown <= 0)
                return;
            // About its middle, so that a dialog centred on its window stays
            // centred; one not placed yet is centred when shown.
            if (dialog.isVisible() || dialog.testAttribute(Qt::WA_Moved)) {
                int x = dialog.x() - grown / 2;
                if (screen) {
                    const QRect area = screen->availableGeometry();
                    const int outer = dialog.frameGeometry().width() + grown;
                    x = std::max(area.left(), std::min(x, area.right() + 1 - outer));
                }
                dialog.move(x, dialog.y());
            }
            dialog.resize(dialog.width() + grown, dialog.height());
        });
    };
    QObject::connect(files, &QFileSystemModel::directoryLoaded, list, widen);
    QObject::connect(list->header(), &QHeaderView::sectionResized, list, widen);
}
