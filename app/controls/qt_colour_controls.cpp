/*
 * Shows the colour selection dialog and its palettes in Qt while the model decides what they mean.
 * A palette widget turns a mouse position into a cell index, passes it to the shared CDlgSelColor
 * and then calls its changed hook, through which RunSelColorFace redraws the info line, the entry
 * field and all three palettes. The model must have run OnInitDialog before the first such redraw,
 * since that call settles the widths. Ending the dialog goes through the model's endedOk for a
 * double click or Enter in the entry, and straight through QDialog for the buttons.
 */
#include "app/controls/qt_colour_controls.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "app/controls/qt_jx_combo.h"
#include "platform/qt_raster_dc.h"

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Template 1105 in dialog units of 8-point "MS Shell Dlg": a base unit of
// 6 × 13 pixels at 96 dpi, so x × 6 / 4 and y × 13 / 8.
QRect FromDialogUnits(int x, int y, int cx, int cy)
{
    // The product is formed before the division, and the integer division drops the fraction. The
    // grid's (7, 16, 350, 100) becomes 42/4 = 10, 208/8 = 26, 2100/4 = 525 and 1300/8 = 162
    // pixels.
    return QRect(x * 6 / 4, y * 13 / 8, cx * 6 / 4, cy * 13 / 8);
}

// The Enter of the entry field (its notification 1074) reaches the model.
class EntryFilter : public QObject {
public:
    // The entry field is the parent and deletes the filter with itself, so whoever creates one
    // needs no pointer to it.
    EntryFilter(QLineEdit& entry, std::function<void()> onEnter)
        : QObject(&entry), onEnter_(std::move(onEnter))
    {
        entry.installEventFilter(this);
    }

protected:
    // Returning true ends the key here. Passed on, Enter would go from the line edit up to the
    // QDialog and press its default button, OK, before the model had judged the text.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                onEnter_();
                return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> onEnter_;
};

} // namespace

QtColourPalette::QtColourPalette(CDlgSelColor& dialog, CBtnColorPal& button, QWidget* parent)
    : QWidget(parent), dialog_(dialog), button_(button)
{
    // Without tracking, Qt reports moves only while a button is held, and the hover would not
    // work.
    setMouseTracking(true);
}

void QtColourPalette::paintEvent(QPaintEvent*)
{
    // The button draws the whole client area into an off-screen image first, whatever part Qt
    // asked to repaint; the image is then copied over in one step.
    QtRasterDC dc(width(), height(), SysColour::kButtonFace);
    button_.Draw(dc, {width(), height()});
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), dc.image());
}

int32_t QtColourPalette::HitAt(const QPoint& p) const
{
    // The size must be the one paintEvent gives to Draw, so that the cell hit is the cell seen.
    // The callers take a negative index as "no cell".
    return button_.HitTest({p.x(), p.y()}, {width(), height()});
}

void QtColourPalette::mouseMoveEvent(QMouseEvent* e)
{
    const int32_t index = HitAt(e->position().toPoint());
    // Between cells the model isn't told anything, so the last hovered colour stays on show.
    if (index >= 0) {
        dialog_.OnHover(index);
        if (changed)
            changed();
    }
}

void QtColourPalette::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int32_t index = HitAt(e->position().toPoint());
    if (index < 0)
        return;
    dialog_.OnClick(index);
    if (changed)
        changed();
}

void QtColourPalette::mouseDoubleClickEvent(QMouseEvent* e)
{
    const int32_t index = HitAt(e->position().toPoint());
    if (index < 0)
        return;
    // Qt delivers the first click's press before this event, so the model has already had OnClick
    // for that press when OnDoubleClick comes.
    dialog_.OnDoubleClick(index);
    if (changed)
        changed();
    // The redraw comes first and the end of the dialog last. A double click that the model doesn't
    // take as OK leaves endedOk false and the dialog open.
    if (dialog_.endedOk && accepted)
        accepted();
}

