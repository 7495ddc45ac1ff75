/*
 * Makes a uniquely named directory under the system's temporary path and deletes it on
 * destruction, ignoring errors there.
 */
#include "TemporaryDirectory.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace pirokel::test {

TemporaryDirectory::TemporaryDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "pirokel-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code ignored;
    // Removing the contents needs the owner's permissions, which a test may have taken away.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace pirokel::test
