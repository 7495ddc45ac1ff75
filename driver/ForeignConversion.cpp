// A picture of another format (PNG, JPEG, GIF, TIFF, WebP) goes the way of a
// true-colour BMP: its size is checked from its header before its line, the
// setting is read twice as for a BMP, and the same passes and writer run on
// its decoded rows. Its output is always a BMP beside it, named with the
// colour count, also when the menu says to overwrite: the original is no BMP
// and is never replaced.
#include "ConversionDriver.h"

#include "core/BitmapFiles.h"
#include "core/ConversionError.h"
#include "core/ForeignPictures.h"
#include "core/SourceBytes.h"
#include "reduce/ReductionForm.h"

namespace pirokel {

FileOutcome ConversionDriver::ConvertForeignFile(const std::string& path, SourceFormat format, std::string& outputPath)
{
    const std::string fileName = FileNameOf(path);
    const auto fail = [&](ConversionError error) {
        m_shell.AddLogLine(ErrorLogLine(error, fileName), LogSelection::ToTheNewLine);
        return FileOutcome::Failed;
    };
    const auto source = SourceBytes::Read(path);
    if (!source)
        return fail(source.error());
    if (const auto picture = DescribeForeignPicture(source->Bytes(), format); !picture)
        return fail(picture.error());

    // First of the two reads of the setting: the name and the line.
    const int colours = TrueColourTarget(m_shell);
    outputPath = OutputPathWithColourCount(path, colours);
    m_shell.AddLogLine(fileName + "(Full)->" + FileNameOf(outputPath) + (colours == 16 ? "(16)" : "(256)"),
                       LogSelection::ToTheNewLine);
    m_shell.ProcessPendingEvents();

    if (const auto decoded = DecodeForeignPicture(source->Bytes(), format, m_workspace); !decoded)
        return fail(decoded.error());
    if (!source->ReadWhole())
        return fail(ConversionError::ReadFailed);

    // Read again, as for a BMP: a change made through the menu meanwhile takes effect here.
    const ReductionForm form = TrueColourTarget(m_shell) == 16 ? ReductionForm::TrueColourTo16 : ReductionForm::TrueColourTo256;
    ReduceToPalette(m_workspace, form, m_reducer);
    const FileResult written = form == ReductionForm::TrueColourTo16 ? WriteBitmap4(m_workspace, outputPath, &m_replacedOutputs)
                                                                     : WriteBitmap8(m_workspace, outputPath, &m_replacedOutputs);
    if (!written)
        return fail(ConversionError::WriteFailed);
    return FileOutcome::Converted;
}

}  // namespace pirokel
