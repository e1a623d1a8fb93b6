/*
 * Edits the layers of an image through one model shown in two ways, a table of names and pages of
 * thumbnails. A user's change goes to the model, by a field exchange or a direct call, and then
 * refresh rewrites both views from the model. The refreshing flag keeps the signals raised by that
 * rewriting from being taken for user input. A colour picker can open inside the table; it must be
 * closed before its row, its owner or the dialog goes away. Layer numbers shown to the user start
 * at 1, while rows and indexes start at 0.
 */
#include "dialogs/dlg_img_layer.h"

#include <array>
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/controls/qt_colour_controls.h"
#include "app/controls/qt_jx_combo.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_img_layer.h"
#include "dialogs/qt_field_exchange.h"
#include "platform/qt_raster_dc.h"

namespace {

constexpr int kThumbWidth = 150;
constexpr int kThumbHeight = 106;
// The inset is taken off on both sides, so the picture inside a thumbnail button is 150 - 2 * 5 =
// 140 by 106 - 2 * 5 = 96 pixels.
constexpr int kThumbInset = 5;

// Hands a colour box's choice to the dialog.
class ColourChoice : public ComboBoxOwner {
public:
    explicit ColourChoice(std::function<void(int32_t)> chosen) : chosen_(std::move(chosen)) {}
    // The cast is unchecked, so this owner may be set only on boxes whose model is a
    // CkColorComboBox.
    void OnComboSelChange(ComboBoxModel& box) override
    {
        chosen_(static_cast<CkColorComboBox&>(box).CurrentColour());
    }
    // A colour chosen by message is reported like a change of selection; other messages are
    // ignored.
    void OnComboMessage(ComboBoxModel& box, int message) override
    {
        if (message == ComboMessage::kColourChosen)
            OnComboSelChange(box);
    }

private:
    std::function<void(int32_t)> chosen_;
};

// Enter in an edit acts on the field and neither ends the dialog nor
// reaches its buttons.
class EnterKeys : public QObject {
public:
    EnterKeys(QObject* parent, std::function<void(QObject*)> enter)
        : QObject(parent), enter_(std::move(enter))
    {}

protected:
    // Returning true swallows the key, so the edit does not raise editingFinished for it and the
    // dialog does not press a default button. enter_ therefore has to do all the work. Key_Return
    // is the main key and Key_Enter the one on the keypad.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        enter_(watched);
        return true;
    }

private:
    std::function<void(QObject*)> enter_;
};

// layer is an index from 0 and must lie within Items(); it is not checked here.
QString layerText(const CDlgImgLayer& model, int32_t layer)
{
    return QString::fromStdU16String(model.Items()[size_t(layer)].name);
}

} // namespace

