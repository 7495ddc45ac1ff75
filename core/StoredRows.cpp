/*
 * Three flags and a byte count under one mutex carry progress between the threads; each change
 * wakes every waiter to recheck its own condition.
 */
#include "StoredRows.h"

namespace pirokel {

void StoredRows::Begin()
{
    {
        const std::lock_guard lock(m_mutex);
        m_begun = true;
    }
    m_changed.notify_all();
}

void StoredRows::Publish(std::size_t bytes)
{
    {
        const std::lock_guard lock(m_mutex);
        // The mark never falls: after 300, a late 200 leaves it at 300.
        if (bytes > m_final)
            m_final = bytes;
    }
    m_changed.notify_all();
}

void StoredRows::End(bool succeeded)
{
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_succeeded = succeeded;
    }
    m_changed.notify_all();
}

bool StoredRows::WaitForBegin()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_begun || m_ended; });
    return !m_ended || m_succeeded;
}

bool StoredRows::WaitFor(std::size_t bytes)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_final >= bytes || m_ended; });
    // m_succeeded is false until End sets it, so it counts only once m_ended is true.
    return !m_ended || m_succeeded;
}

bool StoredRows::WaitForEnd()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_ended; });
    return m_succeeded;
}

}  // namespace pirokel
