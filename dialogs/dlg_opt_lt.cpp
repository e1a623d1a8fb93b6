/*
 * Runs the line type settings and the pitch dialog with its two sample lines. In the first, the
 * edits show values for the rows selected in the lists, so a selection change first stores the
 * edits, then moves the selection and loads them again. The model has the last word: show copies
 * its selections, enabling and wanted focus back to the widgets. In the second, typing changes the
 * model's pitch directly and repaints the sample that reads it.
 */
#include "dialogs/dlg_opt_lt.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_opt_lt.h"
#include "dialogs/qt_field_exchange.h"

namespace {

// Indexed by line type, so a type passed to lineTypeIcon must lie between 0 and 4.
constexpr Qt::PenStyle kPenStyles[5] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                        Qt::DashDotDotLine};

// A line of the type's pen style across an item of the list.
QIcon lineTypeIcon(int type)
{
    QPixmap picture(120, 12);
    // A new pixmap has undefined contents, so it is cleared before drawing. Pen width 0 gives a
    // line one pixel thick.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, 0, kPenStyles[type]));
    painter.drawLine(8, 6, 112, 6);
    return QIcon(picture);
}

QComboBox* widthNumbers(QWidget* parent, const char* name, int count)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    // Numbers are padded to two digits and start at 1 while rows start at 0: row 0 reads "01" and
    // row 11 reads "12". A count of 0 leaves the list empty.
    for (int n = 1; n <= count; ++n)
        combo->addItem(QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
    return combo;
}

// A sample line drawn with the dashes of its six values.
class PitchSample : public QWidget {
public:
    // The type is copied but the six values are only referred to, so each paint uses what the
    // array holds at that moment. The array must therefore outlive the widget.
    PitchSample(int32_t type, const std::array<double, 6>& values, QWidget* parent)
        : QWidget(parent), type_(type), values_(values)
    {
        setMinimumSize(180, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.setPen(QPen(palette().windowText().color(), 0));
        // An inch is 25.4 mm, so at 96 dots per inch one millimetre is about 3.78 pixels.
        const double pixelsPerMm = logicalDpiX() / 25.4;
        const int y = height() / 2;
        // The dashes are asked for between 5 pixels from the left edge and 5 from the right.
        // drawLine includes both end points, hence the 1 taken off: a dash from 5 to 15 fills the
        // ten pixels 5 to 14.
        for (const auto& [from, to] :
             PitchSampleDashes(type_, values_, pixelsPerMm, 5, width() - 5))
            painter.drawLine(from, y, to - 1, y);
    }

private:
    int32_t type_;
    const std::array<double, 6>& values_;
};

} // namespace

