// Builds the application and its start form. Started with paths, the program
// converts them in one run and ends; started without, the disc waits for
// drops until Exit.
#include "DisplayProbe.h"
#include "QtForms.h"

#include "shell/CommandLine.h"
#include "shell/ExitStatus.h"
#include "shell/Form1.h"
#include "shell/LocalTime.h"
#include "shell/IniSettings.h"

#include "core/ConversionWorkspace.h"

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

int main(int argc, char** argv)
{
    using namespace pirokel;

    // Every argument is one path exactly as given; Qt sees none of them, so
    // that a path such as "-style" stays a path.
    std::optional<std::vector<std::string>> commandLinePaths;
    if (argc > 1)
        commandLinePaths = PathsFromArguments(argc, argv);

    // The log lines echoed to standard output are a courtesy: when nobody
    // reads them any more (`pirokel *.bmp | head -1`), the write fails
    // quietly and the run goes on, instead of SIGPIPE ending it.
    std::signal(SIGPIPE, SIG_IGN);

    // The usage and the version need no window, and no settings are read:
    // the usage only names the file the settings store would use.
    if (const auto request = commandLinePaths ? InformationRequested(*commandLinePaths) : std::nullopt) {
        std::cout << (*request == InformationRequest::Help ? HelpText(ProgramPlatform::Linux, IniSettings().FilePath().string())
                                                           : VersionText());
        return exitSuccess;
    }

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

    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, argv);
    application.setQuitOnLastWindowClosed(false);
    if (probe)
        probe->Release();  // Qt holds its own connection now

    auto workspace = std::make_unique<ConversionWorkspace>();
    IniSettings settings;
    QtForms forms;
    Form1 form1(forms, settings, *workspace, std::cout, CurrentLocalTime);
    forms.SetEvents(form1);
    form1.Load(commandLinePaths);
    return application.exec();
}
