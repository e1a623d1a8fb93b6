/*
 * Builds the new-file dialog and keeps the custom side fields in step with the model while it is
 * open. Paper, orientation and side changes go to the model at once; after a paper or side change
 * the fields are filled again from the model, so they show what it accepted. Resolution and scale
 * have no handlers here, just their names for the field exchange.
 */
#include "dialogs/dlg_new_file.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_new_file.h"
#include "dialogs/model/paper_choice.h"
#include "dialogs/qt_field_exchange.h"

bool RunNewFileFace(QWidget* parent, CDlgNewFile& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("新規作成"));
    auto* form = new QFormLayout(&dialog);

    auto* papers = new QButtonGroup(&dialog);
    papers->setObjectName(QStringLiteral("paper"));
    auto* paperGrid = new QGridLayout;
    // The bound is inclusive, as kPaperUser is itself a choice, so the caption table must reach
    // that index. The index is also the button id that ChoosePaper receives.
    for (int32_t i = 0; i <= kPaperUser; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf16(kPaperCaptions[i]), &dialog);
        radio->setObjectName(QStringLiteral("paper%1").arg(i));
        // A paper that isn't offered stays visible but greyed, which keeps the others in their
        // places. With six to a row, paper 7 stands in row 1, column 1.
        radio->setEnabled(PaperOffered(i));
        papers->addButton(radio, i);
        paperGrid->addWidget(radio, i / 6, i % 6);
    }
    form->addRow(QStringLiteral("用紙"), paperGrid);

    auto* orientation = new QButtonGroup(&dialog);
    orientation->setObjectName(QStringLiteral("orientation"));
    auto* portrait = new QRadioButton(QStringLiteral("縦"), &dialog);
    auto* landscape = new QRadioButton(QStringLiteral("横"), &dialog);
    // The ids are the values handed to ChooseOrientation: 0 for "縦", 1 for "横".
    orientation->addButton(portrait, 0);
    orientation->addButton(landscape, 1);
    auto* orientationRow = new QHBoxLayout;
    orientationRow->addWidget(portrait);
    orientationRow->addWidget(landscape);
    form->addRow(QStringLiteral("方向"), orientationRow);

    const auto sideField = [&dialog](const char* name) {
        auto* field = new QDoubleSpinBox(&dialog);
        field->setObjectName(QString::fromLatin1(name));
        field->setRange(CDlgNewFile::kMinSideMm, CDlgNewFile::kMaxSideMm);
        // The spin box rounds what it is given to a tenth, so 210.04 is shown as 210.0, and it
        // holds the value within the range set above.
        field->setDecimals(1);
        return field;
    };
    auto* width = sideField("width");
    auto* height = sideField("height");
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(width);
    sizeRow->addWidget(new QLabel(QStringLiteral("×"), &dialog));
    sizeRow->addWidget(height);
    form->addRow(QString::fromUtf16(kPaperCaptions[kPaperUser]), sizeRow);

    auto* dpi = new JxLineEdit(QStringLiteral("dpi"), &dialog);
    auto* dpiLabel = new QLabel(QStringLiteral("解像度(DPI) ="), &dialog);
    dpiLabel->setBuddy(dpi);
    form->addRow(dpiLabel, dpi);

    const auto scaleField = [&dialog](const char* name) {
        auto* field = new QSpinBox(&dialog);
        field->setObjectName(QString::fromLatin1(name));
        field->setRange(CDlgNewFile::kMinScale, CDlgNewFile::kMaxScale);
        return field;
    };
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(scaleField("scaleNumerator"));
    scaleRow->addWidget(new QLabel(QStringLiteral("/"), &dialog));
    scaleRow->addWidget(scaleField("scaleDenominator"));
    form->addRow(QStringLiteral("尺度 ："), scaleRow);

    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("了解(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);

    JxDialogRules rules(dialog, model);
    // Copies the widget pointers but refers to the model, so a later call shows the current sides.
    // setValue doesn't emit editingFinished, so refilling the fields can't set off the commit
    // handlers below.
    const auto showSize = [=, &model] {
        width->setValue(model.settings.customWidth);
        height->setValue(model.settings.customHeight);
        width->setEnabled(model.CustomFieldsEnabled());
        height->setEnabled(model.CustomFieldsEnabled());
    };
    // idClicked reports the user's clicks and not a radio checked by code, so loading the dialog
    // doesn't choose a paper again. The fields are refreshed afterwards because the choice decides
    // whether they can be edited.
    QObject::connect(papers, &QButtonGroup::idClicked, &dialog, [=, &model](int id) {
        model.ChoosePaper(id);
        showSize();
    });
    QObject::connect(orientation, &QButtonGroup::idClicked, &dialog,
                     [&model](int id) { model.ChooseOrientation(id); });
    QObject::connect(width, &QDoubleSpinBox::editingFinished, &dialog, [=, &model] {
        // editingFinished also comes when the field is merely left. An unchanged value stops here
        // and isn't committed again.
        if (width->value() == model.settings.customWidth)
            return;
        // After a refusal the focus returns to the field, and showSize then replaces the typed
        // number with the one the model holds. The height handler works the same way.
        if (!model.CommitWidth(width->value()))
            width->setFocus();
        showSize();
    });
    QObject::connect(height, &QDoubleSpinBox::editingFinished, &dialog, [=, &model] {
        if (height->value() == model.settings.customHeight)
            return;
        if (!model.CommitHeight(height->value()))
            height->setFocus();
        showSize();
    });
    // Needed before the run so that the side fields start with the model's sides and enabled
    // state; until now they hold the spin box defaults.
    showSize();
    return RunFaceModal(dialog, *buttons, model);
}
