// The rows of an output as a reduction on another thread stores them, so
// that the writer can put the first rows on disk while the last are still
// being made. The reduction tells when the palette is final (the header can
// be written), how far the rows are final, and when it is over; the writer
// waits for each of these.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace pirokel {

class StoredRows {
public:
    // The palette and the size of the rows are final; the rows follow in
    // storage order.
    void Begin();
    // The first bytes of the rows are final.
    void Publish(std::size_t bytes);
    // The reduction is over: every row final, or, when it failed, no row
    // worth writing.
    void End(bool succeeded);

    // Returns once the palette is final; false when the reduction failed
    // first.
    bool WaitForBegin();
    // Returns once the first bytes of the rows are final or the reduction
    // succeeded; false when it failed.
    bool WaitFor(std::size_t bytes);
    // Returns once the reduction is over: whether it succeeded, so that what
    // was written of its rows may be put in place.
    bool WaitForEnd();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_begun = false;
    std::size_t m_final = 0;
    bool m_ended = false;
    bool m_succeeded = false;
};

}  // namespace pirokel
