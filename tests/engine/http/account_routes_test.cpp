// Accounts, the wallet, paid reports and consultations through a real server.
#include "../pdf/poppler.h"
#include "account_server.h"
#include "http/astro_inputs.h"
#include "pdf/reports.h"
#include "store/identity.h"
#include "store/secrets.h"
#include "store/sql_db.h"

#include <fstream>
#include <iterator>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using nlohmann::json;
constexpr char kApi[] = "/api/v1/astro";

std::string api(const std::string &path)
{
    return kApi + path;
}

class AccountRoutes : public AccountServerTest
{
};

TEST_F(AccountRoutes, RegisterSignsInAndLoginFindsTheAccountByEmailOrPhone)
{
    const auto registered = post(api("/account/register"), {{"name", " Asha "},
                                                            {"email", "Asha@Example.in"},
                                                            {"phone", "+91 98765 43210"},
                                                            {"password", "      "}});
    ASSERT_EQ(registered.status, 200) << registered.raw;
    EXPECT_EQ(registered.body["me"], json({{"name", "Asha"},
                                           {"email", "asha@example.in"},
                                           {"phone", "+919876543210"},
                                           {"balance", 0},
                                           {"astrologer", nullptr}}));
    EXPECT_EQ(registered.body["token"].get<std::string>().size(), 64u);

    for (const char *who :
         {"asha@example.in", " ASHA@example.IN ", "+91 98765 43210", "+91-98765-43210"}) {
        const auto login =
            post(api("/account/login"), {{"email_or_phone", who}, {"password", "      "}});
        ASSERT_EQ(login.status, 200) << who << login.raw;
        EXPECT_EQ(get(api("/account"), login.body["token"]).body["me"]["name"], "Asha") << who;
    }
    const auto logout = call("POST", api("/account/logout"), "{}", registered.body["token"]);
    EXPECT_EQ(logout.status, 200);
    EXPECT_EQ(get(api("/account"), registered.body["token"]).status, 401);
}

TEST_F(AccountRoutes, DuplicateEmailOrPhoneIsAConflictTheScreenCanShow)
{
    signUp("First", "one@example.in", "9876543210");
    for (const auto &[email, phone] :
         std::vector<std::pair<std::string, std::string>>{{"ONE@example.in", ""},
                                                          {"", "9876543210"},
                                                          {"", "98765 43210"},
                                                          {"other@example.in", "9876543210"}}) {
        const auto again =
            post(api("/account/register"),
                 {{"name", "Second"}, {"email", email}, {"phone", phone}, {"password", "secret1"}});
        EXPECT_EQ(again.status, 409) << email << phone;
        EXPECT_EQ(again.body["detail"],
                  "An account with this email or phone number already exists.");
    }
}

TEST_F(AccountRoutes, RegistrationRefusesWhatTheClientWouldRefuse)
{
    struct Case
    {
        json body;
        int status;
        const char *detail;
    };
    const std::vector<Case> cases{
        {{{"name", ""}, {"email", "a@b.in"}, {"password", "secret1"}}, 422, "Name is required."},
        {{{"name", "A"}, {"email", ""}, {"phone", ""}, {"password", "secret1"}},
         422,
         "Provide at least an email or phone number."},
        {{{"name", "A"}, {"email", "a@b.in"}, {"password", "12345"}},
         422,
         "Password must be at least 6 characters."},
        {{{"name", "A"}, {"email", 5}, {"password", "secret1"}}, 400, "\"email\" must be text."},
        {{{"name", "A"}, {"phone", "12345"}, {"password", "secret1"}},
         422,
         "Enter a valid mobile number."},
        {{{"name", "A"}, {"phone", "call 9876543210"}, {"password", "secret1"}},
         422,
         "Enter a valid mobile number."},
        {{{"name", "A"}, {"email", "not an address"}, {"password", "secret1"}},
         422,
         "Enter a valid email address."},
        {{{"name", "A"}, {"email", "a@b.in"}, {"password", json::array()}},
         400,
         "\"password\" must be text."},
    };
    for (const auto &c : cases) {
        const auto answer = post(api("/account/register"), c.body);
        EXPECT_EQ(answer.status, c.status) << c.body.dump();
        EXPECT_EQ(answer.body["detail"], c.detail) << c.body.dump();
    }
    EXPECT_FALSE(accounts->findAccount("a@b.in"));
}

