/*
 * Lets the user tick which image layers a command works on. The flags live in the model, one per
 * layer name; the face fills a check list from them, sends each tick back through SetTarget, and
 * rereads them after a bulk button. The caller's array is written only when Ok accepts, whereas
 * ticks change the model at once and stay in it after Cancel.
 */
#include "app/dlg_img_layer_select.h"

#include <algorithm>

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui.h"

CDlgImgLayerSelect::CDlgImgLayerSelect(std::vector<std::u16string> names,
                                       const std::array<int32_t, 255>& choice)
    : names_(std::move(names))
{
    // The names are cut first because their count then limits the flags copied: 300 names leave
    // 255 of each, 3 names take the first 3 flags.
    names_.resize(std::min(names_.size(), choice.size()));
    targets_.assign(choice.begin(), choice.begin() + static_cast<std::ptrdiff_t>(names_.size()));
}

// An index past the end is ignored, which also covers a list row of -1 cast to size_t.
void CDlgImgLayerSelect::SetTarget(size_t layer, bool on)
{
    if (layer < targets_.size())
        targets_[layer] = on ? 1 : 0;
}

void CDlgImgLayerSelect::SelectAll()
{
    std::ranges::fill(targets_, 1);
}

void CDlgImgLayerSelect::ClearAll()
{
    std::ranges::fill(targets_, 0);
}

void CDlgImgLayerSelect::InvertAll()
{
    // Any nonzero flag counts as set, so 0, 1, 5 become 1, 0, 0.
    for (int32_t& t : targets_)
        t = t != 0 ? 0 : 1;
}

CDlgImgLayerSelect::Outcome CDlgImgLayerSelect::Ok(std::array<int32_t, 255>& choice) const
{
    // Also true for an empty list, so a dialog without layers asks the question as well.
    if (std::ranges::none_of(targets_, [](int32_t t) { return t != 0; })) {
        const MessageAnswer again =
            ui().messageBox(u"対象レイヤが指定されていません。\n再指定しますか？", u"",
                            MessageButtons::YesNo, MessageIcon::Question);
        return again == MessageAnswer::Yes ? Outcome::StayOpen : Outcome::Cancelled;
    }
    // Writes one entry per layer; with 3 layers, choice[3] and beyond keep their values.
    std::ranges::copy(targets_, choice.begin());
    return Outcome::Accepted;
}

// ---------------------------------------------------------------------------
// The Qt face

bool RunImgLayerSelectFace(QWidget* parent, CDlgImgLayerSelect& model,
                           std::array<int32_t, 255>& choice)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("レイヤ選択"));
    auto* column = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("layers"));
    for (size_t i = 0; i < model.Names().size(); ++i) {
        // The number is filled in before the name, so a name that itself contains %1 is shown as
        // written.
        auto* row = new QListWidgetItem(
            QStringLiteral("%1  %2").arg(i + 1).arg(QString::fromStdU16String(model.Names()[i])),
            list);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(model.IsTarget(i) ? Qt::Checked : Qt::Unchecked);
    }
    column->addWidget(list);
    // Each box that changes here fires itemChanged, which writes the same state back to the model;
    // SetTarget does not touch the list, so this goes no further.
    const auto showModel = [list, &model] {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(model.IsTarget(size_t(i)) ? Qt::Checked : Qt::Unchecked);
    };
    // Connected after the list is filled, so building the rows does not write to the model.
    QObject::connect(list, &QListWidget::itemChanged, &dialog,
                     [list, &model](QListWidgetItem* row) {
                         model.SetTarget(size_t(list->row(row)), row->checkState() == Qt::Checked);
                     });

    auto* buttonsRow = new QHBoxLayout;
    const auto addButton = [&](const QString& text, const char* name, auto apply) {
        auto* button = new QPushButton(text, &dialog);
        button->setObjectName(QString::fromLatin1(name));
        buttonsRow->addWidget(button);
        // The slot copies apply, a parameter that is gone once addButton returns. The model
        // changes first, then the boxes follow it.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&model, apply, showModel] {
            (model.*apply)();
            showModel();
        });
    };
    addButton(QStringLiteral("全選択(&D)"), "selectAll", &CDlgImgLayerSelect::SelectAll);
    addButton(QStringLiteral("全解除(&B)"), "clearAll", &CDlgImgLayerSelect::ClearAll);
    addButton(QStringLiteral("反転(&A)"), "invertAll", &CDlgImgLayerSelect::InvertAll);
    column->addLayout(buttonsRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    column->addWidget(buttons);
    // The button box does not close the dialog by itself, so StayOpen needs no action and the
    // ticks remain for another try.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        switch (model.Ok(choice)) {
        case CDlgImgLayerSelect::Outcome::Accepted: dialog.accept(); break;
        case CDlgImgLayerSelect::Outcome::Cancelled: dialog.reject(); break;
        case CDlgImgLayerSelect::Outcome::StayOpen: break;
        }
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return dialog.exec() == QDialog::Accepted;
}
