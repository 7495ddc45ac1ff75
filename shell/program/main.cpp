// The program: reads the command line, and either converts the paths with no
// window (no display, or --no-window), or hands over to the forms module,
// which shows the windows. A run that shows no window loads no toolkit
// library: its start-up is the system's and the settings file's only.
#include "CommandLine.h"
#include "shell/forms/ConsoleForms.h"
#include "DisplaySocket.h"
#include "ExitStatus.h"
#include "shell/forms/Form1.h"
#include "FormsModule.h"
#include "shell/settings/IniSettings.h"
#include "LocalTime.h"
#include "shell/settings/OverriddenSettings.h"
#include "RunOptions.h"

#include "core/ConversionWorkspace.h"
#include "core/MappedSource.h"
#include "core/TemporaryFileCleanup.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string_view>

namespace {

// A platform named for the toolkit that shows nothing on a screen.
bool NoScreenPlatformNamed()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform != nullptr && (std::string_view(platform) == "offscreen" || std::string_view(platform) == "minimal");
}

bool ScreenPlatformNamed()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform != nullptr && *platform != '\0' && !NoScreenPlatformNamed();
}

[[noreturn]] void ConvertWithoutWindow(const pirokel::RunOptions& options)
{
    using namespace pirokel;
    // The run's one workspace, zero from the start as the program's image
    // holds it: no page of its tables is touched until a pass uses it, where
    // clearing them on the heap would cost a short run a fifth of its work.
    constinit static ConversionWorkspace workspace;
    IniSettings file;
    OverriddenSettings settings(file, options.overrides);
    ConsoleForms forms;
    Form1 form1(forms, settings, workspace, std::cout, CurrentLocalTime);
    form1.Load(options.paths);
    forms.EndProgram(exitSuccess);  // Load ends the program after the run
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace pirokel;

    const auto parsed = ParseRunOptions(PathsFromArguments(argc, argv));
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::cerr << UsageMessage(*error);
        return exitUsage;
    }
    const RunOptions& options = std::get<RunOptions>(parsed);

    // The log lines echoed to standard output are a courtesy: when nobody
    // reads them any more (`pirokel *.bmp | head -1`), the write fails
    // quietly and the run goes on, instead of SIGPIPE ending it.
    std::signal(SIGPIPE, SIG_IGN);
    // A write past the file-size limit fails with its line instead of ending
    // the run; a signal that ends the run removes the file being written.
    std::signal(SIGXFSZ, SIG_IGN);
    InstallTemporaryFileCleanup();
    // Sources are mapped rather than read where they can be; a source cut
    // short by another program while mapped then reads as zeros and is
    // refused, instead of SIGBUS ending the run.
    InstallMappedSourceGuard();

    // The usage and the version need no window, and no settings are read:
    // the usage only names the file the settings store would use.
    if (options.information != InformationChoice::None) {
        std::cout << (options.information == InformationChoice::Help
                          ? HelpText(ProgramPlatform::Linux, IniSettings().FilePath().string())
                          : VersionText());
        return exitSuccess;
    }

    const bool hasPaths = argc > 1;
    if (hasPaths && (options.window == WindowChoice::NoWindow || NoScreenPlatformNamed()))
        ConvertWithoutWindow(options);

    // A platform named in QT_QPA_PLATFORM is the module's to use; otherwise
    // the windows go to the X display when its socket answers.
    auto display = std::make_shared<DisplaySocket>();
    if (!ScreenPlatformNamed()) {
        if (const auto& problem = display->Problem()) {
            if (!hasPaths) {
                std::cerr << "pirokel: " << problem->reason << "; give BMP paths to convert them without one\n";
                return exitNoDisplay;
            }
            // A display that was asked for but is not there is worth one line.
            if (problem->displayNamed)
                std::cerr << "pirokel: " << problem->reason << "; the files are converted without showing the window\n";
            ConvertWithoutWindow(options);
        }
    }

    WindowedStart start;
    if (hasPaths)
        start.commandLinePaths = options.paths;
    start.overrides = options.overrides;
    start.programName = argv[0];
    start.releaseDisplayCheck = [display] { display->Release(); };
    const auto shown = ShowWindows(start);
    if (const int* status = std::get_if<int>(&shown))
        return *status;
    std::cerr << "pirokel: the window cannot be shown (" << std::get<std::string>(shown) << ")";
    if (!hasPaths) {
        std::cerr << "\n";
        return exitNoDisplay;
    }
    std::cerr << "; the files are converted without showing the window\n";
    ConvertWithoutWindow(options);
}