// Wrong passwords slow down the address they come from, more with each one, for that account
// and (past more of them) for every account; the right password from elsewhere still works,
// so nobody can lock another person out. Addresses come through the trusted proxy.
TEST_F(AccountRoutes, WrongPasswordsSlowTheirAddressAndNeverRefuseAnother)
{
    signUp("Ravi", "ravi@example.in");
    signUp("Meera", "meera@example.in");
    auto login = [this](const std::string &address, const std::string &who,
                        const std::string &password) {
        from(address);
        return post(api("/account/login"), {{"email_or_phone", who}, {"password", password}});
    };
    const std::string a = "203.0.113.7";
    const std::string b = "198.51.100.20";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(login(a, "ravi@example.in", "wrong").status, 401);
    // From A each further try waits twice as long as the one before; the right password
    // from B is never refused meanwhile.
    for (const int wait : {1, 2, 4, 8}) {
        const auto limited = login(a, "ravi@example.in", "secret1");
        EXPECT_EQ(limited.status, 429);
        EXPECT_EQ(limited.retryAfter, std::to_string(wait));
        EXPECT_EQ(limited.body["detail"],
                  "Too many failed sign-in attempts. Please wait a little and try again.");
        EXPECT_EQ(login(b, "ravi@example.in", "secret1").status, 200);
        now += wait;
        EXPECT_EQ(login(a, "ravi@example.in", "wrong").status, 401);
    }
    now += 16;
    EXPECT_EQ(login(a, "ravi@example.in", "secret1").status, 200);
    // The right password clears A's count for Ravi: the next slip costs no wait.
    EXPECT_EQ(login(a, "ravi@example.in", "wrong").status, 401);
    EXPECT_EQ(login(a, "ravi@example.in", "wrong").status, 401);

    // Many accounts tried from A: A waits for every account, B for none.
    now += 15 * 60 + 1;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(login(a, "nobody" + std::to_string(i) + "@example.in", "x").status, 401);
    const auto everyAccount = login(a, "meera@example.in", "secret1");
    EXPECT_EQ(everyAccount.status, 429);
    EXPECT_EQ(everyAccount.retryAfter, "1");
    EXPECT_EQ(login(b, "meera@example.in", "secret1").status, 200);
    now += 1;
    EXPECT_EQ(login(a, "meera@example.in", "secret1").status, 200);
}

TEST_F(AccountRoutes, SignUpsAreLimitedPerAddress)
{
    auto signUpFrom = [this](const std::string &address, int n) {
        from(address);
        return post(api("/account/register"), {{"name", "N"},
                                               {"email", "n" + std::to_string(n) + "@example.in"},
                                               {"password", "secret1"}});
    };
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(signUpFrom("203.0.113.7", n).status, 200);
        now += 60;
    }
    const auto refused = signUpFrom("203.0.113.7", 10);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.retryAfter, std::to_string(3600 - 10 * 60));
    EXPECT_FALSE(accounts->findAccount("n10@example.in"));
    EXPECT_EQ(signUpFrom("198.51.100.20", 11).status, 200);
    now += 3600 - 10 * 60;
    EXPECT_EQ(signUpFrom("203.0.113.7", 12).status, 200);
}

TEST_F(AccountRoutes, NeitherTokenNorPasswordIsStoredInClear)
{
    const auto token = signUp("Asha", "asha@example.in");
    std::string bytes;
    for (const char *suffix : {"", "-wal"}) {
        std::ifstream file(http::accountStorePath(folder) + suffix, std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(file), {});
    }
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(token), std::string::npos);
    EXPECT_NE(bytes.find(store::tokenHash(token)), std::string::npos);
    EXPECT_EQ(bytes.find("secret1"), std::string::npos);
    EXPECT_NE(bytes.find("$argon2id$"), std::string::npos);
}

// Expired sessions leave the store when an engine starts and, while it runs, once a day.
TEST_F(AccountRoutes, ExpiredSessionsArePurgedAtStartAndDaily)
{
    const auto db = store::sql::openSqlite(http::accountStorePath(folder));
    auto sessions = [&db] {
        return store::sql::single(*db, "SELECT COUNT(*) FROM sessions").value_or(-1);
    };
    signUp("Asha", "asha@example.in");
    now += http::AccountSettings{}.sessionSeconds;
    EXPECT_EQ(sessions(), 1);
    routes({}); // another engine starting on the store
    EXPECT_EQ(sessions(), 0);

    const auto token = signUp("Ravi", "ravi@example.in");
    EXPECT_EQ(sessions(), 1);
    now += http::AccountSettings{}.sessionSeconds + 1;
    EXPECT_EQ(get(api("/account"), token).status, 401);
    EXPECT_EQ(sessions(), 0);
}

// What people type is kept without control characters, newlines and tabs aside.
TEST(TypedText, DropsControlCharactersButNewlineAndTab)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Asha", "Asha"},
        {std::string("As\0ha", 5), "Asha"},
        {"line one\nline two\tend", "line one\nline two\tend"},
        {"bell\a back\b esc\x1b[31m cr\r del\x7f", "bell back esc[31m cr del"},
        {"c1 \xc2\x85 \xc2\x9b kept \xc2\xa0 \xc2\xa9", "c1   kept \xc2\xa0 \xc2\xa9"},
        {"\xe0\xa4\xb0\xe0\xa4\xb5\xe0\xa4\xbf", "\xe0\xa4\xb0\xe0\xa4\xb5\xe0\xa4\xbf"},
        {"\x01\x02\x03", ""},
    };
    for (const auto &[typed, kept] : cases)
        EXPECT_EQ(store::typedText(typed), kept) << typed;
}

