// The real windows on an X server with a window manager (Xvfb and openbox,
// started by the test): where the strip lands after a drop, a drag of the
// disc by the real pointer, the position written when the window manager
// closes the disc, and the About box minimised. What the X server says about
// the windows is the truth the tests compare with; the window manager
// reparents them and reports positions late, which a bare X server never does.
#include "shell/forms/Form1.h"
#include "shell/settings/IniSettings.h"
#include "shell/qt/QtForms.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace pirokel {
namespace {

namespace fs = std::filesystem;

constexpr int screenWidth = 800;
constexpr int screenHeight = 600;

xcb_connection_t* Connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t Root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

xcb_atom_t Atom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(Connection(), xcb_intern_atom(Connection(), 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The 32-bit values of a window's property; empty when it has none.
std::vector<std::uint32_t> Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    std::vector<std::uint32_t> values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (reply != nullptr && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// Where the window's top-left corner is on the screen, as the X server has it.
QPoint ServerPosition(xcb_window_t window)
{
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(Connection(), xcb_translate_coordinates(Connection(), window, Root(), 0, 0), nullptr);
    const QPoint position = reply != nullptr ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    std::free(reply);
    return position;
}

bool Viewable(xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(Connection(), xcb_get_window_attributes(Connection(), window), nullptr);
    const bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// The window manager has taken the window: it put it in a frame of its own
// and gave it a state.
bool Managed(xcb_window_t window)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), window), nullptr);
    const bool reparented = tree != nullptr && tree->parent != tree->root;
    std::free(tree);
    return reparented && !Property(Connection(), window, Atom("WM_STATE")).empty();
}

// Lets Qt handle its events until the condition holds or the time is over.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Runs a tool of the desktop to its end; its exit status.
int RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// An X server of its own with openbox managing it, and the application on
// it; started before the first test, since Qt picks its display then. What
// is missing makes every test skip by name.
class Desktop final : public testing::Environment {
public:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "wmctrl"})
            if (QStandardPaths::findExecutable(tool).isEmpty() && m_missing.empty())
                m_missing = std::string(tool) + " is not installed (scripts/install-test-deps.sh installs it)";
        if (m_missing.empty())
            StartServer();
        if (m_missing.empty()) {
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            m_application = std::make_unique<QApplication>(m_argc, m_argv);
            StartWindowManager();
        } else {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            m_application = std::make_unique<QApplication>(m_argc, m_argv);
        }
    }

    void TearDown() override
    {
        m_application.reset();
        for (QProcess* process : {&m_windowManager, &m_server}) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }

    const std::string& Missing() const { return m_missing; }
    // Installed but not working: the tests fail.
    const std::string& Broken() const { return m_broken; }
    const std::string& Display() const { return m_display; }

