/*
 * Goes through the places where the forms module may be, loads the first one that opens and has
 * the entry, and passes the start to it. Each failed load replaces the reason kept so far, so the
 * text returned is that of the last failure.
 */
#include "FormsModule.h"

#include "shell/settings/Settings.h"

#include <filesystem>
#include <vector>

#include <dlfcn.h>

namespace pirokel {
namespace {

std::vector<std::filesystem::path> ModuleCandidates()
{
    std::vector<std::filesystem::path> candidates;
    // The module beside the program comes first, so a build tree runs its own even where another
    // is installed.
    if (const std::filesystem::path executable = RunningExecutablePath(); executable.has_filename())
        candidates.push_back(executable.parent_path() / "pirokel-forms.so");
#ifdef PIROKEL_INSTALLED_FORMS_MODULE
    candidates.emplace_back(PIROKEL_INSTALLED_FORMS_MODULE);
#endif
    return candidates;
}

}  // namespace

std::variant<int, std::string> ShowWindows(const WindowedStart& start)
{
    std::string problem = "the forms module pirokel-forms.so is not installed";
    for (const std::filesystem::path& candidate : ModuleCandidates()) {
        std::error_code error;
        if (!std::filesystem::exists(candidate, error))
            continue;
        // The module stays loaded until the process ends; it ends the process itself.
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            // Copied into a string at once, since a later dl call may overwrite the text.
            problem = dlerror();
            continue;
        }
        void* entry = dlsym(module, windowedStartName);
        if (entry == nullptr) {
            problem = candidate.string() + " has no entry " + windowedStartName;
            continue;
        }
        return reinterpret_cast<WindowedStartEntry*>(entry)(start);
    }
    return problem;
}

}  // namespace pirokel
