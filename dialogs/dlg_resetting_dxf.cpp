/*
 * Runs the dialog that sets rotation, scale, grouping and layer options again for a drawing being
 * appended. Edits and check boxes are named after model fields and served by the field exchange.
 * The layer check and the open-file button are also bound to the model directly, and the layer
 * edit is enabled according to the model's answer.
 */
#include "dialogs/dlg_resetting_dxf.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_resetting_dxf.h"
#include "dialogs/qt_field_exchange.h"

int RunResettingDxfFace(QWidget* parent, CDlgResettingDXF& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("DXF/DWG追加パラメータ再設定"));
    auto* grid = new QGridLayout(&dialog);
    const auto addEdit = [&dialog, grid](int row, const QString& label, const char* field) {
        auto* edit = new JxLineEdit(QString::fromLatin1(field), &dialog);
        auto* text = new QLabel(label, &dialog);
        text->setBuddy(edit);
        grid->addWidget(text, row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    // The span leaves room for a neighbour: "layerGiven" takes one column because the layer edit
    // sits beside it in column 1 of row 3, while the other checks cover two.
    const auto addCheck = [&dialog, grid](int row, const QString& label, const char* field,
                                          int span) {
        auto* check = new QCheckBox(label, &dialog);
        check->setObjectName(QString::fromLatin1(field));
        grid->addWidget(check, row, 0, 1, span);
        return check;
    };
    auto* rotation = addEdit(0, QStringLiteral("回転角"), "rotation");
    grid->addWidget(new QLabel(QStringLiteral("°"), &dialog), 0, 2);
    addEdit(1, QStringLiteral("倍率"), "scale");
    addCheck(2, QStringLiteral("グループ化"), "group", 2);
    auto* layerGiven = addCheck(3, QStringLiteral("レイヤ指定"), "layerGiven", 1);
    auto* layer = new JxLineEdit(QStringLiteral("layer"), &dialog);
    grid->addWidget(layer, 3, 1);
    addCheck(4, QStringLiteral("非表示レイヤを読込まない"), "skipHidden", 2);

    auto* buttons = OkCancelButtons(dialog, QStringLiteral("OK"), QStringLiteral("キャンセル"));
    QPushButton* openFile =
        buttons->addButton(QStringLiteral("ファイルを開く"), QDialogButtonBox::ActionRole);
    openFile->setObjectName(QStringLiteral("openFile"));
    // Without this the button could answer Enter in place of OK, since push buttons in a dialog
    // are auto-default.
    openFile->setAutoDefault(false);
    grid->addWidget(buttons, 5, 0, 1, 3);

    // Asks the model rather than the check box, so the model must already know the new state when
    // this runs.
    const auto applyRules = [&model, layer] { layer->setEnabled(model.FieldEnabled("layer")); };
    ConnectFaceButton(dialog, *layerGiven, model, "layerGiven");
    ConnectFaceButton(dialog, *openFile, model, "openFile");
    // Connected after the model's own binding, because Qt calls the slots of one signal in the
    // order they were connected and applyRules reads what the model holds.
    QObject::connect(layerGiven, &QCheckBox::clicked, &dialog, applyRules);
    // Sets the layer edit's state for the opening values, before any click has happened.
    applyRules();
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    rotation->setFocus();
    return RunFaceModalCode(dialog, *buttons, model);
}
