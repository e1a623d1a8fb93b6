/*
 * Runs a modal dialog for editing pairs of points, with edits for the pair selected in a list. The
 * controls are built first and then tied to the model by button name. After 反映, 削除 or a new
 * selection the model acts first; then refresh writes rows, fields and enabled states again from
 * it.
 */
#include "dialogs/dlg_warping.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_warping.h"
#include "dialogs/point_pair_list.h"
#include "dialogs/qt_field_exchange.h"

namespace {

void showRows(QTreeWidget& list, const CDlgWarping& model)
{
    ShowPointPairs(list, model.Rows(), model.selectedPair);
}

// The Delete key in the list deletes as the button does.
class DeleteKeyFilter : public QObject {
public:
    DeleteKeyFilter(QObject* parent, QPushButton& remove) : QObject(parent), remove_(remove) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type is tested first, because the cast holds only for key events.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            if (remove_.isEnabled())
                remove_.click();
            // Delete is used up even while the button is disabled, so the list never handles it
            // itself.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton& remove_;
};

} // namespace

bool RunWarpingFace(QWidget* parent, CDlgWarping& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("ワーピング"));
    auto* layout = new QVBoxLayout(&dialog);

    QTreeWidget* list = MakePointPairList(dialog);
    layout->addWidget(list);

    auto* grid = new QGridLayout;
    // Places a caption and its edit in neighbouring columns, so a pair at column 1 leaves column 3
    // for the next.
    const auto edit = [&](int row, int column, const QString& label, const char* field) {
        auto* caption = new QLabel(label, &dialog);
        auto* box = new JxLineEdit(QString::fromLatin1(field), &dialog);
        caption->setBuddy(box);
        grid->addWidget(caption, row, column);
        grid->addWidget(box, row, column + 1);
    };
    grid->addWidget(new QLabel(QStringLiteral("既存点"), &dialog), 0, 0);
    edit(0, 1, QStringLiteral("X:"), "existingX");
    edit(0, 3, QStringLiteral("Y:"), "existingY");
    grid->addWidget(new QLabel(QStringLiteral("移動先点"), &dialog), 1, 0);
    edit(1, 1, QStringLiteral("X:"), "destinationX");
    edit(1, 3, QStringLiteral("Y:"), "destinationY");
    edit(2, 1, QStringLiteral("倍率:"), "magnification");
    layout->addLayout(grid);

    auto* controls = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& text) {
        auto* b = NamedButton(&dialog, QString::fromLatin1(name), text);
        controls->addWidget(b);
        return b;
    };
    QPushButton* origin = button("origin", QStringLiteral("原点移動"));
    QPushButton* apply = button("apply", QStringLiteral("反映"));
    QPushButton* remove = button("delete", QStringLiteral("削除"));
    controls->addStretch();
    layout->addLayout(controls);

    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    JxDialogRules rules(dialog, model);
    // Loading replaces whatever the edits hold with the model's values. The enabled states come
    // last, so they match what was just shown.
    const auto refresh = [&dialog, &model, list, apply, remove, &rules] {
        showRows(*list, model);
        QtFieldExchange load(ExchangeMode::Load, dialog);
        model.DoDataExchange(load);
        apply->setEnabled(model.FieldEnabled("apply"));
        remove->setEnabled(model.FieldEnabled("delete"));
        rules.ApplyEnableRules();
    };
    // These connections must come before the refreshing ones: Qt calls slots in the order they
    // were connected, and the other way round the list would show the rows from before the press.
    ConnectFaceButton(dialog, *origin, model, "origin");
    ConnectFaceButton(dialog, *apply, model, "apply");
    ConnectFaceButton(dialog, *remove, model, "delete");
    // After the model has taken the press: the rows it now has.
    QObject::connect(apply, &QPushButton::clicked, &dialog, refresh);
    QObject::connect(remove, &QPushButton::clicked, &dialog, refresh);
    QObject::connect(list, &QTreeWidget::itemSelectionChanged, &dialog, [list, &model, refresh] {
        const QList<QTreeWidgetItem*> chosen = list->selectedItems();
        // The model gets the row's index from 0, so the third row is 2; anything but exactly one
        // selected row gives -1.
        model.SelectRow(chosen.size() == 1 ? int32_t(list->indexOfTopLevelItem(chosen.front()))
                                           : -1);
        refresh();
    });
    // The dialog owns the filter, which therefore lasts as long as the list it watches.
    list->installEventFilter(new DeleteKeyFilter(&dialog, *remove));

    refresh();
    // Any end code other than kIdOk counts as a cancel.
    return RunFaceModalCode(dialog, *buttons, model) == kIdOk;
}
