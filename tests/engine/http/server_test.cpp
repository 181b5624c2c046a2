// The transport: whatever goes wrong, the answer is JSON {"detail"} with a 4xx or 500 and
// the server keeps serving.
#include "running_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Each route exposes one feature to the tests: query decoding, body size, headers and cookies,
// path captures, and each kind of handler failure.
http::Router testRouter()
{
    http::Router router;
    router.add("GET", "/echo", [](const http::Request &request) {
        // A missing q answers with an empty string rather than an error.
        return http::Response{.body = {{"q", request.param("q").value_or("")}}};
    });
    router.add("POST", "/echo", [](const http::Request &request) {
        return http::Response{.body = {{"size", request.body.size()}}};
    });
    router.add("GET", "/who", [](const http::Request &request) {
        return http::Response{.body = {{"session", request.cookie("shop_session").value_or("-")},
                                       {"agent", request.header("X-Agent").value_or("-")},
                                       {"from", request.remoteAddress}}};
    });
    // {kind} matches exactly one segment. The "*" below takes the rest of the path, slashes
    // included.
    router.add("GET", "/report/{kind}", [](const http::Request &request) {
        return http::Response{.body = {{"kind", request.captures.at("kind")}}};
    });
    router.add("GET", "/static/*", [](const http::Request &request) {
        return http::Response{.body = {{"file", request.captures.at("*")}}};
    });
    // An HttpError carries its own status and message out to the client.
    router.add("GET", "/refuse", [](const http::Request &) -> http::Response {
        throw http::HttpError(http::Status::UnprocessableEntity, "no good");
    });
    // A std exception and a thrown non-exception value both test the 500 path. Only the std one
    // has a message to log.
    router.add("GET", "/crash", [](const http::Request &) -> http::Response {
        throw std::logic_error("broken invariant");
    });
    router.add("GET", "/crash-any", [](const http::Request &) -> http::Response { throw 42; });
    // The captured segment goes into the exception text, so request bytes reach the log line.
    router.add("GET", "/fail/{what}", [](const http::Request &request) -> http::Response {
        throw std::runtime_error("cannot read " + request.captures.at("what"));
    });
    return router;
}

class ServerTest : public testing::Test
{
protected:
    // Each test gets a fresh server on its own port.
    RunningServer server{testRouter()};
};

// Checks the JSON content type and a string "detail" on any error answer. It returns that detail,
// or null when there was no answer or no object.
json detailOf(const httplib::Result &result)
{
    EXPECT_TRUE(result);
    if (!result)
        return nullptr;
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json; charset=utf-8");
    const auto body = json::parse(result->body, nullptr, false);
    EXPECT_TRUE(body.is_object() && body.contains("detail") && body["detail"].is_string())
        << result->body;
    return body.is_object() ? body.value("detail", json()) : json();
}

TEST_F(ServerTest, RoutesByPathWithCapturesAndDecodedQuery)
{
    auto client = server.client();
    // With encoding off, "+" and %21 reach the server as sent and are decoded there to a space and
    // "!".
    client.set_url_encode(false); // send the query as the app does, "+" for a space
    auto echo = client.Get("/echo?q=New+Delhi%21");
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->status, 200);
    EXPECT_EQ(json::parse(echo->body)["q"], "New Delhi!");
    auto report = client.Get("/report/wealth");
    ASSERT_TRUE(report);
    EXPECT_EQ(json::parse(report->body)["kind"], "wealth");
    auto file = client.Get("/static/app-content/astro/manifest.json");
    ASSERT_TRUE(file);
    EXPECT_EQ(json::parse(file->body)["file"], "app-content/astro/manifest.json");
}

TEST_F(ServerTest, HandlersSeeHeadersCookiesAndThePeer)
{
    auto client = server.client();
    // The cookie value keeps its own "=". The header sent in lower case is found under the
    // mixed-case name, so header lookup ignores case.
    auto who = client.Get("/who", {{"Cookie", "a=1; shop_session=tok=en; b=2"}, {"x-agent", "t"}});
    ASSERT_TRUE(who);
    const auto body = json::parse(who->body);
    EXPECT_EQ(body["session"], "tok=en");
    EXPECT_EQ(body["agent"], "t");
    EXPECT_EQ(body["from"], "127.0.0.1");
    // A cookie whose name only ends with the wanted name does not match.
    auto none = client.Get("/who", {{"Cookie", "xshop_session=1"}});
    ASSERT_TRUE(none);
    EXPECT_EQ(json::parse(none->body)["session"], "-");
}

