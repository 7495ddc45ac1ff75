/*
 * Builds the whole QMenu tree in the constructor by walking the MenuItem tree recursively, filling
 * m_picks as actions are made. Exec turns the action Qt returns into its pick through that one
 * map, whatever the submenu level.
 */
#include "QtPopupMenu.h"
#include "QtText.h"

#include "QtFonts.h"

namespace pirokel {

QtPopupMenu::QtPopupMenu(const MenuItem& root)
    : m_menu(std::make_unique<QMenu>(QtText(root.caption)))
{
    m_menu->setObjectName(QtText(root.name));
    m_menu->setFont(DesignFont(design::defaultFont));
    AddItems(*m_menu, root);
}

void QtPopupMenu::AddItems(QMenu& menu, const MenuItem& parent)
{
    for (const MenuItem& item : parent.children) {
        if (item.caption == "-") {
            menu.addSeparator()->setObjectName(QtText(item.name));
            continue;
        }
        const QString caption = QtText(item.caption);
        if (!item.children.empty()) {
            QMenu* submenu = menu.addMenu(caption);
            submenu->setObjectName(QtText(item.name));
            submenu->setFont(menu.font());
            AddItems(*submenu, item);
            continue;
        }
        QAction* action = menu.addAction(caption);
        action->setObjectName(QtText(item.name));
        // An item that starts unchecked stays uncheckable, so choosing it cannot toggle a mark on.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        if (item.pick)
            m_picks[action] = *item.pick;
    }
}

std::optional<MenuPick> QtPopupMenu::PickOf(const QAction* action) const
{
    // A menu dismissed without a choice gives a null action, which is never a key here, so the
    // result is empty.
    const auto found = m_picks.find(action);
    if (found == m_picks.end())
        return std::nullopt;
    return found->second;
}

std::optional<MenuPick> QtPopupMenu::Exec(const QPoint& at)
{
    return PickOf(m_menu->exec(at));
}

}  // namespace pirokel
