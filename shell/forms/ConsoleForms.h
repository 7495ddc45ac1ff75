// The forms of a run that shows no window: the command-line run without a
// display, or with --no-window. Form1 starts up and converts as it does with
// windows; here nothing is drawn and no window system is asked, the log lines
// reach the terminal through Form2's echo, and the program's end is the
// process's. No toolkit library is loaded for it.
#pragma once

#include "Forms.h"

#include <array>

namespace pirokel {

class ConsoleForms final : public Forms {
public:
    void Load(FormId) override {}
    void Unload(FormId) override {}
    void Show(FormId, ShowMode) override {}
    void Move(FormId form, double leftTwips, double topTwips) override;
    void Resize(FormId form, double widthTwips, double heightTwips) override;
    TwipsRectangle Geometry(FormId form) override;
    bool SetRegion(FormId, const std::vector<PixelRectangle>&) override { return true; }
    void BeginDrag(FormId) override {}
    std::optional<MenuPick> PopupMenu(const MenuItem&, const std::optional<TwipsPoint>&) override { return std::nullopt; }
    void SetFocus(FormId) override {}
    void SetBusyPicture(Visibility) override {}
    void AddLogLine(const std::string&) override { ++m_logLines; }
    void SelectLogLine(int) override {}
    void ClearLog() override { m_logLines = 0; }
    int LogLineCount() override { return m_logLines; }
    // Written to the error output, as there is no window to show it in.
    void MessageBox(const std::string& text, const std::string& caption) override;
    void ProcessPendingEvents() override {}
    TwipsSize ScreenSize() override { return {}; }
    std::vector<ScreenArea> Screens() override { return {}; }
    [[noreturn]] void EndProgram(int exitStatus) override;

private:
    std::array<TwipsRectangle, 3> m_geometry{};
    int m_logLines = 0;
};

}  // namespace pirokel
