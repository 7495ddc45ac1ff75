// Builds the Windows program and its start form. Started with paths, the
// program converts them in one run and ends; started without, the disc waits
// for drops until Exit.
#include "ArgumentText.h"
#include "MessageBoxes.h"
#include "ProfileSettings.h"
#include "TextEncoding.h"
#include "Win32Forms.h"

#include "shell/program/CommandLine.h"
#include "shell/forms/ConsoleForms.h"
#include "shell/program/ExitStatus.h"
#include "shell/design/FormDesign.h"
#include "shell/forms/Form1.h"
#include "shell/program/LocalTime.h"
#include "shell/settings/OverriddenSettings.h"
#include "shell/program/RunOptions.h"

#include "core/ConversionWorkspace.h"

#include "WindowsApi.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The program has no console: the text goes to a message box, and to
// standard output as well when the program was given one (redirected, or
// inherited from a console).
void ShowInformation(const std::string& text)
{
    if (HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE); output != nullptr && output != INVALID_HANDLE_VALUE)
        std::cout << text << std::flush;
    pirokel::ShowMessageBox(nullptr, text, std::string(pirokel::design::applicationTitle));
}

// A usage error goes to the error output when the program was given one (a
// script's), and to a message box otherwise.
void ShowUsageError(const std::string& text)
{
    if (HANDLE errors = GetStdHandle(STD_ERROR_HANDLE); errors != nullptr && errors != INVALID_HANDLE_VALUE) {
        std::cerr << text << std::flush;
        return;
    }
    MessageBoxW(nullptr, pirokel::WideFromUtf8(text).c_str(), pirokel::WideFromUtf8(pirokel::design::applicationTitle).c_str(),
                MB_OK | MB_ICONERROR);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    using namespace pirokel;

    // The system hands over the argument text as one string; SplitCommandLine
    // cuts it into paths by the program's own quoting rules. An argument text
    // of blanks only is a run over no paths.
    const auto argumentText = ArgumentText(GetCommandLineW());
    const auto parsed = ParseRunOptions(argumentText ? SplitCommandLine(Utf8FromWide(*argumentText)) : std::vector<std::string>{});
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        ShowUsageError(UsageMessage(*error));
        return exitUsage;
    }
    const RunOptions& options = std::get<RunOptions>(parsed);
    std::optional<std::vector<std::string>> commandLinePaths;
    if (argumentText)
        commandLinePaths = options.paths;

    // The usage and the version open no form, and no settings are read: the
    // usage only names the file the settings store would use.
    if (options.information != InformationChoice::None) {
        ShowInformation(options.information == InformationChoice::Help
                            ? HelpText(ProgramPlatform::Windows, Utf8FromWide(ProfileSettings().FilePath()))
                            : VersionText());
        return exitSuccess;
    }

    auto workspace = std::make_unique<ConversionWorkspace>();
    ProfileSettings file;
    OverriddenSettings settings(file, options.overrides);
    if (commandLinePaths && options.window == WindowChoice::NoWindow) {
        ConsoleForms console;
        Form1 form1(console, settings, *workspace, std::cout, CurrentLocalTime);
        form1.Load(commandLinePaths);  // ends the program after the run
    }
    Win32Forms forms(instance);
    Form1 form1(forms, settings, *workspace, std::cout, CurrentLocalTime);
    forms.SetEvents(form1);
    form1.Load(commandLinePaths);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return exitSuccess;
}