TEST_F(AccountRoutes, TypedTextsAreStoredWithoutControlCharacters)
{
    const auto token = post(api("/account/register"), {{"name", std::string("Ra\x1bvi\0", 7)},
                                                       {"email", "ravi@example.in"},
                                                       {"password", "secret1"}})
                           .body["token"]
                           .get<std::string>();
    EXPECT_EQ(get(api("/account"), token).body["me"]["name"], "Ravi");
    const auto astrologer = makeAstrologer("guru@example.in", 0, true);
    const auto started = post(api("/consults/start"), {{"astrologer_id", astrologer}}, token);
    ASSERT_EQ(started.status, 200) << started.raw;
    const auto path = api("/consults/") + std::to_string(started.body["consult"]["id"].get<int>());
    EXPECT_EQ(post(path + "/message", {{"text", "\x07\x08\r"}}, token).status, 422);
    const auto sent = post(path + "/message", {{"text", "Hello\r\n\x07world\t!"}}, token);
    ASSERT_EQ(sent.status, 200) << sent.raw;
    EXPECT_EQ(sent.body["messages"].back()["text"], "Hello\nworld\t!");
    post(path + "/end", json::object(), token);
    const auto rated =
        post(path + "/rate", {{"rating", 5}, {"review", "Kind\x1b[2J words"}}, token);
    EXPECT_EQ(rated.body["consult"]["review"], "Kind[2J words") << rated.raw;
}

TEST_F(AccountRoutes, EveryAccountEndpointAnswers401WithoutAValidSession)
{
    const std::string forged(64, 'a');
    const std::vector<std::pair<std::string, std::string>> endpoints{
        {"GET", "/account"},         {"GET", "/wallet"},
        {"POST", "/wallet/topup"},   {"POST", "/reports/1/buy"},
        {"POST", "/consults/start"}, {"GET", "/consults"},
        {"GET", "/consults/1"},      {"POST", "/consults/1/message"},
        {"POST", "/consults/1/end"}, {"POST", "/consults/1/rate"}};
    for (const auto &token : {std::string(), forged, std::string("not a token")})
        for (const auto &[method, path] : endpoints) {
            const auto answer = call(method, api(path), R"({"amount": 100})", token);
            EXPECT_EQ(answer.status, 401) << method << path;
            EXPECT_EQ(answer.body["detail"], "Please sign in to your Rader account.") << path;
        }
    // A session past its lifetime is no session.
    const auto token = signUp("Asha", "asha@example.in");
    now += http::AccountSettings{}.sessionSeconds;
    EXPECT_EQ(get(api("/wallet"), token).status, 401);
}

TEST_F(AccountRoutes, WalletIsALedgerOfTopUpsAndSpending)
{
    const auto token = signUp("Asha", "asha@example.in");
    const auto topup = post(api("/wallet/topup"), {{"amount", 250.5}}, token);
    ASSERT_EQ(topup.status, 200) << topup.raw;
    EXPECT_EQ(topup.body, json({{"balance", 250.5}, {"credited", 250.5}}));
    now += 60;
    const auto bought = post(api("/reports/4/buy"),
                             {{"name", "Asha"},
                              {"dob", "1990-05-17"},
                              {"tob", "08:30"},
                              {"city", "Delhi"},
                              {"lang", "en"}},
                             token);
    ASSERT_EQ(bought.status, 200) << bought.raw;
    EXPECT_EQ(bought.body["balance"], 51.5);

    const auto wallet = get(api("/wallet"), token).body;
    EXPECT_EQ(wallet["balance"], 51.5);
    ASSERT_EQ(wallet["txns"].size(), 2u);
    EXPECT_EQ(wallet["txns"][0], json({{"kind", "report"},
                                       {"ref", "Health outlook"},
                                       {"at", "2024-03-01T06:31:00Z"},
                                       {"amount", -199}}));
    EXPECT_EQ(wallet["txns"][1]["kind"], "topup");
    EXPECT_EQ(wallet["txns"][1]["amount"], 250.5);
}

