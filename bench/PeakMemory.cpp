// Converts one benchmark picture once and reports how far the process's peak
// resident memory rose above what it used before the conversion, against the
// source's and the output's pixel bytes.
#include "BenchmarkPictures.h"

#include "core/BitmapFiles.h"
#include "core/MappedSource.h"
#include "reduce/Reducer.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Linux gives this figure in kilobytes. It is a high-water mark that does not drop when memory is
// freed, so only a rise above an earlier reading can be measured.
long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace pirokel;
    // The program maps its sources where it can; so does the measurement of it.
    InstallMappedSourceGuard();
    const std::string which = argc > 1 ? argv[1] : "photo256";
    const std::filesystem::path source = which == "indexed16" ? bench::IndexedFile()
                                         : which == "colours200" ? bench::TwoHundredColoursFile()
                                                                 : bench::PhotoFile();
    const std::string output = (bench::BenchmarkFolder() / "peak.bmp").string();
    auto w = std::make_unique<ConversionWorkspace>();
    Reducer reducer;
    const ReductionForm form = which == "indexed16" ? ReductionForm::IndexedTo16
                               : which == "photo16" ? ReductionForm::TrueColourTo16
                                                    : ReductionForm::TrueColourTo256;
    const long before = PeakKilobytes();
    const bool indexed = form == ReductionForm::IndexedTo16;
    bool ok = (indexed ? LoadIndexedSource(*w, source.string()) : LoadTrueColourSource(*w, source.string())).has_value();
    ReduceToPalette(*w, {form}, reducer);
    ok = ok && (form == ReductionForm::TrueColourTo256 ? WriteBitmap8(*w, output) : WriteBitmap4(*w, output)).has_value();
    const long after = PeakKilobytes();
    const double pixels = static_cast<double>(w->sourcePixels.size() + w->outputPixels.size()) / 1024.0;
    std::printf("%s: %s; peak rose by %ld KiB; source + output pixels %.0f KiB; excess %.0f KiB\n", which.c_str(),
                ok ? "converted" : "FAILED", after - before, pixels, static_cast<double>(after - before) - pixels);
    return ok ? 0 : 1;
}
