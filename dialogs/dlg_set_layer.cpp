/*
 * Asks for one layer from a combo that the model fills, and stores the choice in model.layer when
 * OK is pressed. The combo's contents live in a CLayerComboBox owned by the Qt widget, and both
 * filling and reading go through it. Cancel leaves model.layer as it was.
 */
#include "dialogs/dlg_set_layer.h"

#include <memory>

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/controls/qt_jx_combo.h"
#include "dialogs/model/dlg_set_layer.h"

bool RunSetLayerFace(QWidget* parent, CDlgSetLayer& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QString::fromStdU16String(model.caption));
    auto* column = new QVBoxLayout(&dialog);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("レイヤ名："), &dialog));
    auto* box = new QtComboBox(
        std::make_unique<CLayerComboBox>("layer", PrimaryMonitorScalePercent()), &dialog);
    box->setObjectName(QStringLiteral("layer"));
    model.FillCombo(box->ModelAs<CLayerComboBox>());
    row->addWidget(box, 1);
    column->addLayout(row);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    column->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // With nothing selected the index is negative; OK then does nothing and the dialog stays
        // open.
        const int32_t chosen = box->Model().GetCurSel();
        if (chosen < 0)
            return;
        // The layer comes from the item's data, not from its row, so the list's order need not
        // follow layer numbers.
        model.layer = static_cast<int32_t>(box->Model().GetItemData(chosen));
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return dialog.exec() == QDialog::Accepted;
}
