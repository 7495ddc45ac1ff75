// A stand-in for the windows around the driver. It records every call in the
// order made, so a test can compare the whole conversation at once: log lines
// with how they were added, the points where events were processed, and the
// setting reads.
#pragma once

#include "driver/DriverShell.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace pirokel::test {

// The check mark of mf(0): the colour count appended to the output's name, or
// the source overwritten.
enum class OutputNaming { AppendCount, Overwrite };

struct FakeDriverShell final : DriverShell {
    OutputNaming naming = OutputNaming::AppendCount;
    // Answers to successive reads of Option/Transcolor; the last one stays.
    std::deque<std::string> transcolor{"0"};
    // The answers to Option/Palette and Option/Dither, read once a file
    // after Transcolor's second read (empty: the design's conversion).
    std::string palette, dither;
    // Runs at each event-processing point, as a handler of the window would.
    std::function<void()> onEvents;
    // Runs at each read of Option/Transcolor with its number, from 1: for a
    // true-colour source the second read lies between the load and the passes.
    std::function<void(int)> onTranscolorRead;
    int transcolorReads = 0;
    std::vector<std::string> calls;

    bool ColourCountAppended() override { return naming == OutputNaming::AppendCount; }
    void AddLogLine(const std::string& text, LogSelection selection) override
    {
        calls.push_back((selection == LogSelection::ToTheNewLine ? "selected " : "plain ") + text);
    }
    void ProcessPendingEvents() override
    {
        calls.push_back("events");
        if (onEvents)
            onEvents();
    }
    std::string ReadSetting(const std::string& section, const std::string& key) override
    {
        calls.push_back("read " + section + "/" + key);
        if (section == "Option" && key == "Palette")
            return palette;
        if (section == "Option" && key == "Dither")
            return dither;
        if (section != "Option" || key != "Transcolor" || transcolor.empty())
            return {};
        if (onTranscolorRead)
            onTranscolorRead(++transcolorReads);
        std::string value = transcolor.front();
        if (transcolor.size() > 1)
            transcolor.pop_front();
        return value;
    }
};

inline const std::string transcolorRead = "read Option/Transcolor";
inline const std::string paletteRead = "read Option/Palette";
inline const std::string ditherRead = "read Option/Dither";

}  // namespace pirokel::test
