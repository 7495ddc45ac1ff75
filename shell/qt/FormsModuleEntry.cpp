// The forms module's entry: builds the application and its start form, when
// the program shows its windows. Started with paths, the program converts
// them in one run and ends; started without, the disc waits for drops until
// Exit. The command line has been read by the program (shell/program/main.cpp).
#include "DisplayProbe.h"
#include "QtForms.h"

#include "shell/program/ExitStatus.h"
#include "shell/forms/Form1.h"
#include "shell/settings/IniSettings.h"
#include "shell/program/LocalTime.h"
#include "shell/settings/OverriddenSettings.h"
#include "shell/program/WindowedStart.h"

#include "core/ConversionWorkspace.h"
#include "core/MappedSource.h"
#include "core/TemporaryFileCleanup.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

namespace {

void KeepSevereMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "pirokel: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

// The program may run a C++ library of its own: no exception leaves the module.
extern "C" __attribute__((visibility("default"))) int pirokel_windowed_start(const pirokel::WindowedStart& start) noexcept
{
    using namespace pirokel;
    const std::optional<std::vector<std::string>>& commandLinePaths = start.commandLinePaths;
    // The module converts with a core of its own, whose temporary files and
    // mapped sources are guarded as the program's are (SIGPIPE and SIGXFSZ
    // the program has set to be ignored already).
    InstallTemporaryFileCleanup();
    InstallMappedSourceGuard();

    // A platform named in QT_QPA_PLATFORM is used as it is; otherwise the
    // windows go to the X display when it opens, or else to the Wayland one.
    std::optional<DisplayProbe> probe;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        probe.emplace();
        if (const auto& problem = probe->Problem()) {
            if (!commandLinePaths) {
                std::fprintf(stderr, "pirokel: %s; give BMP paths to convert them without one\n", problem->reason.c_str());
                return exitNoDisplay;
            }
            // A command-line run needs no screen: its windows are drawn
            // offscreen. What Qt would say about those invisible windows (no
            // masks, no raising) is of no use to the terminal user and is
            // left unsaid; a display that was asked for but is not there is
            // worth one line.
            if (problem->displayNamed)
                std::fprintf(stderr, "pirokel: %s; the files are converted without showing the window\n", problem->reason.c_str());
            qputenv("QT_QPA_PLATFORM", "offscreen");
            qInstallMessageHandler(KeepSevereMessages);
        } else {
            qputenv("QT_QPA_PLATFORM", probe->Platform());
        }
    }

    // Qt sees no argument but the program's name, so that a path such as
    // "-style" stays a path.
    int qtArgumentCount = 1;
    char* qtArguments[] = {start.programName, nullptr};
    QApplication application(qtArgumentCount, qtArguments);
    application.setQuitOnLastWindowClosed(false);
    if (probe)
        probe->Release();  // Qt holds its own connection now
    if (start.releaseDisplayCheck)
        start.releaseDisplayCheck();

    auto workspace = std::make_unique<ConversionWorkspace>();
    IniSettings file;
    OverriddenSettings settings(file, start.overrides);
    QtForms forms;
    Form1 form1(forms, settings, *workspace, std::cout, CurrentLocalTime);
    forms.SetEvents(form1);
    form1.Load(commandLinePaths);
    return application.exec();
}
