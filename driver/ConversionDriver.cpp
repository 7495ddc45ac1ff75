// The per-file driver. Each path of a run is tested by its name's ending, its
// headers are read and its bit count decides what happens: a true-colour
// source (16, 24 or 32 bits) goes to 256 or 16 colours as the "Transcolor"
// setting says, an 8-bit source always to 16 colours, a 4-bit source is
// refused with a line, and any other bit count (1, 2, 64 or a damaged
// header) is passed over without a word. Every file that cannot be read,
// lies outside what the loads take, finds too little memory, or cannot be
// written gets one selected line naming it, and nothing is written for it.
#include "ConversionDriver.h"

#include "core/BitmapFiles.h"
#include "core/ConversionError.h"
#include "core/LeadingNumber.h"
#include "core/SourceBytes.h"
#include "reduce/ReductionForm.h"

#include <new>
#include <string_view>

namespace pirokel {

namespace {

constexpr std::string_view notConvertibleText = "は変換できません。";
constexpr std::string_view sixteenColourText = "は16色画像です。";

#ifdef _WIN32
constexpr std::string_view directorySeparators = "\\/";
#else
constexpr std::string_view directorySeparators = "/";
#endif

bool EndsIn(std::string_view path, std::string_view upperEnding)
{
    // Only ASCII letters change case, so a multi-byte character at the end
    // never compares equal by accident.
    const std::string_view ending = path.substr(path.size() < upperEnding.size() ? 0 : path.size() - upperEnding.size());
    std::string upper(ending);
    for (char& character : upper) {
        if (character >= 'a' && character <= 'z')
            character = static_cast<char>(character - 'a' + 'A');
    }
    return upper == upperEnding;
}

// A BMP's name ends in "BMP", with or without a dot before it; the other
// formats' names in their extensions. The content then decides how it is read.
bool NameTakesPicture(std::string_view path)
{
    if (EndsIn(path, "BMP"))
        return true;
    for (const std::string_view extension : {".PNG", ".JPG", ".JPEG", ".GIF", ".TIF", ".TIFF", ".WEBP"})
        if (EndsIn(path, extension))
            return true;
    return false;
}

}  // namespace

int TrueColourTarget(DriverShell& shell)
{
    return LeadingNumber(shell.ReadSetting("Option", "Transcolor")) != 0 ? 16 : 256;
}

std::string FileNameOf(std::string_view path)
{
    const std::size_t separator = path.find_last_of(directorySeparators);
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string OutputPathWithColourCount(std::string_view path, int colours)
{
    // The cut is looked for in the file name only: a "." in a directory name
    // would put the output beside that directory under a name made from it.
    const std::size_t separator = path.find_last_of(directorySeparators);
    const std::size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
    const std::size_t dot = path.rfind('.');
    const bool nameHasDot = dot != std::string_view::npos && dot >= nameStart;
    std::string output(nameHasDot ? path.substr(0, dot) : path);
    output += std::to_string(colours);
    output += ".bmp";
    return output;
}

ConversionDriver::ConversionDriver(ConversionWorkspace& workspace, DriverShell& shell)
    : m_workspace(workspace)
    , m_shell(shell)
{
}

FileOutcome ConversionDriver::ConvertDroppedFile(const std::string& path)
{
    if (!NameTakesPicture(path)) {
        m_shell.AddLogLine(FileNameOf(path) + std::string(notConvertibleText), LogSelection::Unchanged);
        return FileOutcome::PassedOver;
    }
    // First of the two points per file where the windows get to run.
    m_shell.ProcessPendingEvents();
    std::string outputPath;
    try {
        return ConvertBitmapFile(path, outputPath);
    } catch (const std::bad_alloc&) {
        // Too little memory for one file's buffers or passes is that file's
        // failure: nothing has been written for it, and the run goes on.
        m_shell.AddLogLine(ErrorLogLine(ConversionError::OutOfMemory, FileNameOf(path)), LogSelection::ToTheNewLine);
        return FileOutcome::Failed;
    }
}

FileOutcome ConversionDriver::ConvertBitmapFile(const std::string& path, std::string& outputPath)
{
    m_workspace.sourcePath = path;
    const std::string fileName = FileNameOf(path);

    // The content decides: a picture of another format goes its own way, and
    // a file that is no picture at all gets a line (1-, 2- and 64-bit BMPs,
    // whose info headers are sound, stay silent below).
    if (const auto format = ReadSourceFormat(path); !format || *format != SourceFormat::Bitmap) {
        if (format && *format != SourceFormat::Unrecognised)
            return ConvertForeignFile(path, *format, outputPath);
        m_shell.AddLogLine(ErrorLogLine(format ? ConversionError::UnrecognisedFormat : format.error(), fileName), LogSelection::ToTheNewLine);
        return FileOutcome::Failed;
    }

    const auto headers = ReadSourceHeaders(path);
    if (!headers) {
        m_shell.AddLogLine(ErrorLogLine(headers.error(), fileName), LogSelection::ToTheNewLine);
        return FileOutcome::Failed;
    }
    m_workspace.infoHeader = headers->infoHeader;

    const auto bitCount = m_workspace.infoHeader.biBitCount;
    if (bitCount == 4) {
        m_shell.AddLogLine(fileName + std::string(sixteenColourText), LogSelection::Unchanged);
        return FileOutcome::PassedOver;
    }
    if (bitCount != 8 && !IsTrueColourBitCount(bitCount))
        return FileOutcome::PassedOver;

    // Checked before the file's line, so that a refused file gets only the
    // line that says why.
    if (!headers->limits) {
        m_shell.AddLogLine(ErrorLogLine(headers->limits.error(), fileName), LogSelection::ToTheNewLine);
        return FileOutcome::Failed;
    }

    std::string line = fileName;
    if (bitCount == 8) {
        outputPath = m_shell.ColourCountAppended() ? OutputPathWithColourCount(path, 16) : path;
        line += "(256)->" + FileNameOf(outputPath) + "(16)";
    } else {
        // First of the two reads of the setting: it decides the name and the
        // line; ConvertTrueColour reads it again for the conversion itself.
        const int colours = TrueColourTarget(m_shell);
        outputPath = m_shell.ColourCountAppended() ? OutputPathWithColourCount(path, colours) : path;
        line += "(Full)->" + FileNameOf(outputPath) + (colours == 16 ? "(16)" : "(256)");
    }
    m_shell.AddLogLine(line, LogSelection::ToTheNewLine);

    // Second point where the windows get to run: the line just added is shown
    // before the file is reduced and written, which processes no events.
    m_shell.ProcessPendingEvents();

    return bitCount == 8 ? ConvertIndexed(path, outputPath) : ConvertTrueColour(path, outputPath);
}

FileOutcome ConversionDriver::ConvertTrueColour(const std::string& path, const std::string& outputPath)
{
    if (const FileResult load = LoadTrueColourSource(m_workspace, path); !load) {
        m_shell.AddLogLine(ErrorLogLine(load.error(), FileNameOf(path)), LogSelection::ToTheNewLine);
        return FileOutcome::Failed;
    }

    // Read again rather than passed in: a change made through the menu while
    // events were processed takes effect here, though the name and the line
    // followed the earlier read.
    const ReductionForm form = TrueColourTarget(m_shell) == 16 ? ReductionForm::TrueColourTo16 : ReductionForm::TrueColourTo256;
    ReduceToPalette(m_workspace, form, m_reducer);
    if (const FileResult read = SourceReadWhole(m_workspace); !read) {
        m_shell.AddLogLine(ErrorLogLine(read.error(), FileNameOf(path)), LogSelection::ToTheNewLine);
        return FileOutcome::Failed;
    }
    const FileResult written = form == ReductionForm::TrueColourTo16
        ? WriteBitmap4(m_workspace, outputPath, &m_replacedOutputs)
        : WriteBitmap8(m_workspace, outputPath, &m_replacedOutputs);

    if (!written) {
        m_shell.AddLogLine(ErrorLogLine(ConversionError::WriteFailed, FileNameOf(path)), LogSelection::ToTheNewLine);
        return FileOutcome::Failed;
    }
    return FileOutcome::Converted;
}

FileOutcome ConversionDriver::ConvertIndexed(const std::string& path, const std::string& outputPath)
{
    if (const FileResult load = LoadIndexedSource(m_workspace, path); !load) {
        m_shell.AddLogLine(ErrorLogLine(load.error(), FileNameOf(path)), LogSelection::ToTheNewLine);
        return FileOutcome::Failed;
    }

    ReduceToPalette(m_workspace, ReductionForm::IndexedTo16, m_reducer);
    if (const FileResult read = SourceReadWhole(m_workspace); !read) {
        m_shell.AddLogLine(ErrorLogLine(read.error(), FileNameOf(path)), LogSelection::ToTheNewLine);
        return FileOutcome::Failed;
    }
    if (!WriteBitmap4(m_workspace, outputPath, &m_replacedOutputs)) {
        m_shell.AddLogLine(ErrorLogLine(ConversionError::WriteFailed, FileNameOf(path)), LogSelection::ToTheNewLine);
        return FileOutcome::Failed;
    }
    return FileOutcome::Converted;
}

}  // namespace pirokel
