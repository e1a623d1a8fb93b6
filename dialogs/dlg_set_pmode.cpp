/*
 * Shows six check boxes for the kinds of point to recognise, a search area combo and an angle
 * increment. The check boxes and the angle edit carry field names for the exchange installed on
 * the rules object. The combo has no name and writes model.area itself. RunFaceModal runs the
 * dialog and gives the result.
 */
#include "dialogs/dlg_set_pmode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_set_pmode.h"
#include "dialogs/qt_field_exchange.h"

bool RunSetPModeFace(QWidget* parent, CDlgSetPMode& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("ポイントモードの設定"));
    auto* outer = new QGridLayout(&dialog);
    auto* kinds = new QGroupBox(QStringLiteral("ポイントモード認識点"), &dialog);
    auto* grid = new QGridLayout(kinds);
    // The first string is the object name used as field name, the second the caption. Captions
    // hold Japanese text and are decoded as UTF-8, names as Latin-1.
    const std::pair<const char*, const char*> checks[] = {
        {"end", "端点(&T)"},    {"intersection", "交点(&K)"},
        {"vertex", "頂点(&B)"}, {"onElement", "要素上の点(&Y)"},
        {"free", "自由点(&F)"}, {"midpoint", "中点(&M)"},
    };
    int at = 0;
    for (const auto& [name, label] : checks) {
        auto* box = new QCheckBox(QString::fromUtf8(label), kinds);
        box->setObjectName(QString::fromLatin1(name));
        // Fills two columns row by row: "midpoint", the sixth entry with at = 5, goes to row 2,
        // column 1.
        grid->addWidget(box, at / 2, at % 2);
        ++at;
    }
    outer->addWidget(kinds, 0, 0, 1, 2);

    // The combo is the model's own: the exchange leaves it alone.
    auto* area = new QComboBox(&dialog);
    // The order fixes the stored value: large is 0, medium 1, small 2.
    area->addItems({QStringLiteral("大"), QStringLiteral("中"), QStringLiteral("小")});
    area->setCurrentIndex(model.area);
    // The model takes the new area as soon as it is picked, without waiting for OK.
    QObject::connect(area, &QComboBox::currentIndexChanged, &dialog,
                     [&model](int index) { model.area = index; });
    auto* areaLabel = new QLabel(QStringLiteral("ポイントモード・サーチ領域(&S)："), &dialog);
    areaLabel->setBuddy(area);
    outer->addWidget(areaLabel, 1, 0);
    outer->addWidget(area, 1, 1);
    auto* angle = new JxLineEdit(QStringLiteral("angle"), &dialog);
    auto* angleLabel = new QLabel(QStringLiteral("角度増分値(&A)："), &dialog);
    angleLabel->setBuddy(angle);
    outer->addWidget(angleLabel, 2, 0);
    outer->addWidget(angle, 2, 1);

    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("了解(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    outer->addWidget(buttons, 3, 0, 1, 2);
    // Has to outlive the modal loop, so it is a local of this function rather than of an inner
    // block.
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    return RunFaceModal(dialog, *buttons, model);
}
