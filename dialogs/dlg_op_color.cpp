/*
 * Runs the colour settings as rows of exclusive buttons. In a row the button group carries the
 * field name, and the id of the checked button is the field's value; radios serve the two-way
 * choices and swatches the palette choices. Two buttons accept the dialog, and a hidden check box
 * records which one was pressed.
 */
#include "dialogs/dlg_op_color.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "dialogs/model/colour_controls.h"
#include "dialogs/model/dlg_op_color.h"
#include "dialogs/qt_field_exchange.h"

namespace {

// Radios of one exclusive field: `ids` in the order shown.
QWidget* radioRow(QDialog& dialog, const char* field, std::initializer_list<const char*> texts,
                  std::initializer_list<int> ids)
{
    auto* row = new QWidget(&dialog);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(&dialog);
    group->setObjectName(QString::fromLatin1(field));
    // Texts and ids are walked side by side with no length check, so `ids` needs at least as many
    // entries as `texts`. With {1, 0} the first radio has id 1 and the second id 0.
    auto id = ids.begin();
    for (const char* text : texts) {
        auto* radio = new QRadioButton(QString::fromUtf8(text), row);
        group->addButton(radio, *id++);
        layout->addWidget(radio);
    }
    return row;
}

QWidget* swatchRow(QDialog& dialog, const char* field)
{
    auto* row = new QWidget(&dialog);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(&dialog);
    group->setObjectName(QString::fromLatin1(field));
    for (int32_t choice = 0; choice < kColourChoices; ++choice) {
        // The id remains the number of the choice and not the palette index: choice 3 shows entry
        // 6 and has id 3.
        const Color c = PaletteColour(2 * choice);
        QPixmap swatch(16, 16);
        // Red is in the lowest byte, then green, then blue: 0xFF8000 gives red 0, green 128 and
        // blue 255. Passing the number to QColor whole would swap red and blue.
        swatch.fill(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
        auto* button = new QToolButton(row);
        // The group can keep one swatch selected only among checkable buttons.
        button->setCheckable(true);
        button->setIcon(QIcon(swatch));
        group->addButton(button, choice);
        layout->addWidget(button);
    }
    layout->addStretch();
    return row;
}

} // namespace

bool RunOpColorFace(QWidget* parent, CDlgOpColorNew& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("色の設定"));
    auto* form = new QFormLayout(&dialog);
    // The ids run against the order shown here, with 1 for "システム色" and 0 for "レイヤ色", while the
    // background row below counts upwards from 0.
    form->addRow(QStringLiteral("ラスタ図形色(&R):"),
                 radioRow(dialog, "raster", {"システム色", "レイヤ色"}, {1, 0}));
    form->addRow(QStringLiteral("ベクタ図形色(&V):"),
                 radioRow(dialog, "vector", {"システム色", "レイヤ色"}, {1, 0}));
    form->addRow(QStringLiteral("選択図形色(&E):"), swatchRow(dialog, "selection"));
    form->addRow(QStringLiteral("ガイドライン色(&G):"), swatchRow(dialog, "guide"));
    form->addRow(QStringLiteral("作業ウィンドウの背景色(&B):"),
                 radioRow(dialog, "background", {"白色", "黒色"}, {0, 1}));
    // Never shown: it turns the pressed button into a field named "save". The button itself is
    // named "saveButton" so that the two can't be confused in a lookup by name.
    auto* save = new QCheckBox(&dialog);
    save->setObjectName(QStringLiteral("save"));
    save->hide();
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("了解(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    QPushButton* saveButton =
        buttons->addButton(QStringLiteral("保存(&S)"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    // Emitted before `accepted`, whose exchange reads the choice.
    QObject::connect(buttons, &QDialogButtonBox::clicked, save,
                     [save, saveButton](QAbstractButton* b) { save->setChecked(b == saveButton); });
    form->addRow(buttons);
    return RunFaceModal(dialog, *buttons, model);
}
