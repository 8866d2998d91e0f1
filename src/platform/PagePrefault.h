#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// Maps the pages of memory that a loop on this thread is about to fill for the first time, on a thread
// of its own and a little at a time across all the ranges, so that the loop finds them mapped instead of
// stopping at every page for the system to map it. Only a matter of speed: where the system cannot
// map ahead, or no thread can be started, the loop maps the pages itself as before.
class PagePrefault
{
public:
    struct Range
    {
        void* begin;
        std::size_t bytes;
    };

    explicit PagePrefault(std::vector<Range> ranges);
    // Stops mapping ahead and waits for the thread.
    ~PagePrefault();

    PagePrefault(const PagePrefault&) = delete;
    PagePrefault& operator=(const PagePrefault&) = delete;

private:
    void mapAhead();

    std::vector<Range> m_ranges;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
