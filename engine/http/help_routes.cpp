#include "http/help_routes.h"

#include "help/help_topics.h"

#include <string>
#include <string_view>

namespace http {
namespace {

using nlohmann::ordered_json;

constexpr std::size_t kMaxQuestion = 1000;
constexpr std::size_t kMaxName = 200;
constexpr std::size_t kMaxContact = 200;
constexpr std::size_t kMaxMessage = 5000;
constexpr std::size_t kMaxLangCode = 8;
constexpr const char *kApp = "astro";
constexpr const char *kTooMany = "Too many requests — please try again later.";

std::size_t characters(std::string_view text)
{
    std::size_t count = 0;
    for (const auto byte : text)
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

std::string trimmed(std::string text)
{
    const auto blank = " \t\r\n";
    const auto first = text.find_first_not_of(blank);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

ordered_json objectBody(const Request &request)
{
    auto body = ordered_json::parse(request.body, nullptr, false);
    if (!body.is_object())
        throw HttpError(Status::BadRequest, "The body must be a JSON object.");
    return body;
}

// A text field of the body, blanks trimmed; "" when absent. Longer than `limit` characters
// is refused rather than cut, so nothing the sender wrote is lost silently.
std::string textField(const ordered_json &body, const char *key, std::size_t limit)
{
    const auto found = body.find(key);
    if (found == body.end() || found->is_null())
        return {};
    if (!found->is_string())
        throw HttpError(Status::BadRequest, std::string("\"") + key + "\" must be a text.");
    auto text = trimmed(found->get<std::string>());
    if (characters(text) > limit)
        throw HttpError(Status::UnprocessableEntity, std::string("\"") + key +
                                                         "\" is longer than " +
                                                         std::to_string(limit) + " characters.");
    return text;
}

void checkApp(const ordered_json &body)
{
    const auto app = textField(body, "app", 32);
    if (!app.empty() && app != kApp)
        throw HttpError(Status::NotFound, "No help for this app.");
}

Response tooManyRequests(std::int64_t retryAfter)
{
    Response response{.status = 429, .body = {{"detail", kTooMany}}};
    response.headers.emplace_back("Retry-After", std::to_string(retryAfter));
    return response;
}

std::string address(const Request &request)
{
    return request.remoteAddress.empty() ? "unknown" : request.remoteAddress;
}

std::string escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string text(const ordered_json &topic, const char *key)
{
    const auto found = topic.find(key);
    return found != topic.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string htmlList(const ordered_json &topic, const char *key, const char *heading,
                     const char *tag)
{
    const auto found = topic.find(key);
    if (found == topic.end() || !found->is_array() || found->empty())
        return {};
    std::string html = std::string("<h3>") + heading + "</h3><" + tag + ">";
    for (const auto &item : *found)
        if (item.is_string())
            html += "<li>" + escaped(item.get<std::string>()) + "</li>";
    return html + "</" + tag + ">";
}

constexpr const char *kPageStyle =
    "body{margin:0;font:16px/1.5 system-ui,'Noto Sans','Noto Sans Devanagari',sans-serif;"
    "background:#0e1424;color:#e6e9f2}"
    "header{padding:24px 16px;background:#141b30;border-bottom:1px solid #fbbf24}"
    "header,main{max-width:860px;margin:0 auto}h1{margin:0 0 12px;color:#fbbf24}"
    "form{display:flex;gap:8px}input[name=q]{flex:1;padding:8px 12px;border-radius:8px;"
    "border:1px solid #3a4566;background:#0e1424;color:inherit}"
    "button{padding:8px 16px;border-radius:8px;border:0;background:#fbbf24;color:#0e1424}"
    "main{padding:16px}section{background:#141b30;border:1px solid #2a3350;border-radius:12px;"
    "padding:4px 16px 12px;margin:0 0 14px}h2{font-size:20px}h3{font-size:15px;color:#fbbf24}"
    ".summary{color:#aab2c8}a{color:#fbbf24}";

std::string helpCenterPage(const HelpService &service, const std::string &query,
                           const std::string &lang)
{
    const auto &all = help::topics();
    std::vector<std::size_t> shown;
    if (query.empty()) {
        for (std::size_t i = 0; i < all.size(); ++i)
            shown.push_back(i);
    } else {
        shown = service.index.search(query, all.size());
    }
    std::string html =
        "<!doctype html><html lang=\"" + escaped(lang) +
        "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width,initial-scale=1\"><title>Rader Help Center</title><style>" +
        kPageStyle +
        "</style></head><body><header><h1>🛟 Rader Help Center</h1>"
        "<form method=\"get\" action=\"/help/\"><input name=\"q\" placeholder=\"Search help\" "
        "value=\"" +
        escaped(query) + "\"><input type=\"hidden\" name=\"lang\" value=\"" + escaped(lang) +
        "\"><button type=\"submit\">Search</button></form></header><main>";
    if (!query.empty())
        html += shown.empty()
                    ? "<p>No topic matches “" + escaped(query) +
                          "”. Use “Contact support” in the app and our team will help.</p>"
                    : "<p>" + std::to_string(shown.size()) + " topics for “" + escaped(query) +
                          "” — <a href=\"/help/?lang=" + escaped(lang) + "\">all topics</a></p>";
    for (const auto position : shown) {
        const auto topic = help::localized(all[position], lang);
        html += "<section id=\"" + escaped(text(topic, "id")) + "\"><h2>" +
                escaped(text(topic, "icon")) + " " + escaped(text(topic, "title")) +
                "</h2><p class=\"summary\">" + escaped(text(topic, "summary")) + "</p>";
        if (const auto purpose = text(topic, "purpose"); !purpose.empty())
            html += "<p>" + escaped(purpose) + "</p>";
        html += htmlList(topic, "steps", "Steps", "ol") +
                htmlList(topic, "flow", "How it works", "ul") +
                htmlList(topic, "tips", "Tips", "ul") + "</section>";
    }
    return html + "</main><footer><p style=\"text-align:center;color:#aab2c8\">Still stuck? Open "
                  "Help &amp; "
                  "support in the app and press “Contact support”.</p></footer></body></html>";
}

std::string langOf(const std::optional<std::string> &given)
{
    if (!given || given->empty() || given->size() > kMaxLangCode)
        return "en";
    for (const char c : *given)
        if (!(c >= 'a' && c <= 'z'))
            return "en";
    return *given;
}

} // namespace

HelpService::HelpService(const std::filesystem::path &dataDir, std::function<std::int64_t()> clock)
    : index(help::topics()), tickets(dataDir / "help.sqlite"), clock(std::move(clock))
{
}

void addHelpRoutes(Router &router, HelpService &service)
{
    router.add("GET", "/api/v1/help/app/{app}", [](const Request &request) {
        if (request.captures.at("app") != kApp)
            throw HttpError(Status::NotFound, "No help for this app.");
        const auto lang = langOf(request.param("lang"));
        ordered_json list = ordered_json::array();
        for (const auto &topic : help::topics())
            list.push_back(help::localized(topic, lang));
        return Response{.body = {{"app", kApp}, {"topics", std::move(list)}}};
    });
    router.add("POST", "/api/v1/help/ask", [&service](const Request &request) {
        const auto body = objectBody(request);
        checkApp(body);
        const auto question = textField(body, "question", kMaxQuestion);
        if (question.empty())
            throw HttpError(Status::UnprocessableEntity, "Please write a question.");
        const auto lang = langOf(textField(body, "lang", kMaxLangCode));
        if (!service.questions.allow(address(request), service.clock()))
            return tooManyRequests(60);
        return Response{.body =
                            help::answerQuestion(service.index, help::topics(), question, lang)};
    });
    router.add("POST", "/api/v1/help/ticket", [&service](const Request &request) {
        const auto body = objectBody(request);
        checkApp(body);
        help::Ticket ticket{.app = kApp,
                            .name = textField(body, "name", kMaxName),
                            .contact = textField(body, "contact", kMaxContact),
                            .message = textField(body, "message", kMaxMessage),
                            .address = address(request),
                            .created = service.clock()};
        if (ticket.contact.empty() || ticket.message.empty())
            throw HttpError(Status::UnprocessableEntity,
                            "Please write your message and a phone number or email.");
        const auto number = service.tickets.add(ticket);
        if (!number)
            return tooManyRequests(help::TicketStore::kWindowSeconds);
        return Response{.body = {{"ok", true}, {"ticket_id", *number}}};
    });
    router.add("GET", "/help", [&service](const Request &request) {
        auto query = trimmed(request.param("q").value_or(""));
        if (characters(query) > kMaxQuestion)
            query.clear();
        return Response{.bytes = helpCenterPage(service, query, langOf(request.param("lang"))),
                        .contentType = "text/html; charset=utf-8"};
    });
}

} // namespace http
