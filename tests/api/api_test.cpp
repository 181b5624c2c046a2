#include "api/answer_limits.h"
#include "api/api.h"
#include "api/local_engine.h"
#include "support/await.h"
#include "support/fake_server.h"
#include "support/qt_printers.h"
#include "support/widgets.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

struct AbsCase
{
    QString path;
    QString expected;
};

TEST(ApiAbs, JoinsRelativePathsAndKeepsFullUrls)
{
    Api api(QStringLiteral("http://127.0.0.1:9/"));
    const AbsCase cases[] = {
        {"", ""},
        {"/api/v1/astro/meta", "http://127.0.0.1:9/api/v1/astro/meta"},
        {"api/v1/astro/meta", "http://127.0.0.1:9/api/v1/astro/meta"},
        {"http://cdn.example/a.png", "http://cdn.example/a.png"},
        {"https://cdn.example/a.png?x=1", "https://cdn.example/a.png?x=1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(api.abs(c.path), c.expected) << c.path.toStdString();
}

struct UriCase
{
    const char *name;
    QString path;
    Query query;
    QString expected;
};

TEST(ApiUri, MergesInOrderDropsEmptyValuesAndEncodesFormStyle)
{
    Api api(QStringLiteral("http://h:1"));
    const UriCase cases[] = {
        {"no query", "/p", {}, "http://h:1/p"},
        {"empty value dropped",
         "/api/v1/astro/medini",
         {{"d", "2024-03-01"}, {"city", ""}},
         "http://h:1/api/v1/astro/medini?d=2024-03-01"},
        {"only empty values", "/p?keep", {{"city", ""}}, "http://h:1/p?keep"},
        {"own parameters first, replaced in place",
         "/p?b=1&a=2",
         {{"c", "3"}, {"b", "9"}},
         "http://h:1/p?b=9&a=2&c=3"},
        {"own parameter emptied", "/p?b=1&a=2", {{"b", ""}}, "http://h:1/p?a=2"},
        {"form encoding",
         "/p",
         {{"q", "New Delhi"}, {"s", "a&b=c+d/é~._-"}},
         "http://h:1/p?q=New+Delhi&s=a%26b%3Dc%2Bd%2F%C3%A9~._-"},
        {"own plus is a space", "/p?name=Asha+Rao", {{"x", "1"}}, "http://h:1/p?name=Asha+Rao&x=1"},
        {"Devanagari",
         "/p",
         {{"city", "दिल्ली"}},
         "http://h:1/p?city=%E0%A4%A6%E0%A4%BF%E0%A4%B2%E0%A5%8D%E0%A4%B2%E0%A5%80"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(api._uri(c.path, c.query).toString(QUrl::FullyEncoded), c.expected) << c.name;
}

class ApiServer : public testing::Test
{
protected:
    template <typename T> T wait(QCoro::Task<T> task) { return awaitTask(std::move(task)); }

    FakeServer server;
    Api api{server.baseUrl()};
};

struct AnswerCase
{
    const char *name;
    int status;
    std::string body;
    Json expected;        // for answers below 400
    QString message = {}; // for failures
};

class ApiAnswer : public ApiServer, public testing::WithParamInterface<AnswerCase>
{
};

TEST_P(ApiAnswer, BecomesAnObjectOrApiException)
{
    const auto &c = GetParam();
    server.on("GET", "/x", c.status, c.body);
    if (c.status < 400) {
        EXPECT_EQ(wait(api.get(QStringLiteral("/x"))), c.expected);
        return;
    }
    try {
        wait(api.get(QStringLiteral("/x")));
        FAIL() << "no exception";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.status(), c.status);
        EXPECT_EQ(error.message(), c.message);
    }
}

std::string nested(int depth)
{
    return "{\"a\":" + std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']') +
           "}";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ApiAnswer,
    testing::Values(
        AnswerCase{"object", 200, R"({"b": 2, "a": [1, 2.0]})",
                   Json::parse(R"({"b":2,"a":[1,2.0]})")},
        AnswerCase{"list", 200, "[]", Json::object()},
        AnswerCase{"number", 200, "42", Json::object()},
        AnswerCase{"empty", 204, "", Json::object()},
        AnswerCase{"not json", 200, "<html>ok</html>", Json::object()},
        AnswerCase{"invalid utf8", 200, "{\"a\": \"\xff\"}", Json::object()},
        AnswerCase{"overlong utf8", 200, "{\"a\": \"\xc0\xaf\"}", Json::object()},
        AnswerCase{"surrogate in utf8", 200, "{\"a\": \"\xed\xa0\x80\"}", Json::object()},
        AnswerCase{"redirect with body", 302, R"({"a": 1})", Json::parse(R"({"a":1})")},
        AnswerCase{"too deep", 200, nested(600), Json::object()},
        AnswerCase{"deep enough", 200, nested(100), Json::parse(nested(100))},
        AnswerCase{"detail", 404, R"({"detail": "No such chart."})", {}, "No such chart."},
        AnswerCase{"error before detail",
                   402,
                   R"({"detail": "d", "error": "Add money."})",
                   {},
                   "Add money."},
        AnswerCase{"null error", 422, R"({"error": null, "detail": "Bad date."})", {}, "Bad date."},
        AnswerCase{"list detail", 422, R"({"detail": ["dob", 1]})", {}, R"(["dob",1])"},
        AnswerCase{
            "html", 500, "<html><body>oops</body></html>", {}, "Something went wrong (500)."},
        AnswerCase{"list body", 502, R"(["error"])", {}, "Something went wrong (502)."},
        AnswerCase{
            "invalid utf8 error", 400, "{\"error\": \"\xff\"}", {}, "Something went wrong (400)."},
        AnswerCase{"non-ASCII message", 400, R"({"error": "गलत तारीख"})", {}, "गलत तारीख"}),
    [](const auto &info) {
        std::string name = info.param.name;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(ApiServer, SendsNoCookieWithoutAToken)
{
    server.on("GET", "/x", 200, "{}");
    wait(api.get(QStringLiteral("/x")));
    const auto request = server.lastRequest();
    EXPECT_FALSE(request.hasHeader("Cookie"));
    EXPECT_EQ(request.header("Accept"), "application/json");
}

TEST_F(ApiServer, SendsTheSessionCookieOnlyToItsOwnServer)
{
    FakeServer elsewhere;
    elsewhere.on("GET", "/picture.png", 200, "png");
    server.on("GET", "/x", 200, "{}");
    api.setToken(QStringLiteral("tok123"));

    wait(api.get(QStringLiteral("/x")));
    EXPECT_EQ(server.lastRequest().header("Cookie"), "shop_session=tok123");
    // A full URL on the same server keeps the cookie.
    wait(api.get(server.baseUrl() + QStringLiteral("/x")));
    EXPECT_EQ(server.lastRequest().header("Cookie"), "shop_session=tok123");
    // An address from an answer pointing elsewhere (another port is another origin).
    wait(api.getBytes(elsewhere.baseUrl() + QStringLiteral("/picture.png")));
    EXPECT_FALSE(elsewhere.lastRequest().hasHeader("Cookie"));

    api.setToken(std::nullopt);
    wait(api.get(QStringLiteral("/x")));
    EXPECT_FALSE(server.lastRequest().hasHeader("Cookie"));
}

TEST_F(ApiServer, NeverReplaysCookiesTheServerSets)
{
    FakeAnswer answer;
    answer.body = "{}";
    answer.headers = {{"Set-Cookie", "tracker=1; Path=/"}};
    server.on("GET", "/x", answer);
    wait(api.get(QStringLiteral("/x")));
    wait(api.get(QStringLiteral("/x")));
    EXPECT_FALSE(server.lastRequest().hasHeader("Cookie"));
}

TEST_F(ApiServer, TokenThatCouldAddAHeaderIsNotSent)
{
    server.on("GET", "/x", 200, "{}");
    api.setToken(QStringLiteral("a\r\nX-Evil: 1"));
    wait(api.get(QStringLiteral("/x")));
    EXPECT_FALSE(server.lastRequest().hasHeader("Cookie"));
    EXPECT_FALSE(server.lastRequest().hasHeader("X-Evil"));
}

TEST_F(ApiServer, PostsUtf8JsonWithCharset)
{
    server.on("POST", "/api/v1/astro/kundli", 200, R"({"ok": true})");
    const Json body{{"name", "आशा"}, {"lat", 28.6139}, {"year", 2025}};
    EXPECT_EQ(wait(api.postJson(QStringLiteral("api/v1/astro/kundli"), body)),
              Json::parse(R"({"ok": true})"));
    const auto request = server.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(Json::parse(request.body), body);
    EXPECT_NE(request.body.find("\xe0\xa4\x86"), std::string::npos); // UTF-8, not \u escapes
}

TEST_F(ApiServer, DownloadsBytesWithTheirType)
{
    FakeAnswer pdf;
    pdf.body = std::string("%PDF-1.7\0\xff", 10);
    pdf.contentType = "application/pdf";
    server.on("GET", "/file", pdf);
    FakeAnswer untyped; // no body, so no Content-Type header either
    untyped.contentType = "";
    server.on("GET", "/raw", untyped);

    const Download got = wait(api.getBytes(QStringLiteral("/file?name=a")));
    EXPECT_EQ(got.bytes, QByteArray::fromStdString(pdf.body));
    EXPECT_EQ(got.contentType, "application/pdf");
    EXPECT_EQ(server.lastRequest().header("Accept"), "*/*");
    EXPECT_EQ(server.lastRequest().param("name"), "a");
    const Download bare = wait(api.getBytes(QStringLiteral("/raw")));
    EXPECT_TRUE(bare.bytes.isEmpty());
    EXPECT_EQ(bare.contentType, "application/octet-stream");
}

// No answer is kept past its ceiling: a few MB for JSON, more for a PDF.
TEST_F(ApiServer, AnswersPastTheirCeilingAreTransportErrors)
{
    const auto padded = [](qint64 bytes) { // a valid JSON object of exactly this size
        const std::string head = R"({"pad": ")";
        return head + std::string(size_t(bytes) - head.size() - 2, 'x') + "\"}";
    };
    server.on("GET", "/fits", 200, padded(1 << 20));
    server.on("GET", "/huge", 200, padded(kMaxAnswerBytes + 1));
    server.on("POST", "/huge", 200, padded(kMaxAnswerBytes + 1));
    FakeAnswer pdf;
    pdf.contentType = "application/pdf";
    pdf.body = std::string(size_t(kMaxAnswerBytes) * 2, '%'); // a report may be larger
    server.on("GET", "/report.pdf", pdf);
    pdf.body = std::string(size_t(kMaxDownloadBytes) + 1, '%');
    server.on("GET", "/endless.pdf", pdf);

    EXPECT_EQ(wait(api.get(QStringLiteral("/fits"))).size(), 1u);
    EXPECT_THROW(wait(api.get(QStringLiteral("/huge"))), TransportError);
    EXPECT_THROW(wait(api.postJson(QStringLiteral("/huge"), Json::object())), TransportError);
    EXPECT_EQ(wait(api.getBytes(QStringLiteral("/report.pdf"))).bytes.size(), kMaxAnswerBytes * 2);
    EXPECT_THROW(wait(api.getBytes(QStringLiteral("/endless.pdf"))), TransportError);
}

TEST_F(ApiServer, DownloadRedirectMeansSignInAgainAndErrorsCarryTheServerMessage)
{
    FakeAnswer redirect;
    redirect.status = 302;
    redirect.headers = {{"Location", "/login"}};
    server.on("GET", "/file", redirect);
    server.on("GET", "/login", 200, "<html>sign in</html>");
    server.on("GET", "/gone", 410, R"({"detail": "Report expired."})");

    const std::pair<QString, std::pair<int, QString>> cases[] = {
        {"/file", {401, "Sign in again."}},
        {"/gone", {410, "Report expired."}},
    };
    for (const auto &[path, expected] : cases) {
        try {
            wait(api.getBytes(path));
            ADD_FAILURE() << path.toStdString();
        } catch (const ApiException &error) {
            EXPECT_EQ(error.status(), expected.first);
            EXPECT_EQ(error.message(), expected.second);
        }
    }
    EXPECT_EQ(server.count("GET", "/login"), 0); // the redirect is not followed
}

TEST_F(ApiServer, UnreachableServerIsATransportErrorNotAnApiException)
{
    server.on("GET", "/x", 200, "{}");
    server.setReachable(false);
    EXPECT_THROW(wait(api.get(QStringLiteral("/x"))), TransportError);
    EXPECT_THROW(wait(api.postJson(QStringLiteral("/x"), Json::object())), TransportError);
    server.setReachable(true);
    EXPECT_EQ(wait(api.get(QStringLiteral("/x"))), Json::object());
}

TEST_F(ApiServer, StalledAnswerEndsWithTheTransferTimeout)
{
    server.on("GET", "/slow", 200, "{}").delay("GET", "/slow", std::chrono::seconds(5));
    api.setTransferTimeout(200);
    EXPECT_THROW(wait(api.get(QStringLiteral("/slow"))), TransportError);
}

TEST(ApiClosing, RequestThatOutlivesItsApiEndsAsClosedWithoutReadingIt)
{
    auto api = std::make_unique<Api>(QString());
    // With an engine the refused-connection branch is live, the one that read the Api.
    api->setLocalEngine(std::make_unique<LocalEngine>(QStringLiteral(FAKE_ENGINE_PROGRAM)));
    awaitTask(api->get(QStringLiteral("/api/v1/astro/meta"))); // the engine runs
    std::optional<QNetworkReply::NetworkError> ended;
    auto request = [&]() -> QCoro::Task<> {
        try {
            co_await api->get(QStringLiteral("/slow"));
        } catch (const TransportError &error) {
            ended = error.code();
        }
    };
    auto pending = request();
    api.reset(); // the app closes mid-request
    // Under AddressSanitizer a read of the closed Api fails here.
    ASSERT_TRUE(testing_widgets::waitUntil([&] { return ended.has_value(); }));
    EXPECT_EQ(*ended, QNetworkReply::OperationCanceledError);
}

TEST(StrictUtf8, AcceptsWellFormedAndRejectsTheRest)
{
    const std::pair<QByteArray, bool> cases[] = {
        {"plain", true},
        {"\xc3\xa9", true},             // é
        {"\xf0\x9f\x8c\x99", true},     // U+1F319
        {"\xef\xbb\xbf{}", true},       // a BOM is well-formed UTF-8
        {"\xc3", false},                // cut short
        {"\xe0\x80\xaf", false},        // overlong
        {"\xed\xbf\xbf", false},        // surrogate
        {"\xf4\x90\x80\x80", false},    // past U+10FFFF
        {"\x80", false},                // stray continuation
        {"\xf8\x88\x80\x80\x80", false} // five-byte form
    };
    for (const auto &[bytes, valid] : cases)
        EXPECT_EQ(isStrictUtf8(bytes), valid) << bytes.toHex().toStdString();
}

} // namespace
