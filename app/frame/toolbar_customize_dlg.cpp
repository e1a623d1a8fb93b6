/*
 * Shows and runs two dialogs over a toolbar manager: one customises the frame's toolbars as a
 * whole, the other edits a single button. The customise dialog reads the manager's present state
 * into a model, lets its widgets write to that model, and on OK hands the model's differences to
 * ApplyToolbarCustomize. Making or deleting a user toolbar and dragging buttons go straight to the
 * manager instead. The toolbar list and the model share one index, so a row number is also the
 * model's position, and the two must grow and shrink together. The customization mode goes on with
 * the dialog's construction and off again when it closes or is destroyed.
 */
#include "app/frame/toolbar_customize_dlg.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/frame/ck_ex_frame_wnd.h"
#include "app/frame/tm_toolbar_mgr.h"
#include "app/frame/toolbar_customize_mode.h"
#include "app/frame/toolbar_user_images.h"
#include "dialogs/model/toolbar_layout.h"

namespace {

QString q(std::u16string_view text)
{
    // A string view need not end in a zero, so the length is passed along.
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Qt::UserRole itself already holds the entry's index, so the arrow flag takes the next role.
constexpr int kArrowRole = Qt::UserRole + 1;

// A group of the command list: its text with the submenu arrow at the
// right end, as a menu shows a submenu.
class ArrowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class paints the row first and the arrow goes on top. Its box is a square as high
    // as the row at the right end, shrunk by 4 on each side: a row 200 wide and 20 high starting
    // at x = 0 has right() = 199, so the square starts at 179 and the arrow fills 12 by 12 from
    // 183.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!index.data(kArrowRole).toBool())
            return;
        QStyleOption arrow;
        arrow.rect = QRect(option.rect.right() - option.rect.height(), option.rect.top(),
                           option.rect.height(), option.rect.height())
                         .adjusted(4, 4, -4, -4);
        arrow.palette = option.palette;
        arrow.state = option.state;
        QStyle* style = option.widget ? option.widget->style() : nullptr;
        if (style)
            style->drawPrimitive(QStyle::PE_IndicatorArrowRight, &arrow, painter, option.widget);
    }
};

// The user ids are a half-open range: the first id plus kMaxUserToolbars is already outside it.
bool isUserToolbar(uint32_t id)
{
    return id >= kFirstUserToolbarId && id < kFirstUserToolbarId + kMaxUserToolbars;
}

// Lists the default toolbars in table order, then the user toolbars in the manager's order; a
// default toolbar the manager lacks gets no entry. isHidden() is asked rather than isVisible(), so
// a toolbar still counts as shown while the frame around it is not on screen.
ToolbarCustomizeState stateOf(const CkExToolBarManager& manager)
{
    ToolbarCustomizeState state;
    for (const DefaultToolbar& table : DefaultToolbars())
        if (const CkExMFCToolBar* bar = manager.GetToolBar(table.id))
            state.toolbars.push_back(
                {table.id, bar->windowTitle().toStdU16String(), !bar->isHidden()});
    for (const CkExMFCToolBar* bar : manager.Toolbars())
        if (isUserToolbar(bar->Id()))
            state.toolbars.push_back(
                {bar->Id(), bar->windowTitle().toStdU16String(), !bar->isHidden()});
    state.fixedPosition = ToolbarFixPos() != 0;
    state.iconKind = ToolbarIconKind(manager.ImageKind());
    return state;
}

} // namespace

