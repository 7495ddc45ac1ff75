// frmMenu, the form that is never shown and owns the popup menu mpop: the
// option groups (one submenu each, built from their rows in
// core/OptionGroups.h), the About box and Exit. The check marks of the option
// groups are the program's working copy of the options; every pick writes its
// option to the settings file at once.
#pragma once

#include "Form2.h"
#include "Forms.h"
#include "shell/settings/Settings.h"
#include "frm_Version.h"

#include "core/OptionGroups.h"

#include <array>
#include <functional>
#include <optional>

namespace pirokel {

class frmMenu {
public:
    // unloadForm1 unloads the main window, which writes its position.
    frmMenu(Forms& forms, Settings& settings, Form2& form2, frm_Version& version, std::function<void()> unloadForm1);

    bool Checked(OptionGroup group, int index) const;
    // Puts the check mark on item index of the group; the other items keep their own.
    void Check(OptionGroup group, int index);

    // The menu tree with every caption, separator and the current check marks.
    MenuItem mpop() const;
    // Opens mpop at the point (screen twips), or at the mouse pointer when
    // there is none, and runs the handler of the item picked.
    void Popup(const std::optional<TwipsPoint>& at);
    void Click(const MenuPick& pick);

    // The shared handler of an option group's items: the picked item alone
    // carries the mark, and its value is written.
    void OptionClick(OptionGroup group, int index);
    void mverClick();
    void mendClick();

private:
    using GroupMarks = std::array<bool, maximumItems>;
    GroupMarks& Marks(OptionGroup group);
    const GroupMarks& Marks(OptionGroup group) const;

    Forms& m_forms;
    Settings& m_settings;
    Form2& m_form2;
    frm_Version& m_version;
    std::function<void()> m_unloadForm1;
    std::array<GroupMarks, optionGroups.size()> m_marks{};
};

}  // namespace pirokel
