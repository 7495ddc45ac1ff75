// Converts one benchmark picture once and reports how far the process's peak
// resident memory rose above what it used before the conversion, against the
// source's and the output's pixel bytes.
#include "BenchmarkPictures.h"

#include "core/BitmapFiles.h"
#include "reduce/Passes.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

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
    const std::string which = argc > 1 ? argv[1] : "photo256";
    const std::filesystem::path source = which == "indexed16" ? bench::IndexedFile()
                                         : which == "colours200" ? bench::TwoHundredColoursFile()
                                                                 : bench::PhotoFile();
    const std::string output = (std::filesystem::temp_directory_path() / "pirokel-bench" / "peak.bmp").string();
    auto w = std::make_unique<ConversionWorkspace>();
    const long before = PeakKilobytes();
    bool ok = false;
    if (which == "indexed16") {
        ok = LoadIndexedSource(*w, source.string()).has_value();
        CollectExactPalette(*w, ReductionForm::IndexedTo16);
        if (w->colourCount > 15) {
            BuildPopularPalette(*w, ReductionForm::IndexedTo16);
            MapToPalette(*w, ReductionForm::IndexedTo16);
        }
        ok = ok && WriteBitmap4(*w, output).has_value();
    } else if (which == "photo16") {
        ok = LoadTrueColourSource(*w, source.string()).has_value();
        BuildPopularPalette(*w, ReductionForm::TrueColourTo16);
        MapToPalette(*w, ReductionForm::TrueColourTo16);
        ok = ok && WriteBitmap4(*w, output).has_value();
    } else {
        ok = LoadTrueColourSource(*w, source.string()).has_value();
        CollectExactPalette(*w, ReductionForm::TrueColourTo256);
        if (w->colourCount > 255) {
            BuildPopularPalette(*w, ReductionForm::TrueColourTo256);
            MapToPalette(*w, ReductionForm::TrueColourTo256);
        }
        ok = ok && WriteBitmap8(*w, output).has_value();
    }
    const long after = PeakKilobytes();
    const double pixels = static_cast<double>(w->sourcePixels.size() + w->outputPixels.size()) / 1024.0;
    std::printf("%s: %s; peak rose by %ld KiB; source + output pixels %.0f KiB; excess %.0f KiB\n", which.c_str(),
                ok ? "converted" : "FAILED", after - before, pixels, static_cast<double>(after - before) - pixels);
    return ok ? 0 : 1;
}
