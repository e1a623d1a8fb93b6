/*
 * Builds three dialogs around scale values: a measured length over a real one, a scale as
 * numerator and denominator, and a coordinate dialog that adds an origin offset. Each creates its
 * named fields, ties any buttons of its own to the model, attaches the rules and then blocks in
 * the modal run. The first two reduce the outcome to a bool, while the last returns the run's code
 * unchanged.
 */
#include "dialogs/dlg_measure.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/display_units.h"
#include "dialogs/model/dlg_measure.h"
#include "dialogs/qt_field_exchange.h"

namespace {

QString fromUtf16(std::u16string_view text)
{
    // The size is passed along because a string view need not end in a null character.
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

JxLineEdit* field(QDialog& dialog, const char* name)
{
    return new JxLineEdit(QString::fromLatin1(name), &dialog);
}

QDialogButtonBox* okCancel(QDialog& dialog)
{
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    return buttons;
}

QPushButton* ownButton(QDialog& dialog, CjxDialog& model, const QString& text, const char* name)
{
    // One name serves both as the widget's object name and as the name given to ConnectFaceButton,
    // so the two cannot drift apart.
    auto* button = NamedButton(&dialog, QString::fromLatin1(name), text);
    ConnectFaceButton(dialog, *button, model, name);
    return button;
}

} // namespace

bool RunMeasure2PFace(QWidget* parent, CDlgMeasure2P& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("尺度の設定"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("2点間距離 = "), &dialog));
    // The measured length is shown, not typed: a frameless read-only line
    // the exchange fills like any text field.
    auto* measured = new QLineEdit(&dialog);
    measured->setObjectName(QStringLiteral("measured"));
    measured->setReadOnly(true);
    measured->setFrame(false);
    // A read-only line would still take the focus by Tab or click; this keeps it out of the Tab
    // order.
    measured->setFocusPolicy(Qt::NoFocus);
    row->addWidget(measured);
    row->addWidget(new QLabel(QStringLiteral("/"), &dialog));
    row->addWidget(field(dialog, "real"));
    auto* unit = new QLabel(fromUtf16(model.UnitText()), &dialog);
    unit->setObjectName(QStringLiteral("unit"));
    row->addWidget(unit);
    auto* column = new QVBoxLayout(&dialog);
    column->addLayout(row);
    QDialogButtonBox* buttons = okCancel(dialog);
    column->addWidget(buttons);
    // Created once the fields exist, and kept as a local so that it lasts until the modal run
    // returns.
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    return RunFaceModal(dialog, *buttons, model);
}

bool RunSetMeasureFace(QWidget* parent, CDlgSetMeasure& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("尺度の設定"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("尺度 = "), &dialog));
    row->addWidget(field(dialog, "numerator"));
    row->addWidget(new QLabel(QStringLiteral("/"), &dialog));
    row->addWidget(field(dialog, "denominator"));
    auto* column = new QVBoxLayout(&dialog);
    column->addLayout(row);
    QDialogButtonBox* buttons = okCancel(dialog);
    auto* bottom = new QHBoxLayout;
    // The stretch added after this button keeps 測定 at the left edge and pushes OK and キャンセル to the
    // right.
    bottom->addWidget(ownButton(dialog, model, QStringLiteral("測定"), "measure"));
    bottom->addStretch();
    bottom->addWidget(buttons);
    column->addLayout(bottom);
    JxDialogRules rules(dialog, model);
    // "測定" ends the dialog as cancelled.
    return RunFaceModalCode(dialog, *buttons, model) == kIdOk;
}

int RunSetMeasure2Face(QWidget* parent, CDlgSetMeasure2& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("座標管理"));
    // Made without a parent because the column below becomes the dialog's own layout; the grid
    // gets its owner when it is nested into that column by way of the top row.
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("尺度 ： "), &dialog), 0, 0);
    grid->addWidget(field(dialog, "numerator"), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("/"), &dialog), 0, 2);
    grid->addWidget(field(dialog, "denominator"), 0, 3);

    // The unit box and its label stay hidden; the box still carries the
    // unit index through the dialog.
    auto* unitLabel = new QLabel(QStringLiteral("単位 ： "), &dialog);
    unitLabel->setObjectName(QStringLiteral("unitLabel"));
    auto* unit = new QComboBox(&dialog);
    unit->setObjectName(QStringLiteral("unit"));
    // Labels are added in code order, so an item's position is its code minus kUnitMm. The codes
    // between the two ends must stay contiguous, since the loop visits each number in between.
    for (int32_t code = kUnitMm; code <= kUnitPixel; ++code)
        unit->addItem(fromUtf16(UnitLabel(code)));
    unit->setCurrentIndex(model.values.unit);
    // Connected after the box is filled and the unit selected: the first addItem makes item 0
    // current, and an earlier connection would have written that 0 over the model's unit. An index
    // of -1, which means no current item, is ignored.
    QObject::connect(unit, &QComboBox::currentIndexChanged, &dialog, [&model](int index) {
        if (index >= 0)
            model.values.unit = index;
    });
    grid->addWidget(unitLabel, 1, 0);
    grid->addWidget(unit, 1, 1);
    // A widget hidden explicitly stays hidden when its dialog is shown, so these calls hold
    // through the run.
    unitLabel->hide();
    unit->hide();

    grid->addWidget(new QLabel(QStringLiteral("原点オフセット ："), &dialog), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("X ="), &dialog), 2, 1);
    grid->addWidget(field(dialog, "offsetX"), 2, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Y ="), &dialog), 3, 1);
    grid->addWidget(field(dialog, "offsetY"), 3, 2, 1, 2);

    auto* side = new QVBoxLayout;
    side->addWidget(ownButton(dialog, model, QStringLiteral("測定"), "measure"));
    side->addWidget(ownButton(dialog, model, QStringLiteral("ピック"), "pick"));
    side->addWidget(ownButton(dialog, model, QStringLiteral("３点指示"), "threePoints"));
    side->addWidget(ownButton(dialog, model, QStringLiteral("原点初期化"), "resetOrigin"));
    // Kept from the layout but neither shown nor usable.
    auto* save = new QPushButton(QStringLiteral("保存(&S)"), &dialog);
    save->setObjectName(QStringLiteral("save"));
    save->setEnabled(false);
    save->hide();
    side->addWidget(save);
    side->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(grid);
    top->addLayout(side);
    auto* column = new QVBoxLayout(&dialog);
    column->addLayout(top);
    QDialogButtonBox* buttons = okCancel(dialog);
    column->addWidget(buttons);
    JxDialogRules rules(dialog, model);
    return RunFaceModalCode(dialog, *buttons, model);
}
