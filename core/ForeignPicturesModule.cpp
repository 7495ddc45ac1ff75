// Finds the decoders' module and hands each call over to it: beside the
// running executable (the build tree, a copied program), in the installed
// library folder, or in the build tree the program was built in (its tests).
// dlopen gives the loaded module again on each call.
#include "ForeignPicturesModule.h"

#include <filesystem>
#include <string>
#include <system_error>

#include <dlfcn.h>

namespace pirokel {
namespace {

void* Entry(const char* name)
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path candidates[] = {
        error ? std::filesystem::path() : executable.parent_path() / "pirokel-pictures.so",
        PIROKEL_INSTALLED_PICTURES_MODULE,
        PIROKEL_BUILT_PICTURES_MODULE,
    };
    for (const std::filesystem::path& candidate : candidates) {
        if (candidate.empty() || !std::filesystem::exists(candidate, error))
            continue;
        if (void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            if (void* entry = dlsym(module, name))
                return entry;
    }
    return nullptr;
}

}  // namespace

std::expected<ForeignPicture, ConversionError> DescribeForeignPicture(std::span<const std::uint8_t> source, SourceFormat format)
{
    ForeignDescribeCall call{source, format};
    if (auto* entry = reinterpret_cast<ForeignDescribeEntry*>(Entry(foreignDescribeName)))
        entry(call);
    return call.result;
}

std::expected<void, ConversionError> DecodeForeignPicture(std::span<const std::uint8_t> source, SourceFormat format,
                                                          ConversionWorkspace& workspace)
{
    ForeignDecodeCall call{source, format, &workspace};
    if (auto* entry = reinterpret_cast<ForeignDecodeEntry*>(Entry(foreignDecodeName)))
        entry(call);
    return call.result;
}

}  // namespace pirokel
