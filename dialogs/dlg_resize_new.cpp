/*
 * Edits paper, orientation, custom sides, resolution and scale through plain Qt widgets, without
 * the field exchange. Paper, orientation, sides and the aspect setting go to the model as the user
 * changes them, and showModel then redraws what the model may have adjusted. Resolution and scale
 * are copied only when OK is pressed. The model's OnOK decides whether the dialog may close.
 */
#include "dialogs/dlg_resize_new.h"

#include <QButtonGroup>
#include <QCheckBox>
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

#include "dialogs/model/dlg_resize_new.h"
#include "dialogs/model/paper_choice.h"

bool RunResizeNewFace(QWidget* parent, CDlgResizeNew& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("サイズﾞ変更"));
    auto* form = new QFormLayout(&dialog);

    auto* papers = new QButtonGroup(&dialog);
    auto* paperGrid = new QGridLayout;
    // Runs up to and including kPaperUser, so the custom size gets a radio button too. Papers that
    // PaperOffered turns down are shown but disabled.
    for (int32_t i = 0; i <= kPaperUser; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf16(kPaperCaptions[i]), &dialog);
        radio->setObjectName(QStringLiteral("paper%1").arg(i));
        radio->setEnabled(PaperOffered(i));
        radio->setChecked(i == model.paperIndex);
        // The id is the paper index, which is what idClicked later passes to ChoosePaper.
        papers->addButton(radio, i);
        // Six to a row: index 8 lands in row 1, column 2.
        paperGrid->addWidget(radio, i / 6, i % 6);
    }
    form->addRow(QStringLiteral("用紙"), paperGrid);

    // These two are exclusive as ungrouped siblings under the dialog. The paper buttons share that
    // parent, and it is their button group that keeps them out of this pair.
    auto* portrait = new QRadioButton(QStringLiteral("縦"), &dialog);
    portrait->setObjectName(QStringLiteral("portrait"));
    auto* landscape = new QRadioButton(QStringLiteral("横"), &dialog);
    landscape->setObjectName(QStringLiteral("landscape"));
    (model.orientation == 1 ? landscape : portrait)->setChecked(true);
    auto* orientationRow = new QHBoxLayout;
    orientationRow->addWidget(portrait);
    orientationRow->addWidget(landscape);
    form->addRow(QStringLiteral("方向"), orientationRow);

    // Makes a side field in millimetres, limited to the model's range and shown to one decimal
    // place. The value is set last so that the range and decimals already apply to it.
    const auto sideField = [&dialog](const char* name, double value) {
        auto* field = new QDoubleSpinBox(&dialog);
        field->setObjectName(QString::fromLatin1(name));
        field->setRange(CDlgResizeNew::kMinSideMm, CDlgResizeNew::kMaxSideMm);
        field->setDecimals(1);
        field->setValue(value);
        return field;
    };
    auto* width = sideField("width", model.customWidthMm);
    auto* height = sideField("height", model.customHeightMm);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(width);
    sizeRow->addWidget(new QLabel(QStringLiteral("×"), &dialog));
    sizeRow->addWidget(height);
    form->addRow(QStringLiteral("任意(mm)"), sizeRow);
    auto* keepAspect = new QCheckBox(QStringLiteral("縦横比維持"), &dialog);
    keepAspect->setObjectName(QStringLiteral("keepAspect"));
    keepAspect->setChecked(model.keepAspect);
    form->addRow(keepAspect);

    auto* resolution = new QSpinBox(&dialog);
    resolution->setObjectName(QStringLiteral("resolution"));
    resolution->setRange(int(CDlgResizeNew::kMinDpi), int(CDlgResizeNew::kMaxDpi));
    resolution->setValue(int(model.dpi));
    form->addRow(QStringLiteral("解像度(DPI) ="), resolution);

    const auto scaleField = [&dialog](const char* name, int32_t value) {
        auto* field = new QSpinBox(&dialog);
        field->setObjectName(QString::fromLatin1(name));
        field->setRange(CDlgResizeNew::kMinScale, CDlgResizeNew::kMaxScale);
        field->setValue(value);
        return field;
    };
    auto* numerator = scaleField("scaleNumerator", model.scaleNumerator);
    auto* denominator = scaleField("scaleDenominator", model.scaleDenominator);
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(numerator);
    scaleRow->addWidget(new QLabel(QStringLiteral("/"), &dialog));
    scaleRow->addWidget(denominator);
    form->addRow(QStringLiteral("尺度 ："), scaleRow);

    // Copies the model's sides and enabled states into the widgets. Setting a value here does not
    // raise editingFinished, so the side handlers below are not re-entered. Resolution and scale
    // are left out, so values typed there survive a change of paper.
    const auto showModel = [=, &model] {
        width->setValue(model.customWidthMm);
        height->setValue(model.customHeightMm);
        const bool custom = model.CustomFieldsEnabled();
        width->setEnabled(custom);
        height->setEnabled(custom);
        keepAspect->setEnabled(custom);
        portrait->setEnabled(model.OrientationEnabled());
        landscape->setEnabled(model.OrientationEnabled());
    };
    showModel();
    // idClicked comes from the user's clicks only, not from setChecked. The paper may change the
    // sides and which fields are enabled, hence the redraw.
    QObject::connect(papers, &QButtonGroup::idClicked, &dialog, [=, &model](int id) {
        model.ChoosePaper(id);
        showModel();
    });
    // Switching orientation toggles both buttons, one off and one on. Acting only on the one
    // turned on gives a single ChooseOrientation call per switch.
    QObject::connect(portrait, &QRadioButton::toggled, &dialog, [&model](bool on) {
        if (on)
            model.ChooseOrientation(0);
    });
    QObject::connect(landscape, &QRadioButton::toggled, &dialog, [&model](bool on) {
        if (on)
            model.ChooseOrientation(1);
    });
    // editingFinished also fires when focus leaves an untouched field, so an unchanged value
    // returns early and is not committed again.
    QObject::connect(width, &QDoubleSpinBox::editingFinished, &dialog, [=, &model] {
        if (width->value() == model.customWidthMm)
            return;
        // A refused width gets the focus back, and showModel then puts the model's own value into
        // the field. After an accepted one, the same call shows any change to the height.
        if (!model.CommitWidth(width->value()))
            width->setFocus();
        showModel();
    });
    QObject::connect(height, &QDoubleSpinBox::editingFinished, &dialog, [=, &model] {
        if (height->value() == model.customHeightMm)
            return;
        if (!model.CommitHeight(height->value()))
            height->setFocus();
        showModel();
    });
    QObject::connect(keepAspect, &QCheckBox::toggled, &dialog, [=, &model](bool on) {
        model.SetKeepAspect(on);
        showModel();
    });

    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("了解(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    // The three values are stored before OnOK so that it can judge them. If it returns false the
    // dialog stays open for correction.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        model.dpi = resolution->value();
        model.scaleNumerator = numerator->value();
        model.scaleDenominator = denominator->value();
        if (model.OnOK())
            dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return dialog.exec() == QDialog::Accepted;
}
