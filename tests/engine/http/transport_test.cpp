// The transport under careless and hostile clients: idle and trickling connections, bursts,
// pipelines, floods of headers or body, a full work queue. The engine must keep answering
// everyone else, quickly, and never hold more than its limits.
#include "raw_connection.h"
#include "running_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const std::string kGetEcho = "GET /echo?q=hi HTTP/1.1\r\nHost: x\r\n\r\n";

http::Router echoRouter()
{
    http::Router router;
    router.add("GET", "/echo", [](const http::Request &request) {
        return http::Response{.body = {{"q", request.param("q").value_or("")}}};
    });
    router.add("POST", "/echo", [](const http::Request &request) {
        return http::Response{.body = {{"size", request.body.size()}}};
    });
    return router;
}

std::string detailOf(const RawAnswer &answer)
{
    const auto body = json::parse(answer.body, nullptr, false);
    return body.is_object() && body.contains("detail") && body["detail"].is_string()
               ? body["detail"].get<std::string>()
               : std::string();
}

std::chrono::milliseconds timeToAnswer(int port, const char *from = nullptr)
{
    const auto start = std::chrono::steady_clock::now();
    RawConnection connection(port, from);
    connection.send(kGetEcho);
    const auto answer = connection.answer(30s);
    EXPECT_TRUE(answer && answer->status == 200);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

// Each test process opens up to a thousand sockets of its own beside the server's.
void allowManySockets()
{
    rlimit files{};
    constexpr rlim_t kWanted = 4096;
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < kWanted) {
        files.rlim_cur = std::min(files.rlim_max, kWanted);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

TEST(Transport, IdleAndTricklingClientsDoNotDelayOthers)
{
    allowManySockets();
    RunningServer server(echoRouter());
    std::vector<RawConnection> idle;
    for (int i = 0; i < 500; ++i)
        idle.emplace_back(server.port());
    std::vector<RawConnection> slow;
    for (int i = 0; i < 8; ++i) {
        slow.emplace_back(server.port());
        slow.back().send("GET /echo HTTP/1.1\r\nX-Slow: ");
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] { // one more header byte each, again and again
        while (!done) {
            for (auto &connection : slow)
                connection.send("a");
            std::this_thread::sleep_for(100ms);
        }
    });
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(timeToAnswer(server.port(), "127.0.0.2"), 1s);
    done = true;
    trickle.join();
}

TEST(Transport, BurstOfConnectionsSeesNoLongStall)
{
    allowManySockets();
    RunningServer server(echoRouter());
    constexpr int kClients = 256;
    // From eight addresses, as one address may hold only so many connections.
    const std::vector<std::string> from{"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4",
                                        "127.0.0.5", "127.0.0.6", "127.0.0.7", "127.0.0.8"};
    std::vector<std::future<std::chrono::milliseconds>> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(std::async(std::launch::async, [&, i] {
            return timeToAnswer(server.port(), from[i % from.size()].c_str());
        }));
    std::chrono::milliseconds slowest{0};
    for (auto &client : clients)
        slowest = std::max(slowest, client.get());
    EXPECT_LT(slowest, 1s);
}

TEST(Transport, PipelinedRequestsAreAnsweredInOrder)
{
    RunningServer server(echoRouter());
    RawConnection connection(server.port());
    connection.send("GET /echo?q=1 HTTP/1.1\r\nHost: x\r\n\r\n"
                    "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"
                    "GET /echo?q=3 HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto first = connection.answer();
    const auto second = connection.answer();
    const auto third = connection.answer();
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(json::parse(first->body), json({{"q", "1"}}));
    EXPECT_EQ(json::parse(second->body), json({{"size", 3}}));
    EXPECT_EQ(json::parse(third->body), json({{"q", "3"}}));
}

struct Refusal
{
    const char *name;
    std::string request;
    int status;
    friend void PrintTo(const Refusal &refusal, std::ostream *out) { *out << refusal.name; }
};

class RefusedRequest : public testing::TestWithParam<Refusal>
{
};

// Whatever is refused is answered at once and the connection closes right after, so a
// broken stream never holds a socket until the idle time-out.
TEST_P(RefusedRequest, IsAnsweredAndClosedAtOnce)
{
    const auto &refusal = GetParam();
    RunningServer server(echoRouter());
    RawConnection connection(server.port());
    connection.send(refusal.request);
    const auto answer = connection.answer(2s);
    ASSERT_TRUE(answer) << "no answer within 2 s";
    EXPECT_EQ(answer->status, refusal.status) << answer->body;
    EXPECT_TRUE(connection.closedWithin(1s));
}

const std::string kManyHeaders = [] {
    std::string request = "GET /echo HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 20000; ++i)
        request += "a:" + std::to_string(i % 10) + "\r\n";
    return request + "\r\n";
}();

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedRequest,
    testing::Values(
        Refusal{"ErrorWhenTheClientAsksToClose",
                "GET /nowhere HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
        Refusal{"UnknownMethod", "BREW /echo HTTP/1.1\r\nHost: x\r\n\r\n", 501},
        Refusal{"NegativeLength", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n",
                400},
        Refusal{"DeclaredBodyOverTheLimit",
                "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 999999999\r\n\r\n", 413},
        Refusal{"HundredHeaders",
                [] {
                    std::string request = "GET /echo HTTP/1.1\r\nHost: x\r\n";
                    for (int i = 0; i < 100; ++i)
                        request += "X-" + std::to_string(i) + ": y\r\n";
                    return request + "\r\n";
                }(),
                431},
        Refusal{"HugeHeader",
                "GET /echo HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'b') + "\r\n\r\n",
                431},
        Refusal{"TwentyThousandHeaders", kManyHeaders, 431},
        Refusal{"LongAddress",
                "GET /echo?q=" + std::string(20000, 'q') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414}),
    [](const auto &info) { return std::string(info.param.name); });

std::string chunk(std::size_t size)
{
    char length[32];
    std::snprintf(length, sizeof length, "%zx\r\n", size);
    return length + std::string(size, 'x') + "\r\n";
}

TEST(Transport, ChunkedBodyOverTheLimitIs413)
{
    RunningServer server(echoRouter());
    RawConnection connection(server.port());
    connection.send("POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
    for (int i = 0; i < 33; ++i) // 33 * 64 KiB: just over 2 MiB
        connection.send(chunk(64 * 1024));
    connection.send("0\r\n\r\n");
    const auto answer = connection.answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 413);
    EXPECT_EQ(detailOf(*answer), "The request body is too large");
    EXPECT_TRUE(connection.closedWithin(1s));

    RawConnection fits(server.port());
    fits.send("POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(1000) +
              chunk(24) + "0\r\n\r\n");
    const auto small = fits.answer();
    ASSERT_TRUE(small);
    EXPECT_EQ(json::parse(small->body), json({{"size", 1024}}));
}

// A body streamed without end is cut off after a bounded amount: the server neither keeps
// it nor reads it forever.
TEST(Transport, EndlessBodiesAreCutOff)
{
    RunningServer server(echoRouter());
    constexpr std::size_t kFlood = 256u << 20;
    const auto block = chunk(64 * 1024);
    for (const std::string head :
         {"POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
          "POST /echo HTTP/1.0\r\nHost: x\r\n\r\n"}) {
        RawConnection connection(server.port());
        connection.send(head);
        std::size_t sent = 0;
        while (sent < kFlood && connection.send(block))
            sent += block.size();
        EXPECT_LT(sent, 64u << 20) << head;
    }
    EXPECT_LT(timeToAnswer(server.port()), 1s);
}

TEST(Transport, FullWorkQueueAnswers503AtOnce)
{
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;
    bool release = false;
    http::Router router = echoRouter();
    router.add("GET", "/block", [&](const http::Request &) {
        std::unique_lock lock(mutex);
        ++entered;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        return http::Response{.body = {{"done", true}}};
    });
    RunningServer server(std::move(router), {.workers = 1, .maxQueuedRequests = 1});
    const std::string block = "GET /block HTTP/1.1\r\nHost: x\r\n\r\n";

    RawConnection running(server.port());
    running.send(block);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return entered == 1; }));
    }
    // The worker is busy: of the next two, one waits in the queue and one is refused.
    RawConnection second(server.port());
    RawConnection third(server.port());
    second.send(block);
    third.send(block);
    auto refused = third.answer(1s);
    auto *waiting = &second;
    if (!refused) {
        refused = second.answer(1s);
        waiting = &third;
    }
    ASSERT_TRUE(refused) << "neither was refused within 1 s";
    EXPECT_EQ(refused->status, 503);
    EXPECT_FALSE(detailOf(*refused).empty());
    EXPECT_NE(refused->head.find("Retry-After: 1"), std::string::npos);

    {
        std::scoped_lock lock(mutex);
        release = true;
    }
    changed.notify_all();
    const auto first = running.answer();
    const auto queued = waiting->answer();
    ASSERT_TRUE(first && queued);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(queued->status, 200);
}

