/*
 * Builds the popup menu, carries out what is picked from it and holds the check marks of the
 * option groups. Popup gets a MenuPick from the window system and Click passes it to the matching
 * handler; an option handler changes m_marks and writes the setting, so the next mpop shows the
 * new state. Marks belong to pairs, with index 0 for the first item and other values for the
 * second.
 */
#include "frmMenu.h"

#include "ExitStatus.h"

#include <string>
#include <utility>

namespace pirokel {
namespace {

std::string IndexText(int index)
{
    return index != 0 ? "1" : "0";
}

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

std::array<bool, 2>& frmMenu::Marks(OptionGroup group)
{
    // The enumerators' order picks the row, so a new OptionGroup needs another row in m_marks.
    return m_marks[static_cast<std::size_t>(group)];
}

const std::array<bool, 2>& frmMenu::Marks(OptionGroup group) const
{
    return m_marks[static_cast<std::size_t>(group)];
}

bool frmMenu::Checked(OptionGroup group, int index) const
{
    // at throws std::out_of_range for an index other than 0 or 1.
    return Marks(group).at(static_cast<std::size_t>(index));
}

void frmMenu::Check(OptionGroup group, int index)
{
    Marks(group).at(static_cast<std::size_t>(index)) = true;
}

MenuItem frmMenu::mpop() const
{
    // Both items of a pair share one name, so only the index in their MenuPick tells the handler
    // which was picked.
    auto item = [&](std::string name, std::string caption, MenuHandler handler, OptionGroup group, int index) {
        return MenuItem{std::move(name), std::move(caption), MenuPick{handler, index}, Checked(group, index), {}};
    };
    MenuItem root{"mpop", "mpop", std::nullopt, false, {}};
    root.children = {
        {"mcl", "減色", std::nullopt, false,
         {item("mclor", "256色", MenuHandler::mclor, OptionGroup::mclor, 0),
          item("mclor", "16色", MenuHandler::mclor, OptionGroup::mclor, 1)}},
        {"mofn", "出力ファイル名", std::nullopt, false,
         {item("mf", "後ろに色数を付加して作成", MenuHandler::mf, OptionGroup::mf, 0),
          item("mf", "元のファイルを上書き", MenuHandler::mf, OptionGroup::mf, 1)}},
        {"mol", "出力結果", std::nullopt, false,
         {item("mo", "結果を表示しない", MenuHandler::mo, OptionGroup::mo, 0),
          item("mo", "結果を表示する", MenuHandler::mo, OptionGroup::mo, 1)}},
        Separator("sep11"),
        {"mver", "バージョン情報", MenuPick{MenuHandler::mver, 0}, false, {}},
        Separator("sep001"),
        {"mend", "終了", MenuPick{MenuHandler::mend, 0}, false, {}},
    };
    return root;
}

void frmMenu::Popup(const std::optional<TwipsPoint>& at)
{
    // Without a pick nothing runs and the marks stay as they are.
    if (const auto pick = m_forms.PopupMenu(mpop(), at))
        Click(*pick);
}

void frmMenu::Click(const MenuPick& pick)
{
    switch (pick.handler) {
    case MenuHandler::mclor: mclorClick(pick.index); break;
    case MenuHandler::mf: mfClick(pick.index); break;
    case MenuHandler::mo: moClick(pick.index); break;
    case MenuHandler::mver: mverClick(); break;
    case MenuHandler::mend: mendClick(); break;
    }
}

void frmMenu::mclorClick(int index)
{
    auto& marks = Marks(OptionGroup::mclor);
    marks = {false, false};
    m_settings.WriteSetting("Option", "Transcolor", IndexText(index));
    marks[index != 0 ? 1 : 0] = true;
}

void frmMenu::mfClick(int index)
{
    Marks(OptionGroup::mf) = {index == 0, index != 0};
    m_settings.WriteSetting("Option", "FileName", IndexText(index));
}

void frmMenu::moClick(int index)
{
    // Showing the log is left to the next run; hiding it closes a shown strip now.
    Marks(OptionGroup::mo) = {index == 0, index != 0};
    // Only a strip that is visible is unloaded; picking index 1 just sets the mark and writes the
    // setting.
    if (index == 0 && m_form2.Visible())
        m_form2.Unload();
    m_settings.WriteSetting("Option", "FileInf", IndexText(index));
}

void frmMenu::mverClick()
{
    m_version.ShowModal();
}

void frmMenu::mendClick()
{
    m_marks = {};  // frmMenu is unloaded first
    // The main window must be unloaded before the program ends, since unloading it is what writes
    // its position.
    m_unloadForm1();
    m_forms.EndProgram(exitSuccess);
}

}  // namespace pirokel
