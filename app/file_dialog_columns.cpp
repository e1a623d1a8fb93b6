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
            if (const QScreen* screen = dialog.screen())
                width = std::min(width, screen->availableGeometry().width());
            dialog.resize(std::max(width, dialog.width()), dialog.height());
        });
    };
    QObject::connect(files, &QFileSystemModel::directoryLoaded, list, widen);
    QObject::connect(list->header(), &QHeaderView::sectionResized, list, widen);
}
