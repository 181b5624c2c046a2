// The help service through the router: topics, the assistant, tickets and the Help Center.
#include "help/help_index.h"
#include "help/help_topics.h"
#include "help/ticket_store.h"
#include "http/help_routes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace {

using nlohmann::json;

// Each test gets a fresh temporary data folder and a fake clock. reopen builds a new router and
// service over that folder, so persistence across a restart can be checked.
class HelpRoutes : public testing::Test
{
protected:
    HelpRoutes() { reopen(); }

    // A new service on the same data folder, as after a restart of the engine.
    void reopen()
    {
        // The router is replaced first so the routes added below bind to the new service and not
        // the old one.
        router = http::Router();
        // The clock is a lambda that reads now, so tests move time by changing now instead of
        // waiting.
        service = std::make_unique<http::HelpService>(dir.path().toStdString(),
                                                      [this] { return now.load(); });
        http::addHelpRoutes(router, *service);
    }

    http::Response call(const std::string &method, const std::string &path,
                        const std::string &body = {}, const std::string &address = "10.0.0.1")
    {
        http::Request request{
            .method = method, .path = path, .body = body, .remoteAddress = address};
        // Only one name=value pair after '?' is split off into the query, and the part before it
        // becomes request.path.
        const auto query = path.find('?');
        if (query != std::string::npos) {
            request.path = path.substr(0, query);
            const auto pair = path.substr(query + 1);
            const auto equals = pair.find('=');
            request.query.emplace(pair.substr(0, equals), pair.substr(equals + 1));
        }
        return router.dispatch(request);
    }

    http::Response ask(const json &body, const std::string &address = "10.0.0.1")
    {
        return call("POST", "/api/v1/help/ask", body.dump(), address);
    }
    http::Response ticket(const json &body, const std::string &address = "10.0.0.1")
    {
        return call("POST", "/api/v1/help/ticket", body.dump(), address);
    }

    // dir and now are declared before service, so they exist when the constructor calls reopen and
    // outlive the service whose clock reads now.
    QTemporaryDir dir;
    // A fixed starting time lets a stored ticket's created time be compared exactly.
    std::atomic<std::int64_t> now{1'780'000'000};
    http::Router router;
    std::unique_ptr<http::HelpService> service;
};

TEST_F(HelpRoutes, TopicsCoverEveryScreenInThePagesFormat)
{
    const auto answer = call("GET", "/api/v1/help/app/astro");
    ASSERT_EQ(answer.status, 200);
    const auto &topics = answer.body["topics"];
    std::set<std::string> ids;
    for (const auto &topic : topics) {
        const auto id = topic["id"].get<std::string>();
        EXPECT_TRUE(ids.insert(id).second) << "twice: " << id;
        for (const auto *key : {"icon", "title", "summary", "purpose"})
            EXPECT_FALSE(topic.value(key, "").empty()) << id << " " << key;
        EXPECT_GE(topic["steps"].size(), 2u) << id;
        EXPECT_LE(topic["steps"].size(), 5u) << id;
        EXPECT_FALSE(topic["tags"].empty()) << id;
        // The listed topics carry no i18n key; the lang query chooses the text instead.
        EXPECT_FALSE(topic.contains("i18n")) << id;
    }
    for (const auto *screen :
         {"derad-udi",     "astro",    "muhurta",  "remedies", "deep-report",
          "apps-overview", "people",   "kundli",   "reports",  "varshaphal",
          "milan",         "pdf",      "panchang", "calendar", "medini",
          "horoscope",     "account",  "consult",  "chat",     "astrologer-console",
          "profile-link",  "language", "help"})
        EXPECT_TRUE(ids.contains(screen)) << screen;

    const auto hindi = call("GET", "/api/v1/help/app/astro?lang=hi").body["topics"];
    EXPECT_EQ(hindi[0]["title"], "रेडर ऐप");
    // A field the Hindi text lacks comes back in English, equal to the English listing's field.
    EXPECT_EQ(hindi[0]["tips"], topics[0]["tips"]); // not written in Hindi: English

    EXPECT_EQ(call("GET", "/api/v1/help/app/other").status, 404);
}

struct AskCase
{
    const char *question;
    const char *lang;
    const char *firstSource;
    const char *answerHas; // quoted from that topic, in the language the topic has
};

// Combines the fixture with a parameter, so each AskCase runs against its own fresh service.
class AskAnswers : public HelpRoutes, public testing::WithParamInterface<AskCase>
{
};

TEST_P(AskAnswers, QuotesTheBestTopicAsTheFirstSource)
{
    const auto &c = GetParam();
    const auto answer = ask({{"app", "astro"}, {"question", c.question}, {"lang", c.lang}});
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body["matched"], true);
    ASSERT_FALSE(answer.body["sources"].empty());
    // At most three sources come back, and the first must be the expected topic.
    EXPECT_LE(answer.body["sources"].size(), 3u);
    EXPECT_EQ(answer.body["sources"][0]["id"], c.firstSource);
    EXPECT_NE(answer.body["answer"].get<std::string>().find(c.answerHas), std::string::npos)
        << answer.body["answer"];
}

