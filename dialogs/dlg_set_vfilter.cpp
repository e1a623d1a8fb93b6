/*
 * Edits a display filter made of four check lists (element kinds, colours, line types, widths) and
 * a layer condition given by name or number. The list views work on the model's own lists, and the
 * layer row reports each change to the model and is then redrawn from it where needed. The all-on
 * and all-off buttons change the model first and refresh the widgets afterwards. OK closes only if
 * the model agrees; any other ending calls the model's OnCancel.
 */
#include "dialogs/dlg_set_vfilter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "dialogs/face_parts.h"
#include "dialogs/filter_check_lists.h"
#include "dialogs/model/dlg_set_vfilter.h"

namespace {

QString q(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Enter ends the dialog only from its OK or Cancel button.
class FilterDialog : public QDialog {
public:
    using QDialog::QDialog;
    // RunSetVFilterFace must set both before exec, because keyPressEvent compares the focus widget
    // with them and clicks the one that matches.
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter is consumed here whatever has the focus, so QDialog never gets to press a default
        // button while the user is typing a layer. Other keys, Escape among them, keep their usual
        // handling.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            QWidget* focus = focusWidget();
            if (focus == ok)
                ok->click();
            else if (focus == cancel)
                cancel->click();
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

} // namespace

bool RunSetVFilterFace(QWidget* parent, CDlgSetVFilter& model)
{
    FilterDialog dialog(parent);
    dialog.setWindowTitle(q(CDlgSetVFilter::kTitle));
    // Falls back to 96 when the dialog has no screen; the list widths are computed from this
    // value.
    const int dpi = dialog.screen() ? int(dialog.screen()->logicalDotsPerInch()) : 96;

    auto* column = new QVBoxLayout(&dialog);
    auto* lists = new QGridLayout;
    FilterCheckListView* views[4] = {};
    // The position is both the grid column and the slot in views. Positions 0 to 3 must all be
    // filled, since showAll calls every slot without a null check.
    const auto addList = [&](int at, const char16_t* label, const char* name,
                             FilterCheckListView* view) {
        view->setObjectName(QString::fromLatin1(name));
        view->Fill();
        lists->addWidget(new QLabel(q(label), &dialog), 0, at);
        lists->addWidget(view, 1, at);
        views[at] = view;
    };
    const int wide = FilterListWidth(dpi, false);
    addList(0, u"図形要素", "kinds",
            new FilterCheckListView(model.kinds, q(u"図形の要素"), wide, &dialog));
    addList(1, u"色", "colours", new CListColor(model.colours, q(u"色"), wide, &dialog));
    addList(2, u"線種", "lineTypes", new CListLineT(model.lineTypes, q(u"線種"), wide, &dialog));
    addList(3, u"線幅", "widths",
            new FilterCheckListView(model.widths, q(u"線幅"), FilterListWidth(dpi, true), &dialog));
    column->addLayout(lists);

    auto* layerRow = new QHBoxLayout;
    auto* layer = new QCheckBox(q(u"レイヤ"), &dialog);
    layer->setObjectName(QStringLiteral("layer"));
    auto* byName = new QRadioButton(q(u"名称"), &dialog);
    byName->setObjectName(QStringLiteral("byName"));
    auto* byNumber = new QRadioButton(q(u"番号"), &dialog);
    byNumber->setObjectName(QStringLiteral("byNumber"));
    auto* modes = new QButtonGroup(&dialog);
    modes->addButton(byName, 0);
    modes->addButton(byNumber, 1);
    auto* text = new QLineEdit(&dialog);
    text->setObjectName(QStringLiteral("layerText"));
    layerRow->addWidget(layer);
    layerRow->addWidget(byName);
    layerRow->addWidget(byNumber);
    layerRow->addWidget(text, 1);
    column->addLayout(layerRow);

    // Redraws the layer row from the model. setChecked and setText do not raise clicked, idClicked
    // or textEdited, the signals handled below, so calling this from those handlers cannot loop.
    const auto showLayer = [&] {
        layer->setChecked(model.LayerCheck());
        (model.ByNumber() ? byNumber : byName)->setChecked(true);
        text->setText(q(model.LayerText()));
        byName->setEnabled(model.LayerCheck());
        byNumber->setEnabled(model.LayerCheck());
        text->setEnabled(model.LayerCheck());
    };
    showLayer();
    // Keeps the model current with each edit, so the showLayer call after a click on another
    // control does not bring back older text.
    QObject::connect(text, &QLineEdit::textEdited, &dialog, [&model](const QString& typed) {
        model.SetLayerText(typed.toStdU16String());
    });
    QObject::connect(layer, &QCheckBox::clicked, &dialog, [&](bool on) {
        model.SetLayerCheck(on);
        showLayer();
    });
    QObject::connect(modes, &QButtonGroup::idClicked, &dialog, [&](int id) {
        // The ids given above are 0 for name and 1 for number.
        model.ChooseByNumber(id == 1);
        showLayer();
    });

    auto* buttons = new QHBoxLayout;
    const auto addButton = [&](const char16_t* label, const char* name) {
        auto* button = NamedButton(&dialog, QString::fromLatin1(name), q(label));
        buttons->addWidget(button);
        return button;
    };
    QPushButton* allOn = addButton(u"全On(&N)", "allOn");
    QPushButton* allOff = addButton(u"全Off(&F)", "allOff");
    buttons->addStretch(1);
    dialog.ok = addButton(u"了解(&O)", "ok");
    dialog.cancel = addButton(u"キャンセル(&C)", "cancel");
    column->addLayout(buttons);

    // Refreshes the layer row along with the four lists, so the whole dialog matches the model
    // after a bulk change.
    const auto showAll = [&] {
        for (FilterCheckListView* view : views)
            view->ShowMarks();
        showLayer();
    };
    QObject::connect(allOn, &QPushButton::clicked, &dialog, [&] {
        model.AllOn();
        showAll();
    });
    QObject::connect(allOff, &QPushButton::clicked, &dialog, [&] {
        model.AllOff();
        showAll();
    });
    QObject::connect(dialog.ok, &QPushButton::clicked, &dialog, [&] {
        // Hands over the text as it stands before OnOK checks it. On refusal the dialog stays open
        // with the focus in the layer text.
        model.SetLayerText(text->text().toStdU16String());
        if (model.OnOK()) {
            dialog.accept();
            return;
        }
        text->setFocus();
    });
    QObject::connect(dialog.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Escape and the window's close button end in a rejected result too, so testing the result
    // here covers them along with the cancel button.
    if (!accepted)
        model.OnCancel();
    return accepted;
}
