// build/pirokel ended by a signal while it writes a large picture, and run
// again where an earlier run left its temporary file: what stays in the
// folder. The program writes into an unnamed file where the file system has
// them, and into a named one where it has not, which the tests bring about
// with a seccomp filter. The program is stopped the moment its temporary file
// appears (named: in the folder; unnamed: among its open files), so the
// signal is sure to come while the file is being written.
#include "tests/support/IsolatedChild.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pirokel {
namespace {

namespace fs = std::filesystem;

enum class Naming { Overwrite, AppendCount };
enum class PidNamespace { Shared, OwnAsPidOne };
// Whether the file system gives the program unnamed files.
enum class UnnamedFiles { Available, Refused };

// Exit status of the starter when the program could not be started in a PID
// namespace of its own, or without unnamed files.
constexpr int noPidNamespace = 125;
constexpr int noSeccompFilter = 124;

// Every signal whose default action ends the process and that the program
// does not ignore.
constexpr int endingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,  SIGUSR1,
                                 SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF};

// 3000 × 2000 pixels of four colours: an 18 MB source, a 6 MB 8-bit output.
const test::Bytes& LargePicture()
{
    static const test::Bytes bytes = [] {
        test::Picture picture = test::MakePicture(3000, 2000);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                picture.at(x, y) = {static_cast<std::uint8_t>(x / 750 * 60), 80, static_cast<std::uint8_t>(y % 2 * 90)};
        return test::TrueColourBmp(picture);
    }();
    return bytes;
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Entries(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return Sorted(names);
}

// The 8-bit picture the program makes of the large one, by its header and length.
bool IsTheConvertedPicture(const fs::path& path)
{
    const test::Bytes bytes = test::ReadFile(path);
    return bytes.size() == 1078u + 3000u * 2000u && bytes[28] == 8;
}

class InterruptedRunTest : public testing::Test {
protected:
    InterruptedRunTest()
    {
        fs::create_directories(programDirectory);
        fs::create_directories(pictures);
        fs::copy_file(PIROKEL_EXECUTABLE, program);
        test::WriteFile(source, LargePicture());
    }

    // The source alone in the pictures folder.
    void ResetPictures()
    {
        for (const std::string& name : Entries(pictures))
            fs::remove(pictures / name);
        test::WriteFile(source, LargePicture());
    }

    void UseNaming(Naming naming)
    {
        std::ofstream(programDirectory / "pirokel.ini", std::ios::binary)
            << "[Option]\nTranscolor=0\nFileName=" << (naming == Naming::Overwrite ? "1" : "0") << "\n";
    }

    struct Started {
        pid_t waited = -1;   // the process to wait for
        pid_t program = 0;   // the program itself, as this process sees it; 0 when it could not be started
    };

    struct Conditions {
        UnnamedFiles unnamed = UnnamedFiles::Available;
        rlim_t fileSizeLimit = RLIM_INFINITY;
        std::vector<std::string> paths;  // none: the source
    };

    // Starts the program on the source with the signals it is sent at their
    // default actions, without a display. In a PID namespace of its own the
    // program runs as process 1, and the process waited for ends as it ends.
    Started Start(PidNamespace pidNamespace) { return Start(pidNamespace, Conditions{}); }
    Started Start(PidNamespace pidNamespace, UnnamedFiles unnamed)
    {
        Conditions conditions;
        conditions.unnamed = unnamed;
        return Start(pidNamespace, conditions);
    }
    Started Start(PidNamespace pidNamespace, const Conditions& conditions)
    {
        std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen"};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string entry = *variable;
            if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
                !entry.starts_with("QT_QPA_PLATFORM="))
                environment.push_back(entry);
        }
        std::vector<std::string> arguments{program.string()};
        if (conditions.paths.empty())
            arguments.push_back(source.string());
        arguments.insert(arguments.end(), conditions.paths.begin(), conditions.paths.end());
        std::vector<char*> argv, envp;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const std::string outputPath = (directory / "output.txt").string();
        int pipes[2];
        if (::pipe2(pipes, O_CLOEXEC) != 0)
            return {};

        const pid_t child = ::fork();
        if (child != 0) {
            ::close(pipes[1]);
            Started started{child, child};
            if (pidNamespace == PidNamespace::OwnAsPidOne && ::read(pipes[0], &started.program, sizeof started.program) != sizeof started.program)
                started.program = 0;
            ::close(pipes[0]);
            return started;
        }
        // Only calls safe after a fork from here on.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int signal : endingSignals)
            ::signal(signal, SIG_DFL);
        // The signals that dump core end the program as quickly as the others.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (conditions.fileSizeLimit != RLIM_INFINITY) {
            const rlimit fileSize{conditions.fileSizeLimit, conditions.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &fileSize);
        }
        if (conditions.unnamed == UnnamedFiles::Refused && !test::RefuseUnnamedFiles())
            ::_exit(noSeccompFilter);
        const int file = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(file, 1);
        ::dup2(file, 2);
        if (pidNamespace == PidNamespace::OwnAsPidOne) {
            if (::unshare(CLONE_NEWPID) != 0)
                ::_exit(noPidNamespace);
            const pid_t first = ::fork();
            if (first > 0) {
                (void)!::write(pipes[1], &first, sizeof first);
                int status = 0;
                ::waitpid(first, &status, 0);
                ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
            }
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }

    static int Wait(pid_t child)
    {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }

    // Waits until the program creates a file in the pictures folder other than
    // the source and the output, then stops the program; the file's name when
    // the program stopped while it wrote the file, none when the program ended
    // first, had already renamed the file, or held the signals back to rename it.
    std::optional<std::string> StopWhileWriting(pid_t child, int watch)
    {
        alignas(inotify_event) char events[4096];
        for (;;) {
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, 30'000) <= 0)
                return std::nullopt;
            const ssize_t length = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const std::string name = event->len > 0 ? event->name : "";
                if (name.empty() || name == source.filename() || name == output.filename())
                    continue;
                ::kill(child, SIGSTOP);
                struct stat status {};
                if (WaitUntilStopped(child) && !HoldsTerminationSignals(child) &&
                    ::lstat((pictures / name).c_str(), &status) == 0)
                    return name;
                return std::nullopt;
            }
        }
    }

    // Waits until the program holds an unnamed file open in the pictures
    // folder, then stops it; whether it stopped while it wrote that file (not
    // yet named, with its signals free).
    bool StopWhileWritingUnnamed(pid_t child)
    {
        const fs::path descriptors = fs::path("/proc") / std::to_string(child) / "fd";
        const std::string unnamedPrefix = (pictures / "#").string();
        const auto holdsUnnamed = [&] {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(descriptors, error)) {
                const fs::path target = fs::read_symlink(entry.path(), error);
                if (!error && target.string().starts_with(unnamedPrefix))
                    return true;
            }
            return false;
        };
        for (int tries = 0; tries < 3'000'000; ++tries) {
            if (!holdsUnnamed()) {
                const std::string stat = ProcessFile(child, "stat");
                if (stat.empty() || stat.find(") Z") != std::string::npos)
                    return false;  // ended first
                continue;
            }
            ::kill(child, SIGSTOP);
            return WaitUntilStopped(child) && !HoldsTerminationSignals(child) && holdsUnnamed() &&
                   Entries(pictures) == std::vector<std::string>{source.filename().string()};
        }
        return false;
    }

    static std::string ProcessFile(pid_t process, const std::string& name)
    {
        std::ifstream file(fs::path("/proc") / std::to_string(process) / name);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Every thread of the process stopped, as the system shows its threads.
    static bool WaitUntilStopped(pid_t process)
    {
        const fs::path tasks = fs::path("/proc") / std::to_string(process) / "task";
        for (int tries = 0; tries < 5000; ++tries) {
            std::error_code error;
            bool stopped = true;
            for (const auto& task : fs::directory_iterator(tasks, error)) {
                const std::string stat = ProcessFile(process, "task/" + task.path().filename().string() + "/stat");
                const std::size_t close = stat.rfind(')');
                stopped = stopped && close != std::string::npos && close + 2 < stat.size() &&
                          (stat[close + 2] == 'T' || stat[close + 2] == 't');
            }
            if (!error && stopped)
                return true;
            ::usleep(1000);
        }
        return false;
    }

    // Whether the program's first thread, which writes, holds the signals back.
    static bool HoldsTerminationSignals(pid_t process)
    {
        const std::string status = ProcessFile(process, "status");
        const std::size_t at = status.find("SigBlk:");
        if (at == std::string::npos)
            return true;
        const unsigned long long blocked = std::stoull(status.substr(at + 7), nullptr, 16);
        const unsigned long long termination = 1ull << (SIGTERM - 1) | 1ull << (SIGINT - 1) | 1ull << (SIGHUP - 1);
        return (blocked & termination) != 0;
    }

    test::TemporaryDirectory directory;
    const fs::path programDirectory = directory / "program";
    const fs::path program = programDirectory / "pirokel";
    const fs::path pictures = directory / "pictures";
    const fs::path source = pictures / "photo.bmp";
    const fs::path output = pictures / "photo256.bmp";
};

