/*
 * Runs test bodies in a forked child process, so that changes a process cannot take back, such as
 * dropped rights, private mounts and system call filters, do not reach the test program. The child
 * sends its strings through a pipe, and the parent reads them to the end, waits for the exit and
 * sorts them into records, a skip reason or a failure. The functions that set up a fault act on
 * the calling process and report success as a bool, so they belong inside a body given to
 * RunInChild. RowsNotMade gathers the cases a machine could not set up and turns them into a skip.
 */
#include "IsolatedChild.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

namespace pirokel::test {
namespace {

// Serves as user and as group number alike.
constexpr uid_t nobody = 65534;

// Records on the pipe: a kind byte ('r' record, 's' skipped, 'e' error), an
// 8-byte length, the bytes.
void Send(int pipe, char kind, const std::string& bytes)
{
    // A record "abc" travels as 12 bytes: the kind, eight for the length 3, and the text. The
    // length can go in the machine's own byte order because both ends are the same program.
    std::string message(1, kind);
    const std::uint64_t size = bytes.size();
    message.append(reinterpret_cast<const char*>(&size), sizeof size);
    message += bytes;
    // A write to a pipe may take just part of the message, so the rest is sent in further rounds.
    // A failed write ends the child with status 3, which the parent reports.
    for (std::size_t sent = 0; sent < message.size();) {
        const ssize_t n = ::write(pipe, message.data() + sent, message.size() - sent);
        if (n <= 0)
            ::_exit(3);
        sent += static_cast<std::size_t>(n);
    }
}

std::string ReadAll(int pipe)
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        // A result of 0 means that no process holds the write end open any more. An interrupted
        // read is repeated; another error ends the reading with what has arrived so far.
        const ssize_t n = ::read(pipe, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            return bytes;
    }
}

bool WriteText(const char* path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    // Closed before the state is tested, because buffered text may not be written until then and
    // the kernel's refusal of a /proc file would go unnoticed.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

ChildResult RunInChild(const std::function<std::vector<std::string>()>& body, unsigned seconds)
{
    int pipes[2];
    if (::pipe(pipes) != 0)
        return {"", "no pipe", {}};
    // Empties the stdio buffers first; otherwise the child would inherit a copy of pending output
    // and could print it a second time.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return {"", "no fork", {}};
    // The alarm's signal ends a child that hangs, and the parent then reports that signal. The
    // child leaves through _exit, so the exit handlers and static destructors inherited from the
    // test program do not run twice.
    if (child == 0) {
        ::close(pipes[0]);
        ::alarm(seconds);
        try {
            // The body finishes before the first record is sent, so a body that throws delivers no
            // records, just its reason or error.
            for (const std::string& record : body())
                Send(pipes[1], 'r', record);
        } catch (const CannotMakeFault& cannot) {
            Send(pipes[1], 's', cannot.reason);
        } catch (const std::exception& error) {
            Send(pipes[1], 'e', error.what());
        }
        ::close(pipes[1]);
        ::_exit(0);
    }

    ::close(pipes[1]);
    // Reading has to come before waiting: a pipe holds a limited amount, and a child blocked on a
    // full one would never exit. The parent's own write end must be closed by now, or the end of
    // the data would never come.
    const std::string bytes = ReadAll(pipes[0]);
    ::close(pipes[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    ChildResult result;
    if (WIFSIGNALED(status))
        result.failure = "the child ended by signal " + std::to_string(WTERMSIG(status));
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        result.failure = "the child exited with status " + std::to_string(WEXITSTATUS(status));
    // Nine bytes are the kind and the length, so "abc" moves the position from 0 to 12. A
    // remainder shorter than that is ignored. An error record replaces a failure text taken from
    // the exit status.
    for (std::size_t at = 0; at + 9 <= bytes.size();) {
        const char kind = bytes[at];
        std::uint64_t size = 0;
        bytes.copy(reinterpret_cast<char*>(&size), sizeof size, at + 1);
        const std::string record = bytes.substr(at + 9, size);
        at += 9 + size;
        if (kind == 'r')
            result.records.push_back(record);
        else if (kind == 's')
            result.skipped = record;
        else
            result.failure = "the child threw: " + record;
    }
    return result;
}

// Root passes over ordinary file permissions, so a body that expects a refusal has to run as
// another user. The files are handed over first, since nobody could not do it later. Without root
// the body runs as the current user, and a failed step reaches the parent as a skip.
ChildResult RunBoundByPermissions(const std::vector<std::filesystem::path>& ownedByNobody,
                                  const std::function<std::vector<std::string>()>& body)
{
    return RunInChild([&] {
        if (::geteuid() == 0) {
            for (const std::filesystem::path& path : ownedByNobody)
                if (::chown(path.c_str(), nobody, nobody) != 0)
                    throw CannotMakeFault{"cannot give " + path.string() + " to nobody"};
            if (!BecomeNobody())
                throw CannotMakeFault{"cannot become nobody"};
        }
        return body();
    });
}

void RowsNotMade::Add(const std::string& row, const std::string& why)
{
    m_rows.push_back(row + " (" + why + ")");
    std::cout << "not made here: " << row << ": " << why << "\n";
}

void RowsNotMade::Report() const
{
    // A skip is held back when the test has already failed, so the failure stays the result.
    // GTEST_SKIP returns from this function only, so the caller goes on after it.
    if (m_rows.empty() || ::testing::Test::HasFailure())
        return;
    std::string names;
    for (const std::string& row : m_rows)
        names += (names.empty() ? "" : ", ") + row;
    ::testing::Test::RecordProperty("skipped", names);
    GTEST_SKIP() << "rows not made here: " << names;
}

bool EnterOwnMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        // Both numbers are read before the new user namespace is entered, because until a mapping
        // is written there they would read as the overflow id.
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        // An unprivileged process must give up setgroups before the kernel accepts its gid_map, so
        // this order is required.
        WriteText("/proc/self/setgroups", "deny");
        // For user 1000 the line is "0 1000 1": number 0 inside stands for 1000 outside, for a
        // range of one. That gives the process the root number within its namespace.
        if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    // Mounts made from here on stay in this namespace.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool MountReadOnly(const std::filesystem::path& path)
{
    // Takes two calls because a bind mount ignores the read-only flag when it is first made; the
    // remount then applies it to this mount alone.
    return ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// The content stays the same, but the path becomes a mount of its own, so renames and hard links
// across its border fail with EXDEV as between two file systems.
bool MountOnItself(const std::filesystem::path& path)
{
    return ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

bool MountSmallTmpfs(const std::filesystem::path& directory, std::size_t bytes)
{
    // The limit lets a test run out of space after a few bytes; the kernel rounds it up to whole
    // pages.
    const std::string options = "size=" + std::to_string(bytes);
    return ::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool BecomeNobody()
{
    // Groups go first and the user last, because after setuid the process may no longer change its
    // groups. From root, setuid replaces the saved user number too, so there is no way back.
    return ::geteuid() == 0 && ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
}

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t filterArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t filterArchitecture = AUDIT_ARCH_AARCH64;
#else
// Zero marks a machine without a known number, and InstallFilter then reports failure instead of
// installing anything.
constexpr std::uint32_t filterArchitecture = 0;
#endif

// Installs a seccomp filter whose every call of another architecture passes.
bool InstallFilter(std::span<const sock_filter> checks)
{
    if (filterArchitecture == 0)
        return false;
    // A matching architecture jumps over the allow. The checks come after this with the
    // architecture still loaded, so they must load the call number themselves. Their jumps are
    // relative and stay right behind the prefix.
    std::vector<sock_filter> filter{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, filterArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    filter.insert(filter.end(), checks.begin(), checks.end());
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // The first call lets a process without privileges install a filter. Neither setting can be
    // undone, and children inherit both.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

bool RefuseUnnamedFiles()
{
    // openat with the unnamed-file flag in its third argument, as a file
    // system without unnamed files answers it. The C library's O_TMPFILE
    // holds O_DIRECTORY too; the flag's own bit is this one.
    constexpr std::uint32_t unnamedFileBit = 020000000;
    // Another call jumps two ahead to the allow. For openat the flags are loaded, and a set bit
    // skips the allow and lands on the error.
    const sock_filter checks[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, unnamedFileBit, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
    };
    return InstallFilter(checks);
}

bool RefuseSettingExtendedAttributes()
{
    // Just the call that works on an open descriptor gets the error; the variants that take a path
    // still pass.
    const sock_filter checks[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fsetxattr, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
    };
    return InstallFilter(checks);
}

// Makes fsync and fdatasync return EIO as a failing disk would. A match on the first skips two
// instructions and on the second one, both landing on the error; a foreign architecture skips
// three, to the allow.
bool FailFlushes()
{
#if defined(__x86_64__)
    constexpr std::uint32_t architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t architecture = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    // A seccomp filter: calls of another architecture and every other call pass.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, architecture, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fsync, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fdatasync, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace pirokel::test
