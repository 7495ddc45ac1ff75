// The per-file driver. Each path of a run is tested by its name's ending, its
// headers are read and its bit count decides what happens: a true-colour
// source (16, 24 or 32 bits) goes to 256 or 16 colours as the "Transcolor"
// setting says, an 8-bit source always to 16 colours (in the palette and the
// dithering that "Palette" and "Dither" name), a 4-bit source is
// refused with a line, and any other bit count (1, 2, 64 or a damaged
// header) is passed over without a word. Every file that cannot be read,
// lies outside what the loads take, finds too little memory, or cannot be
// written gets one selected line naming it, and nothing is written for it.
#include "ConversionDriver.h"

#include "CarriedPalettes.h"

#include "core/BitmapFiles.h"
#include "core/ConversionError.h"
#include "core/ConversionWorkspace.h"
#include "core/OptionGroups.h"
#include "core/ReplacedFileRelease.h"
#include "core/SourceFile.h"
#include "core/StoredRows.h"
#include "reduce/Reducer.h"
#include "reduce/ReductionForm.h"
#include "reduce/ReductionRequest.h"
#include "reduce/WorkerThreads.h"

#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

namespace pirokel {

namespace {

constexpr std::string_view notConvertibleText = "は変換できません。";
constexpr std::string_view sixteenColourText = "は16色画像です。";

// Below this many pixels a thread to write beside the mapping costs more than
// the overlap saves.
constexpr std::int64_t minimumPixelsWrittenAlongside = std::int64_t{1} << 21;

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

// The item of an option group that its setting names now.
int ItemOfSetting(DriverShell& shell, OptionGroup group)
{
    const OptionGroupRow& row = RowOf(group);
    return ItemNamed(row, shell.ReadSetting(std::string(row.section), std::string(row.key)));
}

// The passes of one file: the form, and the palette and the dithering as the
// settings name them now.
ReductionRequest RequestFor(ReductionForm form, DriverShell& shell)
{
    const PalettePass palette = ItemOfSetting(shell, OptionGroup::mpal) == 1 ? PalettePass::Quality : PalettePass::Histogram;
    MappingPass mapping = MappingPass::CachedNearest;
    switch (ItemOfSetting(shell, OptionGroup::mdit)) {
    case 1: mapping = MappingPass::ErrorDiffusion; break;
    case 2: mapping = MappingPass::Ordered; break;
    default: break;
    }
    return {.form = form, .palette = palette, .mapping = mapping};
}

}  // namespace

int TrueColourTarget(DriverShell& shell)
{
    const OptionGroupRow& colours = RowOf(OptionGroup::mclor);
    return ItemNamed(colours, shell.ReadSetting(std::string(colours.section), std::string(colours.key))) != 0 ? 16 : 256;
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

struct ConversionDriver::Machinery {
    // The passes' threads, started at the first picture large enough to need
    // them and kept for the driver's life; no file's state is kept in it.
    Reducer reducer;
    // The outputs a run replaces are let go of beside the next file's work.
    ReplacedFileRelease replacedOutputs;
};

ConversionDriver::ConversionDriver(ConversionWorkspace& workspace, DriverShell& shell)
    : m_workspace(workspace)
    , m_shell(shell)
    , m_machinery(std::make_unique<Machinery>())
{
}

ConversionDriver::~ConversionDriver() = default;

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

    // Opened once: the headers read here and the load below come from the same
    // open file, whatever is done to the path in between.
    // The content decides: a picture of another format goes its own way, and
    // a file that is no picture at all gets its line (1-, 2- and 64-bit BMPs,
    // whose info headers are sound, stay silent below).
    auto source = SourceFile::OpenPicture(path);
    if (!source) {
        m_shell.AddLogLine(ErrorLogLine(source.error(), fileName), LogSelection::ToTheNewLine);
        return FileOutcome::Failed;
    }
    if (source->Format() != SourceFormat::Bitmap)
        return ConvertForeignFile(*source, outputPath);
    m_workspace.infoHeader = source->InfoHeader();

    const auto bitCount = m_workspace.infoHeader.biBitCount;
    if (bitCount == 4) {
        m_shell.AddLogLine(fileName + std::string(sixteenColourText), LogSelection::Unchanged);
        return FileOutcome::PassedOver;
    }
    if (bitCount != 8 && !IsTrueColourBitCount(bitCount))
        return FileOutcome::PassedOver;

    // Checked before the file's line, so that a refused file gets only the
    // line that says why.
    if (!source->Layout()) {
        m_shell.AddLogLine(ErrorLogLine(source->Layout().error(), fileName), LogSelection::ToTheNewLine);
        return FileOutcome::Failed;
    }

    // The check mark of mf(0) decides where the output goes.
    const auto placeAsMarked = [&] {
        return m_shell.ColourCountAppended() ? OutputPlace::BesideTheSource : OutputPlace::OverTheSource;
    };
    std::string line = fileName;
    OutputPlace place;
    if (bitCount == 8) {
        place = placeAsMarked();
        outputPath = place == OutputPlace::BesideTheSource ? OutputPathWithColourCount(path, 16) : path;
        line += "(256)->" + FileNameOf(outputPath) + "(16)";
    } else {
        // First of the two reads of the setting: it decides the name and the
        // line; ConvertTrueColour reads it again for the conversion itself.
        const int colours = TrueColourTarget(m_shell);
        place = placeAsMarked();
        outputPath = place == OutputPlace::BesideTheSource ? OutputPathWithColourCount(path, colours) : path;
        line += "(Full)->" + FileNameOf(outputPath) + (colours == 16 ? "(16)" : "(256)");
    }
    if (place == OutputPlace::BesideTheSource && !MayWriteAtOutputName(outputPath, m_runPaths)) {
        m_shell.AddLogLine(ErrorLogLine(ConversionError::OutputAlreadyThere, FileNameOf(outputPath)), LogSelection::ToTheNewLine);
        return FileOutcome::Failed;
    }
    m_shell.AddLogLine(line, LogSelection::ToTheNewLine);

    // Second point where the windows get to run: the line just added is shown
    // before the file is reduced and written, which processes no events.
    m_shell.ProcessPendingEvents();

    return bitCount == 8 ? ConvertIndexed(*source, outputPath, place) : ConvertTrueColour(*source, outputPath, place);
}

FileOutcome ConversionDriver::ConvertTrueColour(SourceFile& source, const std::string& outputPath, OutputPlace place)
{
    return ConvertSource(source, SourceKind::TrueColour, outputPath, place);
}

FileOutcome ConversionDriver::ConvertIndexed(SourceFile& source, const std::string& outputPath, OutputPlace place)
{
    return ConvertSource(source, SourceKind::Indexed, outputPath, place);
}

FileOutcome ConversionDriver::ConvertSource(SourceFile& source, SourceKind kind, const std::string& outputPath, OutputPlace place)
{
    CarriedPalettes carried(m_workspace);
    const auto converted = [&]() -> FileResult {
        if (const FileResult load = source.Load(m_workspace); !load)
            return load;
        // For true colour the setting is read again rather than passed in: a
        // change made through the menu while events were processed takes
        // effect here, though the name and the line followed the earlier read.
        const ReductionForm form = kind == SourceKind::Indexed  ? ReductionForm::IndexedTo16
            : TrueColourTarget(m_shell) == 16                   ? ReductionForm::TrueColourTo16
                                                                : ReductionForm::TrueColourTo256;
        return ReduceAndWrite(form, outputPath, place, carried);
    }();
    if (!converted) {
        // A write that failed names the file that could not be written.
        const std::string& named = converted.error() == ConversionError::WriteFailed ? outputPath : m_workspace.sourcePath;
        m_shell.AddLogLine(ErrorLogLine(converted.error(), FileNameOf(named)), LogSelection::ToTheNewLine);
        return FileOutcome::Failed;
    }
    return FileOutcome::Converted;
}

FileResult ConversionDriver::ReduceAndWrite(ReductionForm form, const std::string& outputPath, OutputPlace place,
                                            CarriedPalettes& carried)
{
    // Read once a file, right after the colour setting's second read.
    const ReductionRequest request = RequestFor(form, m_shell);
    if (!request.IsDesignsConversion())
        carried.RestoreWhenDone();
    const auto write = [&](StoredRows* rows) {
        return form == ReductionForm::TrueColourTo256
            ? WriteBitmap8(m_workspace, outputPath, place, &m_machinery->replacedOutputs, rows)
            : WriteBitmap4(m_workspace, outputPath, place, &m_machinery->replacedOutputs, rows);
    };
    const auto reduce = [&](StoredRows* rows) {
        ReduceToPalette(m_workspace, request, m_machinery->reducer, rows);
        return SourceReadWhole(m_workspace);
    };
    // A large picture is written while its last rows are still being mapped
    // on another thread, so that the write does not wait for the mapping nor
    // the mapping for the write; on a single core the two would only take
    // turns.
    const std::int64_t pixels = static_cast<std::int64_t>(m_workspace.infoHeader.biWidth) * m_workspace.infoHeader.biHeight;
    if (pixels >= minimumPixelsWrittenAlongside && UsableCores() > 1) {
        StoredRows rows;
        FileResult reduced;
        std::exception_ptr failure;
        std::optional<std::jthread> reduction;
        try {
            reduction.emplace([&] {
                try {
                    reduced = reduce(&rows);
                } catch (...) {
                    failure = std::current_exception();
                }
                rows.End(!failure && reduced);
            });
        } catch (const std::system_error&) {
            // No thread to be had: the picture is reduced, then written.
        }
        if (reduction) {
            const FileResult written = write(&rows);
            reduction->join();
            if (failure)
                std::rethrow_exception(failure);
            return reduced ? written : reduced;
        }
    }
    if (const FileResult read = reduce(nullptr); !read)
        return read;
    return write(nullptr);
}

}  // namespace pirokel
