// Carries one dropped or named path through its whole conversion: the
// extension test, the dispatch on the bit count, the output name, the file's
// log line, the load, the passes and the write.
#pragma once

#include "DriverShell.h"

#include "core/ConversionWorkspace.h"
#include "core/FileReplacement.h"
#include "core/SourceFormat.h"
#include "reduce/Reducer.h"

#include <string>
#include <string_view>

namespace pirokel {

enum class FileOutcome {
    Converted,   // written
    PassedOver,  // refused or skipped by rule: not a BMP name, 4 bits, another bit count
    Failed,      // could not be read, outside what the loads take, or not written
};

class ConversionDriver {
public:
    ConversionDriver(ConversionWorkspace& workspace, DriverShell& shell);

    FileOutcome ConvertDroppedFile(const std::string& path);
    FileOutcome ConvertBitmapFile(const std::string& path, std::string& outputPath);
    FileOutcome ConvertTrueColour(const std::string& path, const std::string& outputPath);
    FileOutcome ConvertIndexed(const std::string& path, const std::string& outputPath);
    // A picture of another format (ForeignConversion.cpp).
    FileOutcome ConvertForeignFile(const std::string& path, SourceFormat format, std::string& outputPath);

private:
    ConversionWorkspace& m_workspace;
    DriverShell& m_shell;
    // The passes' threads, started at the first picture large enough to need
    // them and kept for the driver's life; no file's state is kept in it.
    Reducer m_reducer;
    // The outputs a run replaces are let go of beside the next file's work.
    ReplacedFileRelease m_replacedOutputs;
};

// The text after the path's last directory separator; the whole path when it
// holds none.
std::string FileNameOf(std::string_view path);

// The colour count a true-colour source goes to. The setting is read anew each
// time: nothing of the settings is kept in memory.
int TrueColourTarget(DriverShell& shell);

// The output path with the colour count appended: the path up to the last "."
// of its file name, then "256.bmp" or "16.bmp".
std::string OutputPathWithColourCount(std::string_view path, int colours);

}  // namespace pirokel
