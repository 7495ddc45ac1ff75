// The program itself under a Wayland compositor, Weston on its headless
// backend, started by the test: on Wayland's own platform and through
// Xwayland. The compositor's screenshots show what a user would see: the
// disc, with the desktop in its four corners, and the program still running.
#include "core/ConversionWorkspace.h"
#include "shell/forms/Form1.h"
#include "shell/settings/IniSettings.h"
#include "shell/qt/QtForms.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace pirokel {
namespace {

namespace fs = std::filesystem;

bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The square the disc's outline spans in a screenshot: the bounds of its
// navy rim, none when no disc shows.
std::optional<QRect> DiscSquare(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(0, 0, 128))
                bounds |= QRect(x, y, 1, 1);
    // The disc has all four quarters inside its rim.
    if (bounds.width() < 20 || bounds.height() < 20)
        return std::nullopt;
    return bounds;
}

class WestonTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        for (const char* tool : {"weston", "weston-screenshooter", "Xwayland"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/install-test-deps.sh installs it)";
        runtime = directory / "runtime";
        fs::create_directories(runtime);
        chmod(runtime.c_str(), 0700);
        socket = QString("pirokel-test-%1").arg(getpid());
        environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));

        QStringList arguments{"--backend=headless-backend.so", "--socket=" + socket, "--width=400", "--height=300", "--use-pixman", "--debug",
                              "--idle-time=0", "--log=" + QString::fromStdString((directory / "weston.log").string())};
        if (std::string(GetParam()) == "xwayland")
            arguments << "--xwayland";
        compositor.setProcessEnvironment(environment);
        compositor.start("weston", arguments);
        ASSERT_TRUE(compositor.waitForStarted());
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(runtime / socket.toStdString()); })) << "Weston did not start";
    }

    void TearDown() override
    {
        for (QProcess* process : {&program, &compositor})
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000))
                    process->kill(), process->waitForFinished();
            }
    }

    // The X display Weston's Xwayland listens on, from its log.
    QString XwaylandDisplay()
    {
        QString display;
        WaitUntil([&] {
            std::ifstream log(directory / "weston.log");
            const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            const QRegularExpressionMatch match = QRegularExpression("xserver listening on display (:\\d+)").match(QString::fromStdString(text));
            display = match.captured(1);
            return !display.isEmpty();
        });
        return display;
    }

    // A screenshot of the compositor's output.
    QImage Screenshot()
    {
        const QString folder = QString::fromStdString((directory / "shots").string());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QProcess shooter;
        QProcessEnvironment shooterEnvironment = environment;
        shooterEnvironment.insert("WAYLAND_DISPLAY", socket);
        shooter.setProcessEnvironment(shooterEnvironment);
        shooter.setWorkingDirectory(folder);
        shooter.start("weston-screenshooter", {});
        shooter.waitForFinished(10000);
        const QStringList shots = QDir(folder).entryList({"*.png"});
        return shots.isEmpty() ? QImage() : QImage(folder + "/" + shots.front());
    }

    test::TemporaryDirectory directory;
    fs::path runtime;
    QString socket;
    QProcessEnvironment environment;
    QProcess compositor;
    QProcess program;
};