TEST_F(AccountRoutes, BadInputIsA4xxWithADetailAndWritesNothing)
{
    const auto token = signUp("Asha", "asha@example.in");
    ASSERT_EQ(post(api("/wallet/topup"), {{"amount", 100}}, token).status, 200);
    const auto astrologer = makeAstrologer("guru@example.in", 1000, true);
    struct Case
    {
        const char *method;
        std::string path;
        std::string body;
    };
    const std::string person = R"({"name":"A","dob":"1990-05-17","tob":"08:30","city":"Delhi"})";
    const std::vector<Case> cases{
        {"POST", "/wallet/topup", "{"},
        {"POST", "/wallet/topup", "[1]"},
        {"POST", "/wallet/topup", R"({"amount":"100"})"},
        {"POST", "/wallet/topup", R"({"amount":true})"},
        {"POST", "/wallet/topup", R"({"amount":-50})"},
        {"POST", "/wallet/topup", R"({"amount":0})"},
        {"POST", "/wallet/topup", R"({"amount":1e300})"},
        {"POST", "/wallet/topup", R"({"amount":10.005})"},
        {"POST", "/wallet/topup", "{\"amount\":\"\xff\"}"},
        {"POST", "/reports/abc/buy", person},
        {"POST", "/reports/-1/buy", person},
        {"POST", "/reports/99999999999999999999/buy", person},
        {"POST", "/reports/99/buy", person},
        {"POST", "/reports/1/buy", R"({"name":"A","dob":"1990-02-30","city":"Delhi"})"},
        {"POST", "/reports/1/buy", R"({"name":"A","dob":"1990-05-17","city":"Gotham"})"},
        {"POST", "/consults/start", R"({"astrologer_id":"1"})"},
        {"POST", "/consults/start", R"({"astrologer_id":1.5})"},
        {"POST", "/consults/start", R"({"astrologer_id":123456})"},
        {"POST", "/consults/start",
         R"({"astrologer_id":)" + std::to_string(astrologer) + R"(,"seeker":"me"})"},
        {"GET", "/consults/x1", ""},
        {"GET", "/consults/1?after=abc", ""},
        {"POST", "/consults/1/message", R"({"text":5})"},
        {"POST", "/consults/1/rate", R"({"rating":"5"})"},
    };
    for (const auto &c : cases) {
        const auto answer = call(c.method, api(c.path), c.body, token);
        EXPECT_GE(answer.status, 400) << c.path << " " << c.body;
        EXPECT_LT(answer.status, 500) << c.path << " " << c.body << answer.raw;
        EXPECT_TRUE(answer.body.is_object() && answer.body["detail"].is_string())
            << c.path << " " << answer.raw;
    }
    const auto wallet = get(api("/wallet"), token).body;
    EXPECT_EQ(wallet["balance"], 100);
    EXPECT_EQ(wallet["txns"].size(), 1u);
    EXPECT_TRUE(get(api("/consults"), token).body["consults"].empty());
    EXPECT_TRUE(get(api("/reports"), token).body["orders"].empty());
}

TEST_F(AccountRoutes, AReportCostsItsPriceAndItsPdfIsOnlyTheBuyers)
{
    const auto token = signUp("Asha", "asha@example.in");
    const json person{{"name", "Asha"},
                      {"dob", "1990-05-17"},
                      {"tob", "08:30"},
                      {"city", "Delhi"},
                      {"lang", "en"}};
    const auto offers = get(api("/reports"), token).body["reports"];
    ASSERT_FALSE(offers.empty());
    EXPECT_EQ(offers[0], json({{"id", 1},
                               {"title", "Complete life report"},
                               {"description", offers[0]["description"]},
                               {"price", 499}}));
    const auto short_ = post(api("/reports/1/buy"), person, token);
    EXPECT_EQ(short_.status, 402);
    EXPECT_TRUE(short_.body["detail"].is_string());

    post(api("/wallet/topup"), {{"amount", 500}}, token);
    const auto bought = post(api("/reports/1/buy"), person, token);
    ASSERT_EQ(bought.status, 200) << bought.raw;
    EXPECT_EQ(bought.body["balance"], 1);
    const auto orders = get(api("/reports"), token).body["orders"];
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]["title"], "Complete life report");
    EXPECT_EQ(orders[0]["dob"], "1990-05-17");
    EXPECT_EQ(orders[0]["tob"], "08:30");
    EXPECT_EQ(orders[0]["city"], "Delhi");
    const auto pdfPath = orders[0]["pdf"].get<std::string>();

    // The buyer gets the bought document, not the free one of the screen.
    const auto pdf = get(pdfPath, token);
    EXPECT_EQ(pdf.contentType, "application/pdf");
    ASSERT_EQ(pdf.raw.substr(0, 5), "%PDF-");
    const auto input = http::kundliInput(person.dump());
    const auto free = pdf::renderReport("deep", *ephemeris, {.birth = input.birth}, now);
    const auto boughtText = pdfText(pdf.raw);
    const auto freeText = pdfText(free);
    for (const char *paidOnly :
         {"Complete life report", "Vimshottari dashas with antardashas", "Year-by-year forecast"}) {
        EXPECT_NE(boughtText.find(paidOnly), std::string::npos) << paidOnly;
        EXPECT_EQ(freeText.find(paidOnly), std::string::npos) << paidOnly;
    }
    EXPECT_NE(boughtText.find("Asha"), std::string::npos);
    // Its charts are drawn in the style the app asks for, South by default.
    const auto north = get(pdfPath + "?chart_style=north", token);
    ASSERT_EQ(north.raw.substr(0, 5), "%PDF-");
    EXPECT_NE(withoutSpaces(pdfText(north.raw)).find("NorthIndianstyle"), std::string::npos);
    EXPECT_NE(withoutSpaces(boughtText).find("SouthIndianstyle"), std::string::npos);

    // Nobody else: without a session 401, another account (or an order that does not exist)
    // 404, each a message the app shows, never the PDF.
    const auto other = signUp("Ravi", "ravi@example.in");
    const auto missing = api("/orders/999/pdf");
    for (const auto &[path, who, status] : std::vector<std::tuple<std::string, std::string, int>>{
             {pdfPath, "", 401}, {pdfPath, other, 404}, {missing, token, 404}}) {
        const auto refused = get(path, who);
        EXPECT_EQ(refused.status, status) << path << " " << who;
        EXPECT_TRUE(refused.body["detail"].is_string()) << refused.raw.substr(0, 200);
        EXPECT_EQ(refused.raw.find("%PDF"), std::string::npos);
    }
}