private:
    void StartServer()
    {
        // A display number of this process's own, so that tests running at
        // the same time each have theirs.
        for (int attempt = 0; attempt < 20 && m_display.empty(); ++attempt) {
            const std::string display = ":" + std::to_string(200 + (getpid() * 7 + attempt) % 3000);
            if (fs::exists("/tmp/.X" + display.substr(1) + "-lock"))
                continue;
            m_server.start("Xvfb", {QString::fromStdString(display), "-screen", "0", QString("%1x%2x24").arg(screenWidth).arg(screenHeight), "-nolisten", "tcp",
                                   // the probe below is its first client: without this, its
                                   // leaving would reset the server and refuse Qt for a moment
                                   "-noreset"});
            QElapsedTimer timer;
            timer.start();
            while (m_server.state() != QProcess::NotRunning && timer.elapsed() < 10000) {
                xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
                const bool up = xcb_connection_has_error(connection) == 0;
                xcb_disconnect(connection);
                if (up) {
                    m_display = display;
                    break;
                }
                QThread::msleep(20);
            }
            if (m_display.empty())
                m_server.kill(), m_server.waitForFinished();
        }
        if (m_display.empty())
            m_missing = "Xvfb did not start";
        else
            setenv("DISPLAY", m_display.c_str(), 1);
    }

    void StartWindowManager()
    {
        m_windowManager.start("openbox", {"--sm-disable"});
        const xcb_atom_t check = Atom("_NET_SUPPORTING_WM_CHECK");
        if (!WaitUntil([&] { return !Property(Connection(), Root(), check).empty(); }))
            m_missing = "openbox did not start";
        else if (!ManagesNewWindows())
            m_broken = "openbox does not manage windows";
    }

    // openbox names itself before it takes the windows that appear: it is
    // ready once it has put a window of the test's own in a frame.
    static bool ManagesNewWindows()
    {
        xcb_connection_t* connection = Connection();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        // A window mapped while it starts up may be missed, so a fresh one
        // is tried until one is taken.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const xcb_window_t probe = xcb_generate_id(connection);
            xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0,
                              nullptr);
            xcb_map_window(connection, probe);
            xcb_flush(connection);
            const bool managed = WaitUntil([&] { return Managed(probe); }, 500);
            xcb_destroy_window(connection, probe);
            xcb_flush(connection);
            if (managed)
                return true;
        }
        return false;
    }

    int m_argc = 1;
    char m_name[22] = "pirokel_desktop_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::string m_missing;
    std::string m_broken;
    std::string m_display;
    QProcess m_server;
    QProcess m_windowManager;
    std::unique_ptr<QApplication> m_application;
};

Desktop* const desktop = static_cast<Desktop*>(testing::AddGlobalTestEnvironment(new Desktop));

// Twips for pixels at 96 dots per inch, as the settings file keeps them.
std::string Twips(int pixels)
{
    return std::to_string(pixels * 15);
}

// The program's windows and behaviour, made afresh for each start.
struct Program {
    explicit Program(Settings& settings)
        : form1(forms, settings, *workspace, standardOutput, [] { return std::string("10:20:30"); })
    {
        forms.SetEvents(form1);
    }
    QtForms forms;
    std::unique_ptr<ConversionWorkspace> workspace = std::make_unique<ConversionWorkspace>();
    std::ostringstream standardOutput;
    Form1 form1;
};

class DesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!desktop->Missing().empty())
            GTEST_SKIP() << desktop->Missing();
        ASSERT_EQ(desktop->Broken(), "");
    }

    void TearDown() override { Stop(); }

    void WriteSettings(QPoint disc, const std::string& more = "")
    {
        std::ofstream(directory / "pirokel.ini") << "[Location]\nLeft=" << Twips(disc.x()) << "\nTop=" << Twips(disc.y()) << "\n" << more;
    }

    // Starts the program's windows and, unless told not to, waits until the
    // window manager shows the disc.
    enum class Wait { ForTheWindowManager, No };
    xcb_window_t Start(Wait wait = Wait::ForTheWindowManager)
    {
        program = std::make_unique<Program>(settings);
        program->form1.Load(std::nullopt);
        const auto disc = static_cast<xcb_window_t>(Window(FormId::Form1)->winId());
        if (wait == Wait::No)
            return disc;
        EXPECT_TRUE(WaitUntil([&] { return Viewable(disc) && Managed(disc); })) << "the window manager never showed the disc" << Viewable(disc) << Managed(disc) << Property(Connection(), disc, Atom("WM_STATE")).size();
        return disc;
    }

    // Unloads the windows, as Exit does, and lets them go.
    void Stop()
    {
        if (program == nullptr)
            return;
        program->form1.QueryUnload(FormId::Form2);
        program->form1.Unload();
        QApplication::processEvents();
        program.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    QWidget* Window(FormId form) const { return program->forms.Window(form); }

    // Drags the disc at `at` with the real pointer, held at its middle, by
    // `by` in two steps; it must follow each step exactly.
    void Drag(xcb_window_t disc, QPoint at, QPoint by)
    {
        const QPoint grab = at + QPoint(16, 16);
        // Each call ends when the X server has taken its events; Qt handles
        // them in order afterwards, the press first.
        ASSERT_EQ(RunTool("xdotool", {"mousemove", QString::number(grab.x()), QString::number(grab.y()), "mousedown", "1"}), 0);
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Window(FormId::Form1); })) << "the press never reached the disc";
        for (const QPoint moved : {by / 2, by}) {
            ASSERT_EQ(RunTool("xdotool", {"mousemove", QString::number((grab + moved).x()), QString::number((grab + moved).y())}), 0);
            EXPECT_TRUE(WaitUntil([&] { return ServerPosition(disc) == at + moved; }, 3000))
                << "the disc is at (" << ServerPosition(disc).x() << "," << ServerPosition(disc).y() << ") after a move of the pointer by (" << moved.x() << ","
                << moved.y() << ")";
        }
        ASSERT_EQ(RunTool("xdotool", {"mouseup", "1"}), 0);
        const TwipsRectangle geometry = program->forms.Geometry(FormId::Form1);
        EXPECT_EQ(QPoint(static_cast<int>(geometry.left / 15), static_cast<int>(geometry.top / 15)), at + by) << "the program knows where the disc is";
    }

    void Drop(const std::string& path)
    {
        QWidget* disc = Window(FormId::Form1);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QDragEnterEvent enter(QPoint(15, 15), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(disc, &enter);
        QDropEvent drop(QPointF(15, 15), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(disc, &drop);
    }

    std::string WritePicture(const std::string& name)
    {
        test::WriteFile(directory / name, test::TrueColourBmp(test::MakePicture(4, 4, {30, 60, 90})));
        return (directory / name).string();
    }

    test::TemporaryDirectory directory;
    IniSettings settings{[this] { return directory / "pirokel"; }};
    std::unique_ptr<Program> program;
};

TEST_F(DesktopTest, StripStandsBesideTheDiscAfterDropsAtTheCornersAndTheMiddle)
{
    struct Row {
        const char* name;
        QPoint disc;
    };
    const Row rows[] = {
        {"top left", {0, 0}},
        {"top right", {screenWidth - 32, 0}},
        {"bottom left", {0, screenHeight - 32}},
        {"bottom right", {screenWidth - 32, screenHeight - 32}},
        {"middle", {384, 284}},
        {"left edge", {0, 300}},
        {"top edge", {400, 0}},
    };
    const std::string picture = WritePicture("a.bmp");
    for (const Row& row : rows)
        for (int trial = 1; trial <= 3; ++trial) {
            SCOPED_TRACE(std::string(row.name) + ", trial " + std::to_string(trial));
            WriteSettings(row.disc, "[Option]\nFileInf=1\n");
            // A drop at once, before the window manager has told where the
            // disc is, and a drop later.
            const xcb_window_t disc = Start(trial == 1 ? Wait::No : Wait::ForTheWindowManager);
            Drop(picture);
            QWidget* stripWindow = nullptr;
            ASSERT_TRUE(WaitUntil([&] {
                stripWindow = Window(FormId::Form2);
                return stripWindow != nullptr && Viewable(static_cast<xcb_window_t>(stripWindow->winId())) && Managed(static_cast<xcb_window_t>(stripWindow->winId()));
            })) << "no strip";
            const auto strip = static_cast<xcb_window_t>(stripWindow->winId());
            const QSize stripSize = stripWindow->size();
            // The window manager may still be placing the strip where the
            // program asked; it must come to rest beside the disc.
            const QRect discArea(row.disc, QSize(32, 32));
            const bool above = discArea.top() >= stripSize.height();
            const int left = std::min(discArea.left(), screenWidth - stripSize.width());
            const QPoint expected(left, above ? discArea.top() - stripSize.height() : discArea.bottom() + 1);
            EXPECT_TRUE(WaitUntil([&] { return ServerPosition(strip) == expected; }, 3000))
                << "the strip is at (" << ServerPosition(strip).x() << "," << ServerPosition(strip).y() << "), not at (" << expected.x() << ","
                << expected.y() << ")";
            EXPECT_EQ(ServerPosition(disc), row.disc) << "the disc stays where it was put";
            Stop();
        }
}

TEST_F(DesktopTest, DiscFollowsADragOfThePointerExactly)
{
    WriteSettings({400, 300});
    const xcb_window_t disc = Start();
    QPoint at(400, 300);
    for (int drag = 1; drag <= 3; ++drag) {
        SCOPED_TRACE("drag " + std::to_string(drag));
        Drag(disc, at, {100, 50});
        at += QPoint(100, 50);
    }
    EXPECT_EQ(ServerPosition(disc), QPoint(700, 450));
}

TEST_F(DesktopTest, StripStandsBesideTheDiscAfterADrag)
{
    WriteSettings({200, 300}, "[Option]\nFileInf=1\n");
    const xcb_window_t disc = Start();
    const std::string picture = WritePicture("a.bmp");
    QPoint at(200, 300);
    for (int drag = 1; drag <= 3; ++drag) {
        SCOPED_TRACE("drag " + std::to_string(drag));
        Drag(disc, at, {90, -70});
        at += QPoint(90, -70);
        program->form1.QueryUnload(FormId::Form2);
        Drop(picture);
        QWidget* stripWindow = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            stripWindow = Window(FormId::Form2);
            return stripWindow != nullptr && Viewable(static_cast<xcb_window_t>(stripWindow->winId()));
        })) << "no strip";
        const auto strip = static_cast<xcb_window_t>(stripWindow->winId());
        const QPoint expected = at - QPoint(0, stripWindow->height());
        EXPECT_TRUE(WaitUntil([&] { return ServerPosition(strip) == expected; }, 3000))
            << "the strip is at (" << ServerPosition(strip).x() << "," << ServerPosition(strip).y() << "), not above the disc at (" << at.x() << "," << at.y()
            << ")";
    }
    // For looking at, when asked for: the screen as it is now.
    if (const QString folder = qEnvironmentVariable("PIROKEL_SCREENSHOT_FOLDER"); !folder.isEmpty()) {
        WaitUntil([] { return false; }, 1500);  // lets the strip paint its line
        RunTool("import", {"-window", "root", folder + "/openbox-strip.png"});
    }
}