// A route whose handler waits until the test opens the gate, recording who came through.
class Gate
{
public:
    http::Handler handler()
    {
        return [this](const http::Request &request) {
            std::unique_lock lock(_mutex);
            _entered.push_back(request.param("n").value_or(""));
            _changed.notify_all();
            _changed.wait(lock, [this] { return _open; });
            return http::Response{.body = {{"n", request.param("n").value_or("")}}};
        };
    }
    bool waitFor(std::size_t entered)
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, 10s, [&] { return _entered.size() >= entered; });
    }
    void open()
    {
        {
            std::scoped_lock lock(_mutex);
            _open = true;
        }
        _changed.notify_all();
    }
    std::vector<std::string> entered()
    {
        std::scoped_lock lock(_mutex);
        return _entered;
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::string> _entered;
    bool _open = false;
};

// Opens the gate when a test ends early, before the server it outlives joins its workers.
struct OpenAtExit
{
    Gate &gate;
    ~OpenAtExit() { gate.open(); }
};

std::string getHeavy(const std::string &name)
{
    return "GET /heavy?n=" + name + " HTTP/1.1\r\nHost: x\r\n\r\n";
}

// Heavy work fills its own workers and queue, never the quick lane's.
TEST(Transport, FloodOfHeavyWorkLeavesQuickRoutesFree)
{
    Gate gate;
    auto router = echoRouter();
    router.add("GET", "/heavy", gate.handler(), http::Lane::Heavy);
    RunningServer server(
        std::move(router),
        {.workers = 1, .heavyWorkers = 1, .maxQueuedRequests = 8, .maxQueuedHeavyRequests = 2});
    const OpenAtExit opener{gate};
    std::vector<RawConnection> heavy;
    for (const char *name : {"a", "b", "c"}) {
        heavy.emplace_back(server.port());
        heavy.back().send(getHeavy(name));
        if (heavy.size() == 1) { // the first one is running before the others queue
            ASSERT_TRUE(gate.waitFor(1));
        }
    }
    RawConnection refused(server.port());
    refused.send(getHeavy("d"));
    const auto busy = refused.answer(2s);
    ASSERT_TRUE(busy) << "the heavy lane's queue is unbounded";
    EXPECT_EQ(busy->status, 503);

    RawConnection quick(server.port());
    quick.send(kGetEcho);
    const auto answer = quick.answer(2s);
    ASSERT_TRUE(answer) << "a quick request waited behind the heavy ones";
    EXPECT_EQ(answer->status, 200);

    gate.open();
    for (auto &connection : heavy) {
        const auto done = connection.answer();
        ASSERT_TRUE(done);
        EXPECT_EQ(done->status, 200);
    }
}