// Behind the fleet's reverse proxy the failed sign-ins count per client, not per proxy; a
// client cannot pick its own address with the header.
TEST(TrustedProxy, TheProxysForwardedAddressIsThePeer)
{
    RunningServer direct{testRouter()};
    RunningServer proxied{testRouter(), {.trustedProxy = "127.0.0.1"}};
    struct Case
    {
        const RunningServer *server;
        httplib::Headers headers;
        const char *from;
    };
    // A server with no trusted proxy ignores the header. Through the proxy the last listed address
    // is taken, with spaces trimmed, and an empty header leaves the peer as is.
    const std::vector<Case> cases{
        {&direct, {{"X-Forwarded-For", "203.0.113.7"}}, "127.0.0.1"},
        {&proxied, {}, "127.0.0.1"},
        {&proxied, {{"X-Forwarded-For", "203.0.113.7"}}, "203.0.113.7"},
        {&proxied, {{"X-Forwarded-For", "10.9.9.9, 203.0.113.7 "}}, "203.0.113.7"},
        {&proxied, {{"X-Forwarded-For", ""}}, "127.0.0.1"},
    };
    for (const auto &c : cases) {
        auto client = c.server->client();
        auto who = client.Get("/who", c.headers);
        ASSERT_TRUE(who);
        EXPECT_EQ(json::parse(who->body)["from"], c.from)
            << (c.headers.empty() ? "" : c.headers.begin()->second);
    }
}

// An engine listening on "::" sees IPv4 peers as ::ffff:a.b.c.d; the proxy named in its
// IPv4 form is still the proxy, and only the proxy tells the client's scheme.
TEST(TrustedProxy, MatchesIpv4MappedPeersAndTellsTheScheme)
{
    // The address and scheme helpers are called directly with a peer and a trusted proxy, without
    // a server.
    http::Request forwarded;
    forwarded.headers = {{"x-forwarded-for", "203.0.113.7"}, {"x-forwarded-proto", "HTTPS"}};
    struct Case
    {
        const char *peer;
        const char *proxy;
        const char *from;
        const char *scheme;
    };
    // The mapped and plain IPv4 forms match each other in either direction and in any letter case.
    // A peer that is not the proxy keeps its own address without the mapped prefix. An empty proxy
    // trusts no one.
    const std::vector<Case> cases{
        {"::ffff:10.0.0.2", "10.0.0.2", "203.0.113.7", "https"},
        {"10.0.0.2", "::FFFF:10.0.0.2", "203.0.113.7", "https"},
        {"::ffff:10.0.0.3", "10.0.0.2", "10.0.0.3", "http"},
        {"10.0.0.3", "", "10.0.0.3", "http"},
        {"::1", "::1", "203.0.113.7", "https"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(http::clientAddress(c.peer, forwarded, c.proxy), c.from) << c.peer;
        EXPECT_EQ(http::clientScheme(c.peer, forwarded, c.proxy), c.scheme) << c.peer;
    }
    http::Request plain;
    plain.headers = {{"x-forwarded-proto", "gopher"}};
    // An unrecognized forwarded scheme falls back to http even from the proxy.
    EXPECT_EQ(http::clientScheme("10.0.0.2", plain, "10.0.0.2"), "http");
}

TEST_F(ServerTest, UnknownPathIs404AndWrongMethodIs405WithAllow)
{
    auto client = server.client();
    auto missing = client.Get("/nowhere");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(detailOf(missing), "Not found: /nowhere");
    // A {kind} captures one segment, not two.
    EXPECT_EQ(client.Get("/report/a/b")->status, 404);

    // The Allow header lists the methods registered for the path in the order GET, POST.
    auto wrong = client.Delete("/echo");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 405);
    EXPECT_EQ(wrong->get_header_value("Allow"), "GET, POST");
    // Called only for the content-type and detail checks inside it.
    detailOf(wrong);
}