INSTANTIATE_TEST_SUITE_P(
    Questions, AskAnswers,
    testing::Values(AskCase{"How do I match two kundlis for marriage?", "en", "milan", "36 guna"},
                    AskCase{"When is Rahu kalam today?", "en", "panchang",
                            "1. Open the Panchang tab."},
                    AskCase{"CAN I GET A PDF OF MY REPORT", "en", "pdf", "PDF button"},
                    // A screen's own topic ranks above the overview that names every screen.
                    AskCase{"How do I see my kundli", "en", "kundli", "Vimshottari"},
                    // A Hindi question finds the Hindi text of a topic, and the answer is Hindi.
                    AskCase{"कुंडली मिलान कैसे करें", "hi", "milan", "मिलान टैब खोलें"},
                    // Tamil is not written for any topic: the answer falls back to English.
                    AskCase{"best muhurta for griha pravesh", "ta", "muhurta", "Muhurta finder"},
                    // The source titles follow the asked language where the topic has it.
                    AskCase{"marriage matching guna", "hi", "milan", "**कुंडली मिलान**"}));

TEST_F(HelpRoutes, AQuestionNoTopicCoversSaysSoAndSuggestsATicket)
{
    // Made-up words, a question of nothing but common words, and punctuation alone must all count
    // as unmatched.
    for (const auto *question : {"xyzzy quux frobnicate", "how can I do it?", "!!! ???"}) {
        const auto answer = ask({{"question", question}, {"lang", "en"}});
        ASSERT_EQ(answer.status, 200) << question;
        EXPECT_EQ(answer.body["matched"], false) << question;
        EXPECT_TRUE(answer.body["sources"].empty()) << question;
        EXPECT_NE(answer.body["answer"].get<std::string>().find("Contact support"),
                  std::string::npos);
    }
    // The fallback answer follows the asked language and points to a ticket in Hindi.
    const auto hindi = ask({{"question", "xyzzy"}, {"lang", "hi"}});
    EXPECT_NE(hindi.body["answer"].get<std::string>().find("टिकट"), std::string::npos);
}

TEST_F(HelpRoutes, RefusesQuestionsItCannotRead)
{
    EXPECT_EQ(call("POST", "/api/v1/help/ask", "not json").status, 400);
    // A JSON array is refused like text that is not JSON, and so is a question that is not a
    // string; all three give 400.
    EXPECT_EQ(call("POST", "/api/v1/help/ask", "[\"a list\"]").status, 400);
    EXPECT_EQ(ask({{"question", 42}}).status, 400);
    // A blank question, or one over 1000 characters, parses but is refused with 422.
    EXPECT_EQ(ask({{"question", "   "}}).status, 422);
    EXPECT_EQ(ask({{"question", std::string(1001, 'a')}}).status, 422);
    EXPECT_EQ(ask({{"app", "other"}, {"question", "kundli"}}).status, 404);
    // FTS5 query syntax in a question is just text.
    EXPECT_EQ(ask({{"question", "kundli\" OR NEAR(* AND -"}}).status, 200);
}

