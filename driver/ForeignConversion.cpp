// A picture of another format (PNG, JPEG, GIF, TIFF, WebP) goes the way of a
// true-colour BMP: its size is checked from its header before its line, the
// setting is read twice as for a BMP, and the same passes and writer run on
// its decoded rows. Its output is always a BMP beside it, named with the
// colour count, also when the menu says to overwrite: the original is no BMP
// and is never replaced.
#include "ConversionDriver.h"

#include "CarriedPalettes.h"

#include "core/BitmapFiles.h"
#include "core/ConversionError.h"
#include "core/ForeignPictures.h"
#include "core/SourceFile.h"
#include "reduce/ReductionForm.h"

namespace pirokel {

FileOutcome ConversionDriver::ConvertForeignFile(SourceFile& source, std::string& outputPath)
{
    const std::string& path = m_workspace.sourcePath;
    const std::string fileName = FileNameOf(path);
    const auto fail = [&](ConversionError error, const std::string& named) {
        m_shell.AddLogLine(ErrorLogLine(error, FileNameOf(named)), LogSelection::ToTheNewLine);
        return FileOutcome::Failed;
    };
    const auto bytes = source.ReadAllBytes();
    if (!bytes)
        return fail(bytes.error(), path);
    if (const auto picture = DescribeForeignPicture(bytes->Bytes(), source.Format()); !picture)
        return fail(picture.error(), path);

    // First of the two reads of the setting: the name and the line.
    const int colours = TrueColourTarget(m_shell);
    outputPath = OutputPathWithColourCount(path, colours);
    if (!MayWriteAtOutputName(outputPath, m_runPaths))
        return fail(ConversionError::OutputAlreadyThere, outputPath);
    m_shell.AddLogLine(fileName + "(Full)->" + FileNameOf(outputPath) + (colours == 16 ? "(16)" : "(256)"),
                       LogSelection::ToTheNewLine);
    m_shell.ProcessPendingEvents();

    CarriedPalettes carried(m_workspace);
    if (const auto decoded = DecodeForeignPicture(bytes->Bytes(), source.Format(), m_workspace); !decoded)
        return fail(decoded.error(), path);
    if (!bytes->ReadWhole())
        return fail(ConversionError::ReadFailed, path);

    // Read again, as for a BMP: a change made through the menu meanwhile takes effect here.
    const ReductionForm form = TrueColourTarget(m_shell) == 16 ? ReductionForm::TrueColourTo16 : ReductionForm::TrueColourTo256;
    const FileResult written = ReduceAndWrite(form, outputPath, OutputPlace::BesideTheSource, carried);
    if (!written)
        return fail(written.error(), written.error() == ConversionError::WriteFailed ? outputPath : path);
    return FileOutcome::Converted;
}

}  // namespace pirokel
