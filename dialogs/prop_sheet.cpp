#include "dialogs/prop_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/prop_page_attr.h"
#include "dialogs/model/prop_page_circ.h"
#include "dialogs/model/prop_page_cline.h"
#include "dialogs/model/prop_page_fill.h"
#include "dialogs/model/prop_page_line.h"
#include "dialogs/model/prop_page_oval.h"
#include "dialogs/model/prop_sheet.h"
#include "dialogs/qt_field_exchange.h"

namespace {

QString Name(const std::string& field)
{
    return QString::fromStdString(field);
}

// Rows of one page: each field with its apply box in front.
class PageBuilder {
public:
    PageBuilder(QTabWidget& tabs, const CDlgPropPageBase& page, const CDlgPropMain& sheet)
        : page_(page), sheet_(sheet), widget_(new QWidget(&tabs)), grid_(new QGridLayout(widget_))
    {
        tabs.addTab(widget_, QString::fromStdU16String(page.Caption()));
    }

    // A numeric field; typing turns its box on.
    QCheckBox* Number(const char* name, const QString& label)
    {
        const std::string field = page_.Field(name);
        auto* box = Box(field, label);
        auto* edit = new JxLineEdit(Name(field), widget_);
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
        QCheckBox* box = apply ? Box(field, label) : nullptr;
        auto* index = new QSpinBox(widget_);
        index->setObjectName(Name(field));
        index->setRange(-1, int(items.size()) - 1);
        index->hide();
        auto* combo = new QComboBox(widget_);
        combo->setObjectName(Name(field + ".box"));
        combo->addItems(items);
        combo->setEnabled(sheet_.FieldEnabled(field));
        QObject::connect(index, &QSpinBox::valueChanged, combo,
                         [combo](int item) { combo->setCurrentIndex(item); });
        QObject::connect(combo, &QComboBox::activated, index, [index, box](int item) {
            index->setValue(item);
            if (box)
                box->setChecked(true);
        });
        grid_->addWidget(combo, row_++, 1);
        return combo;
    }

private:
    QCheckBox* Box(const std::string& field, const QString& label)
    {
        auto* box = new QCheckBox(label, widget_);
        box->setObjectName(Name(field + ".apply"));
        box->setEnabled(sheet_.FieldEnabled(field + ".apply"));
        grid_->addWidget(box, row_, 0);
        return box;
    }

    const CDlgPropPageBase& page_;
    const CDlgPropMain& sheet_;
    QWidget* widget_;
    QGridLayout* grid_;
    int row_ = 0;
};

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
    QStringList names;
    for (int32_t kind = 0; kind < kHatchPatternCount; ++kind)
        names << QString::fromStdU16String(std::u16string(HatchPatternName(kind)));
    QComboBox* patterns = rows.Choice("pattern", QStringLiteral("パターン(&P)"), names, true);
    static const char* const kValues[] = {"value1", "value2", "value3", "value4", "value5"};
    std::vector<QCheckBox*> boxes;
    for (const char* name : kValues)
        boxes.push_back(rows.Number(name, QString()));
    QWidget& widget = rows.Widget();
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
    relabel();
    QObject::connect(patterns, &QComboBox::activated, &widget,
                     [&sheet, &page, &widget, patterns, relabel] {
                         auto* dialog = qobject_cast<QDialog*>(widget.window());
                         if (!dialog)
                             return;
                         QtFieldExchange take(ExchangeMode::Save, *dialog);
                         (void)sheet.UpdateData(take);
                         QtFieldExchange show(ExchangeMode::Load, *dialog);
                         (void)sheet.UpdateData(show);
                         // A refused value keeps the pattern it belongs to.
                         patterns->setCurrentIndex(page.pattern);
                         relabel();
                     });
}

void AddPage(QTabWidget& tabs, const CDlgPropPageBase& page, CDlgPropMain& sheet)
{
    PageBuilder rows(tabs, page, sheet);
    if (dynamic_cast<const CDlgPropAttr*>(&page)) {
        const QStringList types(CDlgPropAttr::kLineTypes, QString());
        QStringList widths;
        for (int32_t w = 0; w < CDlgPropAttr::kWidthClasses; ++w)
            widths << QString::fromStdU16String(CDlgPropAttr::WidthName(w));
        QComboBox* samples = rows.Choice("lineType", QStringLiteral("線種(&S)"), types, true);
        // Each line type as a sample line in its pen style.
        const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                       Qt::DashDotDotLine};
        samples->setIconSize(QSize(80, 12));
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
        QStringList modes;
        for (const char16_t* mode : CDlgPropCLine::kModes)
            modes << QString::fromStdU16String(mode);
        (void)rows.Choice("mode", QString(), modes, false);
        rows.Number("angle", QStringLiteral("角度(&A)"));
    } else if (const auto* fill = dynamic_cast<const CDlgPropFill*>(&page)) {
        AddFillRows(rows, *fill, sheet);
    }
}

} // namespace

bool RunPropSheetFace(QWidget* parent, CDlgPropMain& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QString::fromStdU16String(std::u16string(CDlgPropMain::kCaption)));
    auto* layout = new QVBoxLayout(&dialog);
    auto* tabs = new QTabWidget(&dialog);
    tabs->setObjectName(QStringLiteral("pages"));
    for (const auto& page : model.Pages())
        AddPage(*tabs, *page, model);
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    JxDialogRules rules(dialog, model);
    rules.ApplyEnableRules();
    return RunFaceModal(dialog, *buttons, model);
}
