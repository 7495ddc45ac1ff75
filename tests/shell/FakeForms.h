// A windowing layer for the behaviour tests: it keeps the state of the forms
// in plain fields and writes every call into a journal, so a test can check
// what the behaviour did and in which order. EndProgram throws ProgramEnded,
// which stops the behaviour where the real program would end.
#pragma once

#include "shell/forms/Forms.h"
#include "shell/settings/Settings.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pirokel::test {

struct ProgramEnded {
    int exitStatus = 0;
};

class FakeForms final : public Forms {
public:
    struct FormState {
        bool loaded = false;
        bool shown = false;
        TwipsRectangle geometry;
    };

    void Load(FormId form) override;
    void Unload(FormId form) override;
    void Show(FormId form, ShowMode mode) override;
    void Move(FormId form, double leftTwips, double topTwips) override;
    void Resize(FormId form, double widthTwips, double heightTwips) override;
    TwipsRectangle Geometry(FormId form) override;
    bool SetRegion(FormId form, const std::vector<PixelRectangle>& rectangles) override;
    void BeginDrag(FormId form) override;
    std::optional<MenuPick> PopupMenu(const MenuItem& root, const std::optional<TwipsPoint>& at) override;
    void SetFocus(FormId form) override;
    void SetBusyPicture(Visibility visibility) override;
    void AddLogLine(const std::string& text) override;
    void SelectLogLine(int index) override;
    void ClearLog() override;
    int LogLineCount() override;
    void MessageBox(const std::string& text, const std::string& caption) override;
    void ProcessPendingEvents() override;
    TwipsSize ScreenSize() override;
    std::vector<ScreenArea> Screens() override;
    [[noreturn]] void EndProgram(int exitStatus) override;

    FormState& State(FormId form) { return m_states[form]; }
    // The journal entries that start with prefix, in order.
    std::vector<std::string> JournalOf(const std::string& prefix) const;

    std::vector<std::string> journal;
    std::vector<std::string> listLines;
    int selectedLine = -1;
    bool busyPictureShown = false;
    std::vector<PixelRectangle> region;
    bool regionApplies = true;
    TwipsSize screen{19200, 14400};
    // One 1280 x 960 screen without panels, unless a test says otherwise.
    std::vector<ScreenArea> screens{{{0, 0, 19200, 14400}, true}};
    // The item the user picks in the next popup menus; none closes the menu.
    std::deque<std::optional<MenuPick>> menuPicks;
    std::optional<MenuItem> lastMenu;
    // Runs inside ProcessPendingEvents, as a handler would in the real program;
    // its argument counts the calls from 1.
    std::function<void(int)> pendingEvent;
    int pendingEventCalls = 0;
    // Runs inside a modal Show, while the form is up.
    std::function<void(FormId)> whileModal;

private:
    std::map<FormId, FormState> m_states;
};

// Settings kept in memory, with a journal of the writes.
class RecordingSettings final : public Settings {
public:
    std::string ReadSetting(std::string_view section, std::string_view key) override;
    void WriteSetting(std::string_view section, std::string_view key, std::string_view value) override;

    std::map<std::pair<std::string, std::string>, std::string> values;
    std::vector<std::string> writes;  // "Section/Key=value"
};

std::string FormName(FormId form);

}  // namespace pirokel::test
