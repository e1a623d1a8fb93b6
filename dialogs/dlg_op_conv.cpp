/*
 * Holds two conversion settings dialogs, one for the conversion mode and its numbers, one for text
 * recognition, built from the same small helpers. Named widgets stand for model fields, and
 * followEnabling greys them as the model says, at the start and after a change of mode. Both
 * dialogs return the code they ended with and share the same row of end buttons. The text dialog
 * also moves the focus to a field the model names after a press.
 */
#include "dialogs/dlg_op_conv.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_op_conv.h"
#include "dialogs/qt_field_exchange.h"

namespace {

// Every named field follows the model's enabling rules.
void followEnabling(QDialog& dialog, const CjxDialog& model)
{
    // The search goes through nested widgets, so fields inside group boxes are reached. Captions
    // and frames have no name and are left alone. A QButtonGroup is no widget, so a radio group's
    // name is not looked up here and its radios stay usable.
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (!name.isEmpty())
            w->setEnabled(model.FieldEnabled(name.toStdString()));
    }
}

QCheckBox* checkField(QWidget* parent, const char* name, const char* text)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A captioned edit in `grid` at `row`, with its unit after it.
JxLineEdit* numberField(QGridLayout* grid, int row, const char* name, const char* caption,
                        const char* unit)
{
    // Null while the layout is not yet installed in a widget, as with `ratios` in the text dialog.
    // The fields then get their parent when addLayout places that layout, which has to happen
    // before followEnabling searches the dialog.
    QWidget* parent = grid->parentWidget();
    auto* edit = new JxLineEdit(QString::fromLatin1(name), parent);
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(new QLabel(QString::fromUtf8(unit), parent), row, 2);
    return edit;
}

// OK, Cancel and Save ("save", the model's button).
QDialogButtonBox* endButtons(QDialog& dialog, CjxDialog& model)
{
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("了解(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    auto* save = new QPushButton(QStringLiteral("保存(&S)"), &dialog);
    // Push buttons in a dialog are auto-default unless told otherwise, and Return could then press
    // Save.
    save->setAutoDefault(false);
    buttons->addButton(save, QDialogButtonBox::ActionRole);
    ConnectFaceButton(dialog, *save, model, "save");
    return buttons;
}

} // namespace

// The two modes stand side by side, a radio above the box of its fields. The boxes have no names,
// so the fields in them are greyed one by one and the frames stay as they are.
int RunOpConvNewFace(QWidget* parent, CDlgOpConvNew& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("変換設定"));
    auto* outer = new QGridLayout(&dialog);
    auto* frame = new QGroupBox(QStringLiteral("変換モード"), &dialog);
    auto* frameGrid = new QGridLayout(frame);
    auto* mode = new QButtonGroup(&dialog);
    mode->setObjectName(QStringLiteral("mode"));
    auto* cad = new QRadioButton(QStringLiteral("CAD"), frame);
    auto* map = new QRadioButton(QStringLiteral("MAP"), frame);
    // The ids are the mode values written to the model: 0 for CAD, 1 for MAP.
    mode->addButton(cad, 0);
    mode->addButton(map, 1);

    auto* cadBox = new QGroupBox(frame);
    auto* cadGrid = new QGridLayout(cadBox);
    cadGrid->addWidget(checkField(cadBox, "straighten", "水平垂直補正"), 0, 0, 1, 3);
    (void)numberField(cadGrid, 1, "straightenAngle", "傾き(Deg)＝", "");
    (void)numberField(cadGrid, 2, "straightenMinLen", "長さ＝", "mm");
    cadGrid->addWidget(checkField(cadBox, "gapHandling", "ギャップ"), 3, 0, 1, 3);
    auto* mapBox = new QGroupBox(frame);
    auto* mapGrid = new QGridLayout(mapBox);
    (void)numberField(mapGrid, 0, "smooth", "精度＝", "");
    (void)numberField(mapGrid, 1, "contourWidthMax", "線幅の最大値＝", "mm");
    frameGrid->addWidget(cad, 0, 0);
    frameGrid->addWidget(cadBox, 1, 0);
    frameGrid->addWidget(map, 0, 1);
    frameGrid->addWidget(mapBox, 1, 1, Qt::AlignTop);
    outer->addWidget(frame, 0, 0);
    outer->addWidget(checkField(&dialog, "deleteRaster", "削除"), 1, 0);
    // A radio sets the mode at once and swaps the fields it enables.
    QObject::connect(mode, &QButtonGroup::idClicked, &dialog, [&dialog, &model](int id) {
        // Stored before the refresh because FieldEnabled is answered by the model; the other way
        // round, the fields would follow the mode just left.
        model.values.mode = id;
        followEnabling(dialog, model);
    });
    QDialogButtonBox* buttons = endButtons(dialog, model);
    outer->addWidget(buttons, 2, 0);
    // A first pass, made once the fields are in place, so the dialog opens with the fields of the
    // model's current mode enabled. Fields added after this line would miss it.
    followEnabling(dialog, model);
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    return RunFaceModalCode(dialog, *buttons, model);
}

