// Builds the Windows program and its start form. Started with paths, the
// program converts them in one run and ends; started without, the disc waits
// for drops until Exit.
#include "ArgumentText.h"
#include "ProfileSettings.h"
#include "TextEncoding.h"
#include "Win32Forms.h"

#include "shell/CommandLine.h"
#include "shell/ExitStatus.h"
#include "shell/Form1.h"
#include "shell/LocalTime.h"

#include "core/ConversionWorkspace.h"

#include "WindowsApi.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    using namespace pirokel;

    // The system hands over the argument text as one string; SplitCommandLine
    // cuts it into paths by the program's own quoting rules.
    const std::string argumentText = Utf8FromWide(ArgumentText(GetCommandLineW()));
    std::optional<std::vector<std::string>> commandLinePaths;
    if (!argumentText.empty())
        commandLinePaths = SplitCommandLine(argumentText);

    auto workspace = std::make_unique<ConversionWorkspace>();
    ProfileSettings settings;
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