TEST_F(InterruptedRunTest, SignalDuringTheWriteLeavesNoTemporaryFileAndEndsTheProgram)
{
    struct Row {
        std::string name;
        int signal;
        Naming naming;
        PidNamespace pidNamespace;
        UnnamedFiles unnamed;
    };
    std::vector<Row> rows = {
        {"TerminatedWhileAppending", SIGTERM, Naming::AppendCount, PidNamespace::Shared, UnnamedFiles::Available},
        {"QuitWhileOverwriting", SIGQUIT, Naming::Overwrite, PidNamespace::Shared, UnnamedFiles::Available},
        // Nothing can be done at SIGKILL: the unnamed file goes with the process.
        {"KilledWhileOverwriting", SIGKILL, Naming::Overwrite, PidNamespace::Shared, UnnamedFiles::Available},
        {"KilledWhileAppending", SIGKILL, Naming::AppendCount, PidNamespace::Shared, UnnamedFiles::Available},
        // Process 1 of a namespace, as in a container, ignores a signal whose
        // action is the default one.
        {"TerminatedAsProcessOneWhileOverwritingANamedFile", SIGTERM, Naming::Overwrite, PidNamespace::OwnAsPidOne,
         UnnamedFiles::Refused},
    };
    // Without unnamed files: every signal that would end the program removes
    // the named file first.
    for (const int signal : endingSignals)
        rows.push_back({std::string(sigabbrev_np(signal)) + "WhileOverwritingANamedFile", signal, Naming::Overwrite,
                        PidNamespace::Shared, UnnamedFiles::Refused});
    rows.push_back({"INTWhileAppendingANamedFile", SIGINT, Naming::AppendCount, PidNamespace::Shared, UnnamedFiles::Refused});

    test::RowsNotMade notMade;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UseNaming(row.naming);
        bool caught = false;
        int status = 0;
        bool started = true;
        // The write may end before the program is stopped; it is tried again.
        for (int attempt = 0; attempt < 5 && started && !caught; ++attempt) {
            ResetPictures();
            const int watch = ::inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, pictures.c_str(), IN_CREATE), 0);
            const Started child = Start(row.pidNamespace, row.unnamed);
            started = child.program > 0;
            if (started)
                caught = row.unnamed == UnnamedFiles::Available ? StopWhileWritingUnnamed(child.program)
                                                                : StopWhileWriting(child.program, watch).has_value();
            ::close(watch);
            if (caught)
                ::kill(child.program, row.signal);
            if (started)
                ::kill(child.program, SIGCONT);
            status = Wait(child.waited);
            if (WIFEXITED(status) && (WEXITSTATUS(status) == noPidNamespace || WEXITSTATUS(status) == noSeccompFilter))
                started = false;
        }
        if (!caught) {
            notMade.Add(row.name, started ? "the write was never caught while it ran" : "no PID namespace or seccomp filter here");
            continue;
        }

        if (row.pidNamespace == PidNamespace::Shared)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << "status " << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + row.signal) << "status " << status;
        // A signal that comes as the write ends, once the program holds it back
        // to rename the file, finds the file complete and in place.
        const bool overwriting = row.naming == Naming::Overwrite;
        const fs::path written = overwriting ? source : output;
        const bool completed = overwriting ? test::ReadFile(source) != LargePicture() : fs::exists(output);
        std::cout << row.name << ": the signal came " << (completed ? "as the write ended" : "during the write") << "\n";
        EXPECT_EQ(Entries(pictures), completed && !overwriting ? Sorted({"photo.bmp", "photo256.bmp"})
                                                               : std::vector<std::string>{"photo.bmp"});
        if (completed)
            EXPECT_TRUE(IsTheConvertedPicture(written)) << "a file replaced is complete";
        else
            EXPECT_TRUE(test::ReadFile(source) == LargePicture()) << "the source stays as it was";
        EXPECT_EQ(test::ReadBytes(directory / "output.txt").find("の書き込みに失敗しました。"), std::string::npos)
            << "the program ends with the signal, before it goes on";
    }
    notMade.Report();
}

