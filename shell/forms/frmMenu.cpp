/*
 * Builds the popup menu from the option table and the current check marks, opens it through Forms,
 * and routes the pick to a handler. An option pick changes the marks in memory and writes the
 * setting; the two single items open the About box or end the program. The tree is built anew for
 * each popup, so a changed mark shows the next time the menu opens.
 */
#include "frmMenu.h"

#include "shell/program/ExitStatus.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace pirokel {
namespace {

MenuItem Separator(std::string name)
{
    return {std::move(name), "-", std::nullopt, false, {}};
}

}  // namespace

frmMenu::frmMenu(Forms& forms, Settings& settings, Form2& form2, frm_Version& version, std::function<void()> unloadForm1)
    : m_forms(forms)
    , m_settings(settings)
    , m_form2(form2)
    , m_version(version)
    , m_unloadForm1(std::move(unloadForm1))
{
}

frmMenu::GroupMarks& frmMenu::Marks(OptionGroup group)
{
    return m_marks[static_cast<std::size_t>(group)];
}

const frmMenu::GroupMarks& frmMenu::Marks(OptionGroup group) const
{
    return m_marks[static_cast<std::size_t>(group)];
}

bool frmMenu::Checked(OptionGroup group, int index) const
{
    // The mark array has room for maximumItems in each group, so the bound tested is the group's
    // own item count.
    if (index < 0 || index >= RowOf(group).ItemCount())
        throw std::out_of_range("frmMenu::Checked: no such item");
    return Marks(group)[static_cast<std::size_t>(index)];
}

void frmMenu::Check(OptionGroup group, int index)
{
    if (index < 0 || index >= RowOf(group).ItemCount())
        throw std::out_of_range("frmMenu::Check: no such item");
    Marks(group)[static_cast<std::size_t>(index)] = true;
}

MenuItem frmMenu::mpop() const
{
    MenuItem root{"mpop", "mpop", std::nullopt, false, {}};
    for (const OptionGroupRow& row : optionGroups) {
        MenuItem submenu{std::string(row.menuName), std::string(row.menuCaption), std::nullopt, false, {}};
        for (int index = 0; index < row.ItemCount(); ++index)
            submenu.children.push_back({std::string(row.name), std::string(row.captions[static_cast<std::size_t>(index)]),
                                        MenuPick{row.group, index}, Checked(row.group, index), {}});
        root.children.push_back(std::move(submenu));
    }
    root.children.push_back(Separator("sep11"));
    root.children.push_back({"mver", "バージョン情報", MenuPick{MenuCommand::mver, 0}, false, {}});
    root.children.push_back(Separator("sep001"));
    root.children.push_back({"mend", "終了", MenuPick{MenuCommand::mend, 0}, false, {}});
    return root;
}

void frmMenu::Popup(const std::optional<TwipsPoint>& at)
{
    // Closing the menu without picking gives no value, and nothing runs.
    if (const auto pick = m_forms.PopupMenu(mpop(), at))
        Click(*pick);
}

void frmMenu::Click(const MenuPick& pick)
{
    // get_if gives null when the variant holds a MenuCommand, so the std::get below cannot throw.
    if (const auto* group = std::get_if<OptionGroup>(&pick.handler)) {
        OptionClick(*group, pick.index);
        return;
    }
    switch (std::get<MenuCommand>(pick.handler)) {
    case MenuCommand::mver: mverClick(); break;
    case MenuCommand::mend: mendClick(); break;
    }
}

void frmMenu::OptionClick(OptionGroup group, int index)
{
    const OptionGroupRow& row = RowOf(group);
    const int item = ItemPicked(row, index);
    GroupMarks& marks = Marks(group);
    // Clearing the whole group before setting one mark keeps the items exclusive; Check alone
    // would leave an earlier mark standing.
    marks = {};
    marks[static_cast<std::size_t>(item)] = true;
    // Showing the log is left to the next run; hiding it closes a shown strip now.
    if (group == OptionGroup::mo && item == 0 && m_form2.Visible())
        m_form2.Unload();
    m_settings.WriteSetting(std::string(row.section), std::string(row.key), ItemValue(item));
}

void frmMenu::mverClick()
{
    m_version.ShowModal();
}

void frmMenu::mendClick()
{
    m_marks = {};  // frmMenu is unloaded first
    // Must come before EndProgram, which unloads no form and does not return: the position is
    // written during this unload.
    m_unloadForm1();
    m_forms.EndProgram(exitSuccess);
}

}  // namespace pirokel
