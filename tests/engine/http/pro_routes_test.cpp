// The astrologer's routes through a real server: the console, going online, the profile and
// the astrologer's side of a consultation.
#include "account_server.h"

#include <string>

namespace {

using nlohmann::json;

// Every route under test shares this prefix.
std::string api(const std::string &path)
{
    return "/api/v1/astro" + path;
}

class ProRoutes : public AccountServerTest
{
protected:
    // Returns an empty token when the sign-in fails, so later calls go out unauthenticated.
    std::string login(const std::string &email)
    {
        return post(api("/account/login"), {{"email_or_phone", email}, {"password", "secret1"}})
            .body.value("token", "");
    }
};

TEST_F(ProRoutes, ConsoleCountsUnreadAndEarnsTheShareOfEveryBilledMinute)
{
    const auto seeker = signUp("Asha", "asha@example.in");
    post(api("/wallet/topup"), {{"amount", 100}}, seeker);
    // The astrologer's rate and online flag come from makeAstrologer's arguments.
    makeAstrologer("guru@example.in", 1000, false);
    const auto guru = login("guru@example.in");
    const auto empty = get(api("/pro"), guru);
    ASSERT_EQ(empty.status, 200) << empty.raw;
    // The platform keeps 30 %. Every stat starts at zero before any consultation exists.
    EXPECT_EQ(empty.body["me"]["commission"], 30);
    EXPECT_EQ(empty.body["me"]["stats"],
              json({{"today", 0}, {"earned", 0}, {"consults", 0}, {"gross", 0}, {"minutes", 0}}));
    EXPECT_TRUE(empty.body["active"].empty());

    const auto started = post(
        api("/consults/start"),
        {{"astrologer_id", accountOf("guru@example.in")}, {"seeker", {{"name", "Asha"}}}}, seeker);
    // The id is turned into text to build the consultation paths.
    const auto id = std::to_string(started.body["consult"]["id"].get<long long>());
    post(api("/consults/" + id + "/message"), {{"text", "Namaste"}}, seeker);
    post(api("/consults/" + id + "/message"), {{"text", "Will I move abroad?"}}, seeker);
    // Ten minutes pass with no astrologer answer, and the cost stays 0 below.
    now += 600; // waiting costs nothing
    const auto waiting = get(api("/pro"), guru).body["active"];
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0]["state"], "waiting");
    EXPECT_EQ(waiting[0]["unread"], 2);
    EXPECT_EQ(waiting[0]["last"]["text"], "Will I move abroad?");
    EXPECT_EQ(waiting[0]["customer"], "Asha");
    EXPECT_EQ(waiting[0]["seeker"]["name"], "Asha");
    EXPECT_EQ(waiting[0]["cost"], 0);

    // Reading the chat reads the messages; the first answer starts the bill.
    const auto path = api("/pro/consults/" + id);
    EXPECT_EQ(get(path + "?after=0", guru).body["messages"].size(), 2u);
    // Fetching the messages from after=0 marks both seeker messages read.
    EXPECT_EQ(get(api("/pro"), guru).body["active"][0]["unread"], 0);
    // Online, and answering while the seeker's chat is open.
    ASSERT_EQ(post(api("/pro/online"), {{"online", true}}, guru).status, 200);
    get(api("/consults/" + id), seeker);
    const auto answered = post(path + "/message", {{"text", "Namaste, Asha"}}, guru);
    ASSERT_EQ(answered.status, 200) << answered.raw;
    // The first astrologer message turns the consultation from waiting to active.
    EXPECT_EQ(answered.body["consult"]["state"], "active");
    EXPECT_EQ(answered.body["messages"].back()["sender"], "astro");
    now += 60;
    post(api("/consults/" + id + "/message"), {{"text", "Thank you"}}, seeker);
    const auto running = get(api("/pro"), guru).body;
    EXPECT_EQ(running["active"][0]["unread"], 1);
    // Only 60 s pass after the answer, yet two minutes are billed. The running minute counts as
    // well, so 2 × 10 gives the cost of 20.
    EXPECT_EQ(running["active"][0]["minutes"], 2);
    EXPECT_EQ(running["active"][0]["cost"], 20);
    // The earning is 20 minus the 30 % commission, which is 14. The stats then hold one
    // consultation with a gross of 20.
    EXPECT_EQ(running["active"][0]["earning"], 14); // 70 % of ₹10 a minute
    EXPECT_EQ(
        running["me"]["stats"],
        json({{"today", 14}, {"earned", 14}, {"consults", 1}, {"gross", 20}, {"minutes", 2}}));

    const auto ended = post(path + "/end", json::object(), guru);
    EXPECT_EQ(ended.body["consult"]["status"], "ended");
    // The top-up of 100 less the 20 billed leaves 80.
    EXPECT_EQ(get(api("/wallet"), seeker).body["balance"], 80);
    post(api("/consults/" + id + "/rate"), {{"rating", 4}, {"review", "Kind"}}, seeker);
    const auto after = get(api("/pro"), guru).body;
    EXPECT_TRUE(after["active"].empty());
    // An ended consultation leaves the active list and appears under recent with the seeker's
    // rating and review.
    ASSERT_EQ(after["recent"].size(), 1u);
    EXPECT_EQ(after["recent"][0]["rating"], 4);
    EXPECT_EQ(after["recent"][0]["review"], "Kind");
    EXPECT_EQ(get(path, guru).body["consult"]["review"], "Kind");

    // "Today" is the Indian date: 18:30 UTC is the next midnight in India.
    now = kAccountsStart + 12 * 3600 - 1; // 23:59:59 IST
    EXPECT_EQ(get(api("/pro"), guru).body["me"]["stats"]["today"], 14);
    now += 1;
    const auto tomorrow = get(api("/pro"), guru).body["me"]["stats"];
    EXPECT_EQ(tomorrow["today"], 0);
    EXPECT_EQ(tomorrow["earned"], 14);
}

