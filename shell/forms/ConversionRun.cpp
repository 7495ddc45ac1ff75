/*
 * Carries out conversion runs one at a time, with RunConversion deciding whether a list starts now
 * or waits and RunOnce doing the work. The driver calls back through the DriverShell overrides,
 * which forward to the log, the forms, the settings and the menu. Those objects are held by
 * reference and must outlive this one.
 */
#include "ConversionRun.h"

#include <utility>

namespace pirokel {

ConversionRun::ConversionRun(Forms& forms, Settings& settings, ConversionWorkspace& workspace, Form2& form2, frmMenu& menu,
                             std::function<std::string()> currentTime)
    : m_forms(forms)
    , m_settings(settings)
    , m_form2(form2)
    , m_menu(menu)
    , m_currentTime(std::move(currentTime))
    , m_driver(workspace, *this)
{
}

void ConversionRun::RunConversion(std::vector<std::string> paths)
{
    if (m_running) {
        m_deferredRuns.push_back(std::move(paths));
        return;
    }
    m_running = true;
    RunOnce(paths);
    // Tested again after each run, because events handled during a queued run can queue more
    // lists. m_running stays set throughout, so those lists wait too.
    while (!m_deferredRuns.empty()) {
        const std::vector<std::string> next = std::move(m_deferredRuns.front());
        m_deferredRuns.pop_front();
        RunOnce(next);
    }
    m_running = false;
}

void ConversionRun::RunOnce(const std::vector<std::string>& paths)
{
    m_forms.SetBusyPicture(Visibility::Shown);
    m_forms.ProcessPendingEvents();
    if (!m_menu.Checked(OptionGroup::mo, 0))
        m_form2.Show();
    m_form2.Clear();
    m_form2.AddLogLine("変換開始(" + m_currentTime() + ")", LogSelection::ToTheNewLine);
    m_forms.ProcessPendingEvents();
    m_driver.BeginRun(paths);
    // A failed file does not stop the ones after it, and the flag is never cleared, so one failure
    // marks all later runs.
    for (const std::string& path : paths)
        if (m_driver.ConvertDroppedFile(path) == FileOutcome::Failed)
            m_anyFileFailed = true;
    m_form2.AddLogLine("変換終了(" + m_currentTime() + ")", LogSelection::ToTheNewLine);
    m_forms.ProcessPendingEvents();
    m_forms.SetBusyPicture(Visibility::Hidden);
}

bool ConversionRun::ColourCountAppended()
{
    return m_menu.Checked(OptionGroup::mf, 0);
}

void ConversionRun::AddLogLine(const std::string& text, LogSelection selection)
{
    m_form2.AddLogLine(text, selection);
}

void ConversionRun::ProcessPendingEvents()
{
    m_forms.ProcessPendingEvents();
}

std::string ConversionRun::ReadSetting(const std::string& section, const std::string& key)
{
    return m_settings.ReadSetting(section, key);
}

}  // namespace pirokel