TEST_F(HelpRoutes, LimitsQuestionsPerAddressAndMinute)
{
    // The default address sends exactly the allowed number of questions, and the next one from it
    // gets 429.
    for (int i = 0; i < http::HelpService::kQuestionsPerMinute; ++i)
        ASSERT_EQ(ask({{"question", "panchang"}}).status, 200) << i;
    const auto refused = ask({{"question", "panchang"}});
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body["detail"], "Too many requests — please try again later.");
    // The count is kept per address, so another address still gets through in the same minute.
    EXPECT_EQ(ask({{"question", "panchang"}}, "10.0.0.2").status, 200);
    // Moving the fake clock 61 seconds takes the first address past the minute, and it is answered
    // again.
    now += 61;
    EXPECT_EQ(ask({{"question", "panchang"}}).status, 200);
}

TEST_F(HelpRoutes, StoresATicketAndAnswersItsNumber)
{
    // A name full of SQL syntax must be stored and read back unchanged.
    const std::string name = "Asha'); DROP TABLE tickets; --";
    const auto answer = ticket({{"app", "astro"},
                                {"name", name},
                                {"contact", " asha@example.com "},
                                {"message", "The PDF does not open. ✓"}});
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body["ok"], true);
    const auto id = answer.body["ticket_id"].get<std::string>();
    EXPECT_EQ(id, "HT-000001");

    reopen(); // the ticket is in the data folder's file, not in memory
    const auto stored = service->tickets.find(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, name);
    // Blanks around the contact are trimmed, and the message keeps its non-ASCII check mark.
    EXPECT_EQ(stored->contact, "asha@example.com");
    EXPECT_EQ(stored->message, "The PDF does not open. ✓");
    EXPECT_EQ(stored->address, "10.0.0.1");
    EXPECT_EQ(stored->created, now.load());
    // A ticket without app or name is still accepted, and numbering continues from the file after
    // the restart.
    EXPECT_EQ(ticket({{"contact", "x@y.z"}, {"message", "again"}}).body["ticket_id"], "HT-000002");
}

TEST_F(HelpRoutes, RefusesATicketWithoutContactOrMessageAndStoresNothing)
{
    // The bad bodies are: missing contact, blank contact, empty message, a 5001-character message,
    // a 201-character contact, and a contact that is not a string.
    const json bad[] = {{{"name", "Asha"}, {"message", "Help"}},
                        {{"name", "Asha"}, {"contact", "   "}, {"message", "Help"}},
                        {{"contact", "asha@example.com"}, {"message", ""}},
                        {{"contact", "asha@example.com"}, {"message", std::string(5001, 'm')}},
                        {{"contact", std::string(201, 'c')}, {"message", "Help"}},
                        {{"contact", 5}, {"message", "Help"}}};
    for (const auto &body : bad) {
        const auto answer = ticket(body);
        EXPECT_TRUE(answer.status == 400 || answer.status == 422) << body.dump().substr(0, 80);
        EXPECT_FALSE(answer.body.contains("ticket_id"));
    }
    // A refused ticket takes no number, so the first accepted one is still HT-000001.
    EXPECT_FALSE(service->tickets.find("HT-000001"));
    EXPECT_EQ(ticket({{"contact", "a@b.c"}, {"message", "ok"}}).body["ticket_id"], "HT-000001");
}

