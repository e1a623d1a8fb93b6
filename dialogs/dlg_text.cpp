/*
 * Builds the controls for editing a text and leaves the modal run to RunFaceModal, whose answer it
 * returns. No value is set or read here; the four inputs only carry object names.
 */
#include "dialogs/dlg_text.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QPlainTextEdit>

#include "dialogs/model/dlg_text.h"
#include "dialogs/qt_field_exchange.h"

bool RunTextFace(QWidget* parent, CDlgText& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("文字の修正"));
    auto* form = new QFormLayout(&dialog);
    auto* text = new QPlainTextEdit(&dialog);
    text->setObjectName(QStringLiteral("text"));
    form->addRow(QStringLiteral("文字"), text);
    auto* face = new QFontComboBox(&dialog);
    face->setObjectName(QStringLiteral("face"));
    form->addRow(QStringLiteral("フォント"), face);
    auto* fixed = new QCheckBox(QStringLiteral("高さ固定"), &dialog);
    fixed->setObjectName(QStringLiteral("fixedHeight"));
    form->addRow(fixed);
    auto* height = new QDoubleSpinBox(&dialog);
    height->setObjectName(QStringLiteral("height"));
    // The limits must stand before a value arrives: a spin box clamps to its range, which by
    // default ends at 99.99.
    height->setRange(CDlgText::kMinHeightMm, CDlgText::kMaxHeightMm);
    // A spin box rounds to its decimals, so heights are kept to hundredths.
    height->setDecimals(2);
    height->setSuffix(QStringLiteral(" mm"));
    form->addRow(QStringLiteral("高さ"), height);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    return RunFaceModal(dialog, *buttons, model);
}
