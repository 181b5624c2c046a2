#pragma once
// A fixed set of worker threads behind a bounded queue: the engine computes answers here, off
// the network thread, and refuses work it could not start soon instead of piling it up.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace http {

class WorkQueue
{
public:
    // workers 0: one per hardware thread. niceness above 0 lowers the workers' CPU priority
    // (Linux's per-thread nice), so other threads' work runs first when both want a core.
    WorkQueue(unsigned workers, std::size_t capacity, int niceness = 0);
    ~WorkQueue();
    WorkQueue(const WorkQueue &) = delete;
    WorkQueue &operator=(const WorkQueue &) = delete;

    // False, and the job is not kept, when the queue is full or closing.
    bool tryPost(std::function<void()> job);
    // Refuses new work, runs what is queued and joins the workers.
    void close();

private:
    void run(int niceness);

    std::size_t _capacity;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _closing = false;
    std::vector<std::thread> _workers;
};

} // namespace http
