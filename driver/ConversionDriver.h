// Carries one dropped or named path through its whole conversion: the
// extension test, the dispatch on the bit count, the output name, the file's
// log line, the load, the passes and the write.
#pragma once

#include "DriverShell.h"
#include "OutputGuard.h"

#include "core/ConversionWorkspace.h"
#include "core/ReplacedFileRelease.h"
#include "reduce/Reducer.h"

#include <string>
#include <string_view>
#include <vector>

namespace pirokel {

enum class FileOutcome {
    Converted,   // written
    PassedOver,  // refused or skipped by rule: not a BMP name, 4 bits, another bit count
    Failed,      // could not be read, outside what the loads take, or not written
};

class ConversionDriver {
public:
    ConversionDriver(ConversionWorkspace& workspace, DriverShell& shell);

    // The paths of the run the next files belong to: none of them is replaced
    // as an output.
    void BeginRun(const std::vector<std::string>& paths) { m_runPaths = RunPaths(paths); }

    FileOutcome ConvertDroppedFile(const std::string& path);
    FileOutcome ConvertBitmapFile(const std::string& path, std::string& outputPath);
    FileOutcome ConvertTrueColour(const std::string& path, const std::string& outputPath);
    FileOutcome ConvertIndexed(const std::string& path, const std::string& outputPath);

private:
    ConversionWorkspace& m_workspace;
    DriverShell& m_shell;
    // The passes' threads, started at the first picture large enough to need
    // them and kept for the driver's life; no file's state is kept in it.
    Reducer m_reducer;
    // The outputs a run replaces are let go of beside the next file's work.
    ReplacedFileRelease m_replacedOutputs;
    RunPaths m_runPaths;
};

// The text after the path's last directory separator; the whole path when it
// holds none.
std::string FileNameOf(std::string_view path);

// The output path with the colour count appended: the path up to the last "."
// of its file name, then "256.bmp" or "16.bmp".
std::string OutputPathWithColourCount(std::string_view path, int colours);

}  // namespace pirokel
