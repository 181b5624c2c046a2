#pragma once
// A sliding-window count of requests per address, in memory.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace help {

class RateLimit
{
public:
    RateLimit(int limit, std::int64_t windowSeconds) : _limit(limit), _window(windowSeconds) {}

    // Counts a request from `address` at `now` and says whether it is within the limit. A
    // refused request is not counted, so a client that waits gets through again.
    bool allow(const std::string &address, std::int64_t now)
    {
        std::scoped_lock lock(_mutex);
        // Addresses that fell silent are forgotten, so many senders cannot grow the table
        // without bound.
        if (_seen.size() > kMaxAddresses)
            std::erase_if(_seen,
                          [&](const auto &entry) { return entry.second.back() <= now - _window; });
        auto &times = _seen[address];
        while (!times.empty() && times.front() <= now - _window)
            times.pop_front();
        if (int(times.size()) >= _limit)
            return false;
        times.push_back(now);
        return true;
    }

private:
    static constexpr std::size_t kMaxAddresses = 10000;
    int _limit;
    std::int64_t _window;
    std::mutex _mutex;
    std::map<std::string, std::deque<std::int64_t>> _seen;
};

} // namespace help