// A request whose client hung up while it waited for a worker is dropped, not computed.
TEST(Transport, QueuedRequestOfAClientThatLeftIsNotComputed)
{
    Gate gate;
    auto router = echoRouter();
    router.add("GET", "/heavy", gate.handler(), http::Lane::Heavy);
    RunningServer server(std::move(router), {.heavyWorkers = 1, .maxQueuedHeavyRequests = 1});
    const OpenAtExit opener{gate};
    RawConnection running(server.port());
    running.send(getHeavy("a"));
    ASSERT_TRUE(gate.waitFor(1));
    {
        RawConnection leaving(server.port());
        leaving.send(getHeavy("b"));
        // The queue holds one: a refusal shows that "b" is in it.
        RawConnection probe(server.port());
        probe.send(getHeavy("c"));
        const auto refused = probe.answer(5s);
        ASSERT_TRUE(refused);
        ASSERT_EQ(refused->status, 503);
    }
    gate.open();
    ASSERT_TRUE(running.answer());
    // "d" is refused until the worker has taken "b" out of the queue (and dropped it).
    int status = 503;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (status == 503 && std::chrono::steady_clock::now() < deadline) {
        RawConnection after(server.port());
        after.send(getHeavy("d"));
        const auto last = after.answer();
        status = last ? last->status : 0;
    }
    EXPECT_EQ(status, 200);
    EXPECT_EQ(gate.entered(), (std::vector<std::string>{"a", "d"}));
}