// A seeker asking for the console gets 403 and no token gets 401.
TEST_F(ProRoutes, OnlyTheConsultationsOwnAstrologerMayUseIt)
{
    const auto seeker = signUp("Asha", "asha@example.in");
    post(api("/wallet/topup"), {{"amount", 100}}, seeker);
    const auto guru = makeAstrologer("guru@example.in", 500, true);
    makeAstrologer("other@example.in", 500, true);
    const auto started = post(api("/consults/start"), {{"astrologer_id", guru}}, seeker);
    const auto path =
        api("/pro/consults/") + std::to_string(started.body["consult"]["id"].get<long long>());

    const auto notAstrologer = get(api("/pro"), seeker);
    EXPECT_EQ(notAstrologer.status, 403);
    EXPECT_EQ(notAstrologer.body["detail"],
              "This account is not an astrologer's. Ask the admin to add you.");
    // A seeker is refused the astrologer's view of their own consultation.
    EXPECT_EQ(get(path, seeker).status, 403);
    EXPECT_EQ(get(api("/pro")).status, 401);
    const auto other = login("other@example.in");
    // Another astrologer gets 404, not 403, on reading, messaging and ending. The consultation's
    // existence is not revealed to them.
    for (const auto &answer : {get(path, other), post(path + "/message", {{"text", "hi"}}, other),
                               post(path + "/end", json::object(), other)}) {
        EXPECT_EQ(answer.status, 404) << answer.raw;
        EXPECT_EQ(answer.body["detail"], "There is no such consultation.");
    }
    // The id is the last path segment. After the refused attempts the seeker still sees the
    // consultation active.
    EXPECT_EQ(
        get(api("/consults/") + path.substr(path.rfind('/') + 1), seeker).body["consult"]["status"],
        "active");
}

TEST_F(ProRoutes, OnlineSwitchAndProfileTextsAreValidatedAndShownToSeekers)
{
    makeAstrologer("guru@example.in", 500, false);
    const auto guru = login("guru@example.in");
    const auto online = post(api("/pro/online"), {{"online", true}}, guru);
    ASSERT_EQ(online.status, 200) << online.raw;
    EXPECT_EQ(online.body["me"]["online"], true);
    EXPECT_EQ(get(api("/astrologers")).body["astrologers"][0]["online"], true);
    // The online flag must be a JSON boolean, so a string is a 400.
    EXPECT_EQ(post(api("/pro/online"), {{"online", "yes"}}, guru).status, 400);

    struct Case
    {
        json body;
        int status;
    };
    // Each length is one over its limit: 2000 for the bio, 300 for languages and skills, and
    // over-length input is a 422. A value of the wrong type is a 400.
    for (const auto &c : {
             Case{{{"bio", std::string(2001, 'x')}}, 422},
             Case{{{"languages", std::string(301, 'x')}}, 422},
             Case{{{"skills", std::string(301, 'x')}}, 422},
             Case{{{"bio", 5}}, 400},
         })
        EXPECT_EQ(post(api("/pro/profile"), c.body, guru).status, c.status) << c.body.dump();
    // None of the refused saves changed the stored bio.
    EXPECT_EQ(get(api("/pro"), guru).body["me"]["bio"], "");

    // Counted in characters: 2,000 Devanagari letters fit.
    std::string bio;
    // Each letter is three bytes in UTF-8, so 6000 bytes pass a limit counted in characters.
    for (int k = 0; k < 2000; ++k)
        bio += "\u0905";
    const auto saved =
        post(api("/pro/profile"),
             {{"bio", bio}, {"languages", " Hindi, English "}, {"skills", "KP"}}, guru);
    ASSERT_EQ(saved.status, 200) << saved.raw;
    // Surrounding spaces are trimmed before saving.
    EXPECT_EQ(saved.body["me"]["languages"], "Hindi, English");
    const auto listed = get(api("/astrologers")).body["astrologers"][0];
    EXPECT_EQ(listed["bio"], bio);
    EXPECT_EQ(listed["skills"], "KP");
}

} // namespace
