/*
 * Carries out window calls on plain fields and records them as lines of text in one journal. Calls
 * that change something or show something add an entry, while the plain queries for geometry, line
 * count and screens add none. Control goes back to the test through two hooks, one run inside a
 * modal Show and one inside ProcessPendingEvents, so a test can act in the middle of the behaviour
 * it checks. Load, Unload and ClearLog all empty the same log list. The settings class at the end
 * keeps its values in a map and its writes in a list of their own.
 */
#include "FakeForms.h"

#include "shell/design/FormDesign.h"

#include <charconv>

namespace pirokel::test {

std::string FormName(FormId form)
{
    switch (form) {
    case FormId::Form1: return "Form1";
    case FormId::Form2: return "Form2";
    case FormId::frm_Version: return "frm_Version";
    }
    // Reached only by a value outside the enumeration; the switch covers each named form.
    return "?";
}

namespace {

std::string Number(double value)
{
    // to_chars writes the shortest text that reads back as the same value and ignores the locale,
    // so 1200.0 becomes "1200". Such a text fits easily in 64 characters, so the result's error
    // code is not looked at.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The sizes a form has when it is loaded: Form1 as designed before SizeWindow,
// Form2 as designed, the About box with a frame around its client area.
TwipsRectangle DesignedGeometry(FormId form)
{
    switch (form) {
    case FormId::Form1: return {0, 0, 1200, 900};
    case FormId::Form2: return {0, 0, design::form2Size.width, design::form2Size.height};
    case FormId::frm_Version: return {0, 0, design::versionClientSize.width + 90, design::versionClientSize.height + 405};
    }
    return {};
}

}  // namespace

void FakeForms::Load(FormId form)
{
    FormState& state = m_states[form];
    // A second Load leaves no entry and keeps the form's place and size. Only the load of an
    // unloaded form sets the designed geometry and starts Form2 with an empty list.
    if (state.loaded)
        return;
    journal.push_back("Load " + FormName(form));
    state = {true, false, DesignedGeometry(form)};
    if (form == FormId::Form2) {
        listLines.clear();
        selectedLine = -1;
    }
}

void FakeForms::Unload(FormId form)
{
    journal.push_back("Unload " + FormName(form));
    // The whole state goes back to its defaults, geometry included, so a later Load starts from
    // the designed size again. The entry is written even when the form was not loaded.
    m_states[form] = {};
    if (form == FormId::Form2) {
        listLines.clear();
        selectedLine = -1;
    }
}

void FakeForms::Show(FormId form, ShowMode mode)
{
    journal.push_back("Show " + FormName(form) + (mode == ShowMode::Modal ? " modal" : " modeless"));
    // Showing marks the form as loaded without a "Load" entry, and its geometry stays as it was.
    m_states[form].loaded = true;
    m_states[form].shown = true;
    if (mode == ShowMode::Modal) {
        // The hook stands for the time the dialog is up: what it does happens before Show returns
        // to the caller.
        if (whileModal)
            whileModal(form);
        // A modal form is expected to be unloaded by the time it closes. If it is not, this extra
        // entry makes a comparison of the journal fail.
        if (m_states[form].loaded)
            journal.push_back("still loaded after modal " + FormName(form));
    }
}

void FakeForms::Move(FormId form, double leftTwips, double topTwips)
{
    journal.push_back("Move " + FormName(form) + " " + Number(leftTwips) + " " + Number(topTwips));
    // Only the position changes here, as only the size does in Resize, so the two may come in
    // either order.
    m_states[form].geometry.left = leftTwips;
    m_states[form].geometry.top = topTwips;
}

void FakeForms::Resize(FormId form, double widthTwips, double heightTwips)
{
    journal.push_back("Resize " + FormName(form) + " " + Number(widthTwips) + " " + Number(heightTwips));
    m_states[form].geometry.width = widthTwips;
    m_states[form].geometry.height = heightTwips;
}

TwipsRectangle FakeForms::Geometry(FormId form)
{
    return m_states[form].geometry;
}

bool FakeForms::SetRegion(FormId form, const std::vector<PixelRectangle>& rectangles)
{
    journal.push_back("SetRegion " + FormName(form) + " " + std::to_string(rectangles.size()));
    // With regionApplies off the call is still in the journal, but it reports failure and the
    // former region stays.
    if (!regionApplies)
        return false;
    region = rectangles;
    return true;
}

void FakeForms::BeginDrag(FormId form)
{
    journal.push_back("BeginDrag " + FormName(form));
}

std::optional<MenuPick> FakeForms::PopupMenu(const MenuItem& root, const std::optional<TwipsPoint>& at)
{
    journal.push_back(at ? "PopupMenu at " + Number(at->x) + " " + Number(at->y) : "PopupMenu");
    lastMenu = root;
    // Each popup uses up one queued answer. An empty queue and a queued nullopt both mean that the
    // menu closes without a pick.
    if (menuPicks.empty())
        return std::nullopt;
    const auto pick = menuPicks.front();
    menuPicks.pop_front();
    return pick;
}

void FakeForms::SetFocus(FormId form)
{
    journal.push_back("SetFocus " + FormName(form));
}

void FakeForms::SetBusyPicture(Visibility visibility)
{
    busyPictureShown = visibility == Visibility::Shown;
    journal.push_back(busyPictureShown ? "SetBusyPicture Shown" : "SetBusyPicture Hidden");
}

void FakeForms::AddLogLine(const std::string& text)
{
    journal.push_back("AddLogLine " + text);
    // Use of the list before Form2 is loaded shows up as an entry of its own. The line is added
    // all the same, so the behaviour runs on and the test sees the rest of it.
    if (!m_states[FormId::Form2].loaded)
        journal.push_back("list used while Form2 is not loaded");
    listLines.push_back(text);
}

void FakeForms::SelectLogLine(int index)
{
    journal.push_back("SelectLogLine " + std::to_string(index));
    selectedLine = index;
}

void FakeForms::ClearLog()
{
    journal.push_back("ClearLog");
    listLines.clear();
    // -1 stands for no selection, as it does after Load and Unload.
    selectedLine = -1;
}

int FakeForms::LogLineCount()
{
    return static_cast<int>(listLines.size());
}

void FakeForms::MessageBox(const std::string& text, const std::string& caption)
{
    journal.push_back("MessageBox " + caption + ": " + text);
}

void FakeForms::ProcessPendingEvents()
{
    journal.push_back("ProcessPendingEvents");
    // The count goes up before the hook runs, so the hook sees 1 on the first call. The hook may
    // call back into the behaviour; calls made from inside it are counted too.
    ++pendingEventCalls;
    if (pendingEvent)
        pendingEvent(pendingEventCalls);
}

TwipsSize FakeForms::ScreenSize()
{
    return screen;
}

std::vector<ScreenArea> FakeForms::Screens()
{
    return screens;
}

void FakeForms::EndProgram(int exitStatus)
{
    // The entry is written before the throw, so it is still there for a test that catches
    // ProgramEnded. The throw also keeps the promise that this function does not return.
    journal.push_back("EndProgram " + std::to_string(exitStatus));
    throw ProgramEnded{exitStatus};
}

std::vector<std::string> FakeForms::JournalOf(const std::string& prefix) const
{
    std::vector<std::string> entries;
    for (const std::string& entry : journal)
        if (entry.starts_with(prefix))
            entries.push_back(entry);
    return entries;
}

std::string RecordingSettings::ReadSetting(std::string_view section, std::string_view key)
{
    const auto found = values.find({std::string(section), std::string(key)});
    // A key that was never stored reads as an empty text, so it cannot be told from one stored
    // empty.
    return found == values.end() ? std::string() : found->second;
}

void RecordingSettings::WriteSetting(std::string_view section, std::string_view key, std::string_view value)
{
    // Repeated writes of one key all stay in this list in order, while the map keeps only the last
    // value.
    writes.push_back(std::string(section) + "/" + std::string(key) + "=" + std::string(value));
    values[{std::string(section), std::string(key)}] = std::string(value);
}

}  // namespace pirokel::test