TEST_F(AccountRoutes, InjectionTextsAreKeptAsText)
{
    const std::string evil = "Robert'); DROP TABLE accounts;-- \" OR '1'='1";
    const std::string email = "o'neil\"--@example.in";
    const std::string phone = "98765 43210";
    const auto registered =
        post(api("/account/register"),
             {{"name", evil}, {"email", email}, {"phone", phone}, {"password", evil}});
    ASSERT_EQ(registered.status, 200) << registered.raw;
    const auto token = post(api("/account/login"), {{"email_or_phone", phone}, {"password", evil}})
                           .body.value("token", "");
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(get(api("/account"), token).body["me"]["name"], evil);
    EXPECT_EQ(
        post(api("/account/login"), {{"email_or_phone", "' OR '1'='1"}, {"password", evil}}).status,
        401);

    post(api("/wallet/topup"), {{"amount", 1000}}, token);
    const json person{{"name", evil}, {"dob", "1990-05-17"}, {"city", "Delhi"}};
    ASSERT_EQ(post(api("/reports/2/buy"), person, token).status, 200);
    EXPECT_EQ(get(api("/reports"), token).body["orders"][0]["name"], evil);

    const auto astrologer = makeAstrologer("guru@example.in", 1000, true);
    const json seeker{{"name", evil}, {"dob", "1990-05-17"}, {"tob", evil}, {"city", evil}};
    const auto started =
        post(api("/consults/start"), {{"astrologer_id", astrologer}, {"seeker", seeker}}, token);
    ASSERT_EQ(started.status, 200) << started.raw;
    const auto id = std::to_string(started.body["consult"]["id"].get<long long>());
    EXPECT_EQ(started.body["consult"]["seeker"], seeker);
    const auto sent =
        post(api("/consults/" + id + "/message"), {{"text", evil}, {"after", 0}}, token);
    ASSERT_EQ(sent.status, 200) << sent.raw;
    EXPECT_EQ(sent.body["messages"][0]["text"], evil);
    post(api("/consults/" + id + "/end"), json::object(), token);
    const auto rated =
        post(api("/consults/" + id + "/rate"), {{"rating", 4}, {"review", evil}}, token);
    ASSERT_EQ(rated.status, 200) << rated.raw;
    EXPECT_EQ(rated.body["consult"]["review"], evil);
    EXPECT_EQ(accounts->astrologers().size(), 1u);
}

// A second account learns nothing about a consultation that is not theirs.
TEST_F(AccountRoutes, AnotherAccountsConsultationIsNotFound)
{
    const auto seeker = signUp("Asha", "asha@example.in");
    post(api("/wallet/topup"), {{"amount", 100}}, seeker);
    const auto astrologer = makeAstrologer("guru@example.in", 500, true);
    const auto started = post(api("/consults/start"), {{"astrologer_id", astrologer}}, seeker);
    ASSERT_EQ(started.status, 200);
    const auto id = std::to_string(started.body["consult"]["id"].get<long long>());

    const auto other = signUp("Ravi", "ravi@example.in");
    for (const auto &answer : {get(api("/consults/" + id), other),
                               post(api("/consults/" + id + "/message"), {{"text", "hi"}}, other),
                               post(api("/consults/" + id + "/end"), json::object(), other),
                               post(api("/consults/" + id + "/rate"), {{"rating", 1}}, other),
                               get(api("/consults/999"), seeker)}) {
        EXPECT_EQ(answer.status, 404) << answer.raw;
        EXPECT_EQ(answer.body["detail"], "There is no such consultation.");
    }
    EXPECT_TRUE(get(api("/consults"), other).body["consults"].empty());
    EXPECT_EQ(get(api("/consults/" + id), seeker).body["consult"]["status"], "active");
}