// The widgets are filled before the signals are connected, so setting the initial values does not
// write back into the model as if the user had changed them.
CToolbarCustomizeDlg::CToolbarCustomizeDlg(CkExToolBarManager& manager, QWidget* parent)
    : QDialog(parent), manager_(manager), model_(stateOf(manager)), list_(new QListWidget(this)),
      fixed_(new QCheckBox(q(u"ツールバーの位置を固定する"), this)), iconSize_(new QComboBox(this)),
      resetOne_(new QPushButton(q(u"リセット"), this)),
      resetAll_(new QPushButton(q(u"すべてリセット"), this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      entries_(CustomizeList(manager.CaptureLayout())), commands_(new QListWidget(this)),
      name_(new QLineEdit(this)), newToolbar_(new QPushButton(q(u"新規作成"), this)),
      deleteToolbar_(new QPushButton(q(u"削除"), this))
{
    setWindowTitle(q(u"カスタマイズ"));
    list_->setObjectName(QStringLiteral("toolbars"));
    fixed_->setObjectName(QStringLiteral("fixedPosition"));
    iconSize_->setObjectName(QStringLiteral("iconSize"));
    resetOne_->setObjectName(QStringLiteral("resetOne"));
    resetAll_->setObjectName(QStringLiteral("resetAll"));

    commands_->setObjectName(QStringLiteral("commands"));
    name_->setObjectName(QStringLiteral("toolbarName"));
    newToolbar_->setObjectName(QStringLiteral("newToolbar"));
    deleteToolbar_->setObjectName(QStringLiteral("deleteToolbar"));
    // Rows are added in model order; the handlers below rely on row and model index being equal.
    for (const ToolbarCustomizeEntry& entry : model_.State().toolbars)
        addToolbarItem(entry);
    commands_->setItemDelegate(new ArrowDelegate(commands_));
    commands_->setIconSize(QSize(16, 16));
    for (size_t i = 0; i < entries_.size(); ++i) {
        const CustomizeListEntry& e = entries_[i];
        auto* item = new QListWidgetItem(ToolbarIcon(e.button.command), q(e.text), commands_);
        // The item carries its index into entries_, which eventFilter uses to find the button to
        // drag.
        item->setData(Qt::UserRole, int(i));
        item->setData(kArrowRole, e.arrow);
    }
    // Mouse presses in a scroll area arrive at its viewport, so a filter on the list widget itself
    // would not see them.
    commands_->viewport()->installEventFilter(this);
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    fixed_->setChecked(model_.State().fixedPosition);
    iconSize_->addItems({q(u"小さいアイコン"), q(u"大きいアイコン"), q(u"特大アイコン")});
    iconSize_->setCurrentIndex(int(model_.State().iconKind));

    // itemChanged fires for every data change of an item, not just the check box; the handler
    // simply writes the present check state again.
    QObject::connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        model_.SetShown(size_t(list_->row(item)), item->checkState() == Qt::Checked);
    });
    QObject::connect(fixed_, &QCheckBox::toggled, this,
                     [this](bool on) { model_.SetFixedPosition(on); });
    // The combo's index is cast straight to the icon kind, so the order of its texts must stay
    // small, large, extra large.
    QObject::connect(iconSize_, &QComboBox::currentIndexChanged, this,
                     [this](int index) { model_.SetIconKind(ToolbarIconKind(index)); });
    // Only marks the toolbar in the model; the toolbar itself is reset when OK applies the result.
    // Without a selection currentRow() is -1 and nothing is marked.
    QObject::connect(resetOne_, &QPushButton::clicked, this, [this] {
        if (list_->currentRow() >= 0)
            model_.ResetOne(size_t(list_->currentRow()));
    });
    QObject::connect(resetAll_, &QPushButton::clicked, this, [this] { model_.ResetAll(); });
    QObject::connect(newToolbar_, &QPushButton::clicked, this, [this] { newToolbar(); });
    QObject::connect(deleteToolbar_, &QPushButton::clicked, this, [this] { deleteToolbar(); });
    const auto userSelected = [this] {
        const QListWidgetItem* item = list_->currentItem();
        deleteToolbar_->setEnabled(item && isUserToolbar(item->data(Qt::UserRole).toUInt()));
    };
    QObject::connect(list_, &QListWidget::currentRowChanged, this, userSelected);
    // The first row was selected before the connection existed, so the delete button's state is
    // set once by hand.
    userSelected();
    QObject::connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* resets = new QHBoxLayout;
    resets->addWidget(resetOne_);
    resets->addWidget(resetAll_);
    resets->addStretch();
    auto* users = new QHBoxLayout;
    users->addWidget(name_);
    users->addWidget(newToolbar_);
    users->addWidget(deleteToolbar_);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(q(u"ツールバー:"), this));
    left->addWidget(list_);
    left->addLayout(resets);
    left->addLayout(users);
    left->addWidget(fixed_);
    left->addWidget(iconSize_);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(
        q(u"コマンド (ツールバーへドラッグ。ボタンはドラッグで移動、Ctrl でコピー):"), this));
    right->addWidget(commands_);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons_);
    manager_.CustomizeMode().SetOn(true);
}