TEST_F(HelpRoutes, LimitsTicketsPerAddressEvenAcrossARestart)
{
    const json body = {{"contact", "a@b.c"}, {"message", "Help"}};
    // kLimit - 1 tickets are sent before the restart and one after, which reaches the limit, so
    // the refusal proves the count was kept in the data folder.
    for (int i = 0; i < help::TicketStore::kLimit - 1; ++i)
        ASSERT_EQ(ticket(body).status, 200) << i;
    reopen();
    ASSERT_EQ(ticket(body).status, 200);
    const auto refused = ticket(body);
    EXPECT_EQ(refused.status, 429);
    EXPECT_FALSE(refused.body.contains("ticket_id"));
    EXPECT_EQ(ticket(body, "10.0.0.9").status, 200);
    // After kWindowSeconds of fake time, the earlier tickets no longer count against the address.
    now += help::TicketStore::kWindowSeconds;
    EXPECT_EQ(ticket(body).status, 200);
}

TEST_F(HelpRoutes, HelpCenterListsTheTopicsAndSearchesThem)
{
    const auto page = call("GET", "/help");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    ASSERT_TRUE(page.bytes);
    // Every topic must appear on the page as an element carrying its id.
    for (const auto &topic : help::topics())
        EXPECT_NE(page.bytes->find("id=\"" + topic["id"].get<std::string>() + "\""),
                  std::string::npos);
    EXPECT_NE(page.bytes->find("Rader: Panchang, Kundli, Milan and consultations"),
              std::string::npos);

    const auto found = *call("GET", "/help?q=muhurta").bytes;
    EXPECT_NE(found.find("id=\"muhurta\""), std::string::npos);
    // A query keeps the matching topics and drops the others.
    EXPECT_EQ(found.find("id=\"remedies\""), std::string::npos);

    const auto hostile = *call("GET", "/help?q=<script>alert(1)</script>").bytes;
    // The query text appears only escaped, never as live markup.
    EXPECT_EQ(hostile.find("<script>"), std::string::npos);
    EXPECT_NE(hostile.find("&lt;script&gt;"), std::string::npos);

    EXPECT_NE(call("GET", "/help?lang=hi").bytes->find("कुंडली मिलान"), std::string::npos);
}

} // namespace

namespace {

// The sample pack is published by copying it: a wrong size in its manifest would make every
// app skip the file.
TEST(HelpContentPack, SampleFilesMatchTheirManifest)
{
    // RADER_SOURCE_DIR is a macro supplied at build time, so the test reads the pack from the
    // source tree.
    const std::filesystem::path root =
        std::filesystem::path(RADER_SOURCE_DIR) / "engine/content/astro";
    std::ifstream manifestFile(root / "manifest.json");
    // With exceptions turned off, a manifest that fails to parse becomes a discarded value, and
    // the is_object check rejects it.
    const auto manifest = json::parse(manifestFile, nullptr, false);
    ASSERT_TRUE(manifest.is_object());
    ASSERT_FALSE(manifest["files"].empty());
    for (const auto &[name, entry] : manifest["files"].items()) {
        const auto file = root / entry["path"].get<std::string>();
        // The byte count in the manifest must equal the file's size on disk.
        EXPECT_EQ(std::filesystem::file_size(file), entry["bytes"].get<std::uintmax_t>()) << name;
        std::ifstream in(file);
        EXPECT_TRUE(json::accept(in)) << name;
        EXPECT_GT(entry["v"].get<std::int64_t>(), 429567) << name; // newer than the app's build
    }
}

} // namespace

// Help describes only what the program has: there is no Vaastu, career or lucky-number
// reading, so no topic (in any language it is written in) promises one.
TEST(HelpTopics, PromiseNoReadingTheProgramLacks)
{
    // Each topic is dumped to JSON and lowered. tolower on unsigned bytes in the default C locale
    // changes only A–Z, so the Devanagari words are searched as written.
    for (const auto &topic : help::topics()) {
        const std::string text = topic.dump();
        std::string lower;
        for (char ch : text)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (const char *missing : {"vaastu", "vastu", "वास्तु", "career", "करियर", "lucky"})
            EXPECT_EQ(lower.find(missing), std::string::npos)
                << topic["id"] << " mentions " << missing;
    }
}
