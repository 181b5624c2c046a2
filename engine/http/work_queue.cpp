#include "http/work_queue.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace http {

WorkQueue::WorkQueue(unsigned workers, std::size_t capacity, int niceness) : _capacity(capacity)
{
    if (workers == 0)
        workers = std::max(2u, std::thread::hardware_concurrency());
    _workers.reserve(workers);
    for (unsigned i = 0; i < workers; ++i)
        _workers.emplace_back([this, niceness] { run(niceness); });
}

WorkQueue::~WorkQueue()
{
    close();
}

bool WorkQueue::tryPost(std::function<void()> job)
{
    {
        std::scoped_lock lock(_mutex);
        if (_closing || _jobs.size() >= _capacity)
            return false;
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
    return true;
}

void WorkQueue::close()
{
    {
        std::scoped_lock lock(_mutex);
        _closing = true;
    }
    _wake.notify_all();
    for (auto &worker : _workers)
        if (worker.joinable())
            worker.join();
}

void WorkQueue::run(int niceness)
{
    // On Linux a thread's nice value is its own; failing to set it only costs fairness.
    if (niceness > 0)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), niceness);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _closing || !_jobs.empty(); });
            if (_jobs.empty())
                return; // closing, and nothing left to answer
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        job();
    }
}

} // namespace http