// Opens connections from an address and makes sure the server has taken each (a request
// answered on it), so the next one meets the counts the test means.
void hold(std::vector<RawConnection> &held, int port, const char *from, int count)
{
    for (int i = 0; i < count; ++i) {
        held.emplace_back(port, from);
        held.back().send(kGetEcho);
        const auto answer = held.back().answer();
        ASSERT_TRUE(answer && answer->status == 200) << from << " connection " << i;
    }
}

TEST(Transport, OneAddressHoldsAtMostItsShareOfConnections)
{
    allowManySockets();
    RunningServer server(echoRouter(), {.maxConnections = 100, .maxConnectionsPerAddress = 4});
    std::vector<RawConnection> held;
    hold(held, server.port(), "127.0.0.1", 4);
    RawConnection fifth(server.port(), "127.0.0.1");
    EXPECT_TRUE(fifth.closedWithin(2s));
    EXPECT_LT(timeToAnswer(server.port(), "127.0.0.2"), 2s);
    // A slot freed is a slot again, once the server has seen the close.
    held.pop_back();
    bool served = false;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!served && std::chrono::steady_clock::now() < deadline) {
        RawConnection next(server.port(), "127.0.0.1");
        next.send(kGetEcho);
        const auto answer = next.answer(1s);
        served = answer && answer->status == 200;
    }
    EXPECT_TRUE(served);
}

// Once three quarters of the slots are taken, an address that holds many gets no more, and
// the rest go to addresses that hold few.
TEST(Transport, BusyServerKeepsItsLastSlotsForOtherAddresses)
{
    // Busy from 9 open connections; 12 in all, so the library itself never stops accepting.
    RunningServer server(echoRouter(), {.maxConnections = 12,
                                        .maxConnectionsPerAddress = 12,
                                        .maxConnectionsPerAddressWhenBusy = 2});
    std::vector<RawConnection> held;
    hold(held, server.port(), "127.0.0.1", 9);
    RawConnection tenth(server.port(), "127.0.0.1");
    EXPECT_TRUE(tenth.closedWithin(2s));
    hold(held, server.port(), "127.0.0.2", 2);
    RawConnection third(server.port(), "127.0.0.2");
    EXPECT_TRUE(third.closedWithin(2s));
}

// Behind a proxy every client comes from the proxy's address: it is not capped.
TEST(Transport, TheTrustedProxyIsNotCapped)
{
    RunningServer server(echoRouter(),
                         {.maxConnectionsPerAddress = 2, .trustedProxy = "127.0.0.1"});
    std::vector<RawConnection> held;
    hold(held, server.port(), "127.0.0.1", 5);
}

// A client that trickles its request head keeps the idle timer from ever running out; the
// head must still be complete in time.
TEST(Transport, TrickledRequestHeadIsCutAtItsDeadline)
{
    RunningServer server(echoRouter(), {.headTimeout = 500ms});
    RawConnection slow(server.port());
    slow.send("GET /echo HTTP/1.1\r\nX-Slow: ");
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done && slow.send("a"))
            std::this_thread::sleep_for(100ms);
    });
    const bool closed = slow.closedWithin(5s);
    done = true;
    trickle.join();
    EXPECT_TRUE(closed);

    // Once the head is in, the deadline is off: a body may take longer.
    RawConnection uploading(server.port());
    ASSERT_TRUE(uploading.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n"));
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(uploading.send("b")) << "cut after " << i << " bytes of the body";
    }
    const auto uploaded = uploading.answer();
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(json::parse(uploaded->body), json({{"size", 10}}));

    // After an answer a kept-alive connection waits for its next head on the same terms.
    RawConnection kept(server.port());
    ASSERT_TRUE(kept.send(kGetEcho));
    const auto answer = kept.answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_TRUE(kept.closedWithin(5s));
}

} // namespace
