/*
 * Builds the tabbed property dialog from the pages of a CDlgPropMain and runs it modally.
 * RunPropSheetFace makes a tab for each page, AddPage picks the rows by the page's class, and
 * PageBuilder creates the widgets and stacks them in a grid. Widgets and model are linked by name:
 * a field's widget carries the name that page.Field() gives, and its apply box carries the apply
 * name, so both sides must change together. Signal handlers keep references to pages and sheet, so
 * the model must outlive the dialog.
 */
#include "dialogs/prop_sheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

#include "app/controls/qt_jx_edit.h"
#include "app/controls/qt_list_ctrl_vts.h"
#include "dialogs/face_parts.h"
#include "dialogs/face_position.h"
#include "dialogs/model/prop_page_arc.h"
#include "dialogs/model/prop_page_attr.h"
#include "dialogs/model/prop_page_circ.h"
#include "dialogs/model/prop_page_cline.h"
#include "dialogs/model/prop_page_dim.h"
#include "dialogs/model/prop_page_earc.h"
#include "dialogs/model/prop_page_fill.h"
#include "dialogs/model/prop_page_line.h"
#include "dialogs/model/prop_page_oval.h"
#include "dialogs/model/prop_page_pensk.h"
#include "dialogs/model/prop_page_poly.h"
#include "dialogs/model/prop_page_text.h"
#include "dialogs/model/prop_sheet.h"
#include "dialogs/qt_field_exchange.h"

namespace {

// Widget object names come from the model's field names, read as UTF-8.
QString Name(const std::string& field)
{
    return QString::fromStdString(field);
}

// Rows of one page: each field with its apply box in front.
class PageBuilder {
public:
    // Adds an empty tab at once; the rows follow through the calls below. Tabs therefore stand in
    // the order their builders are made.
    PageBuilder(QTabWidget& tabs, const CDlgPropPageBase& page, const CDlgPropMain& sheet)
        : page_(page), sheet_(sheet), widget_(new QWidget(&tabs)), grid_(new QGridLayout(widget_))
    {
        tabs.addTab(widget_, QString::fromStdU16String(page.Caption()));
    }

    // A numeric field; typing turns its box on.
    QCheckBox* Number(const char* name, const QString& label)
    {
        // Box puts the apply box in column 0 without moving on; the edit then takes column 1 and
        // advances row_. In the other order the two would land on different rows.
        const std::string field = page_.Field(name);
        auto* box = Box(field, label);
        auto* edit = new JxLineEdit(Name(field), widget_);
        // textEdited comes from typing and not from setText, so loading a value leaves the box as
        // it was.
        QObject::connect(edit, &QLineEdit::textEdited, box, [box] { box->setChecked(true); });
        grid_->addWidget(edit, row_++, 1);
        return box;
    }
    QWidget& Widget() const { return *widget_; }

    // A choice of `items`; the field itself is a hidden number the box
    // follows, so the exchange sees the item index. With `apply` the
    // field has its box in front.
    QComboBox* Choice(const char* name, const QString& label, const QStringList& items, bool apply)
    {
        const std::string field = page_.Field(name);
        // Without `apply` the label is not shown, and choosing an item ticks nothing.
        QCheckBox* box = apply ? Box(field, label) : nullptr;
        auto* index = new QSpinBox(widget_);
        index->setObjectName(Name(field));
        // -1 stands for no item: five items give the range -1 to 4, and an empty list leaves -1
        // alone.
        index->setRange(-1, int(items.size()) - 1);
        index->hide();
        auto* combo = new QComboBox(widget_);
        combo->setObjectName(Name(field + ".box"));
        combo->addItems(items);
        combo->setEnabled(sheet_.FieldEnabled(field));
        // From number to combo: a loaded index selects its item. setCurrentIndex does not emit
        // activated, so the two connections cannot chase each other and a load does not tick the
        // box.
        QObject::connect(index, &QSpinBox::valueChanged, combo,
                         [combo](int item) { combo->setCurrentIndex(item); });
        // activated also fires when the user picks the item already shown, so that choice still
        // ticks the box.
        QObject::connect(combo, &QComboBox::activated, index, [index, box](int item) {
            index->setValue(item);
            if (box)
                box->setChecked(true);
        });
        grid_->addWidget(combo, row_++, 1);
        return combo;
    }

