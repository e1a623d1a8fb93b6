#include "app/frame/toolbar_customize_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/frame/ck_ex_frame_wnd.h"
#include "app/frame/tm_toolbar_mgr.h"
#include "dialogs/model/toolbar_layout.h"

namespace {

QString q(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

ToolbarCustomizeState stateOf(const CkExToolBarManager& manager)
{
    ToolbarCustomizeState state;
    for (const DefaultToolbar& table : DefaultToolbars())
        if (const CkExMFCToolBar* bar = manager.GetToolBar(table.id))
            state.toolbars.push_back(
                {table.id, bar->windowTitle().toStdU16String(), !bar->isHidden()});
    state.fixedPosition = ToolbarFixPos() != 0;
    state.iconKind = ToolbarIconKind(manager.ImageKind());
    return state;
}

} // namespace

CToolbarCustomizeDlg::CToolbarCustomizeDlg(CkExToolBarManager& manager, QWidget* parent)
    : QDialog(parent), manager_(manager), model_(stateOf(manager)), list_(new QListWidget(this)),
      fixed_(new QCheckBox(q(u"ツールバーの位置を固定する"), this)), iconSize_(new QComboBox(this)),
      resetOne_(new QPushButton(q(u"リセット"), this)),
      resetAll_(new QPushButton(q(u"すべてリセット"), this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(q(u"カスタマイズ"));
    list_->setObjectName(QStringLiteral("toolbars"));
    fixed_->setObjectName(QStringLiteral("fixedPosition"));
    iconSize_->setObjectName(QStringLiteral("iconSize"));
    resetOne_->setObjectName(QStringLiteral("resetOne"));
    resetAll_->setObjectName(QStringLiteral("resetAll"));

    for (const ToolbarCustomizeEntry& entry : model_.State().toolbars) {
        auto* item = new QListWidgetItem(q(entry.title), list_);
        item->setData(Qt::UserRole, entry.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.shown ? Qt::Checked : Qt::Unchecked);
    }
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    fixed_->setChecked(model_.State().fixedPosition);
    iconSize_->addItems({q(u"小さいアイコン"), q(u"大きいアイコン"), q(u"特大アイコン")});
    iconSize_->setCurrentIndex(int(model_.State().iconKind));

    QObject::connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        model_.SetShown(size_t(list_->row(item)), item->checkState() == Qt::Checked);
    });
    QObject::connect(fixed_, &QCheckBox::toggled, this,
                     [this](bool on) { model_.SetFixedPosition(on); });
    QObject::connect(iconSize_, &QComboBox::currentIndexChanged, this,
                     [this](int index) { model_.SetIconKind(ToolbarIconKind(index)); });
    QObject::connect(resetOne_, &QPushButton::clicked, this, [this] {
        if (list_->currentRow() >= 0)
            model_.ResetOne(size_t(list_->currentRow()));
    });
    QObject::connect(resetAll_, &QPushButton::clicked, this, [this] { model_.ResetAll(); });
    QObject::connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* resets = new QHBoxLayout;
    resets->addWidget(resetOne_);
    resets->addWidget(resetAll_);
    resets->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(resets);
    layout->addWidget(fixed_);
    layout->addWidget(iconSize_);
    layout->addWidget(buttons_);
}

void CToolbarCustomizeDlg::accept()
{
    ApplyToolbarCustomize(manager_, model_.Apply());
    QDialog::accept();
}

void ApplyToolbarCustomize(CkExToolBarManager& manager, const ToolbarCustomizeApply& apply)
{
    for (const uint32_t id : apply.reset)
        if (CkExMFCToolBar* bar = manager.GetToolBar(id))
            (void)bar->RestoreOriginalState();
    for (const uint32_t id : apply.toggle)
        CkExMDIFrameWnd::ToggleFramePane(manager.Frame(), id);
    if (apply.fixedPosition) {
        SetToolbarFixPos(*apply.fixedPosition ? 1 : 0);
        manager.ApplyFixedPosition();
    }
    if (apply.iconKind)
        manager.RefreshImages(int32_t(*apply.iconKind));
}

CToolbarCustomizeDlg* OpenToolbarCustomize(CkExToolBarManager& manager)
{
    auto* dialog = new CToolbarCustomizeDlg(manager, &manager.Frame());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}
