/*
 * Lets the user tick layers in a list whose row i is the model's layer i. A tick goes to the model
 * at once; the three buttons change the model first and then copy it back to the list. OK closes
 * the dialog only if the model agrees, and Cancel returns false without undoing the ticks already
 * stored.
 */
#include "dialogs/dlg_img_layer_select.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_img_layer_select.h"

bool RunImgLayerSelectFace(QWidget* parent, CDlgImgLayerSelect& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("レイヤ選択"));
    auto* column = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("layers"));
    // Rows are filled before itemChanged is connected, so the first ticks are not sent back. The
    // name is put in last, so a percent sign in it is not taken for a placeholder.
    for (size_t i = 0; i < model.Names().size(); ++i) {
        auto* row = new QListWidgetItem(
            QStringLiteral("%1  %2").arg(i + 1).arg(QString::fromStdU16String(model.Names()[i])),
            list);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(model.IsTarget(i) ? Qt::Checked : Qt::Unchecked);
    }
    column->addWidget(list);
    // Each tick that changes raises itemChanged, which stores the value just read from the model
    // and so alters nothing.
    const auto showModel = [list, &model] {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(model.IsTarget(size_t(i)) ? Qt::Checked : Qt::Unchecked);
    };
    QObject::connect(list, &QListWidget::itemChanged, &dialog,
                     [list, &model](QListWidgetItem* row) {
                         model.SetTarget(size_t(list->row(row)), row->checkState() == Qt::Checked);
                     });

    auto* buttonsRow = new QHBoxLayout;
    // apply is a pointer to a member function without arguments, called on the shared model.
    const auto addButton = [&](const QString& text, const char* name, auto apply) {
        auto* button = new QPushButton(text, &dialog);
        button->setObjectName(QString::fromLatin1(name));
        buttonsRow->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&model, apply, showModel] {
            (model.*apply)();
            showModel();
        });
    };
    addButton(QStringLiteral("全選択(&D)"), "selectAll", &CDlgImgLayerSelect::SelectAll);
    addButton(QStringLiteral("全解除(&B)"), "clearAll", &CDlgImgLayerSelect::ClearAll);
    addButton(QStringLiteral("反転(&A)"), "invertAll", &CDlgImgLayerSelect::InvertAll);
    column->addLayout(buttonsRow);

    auto* buttons = OkCancelButtons(dialog, QStringLiteral("OK"), QStringLiteral("キャンセル"));
    column->addWidget(buttons);
    // A refusal from OnOK has two outcomes: with cancelledOnOK set the dialog ends as cancelled,
    // otherwise it stays open.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (model.OnOK())
            dialog.accept();
        else if (model.cancelledOnOK)
            dialog.reject();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return dialog.exec() == QDialog::Accepted;
}