    // The point list of a vertex page, its count and its open/closed pair.
    void Vertices(CDlgPropVertices& page)
    {
        auto* list = new QtListCtrlVts(widget_);
        list->setObjectName(Name(page.Field("points")));
        list->setMinimumSize(CDlgPropVertices::kListWidth, 160);
        // The columns are laid out for the width the list has when filled.
        list->viewport()->resize(CDlgPropVertices::kListWidth, 160);
        grid_->addWidget(list, row_++, 0, 1, 2);
        // Filled before itemChanged is connected, so the filling itself writes nothing back to the
        // page.
        list->FillVertices(page.shown);
        // The page reads back what the user typed or checked.
        QObject::connect(list, &QTableWidget::itemChanged, list,
                         [list, &page] { page.list.rows = list->Model().rows; });
        auto* count = new QLineEdit(widget_);
        count->setObjectName(Name(page.Field("count")));
        count->setReadOnly(true);
        grid_->addWidget(count, row_++, 1);
        auto* box = new QCheckBox(QStringLiteral("    開/閉"), widget_);
        const std::string closed = page.Field("closed");
        // The box is made in either case, because the click handler below needs it; when the sheet
        // disables it, it is hidden and not just greyed.
        box->setObjectName(Name(closed + ".apply"));
        if (!sheet_.FieldEnabled(closed + ".apply"))
            box->hide(); // a spline shows its state only
        // row_ stays put here: the radio buttons join this row in column 1.
        grid_->addWidget(box, row_, 0);
        auto* pair = new QButtonGroup(widget_);
        // The group carries the field name, not the radio buttons; their ids are the value, 0 for
        // 開 and 1 for 閉.
        pair->setObjectName(Name(closed));
        auto* radios = new QHBoxLayout;
        const char16_t* labels[] = {u"開", u"閉"};
        for (int id = 0; id < 2; ++id) {
            auto* radio = new QRadioButton(QString::fromStdU16String(labels[id]), widget_);
            radio->setEnabled(sheet_.FieldEnabled(closed));
            pair->addButton(radio, id);
            radios->addWidget(radio);
        }
        radios->addStretch();
        // idClicked answers clicks and not setChecked, so showing a loaded state does not tick the
        // box.
        QObject::connect(pair, &QButtonGroup::idClicked, box, [box] { box->setChecked(true); });
        grid_->addLayout(radios, row_++, 1);
    }

    // A multi-line text; typing turns its box on.
    void Lines(const char* name, const QString& label)
    {
        const std::string field = page_.Field(name);
        auto* box = Box(field, label);
        auto* edit = new QPlainTextEdit(widget_);
        edit->setObjectName(Name(field));
        edit->setMinimumHeight(72);
        QObject::connect(edit, &QPlainTextEdit::textChanged, box, [box, edit] {
            // The load fills the edit too; only what the user types counts.
            if (edit->hasFocus())
                box->setChecked(true);
        });
        grid_->addWidget(edit, row_++, 1);
    }

    // One of the page's own buttons, with an apply box of no caption in
    // front when `apply` names one.
    void Button(QDialog& dialog, CDlgPropMain& model, const char* name, const QString& label,
                const char* apply)
    {
        // `apply` is already a whole name such as "style.apply", so Box must not add its suffix.
        // With a null `apply` the button has the row to itself.
        if (apply) {
            // The box has no caption: it stands right before its button,
            // whose text names it.
            QCheckBox* box = Box(page_.Field(apply), QString(), false, Qt::AlignRight);
            QString caption = label;
            // Drops a bracketed shortcut, a lone & and the closing dots: "スタイル編集(&S)..." becomes
            // "スタイル編集".
            caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&|\\.\\.\\.$")));
            box->setAccessibleName(caption);
            box->setToolTip(caption);
        }
        auto* button = new QPushButton(label, widget_);
        const std::string field = page_.Field(name);
        button->setObjectName(Name(field));
        ConnectFaceButton(dialog, *button, model, field);
        grid_->addWidget(button, row_++, 1, Qt::AlignLeft);
    }