int RunOptLTFace(QWidget* parent, CDlgOptLT& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("線種の設定"));
    auto* outer = new QGridLayout(&dialog);

    auto* widths = new QGroupBox(QStringLiteral("線幅設定"), &dialog);
    auto* grid = new QGridLayout(widths);
    const int count = model.values.widths.count;
    QComboBox* number = widthNumbers(widths, "widthNoList", count);
    grid->addWidget(new QLabel(QStringLiteral("線幅No."), widths), 0, 0);
    grid->addWidget(number, 0, 1);
    const std::pair<const char*, const char*> rows[] = {
        {"width", "線幅値(mm)"}, {"minimum", "最小値(mm)"}, {"maximum", "最大値(mm)"}};
    int row = 1;
    for (const auto& [name, label] : rows) {
        auto* edit = new JxLineEdit(QString::fromLatin1(name), widths);
        auto* caption = new QLabel(QString::fromUtf8(label), widths);
        caption->setBuddy(edit);
        grid->addWidget(caption, row, 0);
        grid->addWidget(edit, row++, 1);
    }
    outer->addWidget(widths, 0, 0);

    auto* defaults = new QGroupBox(QStringLiteral("デフォルト線種"), &dialog);
    auto* dgrid = new QGridLayout(defaults);
    auto* types = new QListWidget(defaults);
    types->setObjectName(QStringLiteral("lineTypeList"));
    types->setIconSize(QSize(120, 12));
    for (int t = 0; t < 5; ++t)
        types->addItem(new QListWidgetItem(lineTypeIcon(t), QString()));
    types->setFixedHeight(5 * 20 + 6);
    dgrid->addWidget(new QLabel(QStringLiteral("線種："), defaults), 0, 0, Qt::AlignTop);
    dgrid->addWidget(types, 0, 1, 1, 2);
    auto* pitch = NamedButton(defaults, QStringLiteral("pitch"), QStringLiteral("ピッチ(&P)"));
    dgrid->addWidget(pitch, 1, 2);
    QComboBox* defaultNumber = widthNumbers(defaults, "defaultWidthNoList", count);
    dgrid->addWidget(new QLabel(QStringLiteral("線幅："), defaults), 2, 0);
    dgrid->addWidget(new QLabel(QStringLiteral("No."), defaults), 2, 1);
    dgrid->addWidget(defaultNumber, 2, 2);
    auto* defaultWidth = new JxLineEdit(QStringLiteral("defaultWidth"), defaults);
    // Its text changes when the fields are loaded again after another number is picked, not by
    // typing.
    defaultWidth->setReadOnly(true);
    dgrid->addWidget(new QLabel(QStringLiteral("線幅値(mm)"), defaults), 3, 0, 1, 2);
    dgrid->addWidget(defaultWidth, 3, 2);
    outer->addWidget(defaults, 0, 1);

    auto* files = new QHBoxLayout;
    const std::pair<const char*, const char*> own[] = {
        {"import", "読込み(&R)..."}, {"export", "書出し(&W)..."}, {"save", "保存(&S)"}};
    for (const auto& [name, caption] : own) {
        auto* button = NamedButton(&dialog, QString::fromLatin1(name), QString::fromUtf8(caption));
        // Compared as a std::string because two const char pointers would be compared by address.
        button->setVisible(std::string(name) != "save"); // the settings are saved by export
        files->addWidget(button);
        ConnectFaceButton(dialog, *button, model, name);
    }
    files->addStretch();
    outer->addLayout(files, 1, 0, 1, 2);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("了解(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    outer->addWidget(buttons, 2, 0, 1, 2);
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));

    // The selections as the model holds them, its enable rules and the
    // field it wants the focus in.
    const auto show = [&] {
        // Without the blockers, setting a row here would call select, which calls show again.
        const QSignalBlocker a(number), b(types), c(defaultNumber);
        number->setCurrentIndex(model.widthNo);
        types->setCurrentRow(model.lineType);
        defaultNumber->setCurrentIndex(model.defaultWidthNo);
        pitch->setEnabled(model.FieldEnabled("pitch"));
        rules.ApplyEnableRules();
        // The wish is used once and then cleared, even if no such widget is found. Otherwise each
        // later show would pull the focus back to that field.
        if (!model.focus.empty()) {
            if (auto* field = dialog.findChild<QWidget*>(QString::fromStdString(model.focus)))
                field->setFocus();
            model.focus.clear();
        }
    };
    // A selection change: the fields are taken first; a field that does
    // not pass keeps the previous selection.
    const auto select = [&](int32_t& member, int index, const char* button) {
        // `member` still holds the old row here, so the edits are stored under the selection they
        // belong to. Only if they pass does the new row go in, before OnButton acts on it. With
        // widthNo 0, picking row 2 over a bad width leaves widthNo at 0, and show moves the list
        // back. The fields are loaded again in both cases.
        QtFieldExchange take(ExchangeMode::Save, dialog);
        if (model.UpdateData(take)) {
            member = index;
            (void)model.OnButton(button);
        }
        QtFieldExchange again(ExchangeMode::Load, dialog);
        (void)model.UpdateData(again);
        show();
    };
    QObject::connect(number, &QComboBox::currentIndexChanged, &dialog,
                     [&](int index) { select(model.widthNo, index, "widthNo"); });
    QObject::connect(types, &QListWidget::currentRowChanged, &dialog,
                     [&](int index) { select(model.lineType, index, "lineType"); });
    QObject::connect(defaultNumber, &QComboBox::currentIndexChanged, &dialog,
                     [&](int index) { select(model.defaultWidthNo, index, "defaultWidthNo"); });
    QObject::connect(pitch, &QPushButton::clicked, &dialog, [&] {
        (void)model.OnButton("pitch");
        show();
    });
    // Must follow the creation of the buttons, since the search finds only those present. The
    // queued connection lets the click's direct handlers finish first, so show reads the model
    // after they have changed it.
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        QObject::connect(button, &QPushButton::clicked, &dialog, show, Qt::QueuedConnection);
    // The lists take the model's rows for the first time here; the blockers keep this from
    // counting as a user's selection.
    show();
    number->setFocus();
    return RunFaceModalCode(dialog, *buttons, model);
}

bool RunLinePitchFace(QWidget* parent, CDlgLinePitch& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("ピッチの設定"));
    auto* grid = new QGridLayout(&dialog);
    // Both samples share the line type but read different arrays: `before` stays on the old
    // values, while `after` reads model.pitch, which belongs to the values being edited.
    auto* before = new PitchSample(model.lineType, model.before, &dialog);
    auto* after = new PitchSample(model.lineType, model.pitch, &dialog);
    for (PitchSample* sample : {before, after})
        sample->setObjectName(sample == before ? QStringLiteral("beforeSample")
                                               : QStringLiteral("afterSample"));
    grid->addWidget(new QLabel(QStringLiteral("設定前:"), &dialog), 0, 0);
    grid->addWidget(before, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("設定後:"), &dialog), 1, 0);
    grid->addWidget(after, 1, 1, 1, 2);
    for (int k = 0; k < 6; ++k) {
        auto* edit = new JxLineEdit(QStringLiteral("p%1").arg(k + 1), &dialog);
        // arg replaces both markers, so k = 0 gives "P1(&1):" and Alt+1 leads to the edit named
        // "p1".
        auto* caption = new QLabel(QStringLiteral("P%1(&%1):").arg(k + 1), &dialog);
        caption->setBuddy(edit);
        auto* unit = new QLabel(QStringLiteral("mm"), &dialog);
        // The caption and unit have no names of their own, so they take the state of their edit's
        // field here, once, at creation.
        const bool used = model.FieldEnabled(edit->objectName().toStdString());
        caption->setEnabled(used);
        unit->setEnabled(used);
        grid->addWidget(caption, 2 + k, 0);
        grid->addWidget(edit, 2 + k, 1);
        grid->addWidget(unit, 2 + k, 2);
        // textEdited reports typing but not setText, so text set by code does not come back
        // through TypePitch. `k` is captured by value because the loop variable is gone when the
        // user types. A false result leaves the sample unpainted.
        QObject::connect(edit, &QLineEdit::textEdited, &dialog,
                         [&model, after, k](const QString& t) {
                             if (model.TypePitch(k, t.toStdU16String()))
                                 after->update();
                         });
    }
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("了解(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    // The samples take rows 0 and 1 and the six edits rows 2 to 7, so 8 is the next free row.
    grid->addWidget(buttons, 8, 0, 1, 3);
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    return RunFaceModal(dialog, *buttons, model);
}