// Covers a dialog destroyed without passing through done(), for instance along with its frame.
// After an ordinary close the mode is switched off here a second time.
CToolbarCustomizeDlg::~CToolbarCustomizeDlg()
{
    // The frame's manager goes before the frame's children.
    if (CkExToolBarManager::IsRegistered(&manager_))
        manager_.CustomizeMode().SetOn(false);
}

// OK, Cancel and the window's close box all end here. On OK the changes have been applied by then,
// so the toolbars are rebuilt while the mode is still on.
void CToolbarCustomizeDlg::done(int result)
{
    manager_.CustomizeMode().SetOn(false);
    QDialog::done(result);
}

// Once the constructor has connected the list, each setter here fires itemChanged, so the model
// must already hold an entry for the new row.
void CToolbarCustomizeDlg::addToolbarItem(const ToolbarCustomizeEntry& entry)
{
    auto* item = new QListWidgetItem(q(entry.title), list_);
    item->setData(Qt::UserRole, entry.id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(entry.shown ? Qt::Checked : Qt::Unchecked);
}

void CToolbarCustomizeDlg::newToolbar()
{
    // A name of spaces alone counts as empty and gets a numbered one: with the eleven default
    // toolbars listed, 11 - 10 gives 1, and with one user toolbar more, 2.
    std::u16string title = name_->text().trimmed().toStdU16String();
    if (title.empty()) {
        // "ユーザー定義 1", 2, … as the toolbars count.
        title = u"ユーザー定義 " + QString::number(list_->count() - 10).toStdU16String();
    }
    // The toolbar is made at once, not on OK. When no id is free, the typed name stays in the
    // field and nothing else changes.
    const uint32_t id = manager_.AddUserToolbar(title);
    if (id == 0)
        return;
    const ToolbarCustomizeEntry entry{id, title, true};
    // The model comes first, since adding the item runs the SetShown handler for the new row. That
    // handler sees the item unchecked until addToolbarItem's last step checks it, which leaves the
    // model at shown again.
    model_.AddToolbar(entry);
    addToolbarItem(entry);
    // Selecting the new row also enables the delete button, through currentRowChanged.
    list_->setCurrentRow(list_->count() - 1);
    name_->clear();
}

void CToolbarCustomizeDlg::deleteToolbar()
{
    const int row = list_->currentRow();
    if (row < 0)
        return;
    const uint32_t id = list_->item(row)->data(Qt::UserRole).toUInt();
    // Default toolbars are refused here as well as by the disabled button; if the manager does not
    // delete the toolbar, list and model stay as they are.
    if (!isUserToolbar(id) || !manager_.DeleteUserToolbar(id))
        return;
    // Model and list lose the same row, so the rows after it keep matching. takeItem gives up
    // ownership, hence the delete.
    model_.RemoveToolbar(size_t(row));
    delete list_->takeItem(row);
}

// A left press on a command hands its button to the customization mode as a possible drag from the
// list. A press on empty space gives index -1 and starts nothing. The event is passed on rather
// than swallowed, so the list still selects the row.
bool CToolbarCustomizeDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == commands_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QListWidgetItem* item = commands_->itemAt(mouse->position().toPoint());
        const int at = item ? item->data(Qt::UserRole).toInt() : -1;
        if (mouse->button() == Qt::LeftButton && at >= 0 && size_t(at) < entries_.size())
            manager_.CustomizeMode().BeginListDrag(entries_[size_t(at)].button, commands_,
                                                   mouse->globalPosition().toPoint());
    }
    return QDialog::eventFilter(watched, event);
}