TEST_F(InterruptedRunTest, TemporaryFileLeftByAKilledRunStaysAsItIsAndStopsNoLaterRun)
{
    // Only a named temporary file can be left, where the file system has no
    // unnamed ones.
    UseNaming(Naming::Overwrite);
    std::optional<std::string> temporary;
    for (int attempt = 0; attempt < 5 && !temporary; ++attempt) {
        ResetPictures();
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, pictures.c_str(), IN_CREATE), 0);
        const Started child = Start(PidNamespace::Shared, UnnamedFiles::Refused);
        temporary = StopWhileWriting(child.program, watch);
        ::close(watch);
        ::kill(child.program, temporary ? SIGKILL : SIGCONT);
        if (const int status = Wait(child.waited); WIFEXITED(status) && WEXITSTATUS(status) == noSeccompFilter)
            GTEST_SKIP() << "no seccomp filter here: every file system gives unnamed files";
    }
    if (!temporary)
        GTEST_SKIP() << "the write was never caught while it ran";
    ASSERT_EQ(Entries(pictures), Sorted({*temporary, "photo.bmp"}));
    const test::Bytes leftover = test::ReadFile(pictures / *temporary);

    const int status = Wait(Start(PidNamespace::Shared).waited);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(Entries(pictures), Sorted({*temporary, "photo.bmp"}));
    EXPECT_EQ(test::ReadFile(source)[28], 8) << "the source is the 8-bit picture now";
    EXPECT_TRUE(test::ReadFile(pictures / *temporary) == leftover) << "another run's file is not touched";
}

