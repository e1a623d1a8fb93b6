#include "dialogs/dlg_warping_graph.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_warping_graph.h"
#include "dialogs/qt_field_exchange.h"

namespace {

QString toQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// The rows as the model gives them, its selection and the delete rule.
void showRows(QTreeWidget& list, QPushButton& remove, const CDlgWarpingGraph& model)
{
    const QSignalBlocker quiet(list);
    list.clear();
    for (const CDlgWarpingGraph::Row& row : model.Rows()) {
        auto* item = new QTreeWidgetItem(
            &list, {toQString(row.number), toQString(row.existing), toQString(row.destination)});
        item->setTextAlignment(0, Qt::AlignCenter);
    }
    if (QTreeWidgetItem* item = list.topLevelItem(model.selectedRow))
        item->setSelected(true);
    remove.setEnabled(model.FieldEnabled("delete"));
}

} // namespace

bool RunWarpingGraphFace(QWidget* parent, CDlgWarpingGraph& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("方眼補正"));
    auto* layout = new QVBoxLayout(&dialog);

    auto* list = new QTreeWidget(&dialog);
    list->setObjectName(QStringLiteral("list"));
    list->setRootIsDecorated(false);
    // One row at a time: delete takes exactly one.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels(
        {QStringLiteral("ポイント"), QStringLiteral("既存点"), QStringLiteral("移動先点")});
    list->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    list->header()->setStretchLastSection(false);
    list->setColumnWidth(0, 80);
    list->setColumnWidth(1, 210);
    list->setColumnWidth(2, 210);
    list->setMinimumWidth(80 + 210 + 210 + 24);
    layout->addWidget(list);

    auto* controls = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, &dialog);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        controls->addWidget(b);
        return b;
    };
    QPushButton* remove = button("delete", QStringLiteral("削除"));
    controls->addStretch();
    QPushButton* moves[] = {
        button("left", QStringLiteral("←")),    button("up", QStringLiteral("↑")),
        button("down", QStringLiteral("↓")),    button("right", QStringLiteral("→")),
        button("zoomIn", QStringLiteral("＋")), button("zoomOut", QStringLiteral("－")),
        button("fit", QStringLiteral("Ｆ")),
    };
    layout->addLayout(controls);

    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("了解"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    for (QPushButton* b : moves)
        ConnectFaceButton(dialog, *b, model, b->objectName().toStdString());
    ConnectFaceButton(dialog, *remove, model, "delete");
    // After the model has taken the press: the rows it now has.
    QObject::connect(remove, &QPushButton::clicked, &dialog,
                     [list, remove, &model] { showRows(*list, *remove, model); });
    QObject::connect(list, &QTreeWidget::itemSelectionChanged, &dialog, [list, remove, &model] {
        const QList<QTreeWidgetItem*> chosen = list->selectedItems();
        model.selectedRow =
            chosen.size() == 1 ? int32_t(list->indexOfTopLevelItem(chosen.front())) : -1;
        remove->setEnabled(model.FieldEnabled("delete"));
    });

    showRows(*list, *remove, model);
    JxDialogRules rules(dialog, model); // the wheel over the dialog reaches the model
    return RunFaceModal(dialog, *buttons, model);
}