    // A text beside the last row's field.
    void Note(const QString& text) { grid_->addWidget(new QLabel(text, widget_), row_ - 1, 2); }

    // Leaves the rows at the top of the page.
    void Finish() { grid_->setRowStretch(row_, 1); }

private:
    // Makes the tick box in column 0 of the current row and leaves row_ alone, so that the
    // caller's field can join it. The sheet is asked about the box's own name, suffix included, so
    // a box and its field can be enabled separately.
    QCheckBox* Box(const std::string& field, const QString& label, bool suffix = true,
                   Qt::Alignment alignment = {})
    {
        const std::string name = suffix ? field + ".apply" : field;
        auto* box = new QCheckBox(label, widget_);
        box->setObjectName(Name(name));
        box->setEnabled(sheet_.FieldEnabled(name));
        grid_->addWidget(box, row_, 0, alignment);
        return box;
    }

    // The model belongs to the caller and the widgets to their Qt parents, so the builder frees
    // nothing and may go once the rows stand. widget_ must stay declared before grid_, whose
    // initialiser uses it.
    const CDlgPropPageBase& page_;
    const CDlgPropMain& sheet_;
    QWidget* widget_;
    QGridLayout* grid_;
    int row_ = 0;
};

// The names keep the site's order, so an item's index is the layer's index.
QStringList LayerItems(const CDlgPropMain& sheet)
{
    QStringList items;
    for (int32_t i = 0; i < sheet.Site().LayerCount(); ++i)
        items << QString::fromStdU16String(sheet.Site().LayerName(i));
    return items;
}

// The fill page: the pattern and the value slots it relabels and hides as
// the pattern changes; a new pattern takes the values on display first.
void AddFillRows(PageBuilder& rows, const CDlgPropFill& page, CDlgPropMain& sheet)
{
    // The item index is the pattern number, so no pattern may be left out or moved.
    QStringList names;
    for (int32_t kind = 0; kind < kHatchPatternCount; ++kind)
        names << QString::fromStdU16String(std::u16string(HatchPatternName(kind)));
    QComboBox* patterns = rows.Choice("pattern", QStringLiteral("パターン(&P)"), names, true);
    // One name for each slot, in slot order. relabel indexes this array and `boxes` by slot, so
    // kSlots may not exceed these five.
    static const char* const kValues[] = {"value1", "value2", "value3", "value4", "value5"};
    // The captions start empty; relabel sets them for the current pattern.
    std::vector<QCheckBox*> boxes;
    for (const char* name : kValues)
        boxes.push_back(rows.Number(name, QString()));
    QWidget& widget = rows.Widget();
    // `boxes` is copied because the handler runs after this function has returned. The edits are
    // looked up by name, since Number hands back only the box.
    const auto relabel = [&page, &widget, boxes] {
        for (int s = 0; s < CDlgPropFill::kSlots; ++s) {
            const bool shown = page.SlotShown(s);
            boxes[size_t(s)]->setText(QString::fromStdU16String(std::u16string(page.LabelText(s))));
            boxes[size_t(s)]->setVisible(shown);
            boxes[size_t(s)]->setEnabled(shown);
            if (auto* edit = widget.findChild<JxLineEdit*>(Name(page.Field(kValues[s])))) {
                edit->setVisible(shown);
                edit->setEnabled(shown);
            }
        }
    };
    // Once now for the pattern the page starts with, then again after each choice.
    relabel();
    QObject::connect(patterns, &QComboBox::activated, &widget,
                     [&sheet, &page, &widget, patterns, relabel] {
                         // Choice connected its own activated handler first, and Qt calls handlers
                         // in the order of connection, so the hidden number already holds the new
                         // pattern when the save below reads it.
                         auto* dialog = qobject_cast<QDialog*>(widget.window());
                         if (!dialog)
                             return;
                         // The save has to come before the load: it takes what was typed into the
                         // model, and the load then shows the model's values again. Loading first
                         // would overwrite the typed text.
                         QtFieldExchange take(ExchangeMode::Save, *dialog);
                         (void)sheet.UpdateData(take);
                         QtFieldExchange show(ExchangeMode::Load, *dialog);
                         (void)sheet.UpdateData(show);
                         // A refused value keeps the pattern it belongs to.
                         patterns->setCurrentIndex(page.pattern);
                         // Last, because captions and visible slots are read from the page as the
                         // exchange left it.
                         relabel();
                     });
}

// Fills one tab by trying the page against one class after another. The first cast that fits wins,
// so a class derived from one in the chain must be tested ahead of it. A page that fits none gets
// a tab without rows.
void AddPage(QDialog& dialog, QTabWidget& tabs, CDlgPropPageBase& page, CDlgPropMain& sheet)
{
    PageBuilder rows(tabs, page, sheet);
    if (dynamic_cast<const CDlgPropAttr*>(&page)) {
        // Empty texts, so that the sample icons stand alone; their number still sets the range of
        // the choice.
        const QStringList types(CDlgPropAttr::kLineTypes, QString());
        QStringList widths;
        for (int32_t w = 0; w < CDlgPropAttr::kWidthClasses; ++w)
            widths << QString::fromStdU16String(CDlgPropAttr::WidthName(w));
        QComboBox* samples = rows.Choice("lineType", QStringLiteral("線種(&S)"), types, true);
        // Each line type as a sample line in its pen style.
        const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                       Qt::DashDotDotLine};
        // The same size as the pixmaps below, so the samples keep their full 80 by 12 pixels.
        samples->setIconSize(QSize(80, 12));
        // Item i gets style i, from 0 for solid to 4 for dash-dot-dot, so kLineTypes may not
        // exceed the five styles.
        for (int i = 0; i < CDlgPropAttr::kLineTypes; ++i) {
            QPixmap sample(80, 12);
            sample.fill(Qt::white);
            QPainter painter(&sample);
            painter.setPen(QPen(Qt::black, 1, styles[i]));
            painter.drawLine(2, 6, 78, 6);
            samples->setItemIcon(i, QIcon(sample));
        }
        (void)rows.Choice("width", QStringLiteral("線幅(W)"), widths, true);
        (void)rows.Choice("layer", QStringLiteral("レイヤ(&L)"), LayerItems(sheet), true);
    } else if (dynamic_cast<const CDlgPropLine*>(&page)) {
        // Both points are captioned X and Y; only the start point has the shortcuts, and the field
        // names keep the pairs apart.
        rows.Number("startX", QStringLiteral("&X"));
        rows.Number("startY", QStringLiteral("&Y"));
        rows.Number("endX", QStringLiteral("X"));
        rows.Number("endY", QStringLiteral("Y"));
    } else if (dynamic_cast<const CDlgPropCirc*>(&page)) {
        rows.Number("centreX", QStringLiteral("&X"));
        rows.Number("centreY", QStringLiteral("&Y"));
        rows.Number("radius", QStringLiteral("半径(&R)"));
    } else if (dynamic_cast<const CDlgPropOval*>(&page)) {
        rows.Number("centreX", QStringLiteral("&X"));
        rows.Number("centreY", QStringLiteral("&Y"));
        rows.Number("major", QStringLiteral("長径(&L)"));
        rows.Number("minor", QStringLiteral("短径(&S)"));
        rows.Number("rotation", QStringLiteral("回転角(&A)"));
    } else if (dynamic_cast<const CDlgPropCLine*>(&page)) {
        // The mode has no apply box, hence the empty label and the false below.
        QStringList modes;
        for (const char16_t* mode : CDlgPropCLine::kModes)
            modes << QString::fromStdU16String(mode);
        (void)rows.Choice("mode", QString(), modes, false);
        rows.Number("angle", QStringLiteral("角度(&A)"));
    } else if (dynamic_cast<const CDlgPropAnnDim*>(&page)) {
        rows.Button(dialog, sheet, "style", QStringLiteral("スタイル編集(&S)..."), "style.apply");
        rows.Button(dialog, sheet, "value", QStringLiteral("寸法値編集(&V)..."), "value.apply");
    } else if (dynamic_cast<const CDlgPropText*>(&page)) {
        rows.Lines("string", QStringLiteral(" 文字列："));
        rows.Number("size", QStringLiteral("文字サイズ(&S)"));
        // Must directly follow the size field: Note writes into the row before the current one.
        rows.Note(QStringLiteral("mm"));
        rows.Button(dialog, sheet, "font", QStringLiteral("フォント(&F)..."), "font.apply");
        rows.Button(dialog, sheet, "edit", QStringLiteral("文字編集(&E)..."), nullptr);
    } else if (dynamic_cast<const CDlgPropPenSk*>(&page)) {
        QStringList kinds;
        for (const char16_t* kind : CDlgPropPenSk::kKinds)
            kinds << QString::fromStdU16String(kind);
        (void)rows.Choice("kind", QStringLiteral("種類(&K)"), kinds, true);
        rows.Number("width", QStringLiteral("ペン幅(&W)"));
    } else if (dynamic_cast<const CDlgPropArc*>(&page)) {
        rows.Number("centreX", QStringLiteral("&X"));
        rows.Number("centreY", QStringLiteral("&Y"));
        rows.Number("radius", QStringLiteral("半径(&R)"));
        rows.Number("start", QStringLiteral("開始角(&S)"));
        rows.Number("end", QStringLiteral("終了角(&E)"));
    } else if (dynamic_cast<const CDlgPropEArc*>(&page)) {
        rows.Number("centreX", QStringLiteral("&X"));
        rows.Number("centreY", QStringLiteral("&Y"));
        rows.Number("major", QStringLiteral("長径(&L)"));
        rows.Number("minor", QStringLiteral("短径(&R)"));
        rows.Number("rotation", QStringLiteral("回転角(&A)"));
        rows.Number("start", QStringLiteral("開始角(&E)"));
        rows.Number("end", QStringLiteral("終了角(&E)"));
    } else if (auto* vertices = dynamic_cast<CDlgPropVertices*>(&page)) {
        // The page is not const here, because edits in the list are written back into its rows.
        rows.Vertices(*vertices);
    } else if (const auto* fill = dynamic_cast<const CDlgPropFill*>(&page)) {
        AddFillRows(rows, *fill, sheet);
    }
    // The stretch goes to the first free row, so this has to follow the last row added.
    rows.Finish();
}

} // namespace

bool RunPropSheetFace(QWidget* parent, CDlgPropMain& model)
{
    // A local object with the widgets below it as descendants, so they all go when the function
    // returns.
    QDialog dialog(parent);
    dialog.setWindowTitle(QString::fromStdU16String(std::u16string(CDlgPropMain::kCaption)));
    auto* layout = new QVBoxLayout(&dialog);
    auto* tabs = new QTabWidget(&dialog);
    tabs->setObjectName(QStringLiteral("pages"));
    for (const auto& page : model.Pages())
        AddPage(dialog, *tabs, *page, model);
    layout->addWidget(tabs);
    auto* buttons = OkCancelButtons(dialog, QStringLiteral("OK"), QStringLiteral("キャンセル"));
    layout->addWidget(buttons);
    // Made after the pages, so the fields exist when the enable rules are applied, and kept until
    // the modal run has ended.
    JxDialogRules rules(dialog, model);
    rules.ApplyEnableRules();
    return RunPlacedFaceModal(dialog, parent, *buttons, model);
}
