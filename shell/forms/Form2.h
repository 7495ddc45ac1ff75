// Form2, the log window: a borderless strip, one list line high, that sits on
// top of the main window and shows the progress of a conversion run.
//
// Like any form it is loaded by the first use that touches it, and that load
// places it directly above Form1, left edges aligned, or below Form1 where
// the screen ends above it, shifted to stay on the screen. It does not follow
// Form1 afterwards; a load after an unload places it anew.
#pragma once

#include "Forms.h"

#include "driver/LogSelection.h"

#include <ostream>
#include <string>

namespace pirokel {

class Form2 {
public:
    explicit Form2(Forms& forms);

    // Shows the strip, modeless; loads it first when needed.
    void Show();
    // Whether the strip is shown; the test loads it, hidden, when it is not loaded.
    bool Visible();
    void Unload();

    // List1: cleared, and a line added, selected so that the strip shows it
    // or with the selection left where it is.
    void Clear();
    void AddLogLine(const std::string& text, LogSelection selection);

    // A double click on List1 unloads the strip; its lines are gone.
    void List1DblClick();

    // From now on every line added is also written to output, one a line.
    void EchoTo(std::ostream& output);

private:
    void Load();
    void Echo(const std::string& text);

    Forms& m_forms;
    bool m_loaded = false;
    bool m_shown = false;
    std::ostream* m_echo = nullptr;
};

}  // namespace pirokel
