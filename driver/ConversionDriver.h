// Carries one dropped or named path through its whole conversion: the
// extension test, the dispatch on the bit count, the output name, the file's
// log line, the load, the passes and the write.
#pragma once

#include "DriverShell.h"
#include "OutputGuard.h"

#include "core/ConversionError.h"
#include "core/ConversionWorkspace.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pirokel {

class CarriedPalettes;
class SourceFile;
enum class OutputPlace;
enum class ReductionForm;

enum class FileOutcome {
    Converted,   // written
    PassedOver,  // refused or skipped by rule: not a BMP name, 4 bits, another bit count
    Failed,      // could not be read, outside what the loads take, or not written
};

class ConversionDriver {
public:
    ConversionDriver(ConversionWorkspace& workspace, DriverShell& shell);
    ~ConversionDriver();
    ConversionDriver(const ConversionDriver&) = delete;
    ConversionDriver& operator=(const ConversionDriver&) = delete;

    // The paths of the run the next files belong to: none of them is replaced
    // as an output.
    void BeginRun(const std::vector<std::string>& paths) { m_runPaths = RunPaths(paths); }

    FileOutcome ConvertDroppedFile(const std::string& path);
    FileOutcome ConvertBitmapFile(const std::string& path, std::string& outputPath);
    // The load, the passes and the write of a source opened and described by
    // ConvertBitmapFile.
    FileOutcome ConvertTrueColour(SourceFile& source, const std::string& outputPath, OutputPlace place);
    FileOutcome ConvertIndexed(SourceFile& source, const std::string& outputPath, OutputPlace place);
    // A picture of another format, opened as the source (ForeignConversion.cpp).
    FileOutcome ConvertForeignFile(SourceFile& source, std::string& outputPath);

private:
    enum class SourceKind { TrueColour, Indexed };
    FileOutcome ConvertSource(SourceFile& source, SourceKind kind, const std::string& outputPath, OutputPlace place);
    // The passes over the loaded source, as the form and the palette and
    // dithering settings ask, and the write. In a quality mode the palettes
    // kept in carried before the load go back when the file is done.
    FileResult ReduceAndWrite(ReductionForm form, const std::string& outputPath, OutputPlace place, CarriedPalettes& carried);

    ConversionWorkspace& m_workspace;
    DriverShell& m_shell;
    // The passes' threads and the release of replaced outputs, kept for the
    // driver's life (ConversionDriver.cpp); no file's state is kept in them.
    struct Machinery;
    std::unique_ptr<Machinery> m_machinery;
    RunPaths m_runPaths;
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
