// The shortcut manager's view of the program's Qt menus: a menu's items
// are its actions, a command's id travels in the action's data, and the
// shortcut shows after a tab in the action's text, as Qt menus lay it out.
#pragma once

#include <map>
#include <memory>

#include "environment/keyboard_map.h"

class QAction;
class QWidget;

class QtMenuModel : public MenuModel {
public:
    // A QMenu or a QMenuBar; the model must not outlive it.
    explicit QtMenuModel(QWidget& menu) : menu_(menu) {}

    int ItemCount() const override;
    MenuModel* SubMenu(int position) override;
    uint32_t CommandAt(int position) const override;
    std::u16string TextAt(int position) const override;
    void SetTextAt(int position, std::u16string text) override;

private:
    QAction* At(int position) const;

    QWidget& menu_;
    std::map<int, std::unique_ptr<QtMenuModel>> subMenus_;
};