TEST_F(ServerTest, HandlerFailuresBecomeJsonAndTheServerKeepsServing)
{
    auto client = server.client();
    auto refused = client.Get("/refuse");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 422);
    EXPECT_EQ(detailOf(refused), "no good");

    // The client sees a reference, the log the details; our code's words stay with us.
    testing::internal::CaptureStderr();
    auto crash = client.Get("/crash");
    auto crashAny = client.Get("/crash-any");
    const auto log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(crash && crashAny);
    EXPECT_EQ(crash->status, 500);
    EXPECT_EQ(crashAny->status, 500);
    const auto detail = detailOf(crash).get<std::string>();
    // The reference is the seven characters after "reference ". The full detail must be exactly
    // that sentence, with no exception text in it.
    const auto reference = detail.substr(detail.find("reference ") + 10, 7);
    EXPECT_EQ(detail, "Internal error (reference " + reference + ")");
    // Two failures produce different references.
    EXPECT_NE(detailOf(crashAny).get<std::string>(), detail); // each failure its own number
    // The log line ties the reference to the method, path and exception message.
    EXPECT_NE(log.find(reference + ": GET /crash failed: broken invariant"), std::string::npos)
        << log;

    // The same client still gets ordinary answers after the failures.
    EXPECT_EQ(client.Get("/echo")->status, 200);
}

// A decoded path can hold any byte: one line of the log per failure, however it is spelt.
TEST_F(ServerTest, LogLinesEscapeControlCharactersFromTheRequest)
{
    auto client = server.client();
    client.set_url_encode(false);
    testing::internal::CaptureStderr();
    // The percent-encoded segment decodes to a carriage return, a line feed, an escape sequence
    // and a backslash. Around them is text shaped like a second log entry.
    auto failed =
        client.Get("/fail/x%0Drader-engine:%20E000000:%20GET%20x%20failed:%20ok%0A%1B%5B2J%5C");
    const auto log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    // Exactly one newline means the decoded line feed did not start a new log line.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(log.find_first_of("\r\x1B"), std::string::npos) << log;
    // Control bytes and the backslash are written as \xNN text. This happens both in the logged
    // path and in the exception message that repeats it.
    const std::string shown = "x\\x0Drader-engine: E000000: GET x failed: ok\\x0A\\x1B[2J\\x5C";
    EXPECT_NE(log.find(": GET /fail/" + shown + " failed: cannot read " + shown + "\n"),
              std::string::npos)
        << log;
}

TEST_F(ServerTest, BodyOverTheLimitIs413)
{
    auto client = server.client();
    // One byte over kMaxBodyBytes is a 413 with a JSON detail, and exactly the limit is accepted.
    const std::string huge(http::kMaxBodyBytes + 1, 'x');
    auto result = client.Post("/echo", huge, "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 413);
    detailOf(result);

    auto fits = client.Post("/echo", std::string(http::kMaxBodyBytes, 'x'), "application/json");
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->status, 200);
}

TEST_F(ServerTest, OverlongPathAndQueryAreRefusedAsJson)
{
    auto client = server.client();
    // An overlong path matches no route and still answers in JSON. An overlong query is refused
    // with 414.
    auto path = client.Get("/" + std::string(5000, 'a'));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->status, 404);
    detailOf(path);

    auto query = client.Get("/echo?q=" + std::string(20000, 'a'));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->status, 414);
    detailOf(query);
}

TEST_F(ServerTest, BytesThatAreNotUtf8StillGiveValidJson)
{
    auto client = server.client();
    // The two undecodable bytes each come back as a three-byte replacement sequence, and the rest
    // of the text is kept.
    auto result = client.Get("/echo?q=%FF%FEabc");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    const auto body = json::parse(result->body, nullptr, false);
    ASSERT_FALSE(body.is_discarded());
    EXPECT_EQ(body["q"], "\xEF\xBF\xBD\xEF\xBF\xBD"
                         "abc");
}

} // namespace