TEST_P(WestonTest, DiscShowsWithTheDesktopInItsCornersAndTheProgramKeepsRunning)
{
    const fs::path folder = directory / "program";
    fs::create_directories(folder);
    fs::copy_file(PIROKEL_EXECUTABLE, folder / "pirokel");
    fs::copy_file(PIROKEL_FORMS_MODULE, folder / "pirokel-forms.so");
    std::ofstream(folder / "pirokel.ini") << "[Location]\nLeft=1500\nTop=1500\n";

    // The program chooses its platform itself: Wayland when only the
    // compositor is named, X when Xwayland's display is.
    QProcessEnvironment programEnvironment = environment;
    if (std::string(GetParam()) == "xwayland") {
        const QString display = XwaylandDisplay();
        ASSERT_FALSE(display.isEmpty()) << "Weston named no Xwayland display";
        programEnvironment.insert("DISPLAY", display);
    } else {
        programEnvironment.insert("WAYLAND_DISPLAY", socket);
    }
    program.setProcessEnvironment(programEnvironment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QString::fromStdString((folder / "pirokel").string()), {});
    ASSERT_TRUE(program.waitForStarted());

    QImage screen;
    std::optional<QRect> disc;
    ASSERT_TRUE(WaitUntil([&] {
        screen = Screenshot();
        disc = DiscSquare(screen);
        return disc.has_value() || program.state() == QProcess::NotRunning;
    })) << "the disc never showed";
    ASSERT_TRUE(disc.has_value()) << "the program ended, with status " << program.exitCode();

    const QColor desktop = screen.pixelColor(disc->center().x(), disc->bottom() + 40);
    for (const QPoint corner : {disc->topLeft(), disc->topRight(), disc->bottomLeft(), disc->bottomRight()}) {
        const QColor seen = screen.pixelColor(corner);
        // The rim's bounds reach past the rounded corners; what lies there is
        // the desktop, perhaps under the compositor's faint shadow, never the
        // black of a window without an alpha channel.
        EXPECT_GT(qGray(seen.rgb()), qGray(desktop.rgb()) / 2) << "corner (" << corner.x() << "," << corner.y() << ") is dark: " << seen.name().toStdString();
        EXPECT_NE(seen, QColor(0, 0, 128)) << "the rim reaches the corner";
    }
    EXPECT_EQ(program.state(), QProcess::Running) << "the program ended while its disc showed";
}

INSTANTIATE_TEST_SUITE_P(Compositor, WestonTest, testing::Values("wayland", "xwayland"));

// The real windows in this process on Wayland's own platform: the strip, a
// popup of the disc's there, shows directly above it wherever the
// compositor put the disc. (Each test runs in a process of its own, so this
// one may make the application on the platform it needs.)
class WaylandStripTest : public WestonTest {};

TEST_P(WaylandStripTest, StripShowsDirectlyAboveTheDisc)
{
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("WAYLAND_DISPLAY", socket.toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    int argc = 1;
    char name[] = "pirokel_weston_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    std::ofstream(directory / "pirokel.ini") << "[Location]\nLeft=1500\nTop=3000\n[Option]\nFileInf=1\n";
    IniSettings settings{[this] { return directory / "pirokel"; }};
    ConversionWorkspace workspace;
    std::ostringstream output;
    QtForms forms;
    Form1 form1(forms, settings, workspace, output, [] { return std::string("10:20:30"); });
    forms.SetEvents(form1);
    form1.Load(std::nullopt);
    form1.Run().RunConversion({});
    ASSERT_NE(forms.Window(FormId::Form2), nullptr);

    // Just above the disc's rim, the strip: the highlight of its selected
    // end line, or its pale yellow.
    const QWidget* list = forms.Window(FormId::Form2)->findChild<QWidget*>("List1");
    ASSERT_NE(list, nullptr);
    const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
    QImage screen;
    std::optional<QRect> disc;
    const auto stripAbove = [&] {
        if (!disc)
            return false;
        const QColor seen = screen.pixelColor(disc->left() + 4, disc->top() - 4);
        return seen == highlight || seen == QColor(255, 255, 192);
    };
    EXPECT_TRUE(WaitUntil([&] {
        QApplication::processEvents();
        screen = Screenshot();
        disc = DiscSquare(screen);
        return stripAbove();
    })) << "no strip above the disc";
    // For looking at, when asked for.
    if (const QString folder = qEnvironmentVariable("PIROKEL_SCREENSHOT_FOLDER"); !folder.isEmpty())
        screen.save(folder + "/weston-native-strip.png");
    form1.Unload();
}

INSTANTIATE_TEST_SUITE_P(Compositor, WaylandStripTest, testing::Values("wayland"));

}  // namespace
}  // namespace pirokel
