#include "WorkerThreads.h"

#include <algorithm>
#include <new>
#include <thread>
#include <utility>

// Threads of a chosen stack size need the POSIX threads of both builds
// (winpthreads in the Windows one): std::thread cannot size its stack.
#include <pthread.h>

namespace pirokel {
namespace {

// A band's work needs little stack; small stacks are much cheaper to set up.
constexpr std::size_t workerStackBytes = 256 * 1024;

struct StartArguments {
    WorkerThreads* owner;
    int part;
    void (*serve)(WorkerThreads*, int);
};

}  // namespace

int WorkerThreads::PartsFor(std::int64_t units, std::int64_t minimumUnitsPerPart) const
{
    const std::int64_t byUnits = std::max<std::int64_t>(1, units / std::max<std::int64_t>(1, minimumUnitsPerPart));
    const std::int64_t cores = std::max<unsigned>(1, std::thread::hardware_concurrency());
    return static_cast<int>(std::min({byUnits, cores, std::int64_t{64}}));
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
