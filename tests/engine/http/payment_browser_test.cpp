// The payment page in a real browser: headless Chromium, driven over its DevTools pipe,
// opens the pay_url and presses "Pay"; the wallet then shows the credit, once.
#include "account_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Handed to posix_spawn so Chromium runs with the test's environment.
extern char **environ;

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

std::optional<std::string> findProgram(const std::string &name)
{
    // PATH entries are tried in order; without PATH only /usr/bin is searched.
    std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin");
    for (std::string folder; std::getline(path, folder, ':');) {
        const auto candidate = std::filesystem::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return std::nullopt;
}

// A descriptor at 10 or above, so that placing it at 3 or 4 in the child never collides.
int highDescriptor(int fd)
{
    // F_DUPFD_CLOEXEC takes the lowest free descriptor at 10 or above and marks it close-on-exec,
    // so it reaches the child only where dup2 places it; the original is closed; -1 if fcntl
    // fails.
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return high;
}

// Chromium with --remote-debugging-pipe: commands go in on its descriptor 3 and answers
// come out on 4, each a JSON text ended by a NUL byte; no WebSocket needed.
class Chromium
{
public:
    // Opens the browser on the page at url with the pipes in place: its descriptor 3 reads what
    // _commands writes, and what it writes to 4 arrives on _answers.
    Chromium(const std::string &program, const std::string &profile, const std::string &url)
    {
        int commands[2];
        int answers[2];
        if (::pipe(commands) != 0 || ::pipe(answers) != 0)
            throw std::runtime_error("no pipe");
        // If a pipe came back as 3 and 4, placing one end at 3 could close the other before it was
        // copied; above 10, no end is overwritten.
        const int childIn = highDescriptor(commands[0]);
        _commands = highDescriptor(commands[1]);
        _answers = highDescriptor(answers[0]);
        const int childOut = highDescriptor(answers[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // dup2 leaves the new descriptors 3 and 4 without close-on-exec, so the browser inherits
        // exactly those two ends.
        posix_spawn_file_actions_adddup2(&actions, childIn, 3);
        posix_spawn_file_actions_adddup2(&actions, childOut, 4);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // A profile folder of its own keeps runs apart; the URL is the first page it opens.
        std::vector<std::string> arguments{program,
                                           "--headless",
                                           "--no-sandbox", // the tests may run as root
                                           "--disable-gpu",
                                           "--no-first-run",
                                           "--disable-extensions",
                                           "--remote-debugging-pipe",
                                           "--user-data-dir=" + profile,
                                           url};
        std::vector<char *> argv;
        for (auto &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int failed =
            ::posix_spawn(&_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(childIn);
        ::close(childOut);
        if (failed)
            throw std::runtime_error("cannot start " + program);
    }
    // Asks the browser to close, so that its helper processes go with it; kills it if it
    // has not gone within five seconds.
    ~Chromium()
    {
        // The trailing NUL frames the command, as every message on the pipe is framed; the answer
        // is never read.
        const std::string close =
            json{{"id", ++_lastId}, {"method", "Browser.close"}}.dump() + '\0';
        // When the write fails, as for a browser already gone, there is no wait: it goes straight
        // to kill and reap.
        const bool asked = ::write(_commands, close.data(), close.size()) > 0;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        bool gone = false;
        // Checks every 50 ms; waitpid reaps the browser as soon as it has exited.
        while (asked && !gone && std::chrono::steady_clock::now() < deadline) {
            gone = ::waitpid(_pid, nullptr, WNOHANG) == _pid;
            std::this_thread::sleep_for(50ms);
        }
        ::close(_commands);
        ::close(_answers);
        if (!gone) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
    }

    // Sends a command and waits for its answer's "result"; events on the way are skipped.
    json send(const std::string &method, json params = json::object(),
              const std::string &session = "")
    {
        // Ids rise with every command, the close in the destructor included; a session id sends
        // the command to the attached page.
        json command{{"id", ++_lastId}, {"method", method}, {"params", std::move(params)}};
        if (!session.empty())
            command["sessionId"] = session;
        const auto text = command.dump() + '\0';
        // A partial write counts as a failure.
        if (::write(_commands, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("Chromium stopped reading");
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            // Messages that are not JSON, or events with no id (read as -1), or answers to earlier
            // ids, do not match _lastId and are skipped.
            const auto message = json::parse(nextMessage(deadline), nullptr, false);
            if (message.is_object() && message.value("id", -1) == _lastId) {
                if (message.contains("error"))
                    throw std::runtime_error(method + ": " + message["error"].dump());
                return message["result"];
            }
        }
        throw std::runtime_error("no answer to " + method);
    }

    // Evaluates a script in the page until it gives a non-empty text, or times out.
    std::string waitForText(const std::string &session, const std::string &script)
    {
        // Tries every 100 ms for up to 30 s; on time-out it gives "" and the caller's checks on
        // the text fail.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto result = send("Runtime.evaluate",
                                     {{"expression", script}, {"returnByValue", true}}, session);
            // returnByValue puts the string in result.result.value; a missing or non-string value
            // counts as not ready yet.
            const auto value = result["result"].value("value", json());
            if (value.is_string() && !value.get<std::string>().empty())
                return value.get<std::string>();
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }

private:
    // Gives the next NUL-ended message, reading the pipe only when _buffer holds no whole one;
    // bytes past the NUL stay for the next call.
    std::string nextMessage(std::chrono::steady_clock::time_point deadline)
    {
        for (;;) {
            if (const auto end = _buffer.find('\0'); end != std::string::npos) {
                auto message = _buffer.substr(0, end);
                _buffer.erase(0, end + 1);
                return message;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{.fd = _answers, .events = POLLIN, .revents = 0};
            // Waits only for the time left; a passed deadline or a poll with nothing ready throws.
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                throw std::runtime_error("Chromium is silent");
            char chunk[65536];
            const auto got = ::read(_answers, chunk, sizeof chunk);
            // 0 is end of file, once the browser has closed its end.
            if (got <= 0)
                throw std::runtime_error("Chromium closed its pipe");
            _buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    pid_t _pid = -1;
    int _commands = -1;
    int _answers = -1;
    // Id of the last command sent, the one send waits for.
    int _lastId = 0;
    // Bytes read from the pipe but not yet returned as a message.
    std::string _buffer;
};

// The account server fixture with payments set to the built-in test page.
class PaymentPage : public AccountServerTest
{
protected:
    PaymentPage() : AccountServerTest({.payments = http::AccountSettings::Payments::TestPage}) {}
};

TEST_F(PaymentPage, PressingPayInChromiumCreditsTheWalletOnce)
{
    const auto program = findProgram("chromium");
    // Without Chromium on PATH the test fails rather than skips.
    ASSERT_TRUE(program) << "Debian's chromium is needed for this test: run scripts/setup "
                            "(apt-get install chromium).";
    const auto token = signUp("Asha", "asha@example.in");
    const auto topup = post("/api/v1/astro/wallet/topup", {{"amount", 500}}, token);
    ASSERT_EQ(topup.status, 200) << topup.raw;
    const auto payUrl = topup.body["pay_url"].get<std::string>();
    // With no proxy in front, pay_url names the server's own http address.
    ASSERT_EQ(payUrl.rfind("http://127.0.0.1:" + std::to_string(server.port()) + "/pay/", 0), 0u)
        << payUrl;
    EXPECT_EQ(get("/api/v1/astro/wallet", token).body["balance"], 0);

    Chromium browser(*program, folder + "/chromium-profile", payUrl);
    std::string target;
    const auto targets = browser.send("Target.getTargets");
    // Of the listed targets, the last page wins; attaching with flatten gives a session id that
    // page commands carry.
    for (const auto &info : targets["targetInfos"])
        if (info["type"] == "page")
            target = info["targetId"];
    ASSERT_FALSE(target.empty());
    const std::string session = browser.send(
        "Target.attachToTarget", {{"targetId", target}, {"flatten", true}})["sessionId"];

    // The script returns the page's text only once the pay element exists, so loading is waited
    // out.
    const auto page = browser.waitForText(
        session, "document.getElementById('pay') ? document.body.innerText : ''");
    EXPECT_NE(page.find("Test payment provider"), std::string::npos) << page;
    EXPECT_NE(page.find("no real money"), std::string::npos) << page;
    // The amount must appear in rupees with the ₹ sign.
    EXPECT_NE(page.find("\u20B9500"), std::string::npos) << page;
    EXPECT_NE(page.find("Cancel"), std::string::npos) << page;

    browser.send("Runtime.evaluate", {{"expression", "document.getElementById('pay').click()"}},
                 session);
    const auto paid = browser.waitForText(
        session, "document.getElementById('state') ? document.body.innerText : ''");
    EXPECT_NE(paid.find("Payment received"), std::string::npos) << paid;
    // Read through the API, not the page: the wallet holds the 500 once.
    EXPECT_EQ(get("/api/v1/astro/wallet", token).body["balance"], 500);

    // Sending the form again (reload, back and Pay) credits nothing more.
    browser.send("Page.navigate", {{"url", payUrl}}, session);
    // Right after navigating, the current page is still the form's result at a path ending in
    // /pay, so the script returns '' until the pay page has loaded again.
    const auto again = browser.waitForText(
        session, "location.pathname.endsWith('/pay') ? '' : document.body.innerText");
    EXPECT_NE(again.find("paid"), std::string::npos) << again;
    // Posts the form again straight to the server, as a resubmission would.
    const auto repeat = call("POST", payUrl.substr(payUrl.find("/pay/")) + "/pay");
    EXPECT_NE(repeat.raw.find("Already paid"), std::string::npos);
    const auto wallet = get("/api/v1/astro/wallet", token).body;
    EXPECT_EQ(wallet["balance"], 500);
    // One transaction only: the second submission added none.
    ASSERT_EQ(wallet["txns"].size(), 1u);
    EXPECT_EQ(wallet["txns"][0]["kind"], "topup");
}

TEST_F(PaymentPage, CancelledOrUnknownPagesCreditNothing)
{
    const auto token = signUp("Asha", "asha@example.in");
    const auto payUrl = post("/api/v1/astro/wallet/topup", {{"amount", 250}}, token)
                            .body["pay_url"]
                            .get<std::string>();
    // The page's path, "/pay/<id>", for direct requests without a browser.
    const auto path = payUrl.substr(payUrl.find("/pay/"));
    EXPECT_NE(get(path).raw.find("Test payment provider"), std::string::npos);
    EXPECT_NE(call("POST", path + "/cancel").raw.find("Payment cancelled"), std::string::npos);
    // A cancelled page refuses payment with 409.
    EXPECT_EQ(call("POST", path + "/pay").status, 409);
    // A well-formed id that matches no page gives 404.
    EXPECT_EQ(get("/pay/0123456789abcdef0123456789abcdef").status, 404);
    // An id containing a quote and encoded spaces finds no page either.
    EXPECT_EQ(call("POST", "/pay/'%20OR%201=1/pay").status, 404);
    // A page left open past its time no longer takes the payment.
    const auto late = post("/api/v1/astro/wallet/topup", {{"amount", 100}}, token)
                          .body["pay_url"]
                          .get<std::string>();
    // Moves the fixture's clock past the default payment lifetime, so the page opened just before
    // has expired.
    now += http::AccountSettings{}.paymentSeconds;
    EXPECT_EQ(call("POST", late.substr(late.find("/pay/")) + "/pay").status, 409);
    // Neither the cancelled 250 nor the expired 100 was credited.
    EXPECT_EQ(get("/api/v1/astro/wallet", token).body["balance"], 0);
}

} // namespace

namespace {

// A retried top-up opens no second payment: the same page, with the first answer.
TEST_F(PaymentPage, ARepeatedTopUpKeyOpensOnePayment)
{
    const auto token = signUp("Asha", "asha@example.in");
    // The key "t-1" marks this top-up; a retry with the same key is the same action.
    const auto first = postKeyed("/api/v1/astro/wallet/topup", {{"amount", 250}}, token, "t-1");
    ASSERT_EQ(first.status, 200) << first.raw;
    // Ten seconds later, as a client's retry would come.
    now += 10;
    const auto again = postKeyed("/api/v1/astro/wallet/topup", {{"amount", 250}}, token, "t-1");
    EXPECT_EQ(again.status, 200);
    // The retry gets the first answer byte for byte, so the same pay_url and payment id.
    EXPECT_EQ(again.raw, first.raw);
    const auto other = postKeyed("/api/v1/astro/wallet/topup", {{"amount", 250}}, token, "t-2");
    // A new key is a new action with a payment of its own.
    EXPECT_NE(other.body["payment_id"], first.body["payment_id"]); // another action
}

} // namespace
