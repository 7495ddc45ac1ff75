// The cheapest whole process that does what a conversion must: touch every
// byte of each source and put a file of the output's size in place of the
// previous output. Each source is mapped (not copied) and summed by words, so
// that no page is skipped; a buffer of zeros of the output's size is written
// under a temporary name beside the output and renamed over it, as the
// program's writers do. Linked statically, so that its start-up is the
// system's own.
//
//     pirokel_floor OUTPUT_BYTES SOURCE OUTPUT [SOURCE OUTPUT ...]
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool SumSource(const char* path, std::uint64_t& sum)
{
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || status.st_size < 1) {
        close(descriptor);
        return false;
    }
    const auto length = static_cast<std::size_t>(status.st_size);
    void* mapping = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
    close(descriptor);
    if (mapping == MAP_FAILED)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(mapping);
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= length; at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        sum += word;
    }
    for (; at < length; ++at)
        sum += bytes[at];
    munmap(mapping, length);
    return true;
}

bool ReplaceOutput(const std::string& output, const std::uint8_t* zeros, std::size_t size)
{
    const std::size_t slash = output.rfind('/');
    const std::string temporary = (slash == std::string::npos ? std::string() : output.substr(0, slash + 1)) + ".floor-tmp";
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    std::size_t written = 0;
    while (written < size) {
        const ssize_t count = write(descriptor, zeros + written, size - written);
        if (count <= 0) {
            close(descriptor);
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return close(descriptor) == 0 && rename(temporary.c_str(), output.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s OUTPUT_BYTES SOURCE OUTPUT [SOURCE OUTPUT ...]\n", argv[0]);
        return 2;
    }
    // From calloc: zero pages the system maps in as they are read.
    const std::size_t size = std::strtoull(argv[1], nullptr, 10);
    auto* zeros = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (zeros == nullptr)
        return 1;
    std::uint64_t sum = 0;
    for (int i = 2; i + 1 < argc; i += 2)
        if (!SumSource(argv[i], sum) || !ReplaceOutput(argv[i + 1], zeros, size)) {
            std::fprintf(stderr, "%s: failed on %s\n", argv[0], argv[i]);
            return 1;
        }
    // The sum is the program's result, so that no read can be left out.
    return sum == 1 ? 3 : 0;
}