TEST_F(DesktopTest, DiscStaysWhenTheAboutBoxIsMinimised)
{
    WriteSettings({300, 200});
    const xcb_window_t disc = Start();
    program->forms.Show(FormId::frm_Version, ShowMode::Modeless);
    QWidget* box = Window(FormId::frm_Version);
    ASSERT_NE(box, nullptr);
    const auto boxWindow = static_cast<xcb_window_t>(box->winId());
    ASSERT_TRUE(WaitUntil([&] { return Viewable(boxWindow) && Managed(boxWindow); }));

    // The box asks for no minimise or maximise button, but openbox offers
    // minimise for every dialog. It stands on its own, not on the disc, so a
    // task bar shows it and minimising it leaves the disc where it is.
    const std::vector<std::uint32_t> allowed = Property(Connection(), boxWindow, Atom("_NET_WM_ALLOWED_ACTIONS"));
    ASSERT_FALSE(allowed.empty()) << "openbox lists the actions it allows";
    EXPECT_EQ(std::ranges::count(allowed, Atom("_NET_WM_ACTION_MAXIMIZE_HORZ")), 0) << "the window manager offers to maximise the About box";
    EXPECT_EQ(std::ranges::count(Property(Connection(), boxWindow, Atom("_NET_WM_STATE")), Atom("_NET_WM_STATE_SKIP_TASKBAR")), 0)
        << "a minimised About box could not be brought back";

    const QString id = QString::number(boxWindow);
    ASSERT_EQ(RunTool("xdotool", {"windowminimize", id}), 0);
    EXPECT_TRUE(WaitUntil([&] { return !Viewable(boxWindow); })) << "the window manager did not minimise the box";
    // A move of the disc is answered only once the window manager has done
    // all of the minimise before it.
    ASSERT_EQ(RunTool("wmctrl", {"-i", "-r", QString::number(disc), "-e", "0,310,200,-1,-1"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return ServerPosition(disc) == QPoint(310, 200); }));
    EXPECT_TRUE(Viewable(disc)) << "minimising the About box hid the disc";
    program->forms.Unload(FormId::frm_Version);
}