// Returns true only after OK has passed the model's checks; every other ending calls
// model.OnCancel. The lambdas share this function's locals by reference and are used only until it
// returns.
bool RunImgLayerFace(QWidget* parent, CDlgImgLayer& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("レイヤ設定"));
    auto* column = new QVBoxLayout(&dialog);

    auto* top = new QHBoxLayout;
    auto* numberLabel = new QLabel(QStringLiteral("アクティブレイヤ番号(&N)："), &dialog);
    auto* number = new QLineEdit(&dialog);
    number->setObjectName(QStringLiteral("number"));
    number->setMaximumWidth(60);
    numberLabel->setBuddy(number);
    top->addWidget(numberLabel);
    top->addWidget(number);
    top->addSpacing(16);
    auto* view = new QButtonGroup(&dialog);
    view->setObjectName(QStringLiteral("view"));
    auto* nameList = new QRadioButton(QStringLiteral("レイヤ名一覧(&C)"), &dialog);
    auto* imageList = new QRadioButton(QStringLiteral("イメージ一覧(&I)"), &dialog);
    // The ids 0 and 1 are the values the button group holds for the name list and the image list.
    view->addButton(nameList, 0);
    view->addButton(imageList, 1);
    top->addWidget(nameList);
    top->addWidget(imageList);
    top->addStretch(1);
    column->addLayout(top);

    auto* stack = new QStackedWidget(&dialog);
    column->addWidget(stack, 1);

    // The name list.
    auto* list = new QTableWidget(0, 4, stack);
    list->setObjectName(QStringLiteral("layerList"));
    list->setHorizontalHeaderLabels({QStringLiteral("レイヤ"), QStringLiteral("表示"),
                                     QStringLiteral("レイヤ色"), QStringLiteral("レイヤ名")});
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setShowGrid(true);
    // A double click starts text editing only where the item is editable, which fillList grants to
    // the name column alone. That leaves the double click on the colour column free for the
    // picker.
    list->setEditTriggers(QAbstractItemView::DoubleClicked);
    const QFontMetrics metrics(list->font());
    list->setColumnWidth(0, metrics.horizontalAdvance(QStringLiteral("国国9999")) + 24);
    list->setColumnWidth(1, metrics.horizontalAdvance(QStringLiteral("国表示")) + 24);
    list->setColumnWidth(2, 100);
    list->horizontalHeader()->setStretchLastSection(true);
    list->verticalHeader()->setDefaultSectionSize(metrics.height() + 8);
    stack->addWidget(list);

    // The image list: two rows of four thumbnails with their checks.
    auto* images = new QWidget(stack);
    images->setObjectName(QStringLiteral("imagePanel"));
    auto* imageColumn = new QVBoxLayout(images);
    auto* pageRow = new QHBoxLayout;
    auto* grid = new QGridLayout;
    std::array<QPushButton*, CDlgImgLayer::kPageSize> thumbs{};
    std::array<QCheckBox*, CDlgImgLayer::kPageSize> shows{};
    for (int k = 0; k < CDlgImgLayer::kPageSize; ++k) {
        auto* thumb = new QPushButton(images);
        thumb->setObjectName(QStringLiteral("thumb.%1").arg(k));
        thumb->setFixedSize(kThumbWidth, kThumbHeight);
        thumb->setIconSize(QSize(kThumbWidth - 2 * kThumbInset, kThumbHeight - 2 * kThumbInset));
        thumb->setCheckable(true); // pressed in: the active layer
        thumb->setAutoDefault(false);
        auto* show = new QCheckBox(images);
        show->setObjectName(QStringLiteral("show.%1").arg(k));
        thumbs[size_t(k)] = thumb;
        shows[size_t(k)] = show;
        // Each thumbnail has its check box in the grid row below it, so one row of pictures takes
        // two grid rows. Slot 5 gives 5 / 4 * 2 = 2 and 5 % 4 = 1: the picture is at row 2, column
        // 1, its check at row 3, column 1.
        grid->addWidget(thumb, (k / 4) * 2, k % 4);
        grid->addWidget(show, (k / 4) * 2 + 1, k % 4);
    }
    pageRow->addLayout(grid);
    auto* scroll = new QScrollBar(Qt::Vertical, images);
    scroll->setObjectName(QStringLiteral("pages"));
    // The steps match the grid: four slots in a row of pictures, kPageSize in a page.
    scroll->setSingleStep(4);
    scroll->setPageStep(CDlgImgLayer::kPageSize);
    pageRow->addWidget(scroll);
    imageColumn->addLayout(pageRow);
    auto* activeRow = new QHBoxLayout;
    auto* nameLabel = new QLabel(QStringLiteral("レイヤ名(&E)："), images);
    auto* name = new QLineEdit(images);
    name->setObjectName(QStringLiteral("name"));
    nameLabel->setBuddy(name);
    activeRow->addWidget(nameLabel);
    activeRow->addWidget(name, 1);
    auto* colourLabel = new QLabel(QStringLiteral("レイヤ色(&L)："), images);
    QtComboBox* colour = MakeColourComboBox("colourList", 0, images);
    colour->setObjectName(QStringLiteral("colourList"));
    colour->setMinimumWidth(140);
    colourLabel->setBuddy(colour);
    activeRow->addWidget(colourLabel);
    activeRow->addWidget(colour);
    imageColumn->addLayout(activeRow);
    stack->addWidget(images);

    auto* buttonsRow = new QHBoxLayout;
    const auto addButton = [&](const QString& text, const char* name) {
        auto* button = NamedButton(&dialog, QString::fromLatin1(name), text);
        buttonsRow->addWidget(button);
        return button;
    };
    QPushButton* showAll = addButton(QStringLiteral("全表示(&D)"), "showAll");
    QPushButton* hideAll = addButton(QStringLiteral("全非表示(&B)"), "hideAll");
    QPushButton* invert = addButton(QStringLiteral("反転表示(&A)"), "invert");
    buttonsRow->addStretch(1);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    // Push buttons in a dialog are otherwise pressed by Enter when they have the focus or are next
    // in line for it.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttonsRow->addWidget(buttons);
    column->addLayout(buttonsRow);

    // Each layer's thumbnail is drawn once a run.
    std::vector<QPixmap> cache(size_t(model.LayerCount()));
    // A null pixmap marks a layer not drawn yet. The returned reference stays valid because the
    // cache is sized once, before the dialog runs, and never grows; the layer count must therefore
    // not rise while it is open.
    const auto thumbnail = [&](int32_t layer) -> const QPixmap& {
        QPixmap& kept = cache[size_t(layer)];
        if (kept.isNull()) {
            const int w = kThumbWidth - 2 * kThumbInset, h = kThumbHeight - 2 * kThumbInset;
            QtRasterDC dc(w, h, rgb(255, 255, 255));
            model.DrawThumbnail(dc, DcRect{0, 0, w, h}, layer);
            kept = QPixmap::fromImage(dc.image());
        }
        return kept;
    };

    // True while refresh writes to the widgets. Handlers for signals that such writing raises,
    // like itemChanged and valueChanged, test it and return.
    bool refreshing = false;
    QtComboBox* colourPicker = nullptr; // the list's open in-place picker
    int pickerRow = -1;
    std::unique_ptr<ColourChoice> pickerChoice;
    // Does nothing when no picker is open, so it can be called from any place. The owner is
    // cleared first so that a picker on its way out cannot report to a ColourChoice that is
    // replaced or destroyed. pickerRow must still be the row the picker was put in.
    const auto closePicker = [&] {
        if (!colourPicker)
            return;
        colourPicker->ModelAs<CkColorComboBox>().SetOwner(nullptr);
        list->removeCellWidget(pickerRow, 2);
        colourPicker = nullptr;
    };

    // Makes new items for all rows, and setItem deletes the ones they replace, so no item pointer
    // may be kept across a call.
    const auto fillList = [&] {
        list->setRowCount(model.LayerCount());
        for (int32_t row = 0; row < model.LayerCount(); ++row) {
            const tagLAYERITEM& item = model.Items()[size_t(row)];
            auto* active = new QTableWidgetItem(QString::number(row + 1));
            active->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            // ListActiveRow counts from 1: the value 3 ticks row 2.
            active->setCheckState(row + 1 == model.ListActiveRow() ? Qt::Checked : Qt::Unchecked);
            list->setItem(row, 0, active);
            auto* visible = new QTableWidgetItem;
            visible->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            visible->setCheckState(item.visible ? Qt::Checked : Qt::Unchecked);
            list->setItem(row, 1, visible);
            auto* swatch = new QTableWidgetItem;
            swatch->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            const Color c = PaletteColour(item.colour);
            swatch->setBackground(QColor(redOf(c), greenOf(c), blueOf(c)));
            list->setItem(row, 2, swatch);
            auto* text = new QTableWidgetItem(layerText(model, row));
            text->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            list->setItem(row, 3, text);
        }
    };

    // Brings both views in line with the model, the hidden one too, so switching views needs no
    // extra work.
    const auto refresh = [&] {
        refreshing = true;
        QtFieldExchange load(ExchangeMode::Load, dialog);
        (void)model.UpdateData(load);
        const bool imageView = model.CurrentView() == CDlgImgLayer::View::ImageList;
        stack->setCurrentWidget(imageView ? images : static_cast<QWidget*>(list));
        for (int k = 0; k < CDlgImgLayer::kPageSize; ++k) {
            // A negative layer means the slot is empty, as on a last page that is not full; its
            // two widgets are hidden and the rest is skipped.
            const int32_t layer = model.SlotLayer(k);
            QPushButton* thumb = thumbs[size_t(k)];
            QCheckBox* show = shows[size_t(k)];
            thumb->setVisible(layer >= 0);
            show->setVisible(layer >= 0);
            if (layer < 0)
                continue;
            show->setText(QStringLiteral("表示(%1)").arg(layer + 1));
            thumb->setChecked(layer + 1 == model.activeNumber);
            // Pictures are drawn only when the image list is showing, so a run that stays in the
            // name list never pays for them.
            if (imageView)
                thumb->setIcon(QIcon(thumbnail(layer)));
            thumb->setToolTip(layerText(model, layer));
        }
        scroll->setEnabled(model.ScrollEnabled());
        // The range is set before the value because a scroll bar clamps: with an old range of 0 to
        // 4, setValue(8) would leave it at 4.
        scroll->setRange(0, model.LastFirstRow());
        scroll->setValue(model.FirstRow());
        // Without layers there is no active one, and activeNumber - 1 would index an empty list.
        // Otherwise number 3 reads Items()[2].
        if (model.LayerCount() > 0)
            colour->ModelAs<CkColorComboBox>().SelectColour(
                model.Items()[size_t(model.activeNumber - 1)].colour);
        colour->Refresh();
        fillList();
        if (!imageView && model.ListActiveRow() >= 1)
            list->scrollToItem(list->item(model.ListActiveRow() - 1, 0));
        refreshing = false;
    };
    // A field the user changed: the model takes it, the face shows the
    // model again.
    const auto follow = [&] {
        // Saving here during a refresh would read widgets that are only partly rewritten.
        if (refreshing)
            return;
        // The result of the exchange is not looked at: the refresh that follows puts the model's
        // values back into the fields, whether or not the input was taken.
        QtFieldExchange take(ExchangeMode::Save, dialog);
        (void)model.UpdateData(take);
        refresh();
    };
    // Runs a named action without saving the fields first. An edit that loses the focus to the
    // button has already been saved by its editingFinished.
    const auto press = [&](const std::string& button) {
        (void)model.OnButton(button);
        refresh();
    };

    QObject::connect(view, &QButtonGroup::idClicked, &dialog, [&](int) { follow(); });
    QObject::connect(number, &QLineEdit::editingFinished, &dialog, [&] { follow(); });
    // By the time editingFinished comes from a lost focus, focusWidget() is already the widget the
    // user went to.
    QObject::connect(name, &QLineEdit::editingFinished, &dialog, [&] {
        // Leaving for Cancel keeps the name as it was.
        if (QApplication::focusWidget() == cancel)
            return;
        follow();
    });
    // The name goes straight to NameEditEnter, while Enter in the number field is the same as
    // leaving it.
    auto* enterKeys = new EnterKeys(&dialog, [&](QObject* edit) {
        if (edit == name) {
            (void)model.NameEditEnter(name->text().toStdU16String());
            refresh();
        } else {
            follow();
        }
    });
    number->installEventFilter(enterKeys);
    name->installEventFilter(enterKeys);
    for (int k = 0; k < CDlgImgLayer::kPageSize; ++k) {
        QObject::connect(shows[size_t(k)], &QCheckBox::clicked, &dialog, [&] { follow(); });
        // k is copied because the loop variable is gone by the time of a click. The click also
        // toggles the checkable button by itself; the refresh in press sets it back to what the
        // model says.
        QObject::connect(thumbs[size_t(k)], &QPushButton::clicked, &dialog,
                         [&, k] { press("thumb." + std::to_string(k)); });
    }
    // Arrows, page clicks and dragging all arrive as a new value, so the model is given an
    // absolute position each time. The test stops setValue in refresh from coming back here.
    QObject::connect(scroll, &QScrollBar::valueChanged, &dialog, [&](int value) {
        if (refreshing)
            return;
        model.Scroll(CDlgImgLayer::ScrollCode::Thumb, value);
        refresh();
    });
    ColourChoice colourChoice([&](int32_t code) {
        // A negative code stands for no colour and leaves the layer as it is.
        if (refreshing || code < 0)
            return;
        model.SetActiveColour(code);
        refresh();
    });
    colour->ModelAs<CkColorComboBox>().SetOwner(&colourChoice);
    QObject::connect(showAll, &QPushButton::clicked, &dialog, [&] { press("showAll"); });
    QObject::connect(hideAll, &QPushButton::clicked, &dialog, [&] { press("hideAll"); });
    QObject::connect(invert, &QPushButton::clicked, &dialog, [&] { press("invert"); });

    // Takes ticks and names typed into the table. The row passed on counts from 0, unlike
    // ListActiveRow.
    QObject::connect(list, &QTableWidget::itemChanged, &dialog, [&](QTableWidgetItem* item) {
        if (refreshing)
            return;
        const int row = item->row();
        switch (item->column()) {
        case 0:
            // Removing the active layer's tick does not reach the model, and the queued refresh
            // puts the tick back.
            if (item->checkState() == Qt::Checked)
                model.ListActiveClicked(row);
            break;
        case 1: model.ListVisibleClicked(row, item->checkState() == Qt::Checked); break;
        case 3: (void)model.ListSetName(row, item->text().toStdU16String()); break;
        default: break;
        }
        // Refreshing from inside the item's own signal would delete it.
        QMetaObject::invokeMethod(
            &dialog, [&] { refresh(); }, Qt::QueuedConnection);
    });
    // Opens a colour picker in the double-clicked colour cell. Any earlier picker is closed first,
    // which also frees the old pickerChoice to be replaced below.
    QObject::connect(list, &QTableWidget::cellDoubleClicked, &dialog, [&](int row, int col) {
        closePicker();
        if (col != 2)
            return;
        QtComboBox* picker = MakeColourComboBox("pickColour", 0, list);
        picker->setObjectName(QStringLiteral("pickColour"));
        // The present colour is selected before the owner is set, so it is not reported as a
        // choice.
        picker->ModelAs<CkColorComboBox>().SelectColour(model.Items()[size_t(row)].colour);
        pickerChoice = std::make_unique<ColourChoice>([&, row](int32_t code) {
            if (code >= 0)
                model.ListSetColour(row, code);
            // This runs inside the picker's own notification, so closing it is queued until that
            // call has returned. A negative code closes the picker too, without changing the
            // colour.
            QMetaObject::invokeMethod(
                &dialog,
                [&] {
                    closePicker();
                    refresh();
                },
                Qt::QueuedConnection);
        });
        picker->ModelAs<CkColorComboBox>().SetOwner(pickerChoice.get());
        // Moving the current cell raises currentCellChanged, which calls closePicker. As
        // colourPicker is still null here nothing happens; set any earlier, the new picker would
        // be closed at once.
        list->setCurrentCell(row, col);
        list->setCellWidget(row, 2, picker);
        colourPicker = picker;
        pickerRow = row;
    });
    // The picker belongs to one cell, so moving to another cell or scrolling the list drops it.
    QObject::connect(list, &QTableWidget::currentCellChanged, &dialog,
                     [&](int, int, int, int) { closePicker(); });
    QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, &dialog,
                     [&](int) { closePicker(); });

    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        QtFieldExchange take(ExchangeMode::Save, dialog);
        // OnOK is not called when the exchange fails, and if either refuses the dialog stays open.
        if (model.UpdateData(take) && model.OnOK())
            dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    refresh();
    dialog.resize(720, 420);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Locals end in reverse order, so colourChoice and pickerChoice are destroyed before the
    // dialog and its boxes. Both owners are cleared here so that no box is left pointing to them.
    colour->ModelAs<CkColorComboBox>().SetOwner(nullptr);
    closePicker();
    if (!accepted)
        model.OnCancel();
    return accepted;
}
