/*
 * Builds the modal dialog that edits paper size, orientation and four margins, then returns the
 * code RunFaceModalCode ends with. Values travel by two routes. The paper combo writes model.paper
 * through its own connection, while the orientation group and the margin spin boxes carry object
 * names and are not copied to or from the model in this code. The save button is bound to the
 * model by name.
 */
#include "dialogs/dlg_page_new.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_page_new.h"
#include "dialogs/model/paper_choice.h"
#include "dialogs/qt_field_exchange.h"

int RunPageNewFace(QWidget* parent, CDlgPageNew& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("ページレイアウト"));
    auto* column = new QVBoxLayout(&dialog);

    auto* paperBox = new QGroupBox(QStringLiteral("用紙サイズ"), &dialog);
    auto* paperRow = new QHBoxLayout(paperBox);
    auto* paper = new QComboBox(paperBox);
    paper->setObjectName(QStringLiteral("paperList")); // the field exchange takes no lists
    // Rows are added in paper-number order with none skipped, because the combo's row index is
    // later used directly as model.paper. Captions are read only below kPaperUser; from there up
    // to and including kOpenedSize the row is named "任意".
    for (int32_t i = 0; i <= CDlgPageNew::kOpenedSize; ++i) {
        int32_t longMm = 0, shortMm = 0;
        model.SizeOf(i, longMm, shortMm);
        const QString name =
            i < kPaperUser ? QString::fromUtf16(kPaperCaptions[i]) : QStringLiteral("任意");
        paper->addItem(QStringLiteral("%1 (%2 × %3 mm)").arg(name).arg(longMm).arg(shortMm));
    }
    paperRow->addWidget(paper);
    column->addWidget(paperBox);

    auto* orientationBox = new QGroupBox(QStringLiteral("方向"), &dialog);
    auto* orientationRow = new QHBoxLayout(orientationBox);
    auto* orientation = new QButtonGroup(&dialog);
    orientation->setObjectName(QStringLiteral("orientation"));
    auto* portrait = new QRadioButton(QStringLiteral("縦"), orientationBox);
    auto* landscape = new QRadioButton(QStringLiteral("横"), orientationBox);
    // The button ids are the orientation values: 0 for portrait, 1 for landscape.
    orientation->addButton(portrait, 0);
    orientation->addButton(landscape, 1);
    orientationRow->addWidget(portrait);
    orientationRow->addWidget(landscape);
    column->addWidget(orientationBox);

    auto* marginBox = new QGroupBox(QStringLiteral("マージン(mm)"), &dialog);
    auto* marginGrid = new QGridLayout(marginBox);
    // Column is the label's place and the field takes the next one, so columns step by two.
    // "margin.top" at row 0, column 2 puts its label in column 2 and its spin box in column 3.
    const struct {
        const char* field;
        const char16_t* label;
        int row, column;
    } margins[] = {{"margin.left", u"左", 0, 0},
                   {"margin.top", u"上", 0, 2},
                   {"margin.right", u"右", 1, 0},
                   {"margin.bottom", u"下", 1, 2}};
    for (const auto& m : margins) {
        auto* field = new QSpinBox(marginBox);
        field->setObjectName(QString::fromLatin1(m.field));
        field->setRange(0, CDlgPageNew::kMaxMarginMm);
        auto* label = new QLabel(QString::fromUtf16(m.label), marginBox);
        label->setBuddy(field);
        marginGrid->addWidget(label, m.row, m.column);
        marginGrid->addWidget(field, m.row, m.column + 1);
    }
    column->addWidget(marginBox);

    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("了解(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    auto* save = NamedButton(&dialog, QStringLiteral("save"), QStringLiteral("保存(&S)"));
    // ActionRole keeps this button from raising the box's accepted or rejected signal, so what it
    // does comes from this binding to the model.
    ConnectFaceButton(dialog, *save, model, "save");
    buttons->addButton(save, QDialogButtonBox::ActionRole);
    column->addWidget(buttons);
    // The list's choice reaches the model before any exchange takes it.
    paper->setCurrentIndex(model.paper);
    // Connected after the initial selection, so opening the dialog does not write back to the
    // model.
    QObject::connect(paper, &QComboBox::currentIndexChanged, &dialog,
                     [&model](int index) { model.paper = index; });
    return RunFaceModalCode(dialog, *buttons, model);
}
