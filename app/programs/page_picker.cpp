/*
 * Shows the choices as a grid of thumbnails and turns the selected entry into its answer number.
 * The constructor ties each list item to its place in choices_, and chosenAnswer() follows that
 * tie back after the dialog has been accepted. An answer of 0 means no choice, so an entry whose
 * own answer is 0 could not be told from Cancel.
 */
#include "app/programs/page_picker.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

PagePickerDialog::PagePickerDialog(const QString& title, std::vector<PageChoice> choices,
                                   QWidget* parent)
    : QDialog(parent), choices_(std::move(choices))
{
    setWindowTitle(title);
    list_ = new QListWidget(this);
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setWrapping(true);
    list_->setSpacing(8);
    for (size_t i = 0; i < choices_.size(); ++i) {
        const PageChoice& c = choices_[i];
        auto* item = new QListWidgetItem(c.text, list_);
        if (!c.picture.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(c.picture)));
        // The item carries its index, not its answer: with answers 3 and 7 the second item stores
        // 1, and chosenAnswer() returns choices_[1].answer, which is 7.
        item->setData(Qt::UserRole, int(i));
    }
    if (list_->count() > 0)
        list_->setCurrentRow(0);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem*) { accept(); });
    auto updateOk = [this] {
        buttons_->button(QDialogButtonBox::Ok)->setEnabled(!list_->selectedItems().isEmpty());
    };
    connect(list_, &QListWidget::itemSelectionChanged, this, updateOk);
    // Row 0 was selected before the signal was connected, so the button is set once by hand; an
    // empty list starts with OK disabled.
    updateOk();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons_);
    resize(640, 480);
}

int PagePickerDialog::chosenAnswer() const
{
    if (result() != QDialog::Accepted)
        return 0;
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return 0;
    const int index = selected.front()->data(Qt::UserRole).toInt();
    return index >= 0 && size_t(index) < choices_.size() ? choices_[size_t(index)].answer : 0;
}

int PickPageWithDialog(const QString& title, const std::vector<PageChoice>& choices)
{
    PagePickerDialog dialog(title, choices);
    // exec() returns once the dialog closes, but the object and its list live on here, so the
    // selection can still be read.
    dialog.exec();
    return dialog.chosenAnswer();
}

QString PageLabel(int page)
{
    return QString::number(page) + QStringLiteral(" ページ");
}
