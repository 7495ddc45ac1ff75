// What the per-file driver needs of the windows around it. The program's shell
// implements it; tests pass a fake that records every call.
#pragma once

#include "LogSelection.h"

#include <string>

namespace pirokel {

class DriverShell {
public:
    virtual ~DriverShell() = default;

    // Whether mf(0), "後ろに色数を付加して作成", carries its check mark.
    virtual bool ColourCountAppended() = 0;
    // Appends a line to List1.
    virtual void AddLogLine(const std::string& text, LogSelection selection) = 0;
    // Lets the window system handle what is pending; any handler may run here.
    virtual void ProcessPendingEvents() = 0;
    virtual std::string ReadSetting(const std::string& section, const std::string& key) = 0;
};

}  // namespace pirokel
