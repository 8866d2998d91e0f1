#pragma once

#include <cstddef>
#include <deque>
#include <future>
#include <utility>

// Pieces of work run on worker threads, a few at a time, and taken back in the order they were
// started, so the caller keeps the second core busy while it uses the results in file order. When the
// system has no thread to spare, a piece runs on the caller's thread as it is taken.
template <typename Result> class OrderedTasks
{
public:
    explicit OrderedTasks(std::size_t ahead) : m_ahead(ahead) {}

    bool hasRoom() const { return m_running.size() < m_ahead; }
    bool empty() const { return m_running.empty(); }

    template <typename Work> void start(Work&& work)
    {
        m_running.push_back(std::async(std::launch::async | std::launch::deferred, std::forward<Work>(work)));
    }

    Result takeFirst()
    {
        Result result = m_running.front().get();
        m_running.pop_front();
        return result;
    }

    // Waits for the pieces still under way and drops their results.
    void clear() { m_running.clear(); }

private:
    std::size_t m_ahead;
    std::deque<std::future<Result>> m_running;
};