void CToolbarCustomizeDlg::accept()
{
    ApplyToolbarCustomize(manager_, model_.Apply());
    QDialog::accept();
}

// Carries out the model's result: resets first, then the shown states, the fixed position and the
// icon size. The ids in `toggle` are flipped, not set to a given state, so they must name just the
// toolbars whose state differs from the wanted one.
void ApplyToolbarCustomize(CkExToolBarManager& manager, const ToolbarCustomizeApply& apply)
{
    // Resetting every default toolbar resets the fly-out groups with them.
    const bool all = std::ranges::all_of(DefaultToolbars(), [&apply](const DefaultToolbar& t) {
        // One default toolbar missing from the reset list is enough to leave the fly-out groups
        // alone; the order of the list does not matter.
        return std::ranges::find(apply.reset, t.id) != apply.reset.end();
    });
    if (all)
        manager.ResetGroups();
    for (const uint32_t id : apply.reset)
        if (CkExMFCToolBar* bar = manager.GetToolBar(id))
            (void)bar->RestoreOriginalState();
    for (const uint32_t id : apply.toggle)
        CkExMDIFrameWnd::ToggleFramePane(manager.Frame(), id);
    // An empty optional means the setting was not changed. The flag is stored before
    // ApplyFixedPosition, because the toolbars take their state from it.
    if (apply.fixedPosition) {
        SetToolbarFixPos(*apply.fixedPosition ? 1 : 0);
        manager.ApplyFixedPosition();
    }
    if (apply.iconKind)
        manager.RefreshImages(int32_t(*apply.iconKind));
}

// Keeps to one dialog per frame: an open one is raised and returned. Two would share the manager's
// single customization mode, and closing either would switch it off for both. The frame owns the
// dialog and it deletes itself on closing, so the returned pointer is good only until then.
CToolbarCustomizeDlg* OpenToolbarCustomize(CkExToolBarManager& manager)
{
    // The dialogs have no meta-object of their own: looked for by type.
    for (QDialog* child : manager.Frame().findChildren<QDialog*>())
        if (auto* open = dynamic_cast<CToolbarCustomizeDlg*>(child)) {
            open->raise();
            return open;
        }
    auto* dialog = new CToolbarCustomizeDlg(manager, &manager.Frame());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Modeless: the toolbars take the drags while it is open.
    dialog->show();
    return dialog;
}

// --- CButtonAppearanceDlg -------------------------------------------------------