// Builds the controls at their template places, lets the model correct the widths, connects the
// hooks and runs the modal loop. The widgets are children of the local QDialog and go with it; the
// choice outlives them in the model, which belongs to the caller.
bool RunSelColorFace(QWidget* parent, CDlgSelColor& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("色選択"));
    dialog.setObjectName(QStringLiteral("selColor"));
    auto* title = new QLabel(QStringLiteral("Tessmarline カラー　インデックス："), &dialog);
    title->setGeometry(FromDialogUnits(7, 7, 122, 8));
    auto* grid = new QtColourPalette(model, model.grid, &dialog);
    grid->setObjectName(QStringLiteral("palette.grid"));
    grid->setGeometry(FromDialogUnits(7, 16, 350, 100));
    auto* system = new QLabel(QStringLiteral("システム色："), &dialog);
    system->setGeometry(FromDialogUnits(7, 122, 38, 8));
    auto* fixedRow = new QtColourPalette(model, model.fixedRow, &dialog);
    fixedRow->setObjectName(QStringLiteral("palette.fixed"));
    fixedRow->setGeometry(FromDialogUnits(7, 130, 160, 12));
    auto* userRow = new QtColourPalette(model, model.userRow, &dialog);
    userRow->setObjectName(QStringLiteral("palette.user"));
    userRow->setGeometry(FromDialogUnits(7, 142, 160, 12));
    auto* info = new QLabel(toQString(model.infoLine), &dialog);
    info->setObjectName(QStringLiteral("info"));
    info->setGeometry(FromDialogUnits(196, 129, 154, 8));
    auto* entryLabel = new QLabel(QStringLiteral("色(&C)："), &dialog);
    entryLabel->setGeometry(FromDialogUnits(196, 146, 23, 8));
    auto* entry = new QLineEdit(&dialog);
    entry->setObjectName(QStringLiteral("entry"));
    entry->setGeometry(FromDialogUnits(196, 154, 154, 12));
    entryLabel->setBuddy(entry);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setGeometry(FromDialogUnits(140, 175, 70, 14));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), &dialog);
    cancel->setGeometry(FromDialogUnits(214, 175, 70, 14));
    auto* help = new QPushButton(QStringLiteral("ヘルプ(&H)"), &dialog);
    help->setGeometry(FromDialogUnits(287, 175, 70, 14));
    help->setEnabled(false); // the program has no help yet
    QSize size = FromDialogUnits(0, 0, 364, 196).size();
    // Texts wider in this font than the template's boxes keep their ends.
    for (QLabel* label : {title, system, entryLabel})
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());

    // Initialisation: a grid that changed its width moves the controls on
    // its right and widens the dialog by as much.
    const QSize gridClient = grid->size();
    // Each palette reports its pixel size; the result is the number of pixels by which the grid's
    // width changes. It has to be known before the controls are moved and the dialog's size is
    // fixed.
    const int32_t wider = model.OnInitDialog({gridClient.width(), gridClient.height()},
                                             {fixedRow->width(), fixedRow->height()},
                                             {userRow->width(), userRow->height()});
    // The height now follows from the model's cell height, ten rows and one block gap, and
    // replaces the 162 pixels from the template.
    grid->resize(gridClient.width() + wider, model.grid.cellHeight * 10 + CBtnColorPal::kBlockGap);
    for (QWidget* moved :
         std::initializer_list<QWidget*>{info, entryLabel, entry, ok, cancel, help})
        moved->move(moved->x() + wider, moved->y());
    size.rwidth() += wider;
    dialog.setFixedSize(size);

    // Runs after every change of the model. An entry field with the focus and some text in it is
    // left alone, so that hovering over a palette doesn't overwrite what the user is typing. The
    // captures are references to locals, which is enough because exec() returns before they go.
    const auto show = [&] {
        info->setText(toQString(model.infoLine));
        if (!entry->hasFocus() || entry->text().isEmpty())
            entry->setText(toQString(model.entryText));
        grid->update();
        fixedRow->update();
        userRow->update();
    };
    for (QtColourPalette* palette : {grid, fixedRow, userRow}) {
        palette->changed = show;
        palette->accepted = [&dialog] { dialog.accept(); };
    }
    new EntryFilter(*entry, [&] {
        // The text is taken before the field is cleared, as the model needs what was typed.
        // Afterwards the field shows the model's entryText, whatever the model made of the input.
        const std::u16string typed = entry->text().toStdU16String();
        entry->clear();
        model.OnEntryEnter(typed);
        entry->setText(toQString(model.entryText));
        show();
        if (model.endedOk)
            dialog.accept();
    });
    // The button makes no call to the model: the result is the colour it already holds from
    // earlier clicks or an Enter in the entry.
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    show();
    return dialog.exec() == QDialog::Accepted;
}

QtComboBox* MakeColourComboBox(std::string name, int32_t mode, QWidget* parent)
{
    auto model = std::make_unique<CkColorComboBox>(std::move(name));
    // The reference is taken before the pointer is moved away. It stays good because the box takes
    // over the same object; the filling comes after the box has made itself the model's face.
    CkColorComboBox& colours = *model;
    auto* box = new QtComboBox(std::move(model), parent);
    colours.FillColours(mode, 0, true);
    return box;
}