TEST_F(AccountRoutes, ChatNowBillsEachStartedMinuteAndEndsWhenTheMoneyRunsOut)
{
    const auto token = signUp("Asha", "asha@example.in");
    post(api("/wallet/topup"), {{"amount", 25}}, token);
    const auto astrologer = makeAstrologer("guru@example.in", 1000, true);
    EXPECT_EQ(get(api("/astrologers")).body["astrologers"][0]["rate"], 10);

    const auto started = post(api("/consults/start"), {{"astrologer_id", astrologer}}, token);
    ASSERT_EQ(started.status, 200) << started.raw;
    const auto consult = started.body["consult"];
    EXPECT_EQ(consult["status"], "active");
    EXPECT_EQ(consult["astrologer"]["name"], "Pandit guru@example.in");
    EXPECT_EQ(consult["minutes"], 1); // the first minute has started
    EXPECT_EQ(consult["cost"], 10);
    EXPECT_EQ(consult["rate"], 10);
    EXPECT_EQ(consult["balance"], 15);
    EXPECT_EQ(consult["allowed_min"], 2);
    const auto path = api("/consults/" + std::to_string(consult["id"].get<long long>()));

    now += 59;
    EXPECT_EQ(get(path, token).body["consult"]["minutes"], 1);
    now += 1;
    consoleCalls(astrologer);
    EXPECT_EQ(get(path + "?after=0", token).body["consult"]["minutes"], 2);
    now += 120; // the third minute cannot be paid
    const auto ended = get(path, token).body["consult"];
    EXPECT_EQ(ended["status"], "ended");
    EXPECT_EQ(ended["minutes"], 2);
    EXPECT_EQ(ended["cost"], 20);
    EXPECT_EQ(ended["balance"], 5);
    EXPECT_EQ(ended["ended_at"], "2024-03-01T06:32:00Z");
    const auto refused = post(path + "/message", {{"text", "still there?"}}, token);
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body["detail"], "This consultation has ended.");
    // The rating is given once, 1 to 5.
    EXPECT_EQ(post(path + "/rate", {{"rating", 6}}, token).status, 422);
    EXPECT_EQ(
        post(path + "/rate", {{"rating", 5}, {"review", std::string(1001, 'x')}}, token).status,
        422);
    const auto rated = post(path + "/rate", {{"rating", 5}, {"review", " Clear answers "}}, token);
    EXPECT_EQ(rated.body["consult"]["rating"], 5);
    EXPECT_EQ(rated.body["consult"]["review"], "Clear answers");
    EXPECT_EQ(post(path + "/rate", {{"rating", 1}}, token).status, 409);
    const auto listed = get(api("/astrologers")).body["astrologers"][0];
    EXPECT_EQ(listed["rating"], 5.0);
    EXPECT_EQ(listed["reviews"], 1);

    // Every movement is in the wallet's history.
    const auto txns = get(api("/wallet"), token).body["txns"];
    json amounts = json::array();
    for (const auto &t : txns)
        amounts.push_back(t["amount"]);
    EXPECT_EQ(amounts, json({-10, -10, 25}));
}

TEST_F(AccountRoutes, StartingNeedsOneMinutesMoneyAndAKnownAstrologer)
{
    const auto token = signUp("Asha", "asha@example.in");
    const auto astrologer = makeAstrologer("guru@example.in", 1000, true);
    post(api("/wallet/topup"), {{"amount", 9.99}}, token);
    const auto short_ = post(api("/consults/start"), {{"astrologer_id", astrologer}}, token);
    EXPECT_EQ(short_.status, 402);
    EXPECT_EQ(short_.body["detail"], "Your balance does not cover one minute with this "
                                     "astrologer. Add money to your wallet.");
    const auto unknown = post(api("/consults/start"), {{"astrologer_id", astrologer + 100}}, token);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.body["detail"], "There is no such astrologer.");
    const auto guru = post(api("/account/login"),
                           {{"email_or_phone", "guru@example.in"}, {"password", "secret1"}})
                          .body.value("token", "");
    EXPECT_EQ(post(api("/consults/start"), {{"astrologer_id", astrologer}}, guru).status, 422);
}

// Leave a message costs nothing while the sides miss each other; once the astrologer has
// answered, the first moment both are there starts the bill, which pauses when the astrologer
// goes away, and the seeker's chat is told so.
TEST_F(AccountRoutes, LeaveAMessageIsBilledOnlyWhileBothAreThere)
{
    const auto token = signUp("Asha", "asha@example.in");
    post(api("/wallet/topup"), {{"amount", 100}}, token);
    const auto astrologer = makeAstrologer("guru@example.in", 1000, false);
    const auto started = post(api("/consults/start"), {{"astrologer_id", astrologer}}, token);
    ASSERT_EQ(started.status, 200) << started.raw;
    EXPECT_EQ(started.body["consult"]["status"], "active"); // not over: the seeker may write
    EXPECT_EQ(started.body["consult"]["state"], "waiting");
    EXPECT_EQ(started.body["consult"]["billing"], "waiting");
    EXPECT_EQ(started.body["consult"]["astrologer_present"], false);
    EXPECT_EQ(started.body["consult"]["minutes"], 0);
    const auto id = started.body["consult"]["id"].get<store::Id>();
    const auto path = api("/consults/" + std::to_string(id));
    ASSERT_EQ(post(path + "/message", {{"text", "Namaste"}}, token).status, 200);

    now += 3600;
    accounts->setOnline(astrologer, true, now);
    const auto answered = accounts->postMessage(id, astrologer, store::Party::Astrologer,
                                                "Namaste, tell me your question", 0, now);
    EXPECT_EQ(answered.consult.state, "waiting"); // the seeker is away
    EXPECT_EQ(answered.consult.astrologerLastRead, answered.messages.back().id);
    EXPECT_EQ(answered.consult.cost, 0);

    // The seeker reading it while the astrologer is there makes it live.
    now += 5;
    const auto live = get(path + "?after=" + std::to_string(answered.messages[0].id), token).body;
    EXPECT_EQ(live["consult"]["state"], "active");
    EXPECT_EQ(live["consult"]["billing"], "running");
    EXPECT_EQ(live["consult"]["astrologer_present"], true);
    EXPECT_EQ(live["consult"]["minutes"], 1);
    ASSERT_EQ(live["messages"].size(), 1u);
    EXPECT_EQ(live["messages"][0]["sender"], "astro");

    // The astrologer stops calling: one more minute, then a pause the chat can show.
    now += 200;
    const auto paused = get(path, token).body["consult"];
    EXPECT_EQ(paused["billing"], "paused");
    EXPECT_EQ(paused["astrologer_present"], false);
    EXPECT_EQ(paused["minutes"], 2);
    EXPECT_EQ(paused["cost"], 20);
    // The astrologer's share after the 30 % commission.
    EXPECT_EQ(accounts->consultsOf(astrologer, store::Party::Astrologer, now)[0].earning, 1400);
}

