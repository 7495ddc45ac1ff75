// The SIGBUS handler that mapped sources need is the program's decision: a
// load installs nothing, and sources are read until InstallMappedSourceGuard()
// is called. Installed, it takes only the faults of its own mappings: a fault
// anywhere else goes to the handler the process had before, with the guard
// still in place for the next one, or, with no handler before, ends the
// process as SIGBUS would have. Each case runs in a forked child, since the
// guard stays for the life of the process.
#include "WorkspaceFixtures.h"
#include "core/BitmapFiles.h"
#include "core/MappedSource.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pirokel::test {
namespace {

namespace fs = std::filesystem;

// How the child ended: its exit status, or the signal that ended it (+ 1000).
int InChild(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// A fault in no mapping of the guard's: a page of a file mapped here, read
// after the file was cut to nothing.
int ForeignFault(const fs::path& path)
{
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (descriptor < 0 || ::ftruncate(descriptor, 4096) != 0)
        return -1;
    void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, descriptor, 0);
    if (page == MAP_FAILED || ::ftruncate(descriptor, 0) != 0)
        return -1;
    const int value = *static_cast<volatile const std::uint8_t*>(page);
    ::munmap(page, 4096);
    ::close(descriptor);
    return value;
}

int foreignFaults = 0;

// A handler of the process's own: it counts the fault and puts a zero page
// where it happened, so that the read made again succeeds.
void CountAndMapZeros(int, siginfo_t* info, void*)
{
    ++foreignFaults;
    const auto page = reinterpret_cast<std::uintptr_t>(info->si_addr) & ~std::uintptr_t{4095};
    ::mmap(reinterpret_cast<void*>(page), 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
}

// A mapped source cut short while loaded reads as zeros and is not whole: the
// guard is at work. 1 when the source was read instead of mapped.
int CutMappedSourceIsCaught(const fs::path& directory)
{
    const fs::path source = directory / "cut.bmp";
    WriteFile(source, TrueColourBmp(MakePicture(200, 100, {9, 8, 7})));
    auto w = std::make_unique<ConversionWorkspace>();
    if (!LoadTrueColourSource(*w, source.string()) || !w->sourcePixels.IsMapped())
        return 1;
    fs::resize_file(source, 60);
    // Past the first page, every byte is gone from the file.
    std::uint64_t sum = 0;
    for (const std::uint8_t byte : w->sourcePixels.bytes().subspan(8192))
        sum += byte;
    return sum == 0 && !SourceReadWhole(*w) ? 0 : 2;
}

TEST(MappedSourceGuard, NothingIsInstalledByALoadAndSourcesAreReadUntilMainInstallsIt)
{
    TemporaryDirectory directory;
    const int result = InChild([&] {
        auto w = std::make_unique<ConversionWorkspace>();
        const fs::path source = directory / "s.bmp";
        WriteFile(source, TrueColourBmp(MakePicture(200, 100, {9, 8, 7})));
        struct sigaction before {}, after {};
        ::sigaction(SIGBUS, nullptr, &before);
        if (!LoadTrueColourSource(*w, source.string()) || w->sourcePixels.IsMapped())
            return 10;
        ::sigaction(SIGBUS, nullptr, &after);
        if (after.sa_flags != before.sa_flags || after.sa_sigaction != before.sa_sigaction)
            return 11;
        if (!InstallMappedSourceGuard())
            return 12;
        return CutMappedSourceIsCaught(directory.path());
    });
    EXPECT_EQ(result, 0);
}

TEST(MappedSourceGuard, ForeignFaultWithoutAHandlerBeforeEndsTheProcessBySigbus)
{
    TemporaryDirectory directory;
    const int result = InChild([&] {
        // No handler before, as in the program (a sanitized build has one).
        std::signal(SIGBUS, SIG_DFL);
        if (!InstallMappedSourceGuard())
            return 12;
        ForeignFault(directory / "page");
        return 0;
    });
    EXPECT_EQ(result, 1000 + SIGBUS);
}

TEST(MappedSourceGuard, ForeignFaultsGoToTheHandlerBeforeAndTheGuardStays)
{
    TemporaryDirectory directory;
    const int result = InChild([&] {
        struct sigaction own {};
        own.sa_sigaction = CountAndMapZeros;
        own.sa_flags = SA_SIGINFO;
        sigemptyset(&own.sa_mask);
        ::sigaction(SIGBUS, &own, nullptr);
        if (!InstallMappedSourceGuard())
            return 12;
        if (ForeignFault(directory / "one") != 0 || ForeignFault(directory / "two") != 0 || foreignFaults != 2)
            return 13;
        // Still the guard's: a mapped source cut short reads as zeros.
        return CutMappedSourceIsCaught(directory.path());
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace pirokel::test