CButtonAppearanceDlg::CButtonAppearanceDlg(CkExToolBarManager& manager, uint32_t id, size_t index,
                                           const ToolbarButton& button, bool removeOnCancel,
                                           QWidget* parent)
    : QDialog(parent), manager_(manager), id_(id), index_(index), button_(button),
      removeOnCancel_(removeOnCancel), image_(new QRadioButton(q(u"イメージのみ"), this)),
      text_(new QRadioButton(q(u"テキストのみ"), this)),
      both_(new QRadioButton(q(u"イメージとテキスト"), this)), images_(new QListWidget(this)),
      textEdit_(new QLineEdit(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(q(u"ボタンのデザイン"));
    image_->setObjectName(QStringLiteral("imageOnly"));
    text_->setObjectName(QStringLiteral("textOnly"));
    both_->setObjectName(QStringLiteral("imageAndText"));
    images_->setObjectName(QStringLiteral("images"));
    textEdit_->setObjectName(QStringLiteral("text"));
    auto* looks = new QButtonGroup(this);
    for (QRadioButton* r : {image_, text_, both_})
        looks->addButton(r);
    image_->setChecked(button.look == ButtonLook::Image);
    text_->setChecked(button.look == ButtonLook::Text);
    both_->setChecked(button.look == ButtonLook::ImageAndText);

    images_->setViewMode(QListView::IconMode);
    // expandedTo takes the larger value of each dimension: 16 by 16 becomes 24 by 24, while 32 by
    // 32 stays.
    images_->setIconSize(manager.ImageSize().expandedTo(QSize(24, 24)));
    images_->setMovement(QListView::Static);
    new QListWidgetItem(ToolbarIcon(button.command), q(u"既定"), images_);
    for (int32_t i = 0; i < ToolbarUserImageCount(); ++i)
        new QListWidgetItem(ToolbarUserImage(i), QString(), images_);
    // Row 0 is the command's own image, so user image 2 sits in row 3 and a negative index selects
    // row 0.
    images_->setCurrentRow(button.userImage >= 0 ? button.userImage + 1 : 0);
    textEdit_->setText(q(button.text));

    QObject::connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* lookRow = new QHBoxLayout;
    for (QRadioButton* r : {image_, text_, both_})
        lookRow->addWidget(r);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lookRow);
    layout->addWidget(new QLabel(q(u"ユーザー定義イメージ:"), this));
    layout->addWidget(images_);
    layout->addWidget(new QLabel(q(u"ボタンのテキスト:"), this));
    layout->addWidget(textEdit_);
    layout->addWidget(buttons_);
}

// Works on a copy of the button given at opening, so whatever the dialog does not edit, such as
// the command, is kept. The button is addressed by toolbar id and index, which must still be those
// it had when the dialog opened.
void CButtonAppearanceDlg::accept()
{
    ToolbarButton changed = button_;
    changed.look = text_->isChecked()   ? ButtonLook::Text
                   : both_->isChecked() ? ButtonLook::ImageAndText
                                        : ButtonLook::Image;
    const int row = images_->currentRow();
    // Undoes the shift by one: row 3 gives user image 2, while row 0 or no current row gives -1,
    // the command's own image.
    changed.userImage = row > 0 ? row - 1 : -1;
    changed.text = textEdit_->text().toStdU16String();
    (void)manager_.ChangeButton(id_, index_, changed);
    QDialog::accept();
}

// Escape and the close box come through here too, so a freshly dropped button is taken off again
// however the dialog is abandoned. Toolbar id 0 as the target means no toolbar, and false makes it
// a move instead of a copy.
void CButtonAppearanceDlg::reject()
{
    if (removeOnCancel_)
        (void)manager_.DropButton(id_, index_, 0, 0, false);
    QDialog::reject();
}

CButtonAppearanceDlg* OpenButtonAppearance(CkExToolBarManager& manager, uint32_t id, size_t index,
                                           bool removeOnCancel)
{
    // The layout is a local snapshot that ends with this function; the dialog keeps its own copy
    // of the button.
    const ToolbarButtonLayout layout = manager.CaptureLayout();
    const ToolbarContents* t = layout.Find(id);
    // Only plain buttons have a look to edit, so fly-out group toolbars, separators, group buttons
    // and controls are turned away. The index is checked before the first access to the button.
    if (!t || t->kind == ToolbarKind::Group || index >= t->buttons.size() ||
        t->buttons[index].IsSeparator() || t->buttons[index].IsGroup() ||
        t->buttons[index].IsControl())
        return nullptr;
    auto* dialog = new CButtonAppearanceDlg(manager, id, index, t->buttons[index], removeOnCancel,
                                            &manager.Frame());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once and blocks the frame while the dialog is up, which keeps the user
    // from moving the button meanwhile.
    dialog->open();
    return dialog;
}
