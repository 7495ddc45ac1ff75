#include "WorkerThreads.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <utility>

// Threads of a chosen stack size need the POSIX threads of both builds
// (winpthreads in the Windows one): std::thread cannot size its stack.
#include <pthread.h>

#ifdef __linux__
#include <sched.h>
#endif

namespace pirokel {
namespace {

// A band's work needs little stack; small stacks are much cheaper to set up.
constexpr std::size_t workerStackBytes = 256 * 1024;

struct StartArguments {
    WorkerThreads* owner;
    int part;
    void (*serve)(WorkerThreads*, int);
};

std::optional<std::int64_t> PositiveNumber(std::string_view text)
{
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number <= 0)
        return std::nullopt;
    return number;
}

// The CPUs of the affinity mask (taskset, a container's cpuset); the number
// the system has when the mask cannot be read.
int AffinityCores()
{
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
#endif
    return static_cast<int>(std::thread::hardware_concurrency());
}

#ifdef __linux__
std::string FileText(const std::string& path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The tightest CPU quota of the process's control group and of the groups
// above it (a quota set on a parent holds for its children too): cgroup v2's
// cpu.max, or v1's cfs_quota_us and cfs_period_us in the cpu controller's
// hierarchy. The paths in /proc/self/cgroup are relative to each
// hierarchy's root, which is /sys/fs/cgroup on v2 and a folder of the
// controller's name on v1; a container that shows its host's path sees its
// own group as the root, which walking up reaches.
std::optional<int> ControlGroupCores()
{
    std::optional<int> cores;
    const auto tighten = [&cores](std::optional<int> limit) {
        if (limit && (!cores || *limit < *cores))
            cores = limit;
    };
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        // "<hierarchy id>:<controllers>:<path>"; v2's hierarchy lists none.
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        if (path == "/")
            path.clear();
        bool hasCpu = false;
        for (std::size_t start = 0; start <= controllers.size();) {
            const std::size_t comma = std::min(controllers.find(',', start), controllers.size());
            hasCpu = hasCpu || controllers.compare(start, comma - start, "cpu") == 0;
            start = comma + 1;
        }
        if (!controllers.empty() && !hasCpu)
            continue;
        const std::string root = controllers.empty() ? "/sys/fs/cgroup" : "/sys/fs/cgroup/" + controllers;
        for (;;) {
            const std::string folder = root + path;
            if (controllers.empty())
                tighten(CoresFromQuota(FileText(folder + "/cpu.max")));
            else
                tighten(CoresFromQuota(FileText(folder + "/cpu.cfs_quota_us") + " " + FileText(folder + "/cpu.cfs_period_us")));
            const std::size_t slash = path.find_last_of('/');
            if (slash == std::string::npos)
                break;
            path.resize(slash);
        }
    }
    return cores;
}
#endif

}  // namespace

std::optional<int> CoresFromQuota(std::string_view cpuMax)
{
    const std::size_t end = cpuMax.find_last_not_of(" \n");
    cpuMax = cpuMax.substr(0, end == std::string_view::npos ? 0 : end + 1);
    // v1's files each end in a line break, and are joined by a blank here.
    const std::size_t blank = cpuMax.find_first_of(" \n");
    if (blank == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::int64_t> quota = PositiveNumber(cpuMax.substr(0, blank));
    const std::optional<std::int64_t> period = PositiveNumber(cpuMax.substr(cpuMax.find_first_not_of(" \n", blank)));
    if (!quota || !period)
        return std::nullopt;
    // A quota of 1.5 cores lets 2 threads run for most of each period.
    const std::int64_t cores = *quota / *period + (*quota % *period != 0 ? 1 : 0);
    return static_cast<int>(std::min<std::int64_t>(cores, std::numeric_limits<int>::max()));
}

int UsableCores()
{
    int cores = AffinityCores();
#ifdef __linux__
    if (const std::optional<int> quota = ControlGroupCores())
        cores = std::min(cores, *quota);
#endif
    return std::max(1, cores);
}

// The core count is read once: the system reads it from files each time.
WorkerThreads::WorkerThreads(int maximumParts)
    : m_maximumParts(std::min(64, maximumParts > 0 ? maximumParts : UsableCores()))
{
}

int WorkerThreads::PartsFor(std::int64_t units, std::int64_t minimumUnitsPerPart) const
{
    const std::int64_t byUnits = std::max<std::int64_t>(1, units / std::max<std::int64_t>(1, minimumUnitsPerPart));
    return static_cast<int>(std::min<std::int64_t>(byUnits, m_maximumParts));
}

void WorkerThreads::Run(int parts, const std::function<void(int)>& work)
{
    if (parts <= 1) {
        work(0);
        return;
    }
    int served = 0;
    {
        std::unique_lock lock(m_mutex);
        if (static_cast<int>(m_threads.size()) < parts - 1)
            Start(parts - 1);
        served = std::min(parts - 1, static_cast<int>(m_threads.size()));
        m_work = &work;
        m_parts = served + 1;
        m_pending = served;
        m_failure = nullptr;
        ++m_generation;
    }
    m_wake.notify_all();
    RunPart(work, 0);
    // Parts no thread could be started for run here.
    for (int part = served + 1; part < parts; ++part)
        RunPart(work, part);
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_pending == 0; });
    m_work = nullptr;
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void WorkerThreads::RunPart(const std::function<void(int)>& work, int part)
{
    try {
        work(part);
    } catch (...) {
        std::lock_guard lock(m_mutex);
        if (!m_failure)
            m_failure = std::current_exception();
    }
}

void WorkerThreads::Serve(int part)
{
    std::uint64_t seen = 0;
    for (;;) {
        const std::function<void(int)>* work = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
            if (m_stopping)
                return;
            seen = m_generation;
            if (part < m_parts)
                work = m_work;
        }
        if (work == nullptr)
            continue;
        RunPart(*work, part);
        std::unique_lock lock(m_mutex);
        if (--m_pending == 0)
            m_done.notify_one();
    }
}

// Called with m_mutex held; worker i serves part i + 1. Starts as many as
// memory and the system allow; the caller runs the parts of the others.
void WorkerThreads::Start(int threads)
{
    try {
        // Reserved first, so that a started thread is always recorded and joined.
        m_threads.reserve(static_cast<std::size_t>(threads));
    } catch (const std::bad_alloc&) {
        return;
    }
    auto serve = [](WorkerThreads* owner, int part) { owner->Serve(part); };
    while (static_cast<int>(m_threads.size()) < threads) {
        const int part = static_cast<int>(m_threads.size()) + 1;
        auto* arguments = new (std::nothrow) StartArguments{this, part, serve};
        if (arguments == nullptr)
            break;
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, workerStackBytes);
        pthread_t thread{};
        const int failed = pthread_create(
            &thread, &attributes,
            [](void* raw) -> void* {
                auto* start = static_cast<StartArguments*>(raw);
                const StartArguments copy = *start;
                delete start;
                copy.serve(copy.owner, copy.part);
                return nullptr;
            },
            arguments);
        pthread_attr_destroy(&attributes);
        if (failed != 0) {
            delete arguments;
            break;
        }
        m_threads.push_back(static_cast<std::uintptr_t>(thread));
    }
}

WorkerThreads::~WorkerThreads()
{
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::uintptr_t handle : m_threads)
        pthread_join(static_cast<pthread_t>(handle), nullptr);
}

}  // namespace pirokel