// Polls, ends and messages racing at the same instant bill each minute once.
TEST_F(AccountRoutes, RacingPollEndAndMessageBillOnce)
{
    const auto token = signUp("Asha", "asha@example.in");
    post(api("/wallet/topup"), {{"amount", 100}}, token);
    const auto astrologer = makeAstrologer("guru@example.in", 1000, true);
    for (int round = 0; round < 3; ++round) {
        accounts->setOnline(astrologer, true, now);
        const auto started = post(api("/consults/start"), {{"astrologer_id", astrologer}}, token);
        ASSERT_EQ(started.status, 200) << started.raw;
        const auto path =
            api("/consults/" + std::to_string(started.body["consult"]["id"].get<long long>()));
        now += 100; // both sides call
        get(path, token);
        consoleCalls(astrologer);
        now += 50; // three started minutes
        std::vector<std::thread> racers;
        std::atomic<int> failures{0};
        for (int i = 0; i < 9; ++i)
            racers.emplace_back([&, i] {
                Answer answer;
                if (i % 3 == 0)
                    answer = get(path, token);
                else if (i % 3 == 1)
                    answer = post(path + "/end", json::object(), token);
                else
                    answer = post(path + "/message", {{"text", "hello"}}, token);
                if (answer.status != 200 && answer.status != 409)
                    ++failures;
            });
        for (auto &racer : racers)
            racer.join();
        EXPECT_EQ(failures, 0);
        now += 600; // nothing more once ended
        const auto ended = get(path, token).body["consult"];
        EXPECT_EQ(ended["status"], "ended");
        EXPECT_EQ(ended["minutes"], 3);
        EXPECT_EQ(ended["cost"], 30);
    }
    const auto wallet = get(api("/wallet"), token).body;
    EXPECT_EQ(wallet["balance"], 10);
    int consultRows = 0;
    for (const auto &t : wallet["txns"])
        consultRows += t["kind"] == "consult";
    EXPECT_EQ(consultRows, 9); // each: its first minute, the second, then the racers' third
}

// The client sends one random key per user action: a retry whose first answer was lost pays
// nothing more and gets that answer, however late; the key with another request is 422.
TEST_F(AccountRoutes, ARepeatedPurchaseKeyPaysOnceAndAnswersTheSame)
{
    const auto token = signUp("Asha", "asha@example.in");
    const auto astrologer = makeAstrologer("guru@example.in", 1000, true);
    const json person{{"name", "Asha"}, {"dob", "1990-05-17"}, {"tob", "08:30"}, {"city", "Delhi"}};
    struct Step
    {
        std::string path;
        json body;
        json otherBody;
    };
    const std::vector<Step> steps{
        {"/wallet/topup", {{"amount", 500}}, {{"amount", 600}}},
        {"/reports/4/buy", person, {{"name", "Ravi"}, {"dob", "1990-05-17"}, {"city", "Delhi"}}},
        {"/consults/start", {{"astrologer_id", astrologer}}, {{"astrologer_id", astrologer + 1}}}};
    for (const auto &step : steps) {
        const auto first = postKeyed(api(step.path), step.body, token, "k" + step.path);
        ASSERT_EQ(first.status, 200) << step.path << first.raw;
        now += 30;
        const auto again = postKeyed(api(step.path), step.body, token, "k" + step.path);
        EXPECT_EQ(again.status, 200) << step.path;
        EXPECT_EQ(again.raw, first.raw) << step.path;
        const auto reused = postKeyed(api(step.path), step.otherBody, token, "k" + step.path);
        EXPECT_EQ(reused.status, 422) << step.path << reused.raw;
        EXPECT_EQ(reused.body["detail"],
                  "This Idempotency-Key was already used for another request.");
    }
    const auto wallet = get(api("/wallet"), token).body;
    EXPECT_EQ(wallet["balance"], 500 - 199 - 10); // one top-up, one report, one minute
    EXPECT_EQ(wallet["txns"].size(), 3u);
    EXPECT_EQ(get(api("/consults"), token).body["consults"].size(), 1u);

    for (const auto &bad : {std::string(256, 'k'), std::string("two words")})
        EXPECT_EQ(postKeyed(api("/wallet/topup"), {{"amount", 1}}, token, bad).status, 400);
}