TEST_F(InterruptedRunTest, FileSizeLimitFailsTheWriteOfThatFileAndTheRunGoesOn)
{
    // The program ignores SIGXFSZ: a write past the limit fails with EFBIG
    // instead of ending the run, and the file gets its line.
    UseNaming(Naming::AppendCount);
    const fs::path small = pictures / "small.bmp";
    test::WriteFile(small, test::TrueColourBmp(test::MakePicture(8, 8, {10, 20, 30})));
    for (const UnnamedFiles unnamed : {UnnamedFiles::Available, UnnamedFiles::Refused}) {
        SCOPED_TRACE(unnamed == UnnamedFiles::Available ? "UnnamedFile" : "NamedFile");
        fs::remove(output);
        fs::remove(pictures / "small256.bmp");
        // Room for the small output, not for the large one.
        const int status =
            Wait(Start(PidNamespace::Shared, Conditions{unnamed, 1u << 20, {source.string(), small.string()}}).waited);
        if (WIFEXITED(status) && WEXITSTATUS(status) == noSeccompFilter) {
            std::cout << "no seccomp filter here: the named file is not tried\n";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
        EXPECT_NE(test::ReadBytes(directory / "output.txt").find("の書き込みに失敗しました。"), std::string::npos);
        EXPECT_EQ(Entries(pictures), Sorted({"photo.bmp", "small.bmp", "small256.bmp"}));
    }
}

TEST_F(InterruptedRunTest, LeftoverOfARunWithTheSameProcessNumberStopsNoLaterRun)
{
    // In a container the program often runs as process 1, run after run.
    UseNaming(Naming::Overwrite);
    const std::string leftoverName = "photo.bmp.pirokel-1-0.tmp";
    test::WriteFile(pictures / leftoverName, test::Bytes(100, 0xEE));

    const int status = Wait(Start(PidNamespace::OwnAsPidOne).waited);
    if (WIFEXITED(status) && WEXITSTATUS(status) == noPidNamespace)
        GTEST_SKIP() << "no PID namespace here: the program cannot run as process 1";

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(test::ReadFile(source)[28], 8) << "the source is the 8-bit picture now";
    EXPECT_EQ(Entries(pictures), Sorted({"photo.bmp", leftoverName}));
    EXPECT_EQ(test::ReadFile(pictures / leftoverName), test::Bytes(100, 0xEE));
}

}  // namespace
}  // namespace pirokel
