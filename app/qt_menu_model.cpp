/*
 * Answers by position in the menu's live action list, so separators count as positions too, and
 * one out of range reads as command 0, empty text or no submenu.
 */
#include "app/qt_menu_model.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <QWidget>

QAction* QtMenuModel::At(int position) const
{
    const QList<QAction*> actions = menu_.actions();
    return position >= 0 && position < actions.size() ? actions[position] : nullptr;
}

int QtMenuModel::ItemCount() const
{
    return static_cast<int>(menu_.actions().size());
}

MenuModel* QtMenuModel::SubMenu(int position)
{
    QAction* action = At(position);
    QMenu* sub = action ? action->menu() : nullptr;
    if (!sub)
        return nullptr;
    // Made on the first request and kept here, so the caller's pointer is borrowed and lasts as
    // long as this model.
    auto& model = subMenus_[position];
    if (!model)
        model = std::make_unique<QtMenuModel>(*sub);
    return model.get();
}

uint32_t QtMenuModel::CommandAt(int position) const
{
    const QAction* action = At(position);
    // An action without a numeric id in its data also gives 0.
    return action ? action->data().toUInt() : 0;
}

std::u16string QtMenuModel::TextAt(int position) const
{
    const QAction* action = At(position);
    return action ? action->text().toStdU16String() : std::u16string();
}

void QtMenuModel::SetTextAt(int position, std::u16string text)
{
    if (QAction* action = At(position))
        action->setText(QString::fromStdU16String(text));
}
