// RunConversion: one conversion run over a list of paths, from a drop or from
// the command line. The busy picture covers the disc, the log gets a start
// line, each path goes to the driver, the log gets an end line, and the busy
// picture goes again.
//
// Pending window events are processed at three points of a run and at two
// points for each converted file inside the driver. A drop handled at one of
// those points starts a run of its own; it must not touch the workspace while
// a file is being converted, so it is queued and runs, with its own start and
// end lines, when the current run has ended. No path of either run is lost or
// converted twice.
#pragma once

#include "Form2.h"
#include "Forms.h"
#include "shell/settings/Settings.h"
#include "frmMenu.h"

#include "core/ConversionWorkspace.h"
#include "driver/ConversionDriver.h"
#include "driver/DriverShell.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace pirokel {

class ConversionRun final : private DriverShell {
public:
    ConversionRun(Forms& forms, Settings& settings, ConversionWorkspace& workspace, Form2& form2, frmMenu& menu,
                  std::function<std::string()> currentTime);

    // Runs the paths in order; during a run, queues them for a run of their own.
    void RunConversion(std::vector<std::string> paths);

    // Whether any file of the runs so far could not be read or written.
    bool AnyFileFailed() const { return m_anyFileFailed; }

private:
    void RunOnce(const std::vector<std::string>& paths);

    bool ColourCountAppended() override;
    void AddLogLine(const std::string& text, LogSelection selection) override;
    void ProcessPendingEvents() override;
    std::string ReadSetting(const std::string& section, const std::string& key) override;

    Forms& m_forms;
    Settings& m_settings;
    Form2& m_form2;
    frmMenu& m_menu;
    std::function<std::string()> m_currentTime;
    ConversionDriver m_driver;
    bool m_running = false;
    std::deque<std::vector<std::string>> m_deferredRuns;
    bool m_anyFileFailed = false;
};

}  // namespace pirokel
