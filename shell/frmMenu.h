// frmMenu, the form that is never shown and owns the popup menu mpop: the
// three option groups, the About box and Exit. The check marks of the option
// groups are the program's working copy of the options; every pick writes its
// option to the settings file at once.
#pragma once

#include "Form2.h"
#include "Forms.h"
#include "Settings.h"
#include "frm_Version.h"

#include <array>
#include <functional>
#include <optional>

namespace pirokel {

enum class OptionGroup {
    mclor,  // target colour count of true-colour images: "256色", "16色"
    mf,     // output naming: "後ろに色数を付加して作成", "元のファイルを上書き"
    mo,     // log window during runs: "結果を表示しない", "結果を表示する"
};

class frmMenu {
public:
    // unloadForm1 unloads the main window, which writes its position.
    frmMenu(Forms& forms, Settings& settings, Form2& form2, frm_Version& version, std::function<void()> unloadForm1);

    bool Checked(OptionGroup group, int index) const;
    // Puts the check mark on item index of the group; the other item keeps its own.
    void Check(OptionGroup group, int index);

    // The menu tree with every caption, separator and the current check marks.
    MenuItem mpop() const;
    // Opens mpop at the point (screen twips), or at the mouse pointer when
    // there is none, and runs the handler of the item picked.
    void Popup(const std::optional<TwipsPoint>& at);
    void Click(const MenuPick& pick);

    void mclorClick(int index);
    void mfClick(int index);
    void moClick(int index);
    void mverClick();
    void mendClick();

private:
    std::array<bool, 2>& Marks(OptionGroup group);
    const std::array<bool, 2>& Marks(OptionGroup group) const;

    Forms& m_forms;
    Settings& m_settings;
    Form2& m_form2;
    frm_Version& m_version;
    std::function<void()> m_unloadForm1;
    std::array<std::array<bool, 2>, 3> m_marks{};
};

}  // namespace pirokel
