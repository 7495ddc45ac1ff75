// mpop as a Qt menu: submenus, separators and check marks as the tree gives
// them; each action that runs a handler carries its pick.
#pragma once

#include "shell/forms/Forms.h"

#include <QMenu>

#include <map>
#include <memory>
#include <optional>

namespace pirokel {

class QtPopupMenu {
public:
    explicit QtPopupMenu(const MenuItem& root);

    QMenu& Menu() { return *m_menu; }
    std::optional<MenuPick> PickOf(const QAction* action) const;
    // Opens the menu at the point (global pixels) and waits for a pick.
    std::optional<MenuPick> Exec(const QPoint& at);

private:
    void AddItems(QMenu& menu, const MenuItem& parent);

    std::unique_ptr<QMenu> m_menu;
    std::map<const QAction*, MenuPick> m_picks;
};

}  // namespace pirokel