int RunOpConvTextFace(QWidget* parent, CDlgOpConvText& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("文字変換設定"));
    auto* outer = new QGridLayout(&dialog);
    auto* sizes = new QGroupBox(QStringLiteral("文字精度(mm)"), &dialog);
    auto* sizeGrid = new QGridLayout(sizes);
    (void)numberField(sizeGrid, 0, "minSize", "最小(&M):", "");
    (void)numberField(sizeGrid, 1, "maxSize", "最大(&L):", "");
    outer->addWidget(sizes, 0, 0, 1, 3);
    auto* ratios = new QGridLayout;
    (void)numberField(ratios, 0, "alignRatio", "整列割合(&A):", "%");
    (void)numberField(ratios, 1, "spaceRatio", "スペース割合(&G):", "%");
    outer->addLayout(ratios, 1, 0, 1, 3);
    // Here "mode" is a check box that switches the confidence limit, not the radio group of the
    // same name in the other dialog.
    QCheckBox* useConfidence = checkField(&dialog, "mode", "認識時の信用度(&N):");
    auto* confidence = new JxLineEdit(QStringLiteral("minConfidence"), &dialog);
    outer->addWidget(useConfidence, 2, 0);
    outer->addWidget(confidence, 2, 1);
    outer->addWidget(new QLabel(QStringLiteral("%以上"), &dialog), 2, 2);
    outer->addWidget(checkField(&dialog, "train", "学習(&T)"), 3, 0);
    outer->addWidget(checkField(&dialog, "deleteRaster", "削除(&D)"), 4, 0);
    // The model's handler is connected first and so runs first; the refresh connected next then
    // works on the updated state.
    ConnectFaceButton(dialog, *useConfidence, model, "mode");
    QObject::connect(useConfidence, &QCheckBox::clicked, &dialog,
                     [&dialog, &model] { followEnabling(dialog, model); });
    QDialogButtonBox* buttons = endButtons(dialog, model);
    // A refused end puts the focus on the field the model names, once the
    // model has had its say.
    auto focusNamed = [&dialog, &model] {
        // A zero timer fires once control is back in the event loop, after the handlers of the
        // click have finished. The dialog is its context, so a timer still waiting when the dialog
        // is destroyed doesn't fire and the captured references aren't used.
        QTimer::singleShot(0, &dialog, [&dialog, &model] {
            // An empty name means no field is to be pointed out. A name that belongs to no
            // JxLineEdit finds nothing, and the focus stays where it is.
            if (model.focusField.empty())
                return;
            if (auto* edit =
                    dialog.findChild<JxLineEdit*>(QString::fromStdString(model.focusField))) {
                edit->setFocus();
                // With the whole value selected, the next key typed replaces it.
                edit->selectAll();
            }
        });
    };
    // `clicked` comes for whichever button of the box is pressed, so the check follows Cancel and
    // Save as well as OK.
    QObject::connect(buttons, &QDialogButtonBox::clicked, &dialog, focusNamed);
    outer->addWidget(buttons, 5, 0, 1, 3);
    followEnabling(dialog, model);
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    return RunFaceModalCode(dialog, *buttons, model);
}
