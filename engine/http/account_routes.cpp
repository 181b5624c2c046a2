#include "http/account_routes.h"

#include "http/astro_inputs.h"
#include "http/fields.h"
#include "http/http_error.h"
#include "pdf/reports.h"
#include "store/billing.h"
#include "store/identity.h"
#include "store/secrets.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <string>

namespace http {

using Json = nlohmann::ordered_json;
using store::Id;
using store::Paise;
using store::Party;

nlohmann::ordered_json rupees(Paise paise)
{
    if (paise % 100 == 0)
        return paise / 100;
    return static_cast<double>(paise) / 100.0;
}

std::string isoUtc(std::int64_t seconds)
{
    const std::time_t time = seconds;
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

namespace {

constexpr char kAstro[] = "/api/v1/astro";
constexpr std::size_t kMaxName = 100;
constexpr std::size_t kMaxPassword = 1024;
constexpr std::size_t kMaxMessage = 4000;
constexpr std::size_t kMaxReview = 1000;
constexpr std::size_t kMaxSeekerDetails = 4096;
constexpr std::size_t kMaxBio = 2000;
constexpr std::size_t kMaxProfileLine = 300; // languages, skills
constexpr Paise kMaxTopup = 100000 * 100;
constexpr std::size_t kMaxRequestKey = 255;

std::size_t characters(const std::string &text)
{
    // UTF-8 (the JSON parser has checked it): count the bytes that start a character.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A text field: absent reads as empty when optional; anything but a string is a 400.
std::string textField(const Json &body, const char *key, std::size_t maxCharacters,
                      bool required = false)
{
    const auto found = body.find(key);
    if (found == body.end() || found->is_null()) {
        if (required)
            throw HttpError(Status::BadRequest, std::string("Please fill in \"") + key + "\".");
        return {};
    }
    if (!found->is_string())
        throw HttpError(Status::BadRequest, std::string("\"") + key + "\" must be text.");
    auto text = found->get<std::string>();
    if (characters(text) > maxCharacters)
        throw HttpError(Status::UnprocessableEntity,
                        std::string("\"") + key + "\" is too long (at most " +
                            std::to_string(maxCharacters) + " characters).");
    return text;
}

// A text a person typed for others to read, kept without control characters.
std::string typedField(const Json &body, const char *key, std::size_t maxCharacters,
                       bool required = false)
{
    return store::typedText(textField(body, key, maxCharacters, required));
}

std::int64_t integerField(const Json &body, const char *key, std::int64_t fallback)
{
    const auto found = body.find(key);
    if (found == body.end() || found->is_null())
        return fallback;
    if (!found->is_number_integer())
        throw HttpError(Status::BadRequest, std::string("\"") + key + "\" must be a whole number.");
    return found->get<std::int64_t>();
}

// An id in the path: digits only.
Id pathId(const Request &request, const char *what)
{
    const auto &text = request.captures.at("id");
    if (text.empty() || text.size() > 15 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw HttpError(Status::BadRequest, std::string("The ") + what + " id must be a number.");
    return std::stoll(text);
}

Id afterParam(const Request &request)
{
    const auto text = request.param("after");
    if (!text || text->empty())
        return 0;
    return parseInteger(*text, "after", 0, 2'000'000'000);
}

bool isHex64(const std::string &token)
{
    return token.size() == 64 && std::all_of(token.begin(), token.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// "online" is the switch while the console keeps calling: it lapses two minutes after.
Json astrologerJson(const store::AstrologerProfile &a, std::int64_t now)
{
    Json rating = nullptr;
    if (a.reviews > 0)
        rating = std::round(10.0 * a.ratingSum / a.reviews) / 10.0;
    return {{"id", a.account},
            {"name", a.name},
            {"photo", a.photo},
            {"online", store::isOnline(a, now)},
            {"skills", a.skills},
            {"languages", a.languages},
            {"experience", a.experience},
            {"rating", rating},
            {"reviews", a.reviews},
            {"rate", rupees(a.rate)},
            {"bio", a.bio}};
}

Json meJson(const store::Me &me, std::int64_t now)
{
    return {{"name", me.name},
            {"email", me.email},
            {"phone", me.phone},
            {"balance", rupees(me.balance)},
            {"astrologer", me.astrologer ? astrologerJson(*me.astrologer, now) : Json(nullptr)}};
}

Json orderJson(const store::Order &o)
{
    return {{"id", o.id},
            {"offer_id", o.offer},
            {"title", o.title},
            {"name", o.name},
            {"dob", o.dob},
            {"tob", o.tob},
            {"city", o.city},
            {"at", isoUtc(o.at)},
            {"pdf", std::string(kAstro) + "/orders/" + std::to_string(o.id) + "/pdf"}};
}

Json messageJson(const store::Message &m)
{
    return {{"id", m.id},
            {"sender", m.sender == Party::Seeker ? "user" : "astro"},
            {"text", m.text},
            {"at", isoUtc(m.at)}};
}

// Billing at the time of the answer: running while both sides are there, paused while one
// is away (the seeker's chat says the astrologer went offline), none while waiting.
const char *billingWord(const store::Consult &c)
{
    if (c.state == "ended")
        return "ended";
    if (c.state == "waiting")
        return "waiting";
    return c.seekerThere && c.astrologerThere ? "running" : "paused";
}

// A waiting consultation is not over for its seeker, who may still write: the client knows
// only "active" and ended, so it reads as active; "state" tells the three apart.
Json consultJson(const store::Consult &c, Party party)
{
    Json json{{"id", c.id},
              {"status", c.state == "ended" ? "ended" : "active"},
              {"state", c.state},
              {"astrologer",
               {{"id", c.astrologer}, {"name", c.astrologerName}, {"photo", c.astrologerPhoto}}},
              {"customer", c.customer},
              {"minutes", c.minutes},
              {"cost", rupees(c.cost)},
              {"rate", rupees(c.rate)}};
    const auto allowed = store::allowedMinutes(c.minutes, c.rate, c.seekerBalance);
    json["allowed_min"] = allowed ? Json(*allowed) : Json(nullptr);
    json["balance"] = rupees(c.seekerBalance);
    json["billing"] = billingWord(c);
    json["astrologer_present"] = c.astrologerThere;
    json["seeker_present"] = c.seekerThere;
    if (party == Party::Astrologer) {
        json["earning"] = rupees(c.earning);
        json["unread"] = c.unread;
        json["last"] = c.last ? messageJson(*c.last) : Json(nullptr);
    }
    if (c.rating) {
        json["rating"] = *c.rating;
        json["review"] = c.review;
    }
    if (!c.seekerDetails.empty())
        json["seeker"] = Json::parse(c.seekerDetails, nullptr, false);
    json["created_at"] = isoUtc(c.createdAt);
    json["started_at"] = c.startedAt ? Json(isoUtc(*c.startedAt)) : Json(nullptr);
    json["ended_at"] = c.endedAt ? Json(isoUtc(*c.endedAt)) : Json(nullptr);
    return json;
}

Json consultAnswer(const store::ConsultAnswer &answer, Party party)
{
    Json messages = Json::array();
    for (const auto &m : answer.messages)
        messages.push_back(messageJson(m));
    return {{"consult", consultJson(answer.consult, party)}, {"messages", std::move(messages)}};
}

Response html(int status, const std::string &title, const std::string &body)
{
    Response response{.status = status,
                      .bytes = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                               "<meta name=\"viewport\" content=\"width=device-width\">"
                               "<title>" +
                               title +
                               "</title><style>"
                               "body{font-family:sans-serif;max-width:28em;margin:3em auto;"
                               "padding:0 1em;color:#222}"
                               ".test{background:#fff3cd;border:1px solid #e0b84c;padding:.6em;"
                               "border-radius:6px}button{font-size:1.1em;padding:.5em 1.4em;"
                               "margin-right:.6em}</style></head><body>" +
                               body + "</body></html>\n",
                      .contentType = "text/html; charset=utf-8"};
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

std::string rupeesText(Paise paise)
{
    auto text = "\u20B9" + std::to_string(paise / 100);
    if (paise % 100 != 0) {
        const auto cents = std::to_string(paise % 100);
        text += (cents.size() == 1 ? ".0" : ".") + cents;
    }
    return text;
}

constexpr char kTestBanner[] =
    "<p class=\"test\"><b>Test payment provider.</b> This page is Rader's built-in test "
    "provider: no real money is taken.</p>";

// The pay_url must open in the user's browser: the engine's public address when it has one,
// else the scheme and host the client used.
std::string payUrl(const Request &request, const std::string &publicUrl, const std::string &id)
{
    if (!publicUrl.empty())
        return publicUrl + "/pay/" + id;
    const auto host = request.header("host").value_or("");
    const bool plain =
        !host.empty() && host.size() < 256 && std::all_of(host.begin(), host.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ':' ||
                   c == '-' || c == '[' || c == ']';
        });
    return (plain ? request.scheme + "://" + host : std::string()) + "/pay/" + id;
}

class AccountRoutes : public std::enable_shared_from_this<AccountRoutes>
{
public:
    AccountRoutes(store::Store &store, astro::Ephemeris &ephemeris, Clock clock,
                  AccountSettings settings)
        : _store(store), _ephemeris(ephemeris), _clock(std::move(clock)), _settings(settings)
    {
        purgeWhenDue(_clock());
    }

    void add(Router &router)
    {
        const std::string a = kAstro;
        on(router, "POST", a + "/account/register", &AccountRoutes::registerAccount);
        on(router, "POST", a + "/account/login", &AccountRoutes::login);
        on(router, "POST", a + "/account/logout", &AccountRoutes::logout);
        on(router, "GET", a + "/account", &AccountRoutes::account);
        on(router, "GET", a + "/wallet", &AccountRoutes::wallet);
        on(router, "POST", a + "/wallet/topup", &AccountRoutes::topup);
        on(router, "GET", a + "/astrologers", &AccountRoutes::astrologers);
        on(router, "GET", a + "/reports", &AccountRoutes::reports);
        on(router, "POST", a + "/reports/{id}/buy", &AccountRoutes::buyReport);
        on(router, "GET", a + "/orders/{id}/pdf", &AccountRoutes::orderPdf);
        on(router, "POST", a + "/consults/start", &AccountRoutes::startConsult);
        on(router, "GET", a + "/consults", &AccountRoutes::consults);
        on(router, "GET", a + "/consults/{id}", &AccountRoutes::consult);
        on(router, "POST", a + "/consults/{id}/message", &AccountRoutes::message);
        on(router, "POST", a + "/consults/{id}/end", &AccountRoutes::end);
        on(router, "POST", a + "/consults/{id}/rate", &AccountRoutes::rate);
        on(router, "GET", a + "/pro", &AccountRoutes::pro);
        on(router, "POST", a + "/pro/online", &AccountRoutes::proOnline);
        on(router, "POST", a + "/pro/profile", &AccountRoutes::proProfile);
        on(router, "GET", a + "/pro/consults/{id}", &AccountRoutes::proConsult);
        on(router, "POST", a + "/pro/consults/{id}/message", &AccountRoutes::proMessage);
        on(router, "POST", a + "/pro/consults/{id}/end", &AccountRoutes::proEnd);
        on(router, "GET", "/pay/{id}", &AccountRoutes::payPage);
        on(router, "POST", "/pay/{id}/pay", &AccountRoutes::pay);
        on(router, "POST", "/pay/{id}/cancel", &AccountRoutes::cancel);
    }

private:
    using Method = Response (AccountRoutes::*)(const Request &);

    // The store's refusals become the statuses the client knows.
    void on(Router &router, const char *method, const std::string &pattern, Method handler)
    {
        router.add(method, pattern, [self = shared_from_this(), handler](const Request &request) {
            try {
                return ((*self).*handler)(request);
            } catch (const store::StoreRefusal &refusal) {
                throw HttpError(statusOf(refusal.kind()), refusal.what());
            } catch (const store::StoreUnavailable &down) {
                std::fprintf(stderr, "rader-engine: the account store is unavailable: %s\n",
                             down.what());
                return tooSoon(Status::ServiceUnavailable,
                               "Accounts are unavailable for a moment. Please try again.", 5);
            }
        });
    }

    static Status statusOf(store::Refusal kind)
    {
        switch (kind) {
        case store::Refusal::Duplicate:
        case store::Refusal::Ended:
        case store::Refusal::NotEnded:
        case store::Refusal::AlreadyRated:
            return Status::Conflict;
        case store::Refusal::NotFound:
            return Status::NotFound;
        case store::Refusal::ShortOfMoney:
            return Status::PaymentRequired;
        case store::Refusal::KeyReused:
            return Status::UnprocessableEntity;
        }
        return Status::BadRequest;
    }

    // A refusal that says when to come back.
    static Response tooSoon(Status status, const std::string &detail, std::int64_t seconds)
    {
        auto response = errorResponse(status, detail);
        response.headers.emplace_back("Retry-After",
                                      std::to_string(std::max<std::int64_t>(1, seconds)));
        return response;
    }

    // Expired sessions and old sign-in counts leave the store once a day (and at start).
    void purgeWhenDue(std::int64_t now)
    {
        auto due = _nextPurge.load();
        if (now < due || !_nextPurge.compare_exchange_strong(due, now + 24 * 3600))
            return;
        try {
            _store.purgeExpired(now);
        } catch (const std::exception &failure) { // the next day tries again
            std::fprintf(stderr, "rader-engine: purging expired sessions failed: %s\n",
                         failure.what());
        }
    }

    std::optional<Id> sessionOf(const Request &request)
    {
        const auto token = request.cookie(kSessionCookie);
        if (!token || !isHex64(*token))
            return std::nullopt;
        purgeWhenDue(_clock());
        return _store.sessionAccount(store::tokenHash(*token), _clock());
    }

    Id signedIn(const Request &request)
    {
        const auto account = sessionOf(request);
        if (!account)
            throw HttpError(Status::Unauthorized, "Please sign in to your Rader account.");
        return *account;
    }

    // The Idempotency-Key of a purchase, with a digest of the request it came with; none
    // without the header.
    static std::optional<store::RequestKey> requestKey(const Request &request)
    {
        const auto key = request.header("idempotency-key");
        if (!key)
            return std::nullopt;
        if (key->empty() || key->size() > kMaxRequestKey ||
            !std::all_of(key->begin(), key->end(), [](char c) { return c > ' ' && c < 0x7f; }))
            throw HttpError(Status::BadRequest,
                            "\"Idempotency-Key\" must be 1 to 255 visible ASCII characters.");
        return store::RequestKey{.key = *key,
                                 .fingerprint = store::tokenHash(
                                     request.method + ' ' + request.path + '\n' + request.body)};
    }

    // A repeat of a purchase gets the answer its first request got, once that was kept.
    std::optional<Response> repeated(Id account, const std::optional<store::RequestKey> &key)
    {
        if (!key)
            return std::nullopt;
        const auto kept = _store.keptAnswer(account, *key);
        if (!kept)
            return std::nullopt;
        return Response{.body = Json::parse(*kept)};
    }

    Response kept(Id account, const std::optional<store::RequestKey> &key, Response response)
    {
        if (key)
            _store.keepAnswer(account, key->key, response.body.dump());
        return response;
    }

    Json signInAnswer(Id account)
    {
        purgeWhenDue(_clock());
        const auto token = store::newToken();
        _store.addSession(store::tokenHash(token), account, _clock() + _settings.sessionSeconds);
        return {{"token", token}, {"me", meJson(_store.me(account), _clock())}};
    }

    Response registerAccount(const Request &request)
    {
        const auto body = parseJsonObject(request.body);
        const auto name = trimmed(typedField(body, "name", kMaxName));
        const auto email = store::emailKey(trimmed(textField(body, "email", 254)));
        const auto typedPhone = trimmed(textField(body, "phone", 20));
        const auto phone = store::phoneKey(typedPhone);
        const auto password = textField(body, "password", kMaxPassword);
        if (name.empty())
            throw HttpError(Status::UnprocessableEntity, "Name is required.");
        if (email.empty() && typedPhone.empty())
            throw HttpError(Status::UnprocessableEntity,
                            "Provide at least an email or phone number.");
        if (!email.empty() && (email.find('@') == std::string::npos ||
                               email.find_first_of(" \t") != std::string::npos))
            throw HttpError(Status::UnprocessableEntity, "Enter a valid email address.");
        // Digits with the usual separators: 6 to 15 of them (the international limit).
        const auto digits = phone.size() - (phone.starts_with('+') ? 1 : 0);
        if (!typedPhone.empty() &&
            (digits < 6 || digits > 15 ||
             typedPhone.find_first_not_of("+0123456789 -().") != std::string::npos))
            throw HttpError(Status::UnprocessableEntity, "Enter a valid mobile number.");
        if (characters(password) < 6)
            throw HttpError(Status::UnprocessableEntity, "Password must be at least 6 characters.");
        // Sign-ups per address, counted in the store so that every engine sees them.
        const auto now = _clock();
        const auto address = addressOf(request);
        const auto made = _store.failures("signup", address, now - _settings.signupWindowSeconds);
        if (made.count >= _settings.signupsPerAddress)
            return tooSoon(Status::TooManyRequests,
                           "Too many new accounts from this network. Please try again later.",
                           made.first + _settings.signupWindowSeconds - now);
        _store.addFailure("signup", address, now);
        const Id account = _store.createAccount({.name = name,
                                                 .email = email,
                                                 .phone = phone,
                                                 .passwordHash = store::hashPassword(password)},
                                                now);
        return {.body = signInAnswer(account)};
    }

    static std::string addressOf(const Request &request)
    {
        return request.remoteAddress.empty() ? "unknown" : request.remoteAddress;
    }

    // How long failures call for waiting since the last one: nothing for the first few, then
    // a delay that doubles with each failure, up to the window.
    std::int64_t delayAfter(int failures, int free) const
    {
        if (failures < free)
            return 0;
        const int doublings = std::min(failures - free, 30);
        return std::min<std::int64_t>(std::int64_t{1} << doublings, _settings.failureWindowSeconds);
    }

    // Failed sign-ins slow down the address they came from, for that account and for all:
    // whatever one address tries, the right password from another still gets in.
    Response login(const Request &request)
    {
        const auto body = parseJsonObject(request.body);
        const auto who = store::loginKey(trimmed(textField(body, "email_or_phone", 254)));
        const auto password = textField(body, "password", kMaxPassword);
        if (who.empty() || password.empty())
            throw HttpError(Status::UnprocessableEntity, "Enter your email or phone and password.");
        const auto now = _clock();
        const auto since = now - _settings.failureWindowSeconds;
        const auto found = _store.findLogin(who);
        // Unknown identifiers are counted too, under their own text.
        const auto accountKey = found ? "#" + std::to_string(found->account) : who;
        const auto address = addressOf(request);
        const auto pairKey = accountKey + " " + address;
        const auto pair = _store.failures("pair", pairKey, since);
        const auto all = _store.failures("address", address, since);
        const auto wait =
            std::max(pair.last + delayAfter(pair.count, _settings.pairFreeFailures),
                     all.last + delayAfter(all.count, _settings.addressFreeFailures)) -
            now;
        if (wait > 0)
            return tooSoon(Status::TooManyRequests,
                           "Too many failed sign-in attempts. Please wait a little and try again.",
                           wait);
        if (!found || !store::passwordMatches(found->passwordHash, password)) {
            _store.addFailure("pair", pairKey, now);
            _store.addFailure("address", address, now);
            throw HttpError(Status::Unauthorized, "Wrong email, phone or password.");
        }
        _store.clearFailures("pair", pairKey);
        return {.body = signInAnswer(found->account)};
    }

    Response logout(const Request &request)
    {
        if (const auto token = request.cookie(kSessionCookie); token && isHex64(*token))
            _store.removeSession(store::tokenHash(*token));
        return {.body = {{"ok", true}}};
    }

    Response account(const Request &request)
    {
        return {.body = {{"me", meJson(_store.me(signedIn(request)), _clock())}}};
    }

    Response wallet(const Request &request)
    {
        const Id account = signedIn(request);
        Json txns = Json::array();
        for (const auto &row : _store.ledger(account))
            txns.push_back({{"kind", row.kind},
                            {"ref", row.ref},
                            {"at", isoUtc(row.at)},
                            {"amount", rupees(row.amount)}});
        return {.body = {{"balance", rupees(_store.balance(account))}, {"txns", std::move(txns)}}};
    }

    Response topup(const Request &request)
    {
        const Id account = signedIn(request);
        const auto key = requestKey(request);
        if (auto again = repeated(account, key))
            return *again;
        const auto body = parseJsonObject(request.body);
        const auto found = body.find("amount");
        if (found == body.end() || !found->is_number())
            throw HttpError(Status::BadRequest, "\"amount\" must be a number of rupees.");
        const double amount = found->get<double>();
        const double paise = amount * 100.0;
        if (!std::isfinite(amount) || amount < 1.0 || paise > static_cast<double>(kMaxTopup))
            throw HttpError(Status::UnprocessableEntity,
                            "Enter an amount between \u20B91 and \u20B91,00,000.");
        if (std::fabs(paise - std::round(paise)) > 1e-6)
            throw HttpError(Status::UnprocessableEntity,
                            "An amount can have at most two decimals.");
        const auto value = static_cast<Paise>(std::llround(paise));
        const auto now = _clock();
        const auto *keyed = key ? &*key : nullptr;
        if (_settings.payments == AccountSettings::Payments::Instant) {
            const auto balance =
                _store.credit(account, value, "topup", "Instant top-up", now, keyed);
            return kept(account, key,
                        {.body = {{"balance", rupees(balance)}, {"credited", rupees(value)}}});
        }
        const auto payment = _store.openPayment({.id = store::newToken().substr(0, 32), // 128 bits
                                                 .account = account,
                                                 .amount = value,
                                                 .state = "open",
                                                 .expiresAt = now + _settings.paymentSeconds},
                                                now, keyed);
        return kept(account, key,
                    {.body = {{"pay_url", payUrl(request, _settings.publicUrl, payment.id)},
                              {"payment_id", payment.id}}});
    }

    Response astrologers(const Request &)
    {
        Json list = Json::array();
        const auto now = _clock();
        auto found = _store.astrologers();
        // Online first: the store orders by the switch, which may have lapsed.
        std::stable_partition(found.begin(), found.end(),
                              [now](const auto &a) { return store::isOnline(a, now); });
        for (const auto &a : found)
            list.push_back(astrologerJson(a, now));
        return {.body = {{"astrologers", std::move(list)}}};
    }

    // Offers are for everyone; orders only for a signed-in account.
    Response reports(const Request &request)
    {
        Json offers = Json::array();
        for (const auto &o : _store.reportOffers())
            offers.push_back({{"id", o.id},
                              {"title", o.title},
                              {"description", o.description},
                              {"price", rupees(o.price)}});
        Json orders = Json::array();
        if (const auto account = sessionOf(request))
            for (const auto &o : _store.orders(*account))
                orders.push_back(orderJson(o));
        return {.body = {{"reports", std::move(offers)}, {"orders", std::move(orders)}}};
    }

    Response buyReport(const Request &request)
    {
        const Id account = signedIn(request);
        const auto key = requestKey(request);
        if (auto again = repeated(account, key))
            return *again;
        const Id offer = pathId(request, "report");
        kundliInput(request.body); // the PDF must be renderable: refuse bad details now
        const auto body = parseJsonObject(request.body);
        auto text = [&body](const char *key) {
            const auto found = body.find(key);
            if (found == body.end() || found->is_null())
                return std::string();
            return found->is_string() ? found->get<std::string>() : found->dump();
        };
        store::Order details{.person = body.dump(),
                             .name = text("name"),
                             .dob = text("dob"),
                             .tob = text("tob").empty() ? "12:00" : text("tob"),
                             .city = text("city").empty() ? text("place") : text("city")};
        const auto bought =
            _store.buyReport(account, offer, details, _clock(), key ? &*key : nullptr);
        return kept(
            account, key,
            {.body = {{"order", orderJson(bought.order)}, {"balance", rupees(bought.balance)}}});
    }

    // Only the buyer's session gets the bought document: without a session 401; another
    // account's order, like a missing one, 404, so an order number tells nobody anything.
    Response orderPdf(const Request &request)
    {
        const Id id = pathId(request, "order");
        const Id account = signedIn(request);
        const auto order = _store.order(id);
        if (!order || order->account != account)
            throw HttpError(Status::NotFound, "This report is not in your account.");
        const auto input = kundliInput(order->person);
        const pdf::ReportInput report{
            .birth = input.birth, .lang = input.lang, .chartStyle = chartStyleOf(request)};
        Response response{.bytes =
                              pdf::isPaidReportKind(order->kind)
                                  ? pdf::renderPaidReport(order->kind, _ephemeris, report, _clock())
                                  : pdf::renderReport(order->kind, _ephemeris, report, _clock()),
                          .contentType = "application/pdf"};
        response.headers.emplace_back("Content-Disposition",
                                      "inline; filename=\"report-" + std::to_string(id) + ".pdf\"");
        return response;
    }

    Response startConsult(const Request &request)
    {
        const Id seeker = signedIn(request);
        const auto key = requestKey(request);
        if (auto again = repeated(seeker, key))
            return *again;
        const auto body = parseJsonObject(request.body);
        const auto found = body.find("astrologer_id");
        if (found == body.end() || !found->is_number_integer())
            throw HttpError(Status::BadRequest, "\"astrologer_id\" must be a whole number.");
        if (found->get<Id>() == seeker)
            throw HttpError(Status::UnprocessableEntity,
                            "You cannot start a consultation with yourself.");
        std::string details;
        if (const auto seekerField = body.find("seeker");
            seekerField != body.end() && !seekerField->is_null()) {
            if (!seekerField->is_object())
                throw HttpError(Status::BadRequest, "\"seeker\" must be an object.");
            details = seekerField->dump();
            if (details.size() > kMaxSeekerDetails)
                throw HttpError(Status::UnprocessableEntity,
                                "The shared birth details are too long.");
        }
        const auto now = _clock();
        const Id id = _store.startConsult(seeker, found->get<Id>(), details,
                                          _settings.commissionPercent, now, key ? &*key : nullptr);
        return kept(seeker, key,
                    {.body = consultAnswer(_store.consult(id, seeker, Party::Seeker, 0, now),
                                           Party::Seeker)});
    }

    Response consults(const Request &request)
    {
        const Id seeker = signedIn(request);
        Json list = Json::array();
        for (const auto &c : _store.consultsOf(seeker, Party::Seeker, _clock()))
            list.push_back(consultJson(c, Party::Seeker));
        return {.body = {{"consults", std::move(list)}}};
    }

    Response consult(const Request &request)
    {
        return consultAs(request, signedIn(request), Party::Seeker);
    }

    Response message(const Request &request)
    {
        return messageAs(request, signedIn(request), Party::Seeker);
    }

    Response end(const Request &request)
    {
        return endAs(request, signedIn(request), Party::Seeker);
    }

    // One consultation, as seen and touched by one of its two sides; the store answers 404
    // to anyone who is not that side.
    Response consultAs(const Request &request, Id who, Party party)
    {
        const Id id = pathId(request, "consultation");
        return {.body = consultAnswer(_store.consult(id, who, party, afterParam(request), _clock()),
                                      party)};
    }

    Response messageAs(const Request &request, Id who, Party party)
    {
        const Id id = pathId(request, "consultation");
        const auto body = parseJsonObject(request.body);
        const auto text = typedField(body, "text", kMaxMessage, true);
        if (trimmed(text).empty())
            throw HttpError(Status::UnprocessableEntity, "Write a message first.");
        const auto after = integerField(body, "after", 0);
        return {.body = consultAnswer(_store.postMessage(id, who, party, text, after, _clock()),
                                      party)};
    }

    Response endAs(const Request &request, Id who, Party party)
    {
        const Id id = pathId(request, "consultation");
        const auto body = request.body.empty() ? Json::object() : parseJsonObject(request.body);
        const auto after = integerField(body, "after", 0);
        return {.body = consultAnswer(_store.endConsult(id, who, party, after, _clock()), party)};
    }

    Response rate(const Request &request)
    {
        const Id seeker = signedIn(request);
        const Id id = pathId(request, "consultation");
        const auto body = parseJsonObject(request.body);
        const auto rating = integerField(body, "rating", 0);
        if (rating < 1 || rating > 5)
            throw HttpError(Status::UnprocessableEntity, "Choose a rating from 1 to 5 stars.");
        const auto review = trimmed(typedField(body, "review", kMaxReview));
        return {.body = consultAnswer(
                    _store.rateConsult(id, seeker, static_cast<int>(rating), review, _clock()),
                    Party::Seeker)};
    }

    // The signed-in account when it is an astrologer's; a seeker is told why not.
    store::AstrologerProfile astrologerOf(const Request &request)
    {
        const Id account = signedIn(request);
        auto profile = _store.astrologer(account);
        if (!profile)
            throw HttpError(Status::Forbidden,
                            "This account is not an astrologer's. Ask the admin to add you.");
        return *profile;
    }

    Json proMe(const store::AstrologerProfile &profile)
    {
        // "Today" is the Indian date: the day starts at 00:00 IST, 18:30 UTC the day before.
        constexpr std::int64_t kIst = 5 * 3600 + 30 * 60;
        const auto now = _clock();
        const std::int64_t todayStart = (now + kIst) / 86400 * 86400 - kIst;
        const auto figures = _store.earnings(profile.account, todayStart);
        auto me = astrologerJson(profile, now);
        me["commission"] = _settings.commissionPercent;
        me["stats"] = {{"today", rupees(figures.today)},
                       {"earned", rupees(figures.earned)},
                       {"consults", figures.consults},
                       {"gross", rupees(figures.gross)},
                       {"minutes", figures.minutes}};
        return me;
    }

    Response pro(const Request &request)
    {
        const auto profile = astrologerOf(request);
        Json active = Json::array();
        Json recent = Json::array();
        // Waiting and running consultations first, the rest as history.
        for (const auto &c : _store.consultsOf(profile.account, Party::Astrologer, _clock()))
            (c.state == "ended" ? recent : active).push_back(consultJson(c, Party::Astrologer));
        // Read after the bill was settled, so the figures include the minutes just billed.
        return {.body = {{"me", proMe(profile)},
                         {"active", std::move(active)},
                         {"recent", std::move(recent)}}};
    }

    Response proOnline(const Request &request)
    {
        const auto profile = astrologerOf(request);
        const auto body = parseJsonObject(request.body);
        const auto found = body.find("online");
        if (found == body.end() || !found->is_boolean())
            throw HttpError(Status::BadRequest, "\"online\" must be true or false.");
        _store.setOnline(profile.account, found->get<bool>(), _clock());
        return {.body = {{"me", proMe(*_store.astrologer(profile.account))}}};
    }

    Response proProfile(const Request &request)
    {
        const auto profile = astrologerOf(request);
        const auto body = parseJsonObject(request.body);
        const auto bio = trimmed(typedField(body, "bio", kMaxBio));
        const auto languages = trimmed(typedField(body, "languages", kMaxProfileLine));
        const auto skills = trimmed(typedField(body, "skills", kMaxProfileLine));
        _store.setProfileTexts(profile.account, bio, languages, skills);
        return {.body = {{"me", proMe(*_store.astrologer(profile.account))}}};
    }

    Response proConsult(const Request &request)
    {
        return consultAs(request, astrologerOf(request).account, Party::Astrologer);
    }

    Response proMessage(const Request &request)
    {
        return messageAs(request, astrologerOf(request).account, Party::Astrologer);
    }

    Response proEnd(const Request &request)
    {
        return endAs(request, astrologerOf(request).account, Party::Astrologer);
    }

    std::optional<store::Payment> paymentOf(const Request &request)
    {
        const auto &id = request.captures.at("id");
        if (id.size() != 32 || !std::all_of(id.begin(), id.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            }))
            return std::nullopt;
        return _store.payment(id);
    }

    static Response unknownPayment()
    {
        return html(404, "Payment not found",
                    std::string(kTestBanner) + "<h1>Payment not found</h1><p>This payment page "
                                               "does not exist. Start a new top-up in Rader.</p>");
    }

    Response payPage(const Request &request)
    {
        const auto payment = paymentOf(request);
        if (!payment)
            return unknownPayment();
        const auto amount = rupeesText(payment->amount);
        const auto base = "/pay/" + payment->id;
        if (payment->state != "open" || payment->expiresAt <= _clock())
            return html(200, "Payment closed",
                        std::string(kTestBanner) + "<h1>Add " + amount +
                            " to your Rader wallet</h1><p id=\"state\">This payment is " +
                            (payment->state == "open" ? "expired" : payment->state) +
                            ". Nothing more will be charged.</p>");
        return html(200, "Pay " + amount,
                    std::string(kTestBanner) + "<h1>Add " + amount +
                        " to your Rader wallet</h1><p>Amount: <b id=\"amount\">" + amount +
                        "</b></p><form method=\"post\" action=\"" + base +
                        "/pay\" style=\"display:inline\"><button id=\"pay\" type=\"submit\">Pay " +
                        amount + "</button></form><form method=\"post\" action=\"" + base +
                        "/cancel\" style=\"display:inline\"><button id=\"cancel\" "
                        "type=\"submit\">Cancel</button></form>");
    }

    Response pay(const Request &request)
    {
        const auto payment = paymentOf(request);
        if (!payment)
            return unknownPayment();
        const auto amount = rupeesText(payment->amount);
        switch (_store.completePayment(payment->id, _clock())) {
        case store::PayOutcome::Credited:
            return html(200, "Paid",
                        std::string(kTestBanner) + "<h1 id=\"state\">Payment received</h1><p>" +
                            amount +
                            " was added to your wallet. You can close this "
                            "page and return to Rader.</p>");
        case store::PayOutcome::AlreadyPaid:
            return html(200, "Paid",
                        std::string(kTestBanner) + "<h1 id=\"state\">Already paid</h1><p>This "
                                                   "payment was made before; nothing more was "
                                                   "charged.</p>");
        case store::PayOutcome::Cancelled:
            return html(409, "Cancelled",
                        std::string(kTestBanner) + "<h1 id=\"state\">Payment cancelled</h1>"
                                                   "<p>Start a new top-up in Rader.</p>");
        case store::PayOutcome::Expired:
            return html(409, "Expired",
                        std::string(kTestBanner) + "<h1 id=\"state\">Payment expired</h1>"
                                                   "<p>Start a new top-up in Rader.</p>");
        case store::PayOutcome::Unknown:
            break;
        }
        return unknownPayment();
    }

    Response cancel(const Request &request)
    {
        const auto payment = paymentOf(request);
        if (!payment)
            return unknownPayment();
        const bool cancelled = _store.cancelPayment(payment->id);
        return html(200, "Cancelled",
                    std::string(kTestBanner) + "<h1 id=\"state\">" +
                        (cancelled ? "Payment cancelled" : "Nothing to cancel") +
                        "</h1><p>No money was taken. You can close this page.</p>");
    }

    store::Store &_store;
    astro::Ephemeris &_ephemeris;
    Clock _clock;
    AccountSettings _settings;
    std::atomic<std::int64_t> _nextPurge{std::numeric_limits<std::int64_t>::min()};
};

} // namespace

void addAccountRoutes(Router &router, store::Store &store, astro::Ephemeris &ephemeris, Clock clock,
                      AccountSettings settings)
{
    // The router keeps copies of the handlers; they share this one object.
    std::make_shared<AccountRoutes>(store, ephemeris, std::move(clock), settings)->add(router);
}

} // namespace http