TEST_F(AccountRoutes, RacingRequestsWithOneKeyBuyOnce)
{
    const auto token = signUp("Asha", "asha@example.in");
    post(api("/wallet/topup"), {{"amount", 1000}}, token);
    const json person{{"name", "Asha"}, {"dob", "1990-05-17"}, {"tob", "08:30"}, {"city", "Delhi"}};
    constexpr int kRacers = 8;
    std::vector<Answer> answers(kRacers);
    std::vector<std::thread> racers;
    for (int i = 0; i < kRacers; ++i)
        racers.emplace_back(
            [&, i] { answers[i] = postKeyed(api("/reports/1/buy"), person, token, "buy-once"); });
    for (auto &racer : racers)
        racer.join();
    for (const auto &answer : answers) {
        EXPECT_EQ(answer.status, 200) << answer.raw;
        EXPECT_EQ(answer.body, answers[0].body);
    }
    EXPECT_EQ(answers[0].body["balance"], 501);
    EXPECT_EQ(get(api("/reports"), token).body["orders"].size(), 1u);
    EXPECT_EQ(get(api("/wallet"), token).body["balance"], 501);
}

class PayLinks : public AccountServerTest
{
protected:
    PayLinks() : AccountServerTest({.payments = http::AccountSettings::Payments::TestPage}) {}
};

// Behind a TLS proxy the payment link is https, with the host the client asked for.
TEST_F(PayLinks, ThePayUrlKeepsTheClientsSchemeAndHost)
{
    const auto token = signUp("Asha", "asha@example.in");
    auto payUrl = [&](httplib::Headers headers) {
        extraHeaders = std::move(headers);
        return post(api("/wallet/topup"), {{"amount", 100}}, token)
            .body["pay_url"]
            .get<std::string>();
    };
    EXPECT_EQ(payUrl({{"Host", "astro.example.in"},
                      {"X-Forwarded-For", "203.0.113.7"},
                      {"X-Forwarded-Proto", "https"}})
                  .rfind("https://astro.example.in/pay/", 0),
              0u);
    EXPECT_EQ(payUrl({{"Host", "astro.example.in"}}).rfind("http://astro.example.in/pay/", 0), 0u);
}

class PublicPayLinks : public AccountServerTest
{
protected:
    PublicPayLinks()
        : AccountServerTest({.payments = http::AccountSettings::Payments::TestPage,
                             .publicUrl = "https://pay.example.in"})
    {
    }
};

TEST_F(PublicPayLinks, ThePayUrlStartsWithThePublicAddress)
{
    const auto token = signUp("Asha", "asha@example.in");
    const auto url =
        post(api("/wallet/topup"), {{"amount", 100}}, token).body["pay_url"].get<std::string>();
    EXPECT_EQ(url.rfind("https://pay.example.in/pay/", 0), 0u) << url;
}

TEST_F(AccountRoutes, AdminCommandMakesAnAccountAnAstrologer)
{
    signUp("Guru", "guru@example.in", "9000000001");
    std::FILE *sink = std::tmpfile();
    EXPECT_EQ(http::runAdmin({"astrologer", "add", "--data", folder, "--account", "nobody@x.in",
                              "--name", "N", "--rate", "10"},
                             folder, sink, sink),
              1);
    EXPECT_EQ(http::runAdmin({"astrologer", "add", "--data", folder, "--account", "9000000001",
                              "--rate", "10"},
                             folder, sink, sink),
              2);
    EXPECT_EQ(
        http::runAdmin(
            {"astrologer",  "add",          "--data",       folder, "--account", "GURU@example.in",
             "--name",      "Acharya Guru", "--rate",       "12.5", "--skills",  "Vedic, KP",
             "--languages", "Hindi",        "--experience", "14",   "--photo",   "/static/guru.png",
             "--online",    "yes"},
            folder, sink, sink),
        0);
    std::fclose(sink);
    const auto listed = get(api("/astrologers")).body["astrologers"];
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], json({{"id", accountOf("guru@example.in")},
                               {"name", "Acharya Guru"},
                               {"photo", "/static/guru.png"},
                               {"online", true},
                               {"skills", "Vedic, KP"},
                               {"languages", "Hindi"},
                               {"experience", 14},
                               {"rating", nullptr},
                               {"reviews", 0},
                               {"rate", 12.5},
                               {"bio", ""}}));
    const auto token = post(api("/account/login"),
                            {{"email_or_phone", "guru@example.in"}, {"password", "secret1"}})
                           .body["token"];
    EXPECT_EQ(get(api("/account"), token).body["me"]["astrologer"]["name"], "Acharya Guru");

    // The astrologer writes their own profile; the admin adding them again with a new rate
    // changes the rate and what else is given, nothing more.
    ASSERT_EQ(post(api("/pro/profile"),
                   {{"bio", "Thirty years"}, {"languages", "Hindi, Tamil"}, {"skills", "Prashna"}},
                   token)
                  .status,
              200);
    sink = std::tmpfile();
    EXPECT_EQ(http::runAdmin({"astrologer", "add", "--data", folder, "--account", "guru@example.in",
                              "--name", "Acharya Guru", "--rate", "15"},
                             folder, sink, sink),
              0);
    std::fclose(sink);
    const auto again = get(api("/astrologers")).body["astrologers"][0];
    EXPECT_EQ(again["rate"], 15);
    EXPECT_EQ(again["photo"], "/static/guru.png");
    EXPECT_EQ(again["experience"], 14);
    EXPECT_EQ(again["skills"], "Prashna");
    EXPECT_EQ(again["languages"], "Hindi, Tamil");
    EXPECT_EQ(again["bio"], "Thirty years");
}

} // namespace
