// A few threads kept for the whole run of the program, so that a pass can
// split its rows into bands without paying for new threads each time (thread
// creation is slow on some systems, and a conversion runs several passes).
// The threads are started at the first call that needs them and sleep between
// calls. Only one caller uses them at a time: the conversion of one file.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace pirokel {

// The cores this process may run on: the CPUs of its affinity mask, fewer when
// its control group's CPU quota allows fewer; at least 1.
int UsableCores();

// The cores a control group's quota allows, from the text of its cpu.max
// ("<quota> <period>" in microseconds, or "max <period>"), rounded up; none
// when the text sets no limit or cannot be read as one.
std::optional<int> CoresFromQuota(std::string_view cpuMax);

class WorkerThreads {
public:
    // At most maximumParts parts a job (0: one a usable core).
    explicit WorkerThreads(int maximumParts = 0);
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;
    ~WorkerThreads();

    // How many parts a job of this many units is worth splitting into.
    int PartsFor(std::int64_t units, std::int64_t minimumUnitsPerPart) const;

    // Runs work(part) for every part in 0..parts-1 and returns when all are
    // done; part 0 runs on the calling thread, and so does every part no
    // thread could be started for. When parts throw, the first exception is
    // thrown here once every part has ended, so that no part outlives the
    // call and no thread ends by an exception (which would end the process).
    void Run(int parts, const std::function<void(int)>& work);

private:
    void Start(int threads);
    void Serve(int part);
    void RunPart(const std::function<void(int)>& work, int part);

    const int m_maximumParts;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<std::uintptr_t> m_threads;  // their pthread_t, held as an integer: no system header here
    const std::function<void(int)>* m_work = nullptr;
    int m_parts = 0;
    int m_pending = 0;
    std::uint64_t m_generation = 0;
    bool m_stopping = false;
    std::exception_ptr m_failure;  // the first exception a part of the current job threw
};

}  // namespace pirokel