// The program itself, started with its settings file beside it, dragged by
// the real pointer or not, and closed by the window manager.
TEST_F(DesktopTest, WindowManagerCloseWritesWhereTheDiscIs)
{
    struct Row {
        const char* name;
        QPoint start;
        QPoint drag;
    };
    const Row rows[] = {
        {"closed where it started", {485, 385}, {0, 0}},
        {"closed after a drag", {400, 300}, {100, 50}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = directory / row.name;
        fs::create_directories(folder);
        fs::copy_file(PIROKEL_EXECUTABLE, folder / "pirokel");
        fs::copy_file(PIROKEL_FORMS_MODULE, folder / "pirokel-forms.so");
        // Written as the program never writes them, so that the file shows whether it wrote.
        std::ofstream(folder / "pirokel.ini") << "[Location]\nLeft=" << Twips(row.start.x()) << ".0\nTop=" << Twips(row.start.y()) << ".0\n";

        QProcess pirokel;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", QString::fromStdString(desktop->Display()));
        pirokel.setProcessEnvironment(environment);
        pirokel.start(QString::fromStdString((folder / "pirokel").string()), {});
        ASSERT_TRUE(pirokel.waitForStarted());

        // The disc is the program's one window that shows.
        xcb_window_t disc = XCB_WINDOW_NONE;
        ASSERT_TRUE(WaitUntil([&] {
            QProcess search;
            search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pirokel.processId()), "--name", "^Pirokel$"});
            search.waitForFinished(5000);
            const QList<QByteArray> ids = search.readAllStandardOutput().split('\n');
            disc = ids.isEmpty() ? xcb_window_t{XCB_WINDOW_NONE} : static_cast<xcb_window_t>(ids.front().toULong());
            return disc != XCB_WINDOW_NONE && Managed(disc) && ServerPosition(disc) == row.start;
        })) << "the disc never showed at its stored position";

        if (row.drag != QPoint()) {
            const QPoint grab = row.start + QPoint(16, 16);
            const QPoint end = grab + row.drag;
            ASSERT_EQ(RunTool("xdotool", {"mousemove", QString::number(grab.x()), QString::number(grab.y()), "mousedown", "1"}), 0);
            const QPoint half = grab + row.drag / 2;
            ASSERT_EQ(RunTool("xdotool", {"mousemove", QString::number(half.x()), QString::number(half.y())}), 0);
            ASSERT_TRUE(WaitUntil([&] { return ServerPosition(disc) == row.start + row.drag / 2; }, 5000)) << "the disc did not follow the pointer";
            ASSERT_EQ(RunTool("xdotool", {"mousemove", QString::number(end.x()), QString::number(end.y()), "mouseup", "1"}), 0);
            ASSERT_TRUE(WaitUntil([&] { return ServerPosition(disc) == row.start + row.drag; }, 5000)) << "the disc did not follow the pointer";
        }

        ASSERT_EQ(RunTool("wmctrl", {"-i", "-c", QString::number(disc)}), 0);
        ASSERT_TRUE(pirokel.waitForFinished(10000)) << "the program did not end when the window manager closed the disc";
        EXPECT_EQ(pirokel.exitCode(), 0);
        std::ifstream file(folder / "pirokel.ini");
        std::stringstream text;
        text << file.rdbuf();
        const QPoint end = row.start + row.drag;
        EXPECT_NE(text.str().find("Left=" + Twips(end.x()) + "\n"), std::string::npos) << text.str();
        EXPECT_NE(text.str().find("Top=" + Twips(end.y()) + "\n"), std::string::npos) << text.str();
    }
}

}  // namespace
}  // namespace pirokel
