// Runs part of a test in a forked child, where it may change what the test
// process must keep as it is: its mounts (in a mount namespace of its own,
// gone when the child ends), its user, its limits. The child sends back what
// it found as records of bytes; the test asserts on them in the parent, since
// an assertion made in the child would be lost.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pirokel::test {

// Thrown in the child when the fault cannot be made on this system.
struct CannotMakeFault {
    std::string reason;
};

struct ChildResult {
    std::string skipped;  // why the fault could not be made; empty when the body ran
    std::string failure;  // how the child ended, when not by returning its records
    std::vector<std::string> records;
};

// Forks, runs body in the child and waits for it; a child still running
// after the given time is ended by SIGALRM.
ChildResult RunInChild(const std::function<std::vector<std::string>()>& body, unsigned seconds = 60);

// RunInChild for a body that needs permission bits to bind it: it runs as the
// test's own user, or, where the test runs as the superuser, whom they do not
// bind, as the user nobody, to whom the given paths are handed first.
ChildResult RunBoundByPermissions(const std::vector<std::filesystem::path>& ownedByNobody,
                                  const std::function<std::vector<std::string>()>& body);

// The rows of a table of faults whose fault could not be made here. The test
// goes on with its other rows, and at its end Report names these as its skip,
// unless a row failed: a row not made never hides the others.
class RowsNotMade {
public:
    void Add(const std::string& row, const std::string& why);
    void Report() const;

private:
    std::vector<std::string> m_rows;
};

// For the child only. Each returns false when the system does not allow it.
// A mount namespace of the child's own, through a user namespace where the
// child has no right to mount in its own.
bool EnterOwnMountNamespace();
// path stays where it is, read only.
bool MountReadOnly(const std::filesystem::path& path);
// A file mounted onto itself cannot be renamed over or removed.
bool MountOnItself(const std::filesystem::path& path);
// An empty file system of the given size at directory.
bool MountSmallTmpfs(const std::filesystem::path& directory, std::size_t bytes);
// The user and group nobody; only a superuser can do it.
bool BecomeNobody();
// Every fsync and fdatasync from here on fails with EIO, as on a failing disk.
bool FailFlushes();
// From here on, and in a program executed from here, no unnamed file can be
// opened (O_TMPFILE fails with EOPNOTSUPP), as on a file system without them.
bool RefuseUnnamedFiles();
// Every fsetxattr fails with EOPNOTSUPP, as on a file system that keeps no
// extended attributes of the kind.
bool RefuseSettingExtendedAttributes();

}  // namespace pirokel::test
