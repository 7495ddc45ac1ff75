#include "ReplacedFileRelease.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace pirokel {
namespace {

#ifdef _WIN32
void CloseFile(int descriptor) { _close(descriptor); }
void NameThread(std::thread&) {}
#else
void CloseFile(int descriptor) { ::close(descriptor); }
// Seen by name among the process's threads (in top, a debugger, /proc).
void NameThread(std::thread& thread) { pthread_setname_np(thread.native_handle(), "pirokel-release"); }
#endif

}  // namespace

struct ReplacedFileRelease::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::vector<int> waiting;
    std::size_t maximumHeld = 1;
    bool closing = false;  // the thread has taken one and is closing it
    bool stopping = false;
    std::thread thread;

    void Serve()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !waiting.empty(); });
            if (waiting.empty())
                return;
            const int descriptor = waiting.back();
            waiting.pop_back();
            closing = true;
            lock.unlock();
            CloseFile(descriptor);
            lock.lock();
            closing = false;
            idle.notify_all();
        }
    }

    // What the thread has not closed yet, closed here; true where anything was held.
    bool CloseAllNow()
    {
        std::unique_lock lock(mutex);
        const bool anyHeld = closing || !waiting.empty();
        for (const int descriptor : waiting)
            CloseFile(descriptor);
        waiting.clear();
        idle.wait(lock, [&] { return !closing; });
        return anyHeld;
    }
};

namespace {

// The queues of the releases alive, for ReleaseHeldOutputsNow, which an open
// anywhere in the core may call without knowing which release holds what. A
// process has one release for its run; tests make more.
std::mutex liveQueuesMutex;
std::vector<ReplacedFileRelease::Queue*> liveQueues;

}  // namespace

std::size_t ReplacedFileRelease::MaximumHeld()
{
    constexpr std::size_t most = 32;
#ifdef _WIN32
    return most;
#else
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return most;
    return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 4), 1, most);
#endif
}

ReplacedFileRelease::ReplacedFileRelease() = default;

ReplacedFileRelease::~ReplacedFileRelease()
{
    if (!m_queue)
        return;
    {
        std::lock_guard live(liveQueuesMutex);
        std::erase(liveQueues, m_queue.get());
    }
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->stopping = true;
    }
    m_queue->wake.notify_one();
    m_queue->thread.join();
}

void ReplacedFileRelease::LetGo(int descriptor)
{
    try {
        if (!m_queue) {
            auto queue = std::make_unique<Queue>();
            queue->maximumHeld = MaximumHeld();
            queue->waiting.reserve(queue->maximumHeld);
            std::lock_guard live(liveQueuesMutex);
            liveQueues.reserve(liveQueues.size() + 1);
            queue->thread = std::thread(&Queue::Serve, queue.get());
            NameThread(queue->thread);
            liveQueues.push_back(queue.get());
            m_queue = std::move(queue);
        }
        std::unique_lock lock(m_queue->mutex);
        if (m_queue->waiting.size() < m_queue->maximumHeld) {
            m_queue->waiting.push_back(descriptor);
            lock.unlock();
            m_queue->wake.notify_one();
            return;
        }
    } catch (const std::exception&) {
        // No memory or no thread for the queue: the file is let go of here.
    }
    CloseFile(descriptor);
}

bool ReleaseHeldOutputsNow()
{
    const int savedErrno = errno;
    bool anyHeld = false;
    {
        std::lock_guard live(liveQueuesMutex);
        for (ReplacedFileRelease::Queue* queue : liveQueues)
            anyHeld = queue->CloseAllNow() || anyHeld;
    }
    errno = savedErrno;
    return anyHeld;
}

}  // namespace pirokel
