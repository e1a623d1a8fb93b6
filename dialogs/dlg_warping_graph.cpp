/*
 * Runs a modal dialog that lists points, lets one be deleted and passes view buttons on to the
 * model. Only deleting rewrites the list; a new selection just updates the model's selected row
 * and the delete button, and the view buttons change nothing in the dialog here.
 */
#include "dialogs/dlg_warping_graph.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_warping_graph.h"
#include "dialogs/point_pair_list.h"
#include "dialogs/qt_field_exchange.h"

namespace {

// The rows as the model gives them, its selection and the delete rule.
void showRows(QTreeWidget& list, QPushButton& remove, const CDlgWarpingGraph& model)
{
    ShowPointPairs(list, model.Rows(), model.selectedRow);
    remove.setEnabled(model.FieldEnabled("delete"));
}

} // namespace

bool RunWarpingGraphFace(QWidget* parent, CDlgWarpingGraph& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("方眼補正"));
    auto* layout = new QVBoxLayout(&dialog);

    QTreeWidget* list = MakePointPairList(dialog);
    layout->addWidget(list);

    auto* controls = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& text) {
        auto* b = NamedButton(&dialog, QString::fromLatin1(name), text);
        controls->addWidget(b);
        return b;
    };
    QPushButton* remove = button("delete", QStringLiteral("削除"));
    controls->addStretch();
    // The list is evaluated from left to right, and each call adds its button to the row, so this
    // order is also the order on screen.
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

    // The object name given above doubles as the name the model is called with, so renaming a
    // button here changes what the model receives.
    for (QPushButton* b : moves)
        ConnectFaceButton(dialog, *b, model, b->objectName().toStdString());
    // Connected before the redraw below, since Qt runs slots in connection order.
    ConnectFaceButton(dialog, *remove, model, "delete");
    // After the model has taken the press: the rows it now has.
    QObject::connect(remove, &QPushButton::clicked, &dialog,
                     [list, remove, &model] { showRows(*list, *remove, model); });
    QObject::connect(list, &QTreeWidget::itemSelectionChanged, &dialog, [list, remove, &model] {
        const QList<QTreeWidgetItem*> chosen = list->selectedItems();
        // No single selected row is stored as -1. The delete button is then asked for again, as
        // its state may depend on the selection.
        model.selectedRow =
            chosen.size() == 1 ? int32_t(list->indexOfTopLevelItem(chosen.front())) : -1;
        remove->setEnabled(model.FieldEnabled("delete"));
    });

    showRows(*list, *remove, model);
    // A named object, so that it lives until the modal run ends.
    JxDialogRules rules(dialog, model); // the wheel over the dialog reaches the model
    return RunFaceModal(dialog, *buttons, model);
}
