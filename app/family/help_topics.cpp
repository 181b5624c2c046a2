#include "family/help_topics.h"

#include "api/api.h"
#include "family/content_fetch.h"
#include "family/content_packs.h"
#include "platform/prefs_store.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>

#include <memory>
#include <utility>

namespace {

// Our own words for the first start without internet; the server's topics replace them.
constexpr const char *kBuiltIn = R"json({"topics": [
{"id": "derad-udi", "icon": "🪐", "title": "Rader app",
 "summary": "Panchang, Kundli, Milan, horoscopes, Muhurta, Remedies and reports — plus astrologer consultations.",
 "purpose": "Rader brings Vedic astrology to your desktop. Each tab on the left opens one area; the title bar holds the language, the family apps and this help.",
 "steps": ["Pick a tab: Kundli, Panchang, Milan, Horoscope, World sky or Consult.", "Add yourself once with date, time and place of birth.", "Open any reading; most work without internet."],
 "flow": ["Readings are worked out by the engine installed with the app.", "People you add are kept on this computer."],
 "tips": ["Press the language button to read the app in your own language."],
 "tags": ["start", "home", "tabs", "overview", "menu"]},
{"id": "astro", "icon": "🪐", "title": "Rader: Panchang, Kundli, Milan and consultations",
 "summary": "Panchang, free Kundli with dashas and doshas, Kundli Milan, horoscopes and a consultation marketplace.",
 "purpose": "A short map of the app, to find the screen you need.",
 "steps": ["Kundli: charts, dashas, doshas, reports and remedies.", "Panchang: the day's five limbs, the calendar and Muhurta.", "Milan: the 36-point match of two charts.", "Consult: chat with an astrologer."],
 "flow": ["Only consultations need an account."],
 "tips": ["Open the other topics for each screen in detail."],
 "tags": ["features", "map", "what"]},
{"id": "muhurta", "icon": "🗓️", "title": "Muhurta (auspicious days)",
 "summary": "Find the best days and times for marriage, business, travel, property and more.",
 "purpose": "The Muhurta finder rates every day of a period for the work you plan and shows the best days first.",
 "steps": ["Open Panchang, then Muhurta.", "Choose what the day is for and the period to search.", "Read the best days with their good hours and reasons."],
 "flow": ["Tithi, nakshatra, weekday and the bad periods of each day make up its score."],
 "tips": ["Choose your city first: times depend on sunrise there."],
 "tags": ["muhurat", "auspicious", "wedding", "marriage", "travel", "business", "property", "date"]},
{"id": "remedies", "icon": "💎", "title": "Remedies (Upaya)",
 "summary": "Which planets to strengthen and how: gemstone, mantra, colour, deity, day and donation.",
 "purpose": "Remedies show which planets of a chart need support and simple ways to give it.",
 "steps": ["Open a person's Kundli.", "Choose Remedies.", "Start with the planets at the top of the list."],
 "flow": ["A planet is weak when its sign, house or aspects trouble it."],
 "tips": ["Talk to an astrologer before you buy a gemstone."],
 "tags": ["upaya", "gemstone", "mantra", "donation", "planet", "weak"]},
{"id": "deep-report", "icon": "📜", "title": "Deep Personal Report",
 "summary": "One report for one person combining astrology, numerology, Vaastu and remedies — with a PDF.",
 "purpose": "The longest reading of the app: everything about one person, ready to save or print.",
 "steps": ["Open a person's Kundli.", "Choose Deep Personal Report and wait a moment.", "Press PDF to keep a copy."],
 "flow": ["Numerology uses the name and birth date; Vaastu uses the chart."],
 "tips": ["The PDF shows Hindi and other Indian scripts correctly."],
 "tags": ["report", "numerology", "vaastu", "pdf", "personal"]},
{"id": "apps-overview", "icon": "📱", "title": "Our apps: install, update and connect them",
 "summary": "Every TAVO app: where to get it, how updates arrive, and how the apps open each other.",
 "purpose": "Rader is one of the TAVO apps. The apps button in the title bar lists the others.",
 "steps": ["Press the apps button in the title bar.", "Open an installed app or install a new one.", "Restart when an update is ready."],
 "flow": ["Updates download in the background and install when you close the app."],
 "tips": ["Share your profile once and every app can use it."],
 "tags": ["apps", "family", "install", "update", "version", "tavo"]}
]})json";

QString textOf(const Json &topic, const char *key)
{
    return JsonView(topic).text(key);
}

} // namespace

const char *builtInHelpTopics()
{
    return kBuiltIn;
}

std::vector<Json> decodeHelpTopics(const QByteArray &text)
{
    auto value = Json::parse(text.toStdString(), nullptr, false, true);
    if (value.is_object())
        value = value.contains("topics") ? Json(value["topics"]) : Json();
    std::vector<Json> topics;
    if (!value.is_array())
        return topics;
    for (auto &item : value)
        if (item.is_object())
            topics.push_back(std::move(item));
    return topics;
}

QString helpSearchText(const Json &topic)
{
    const JsonView view(topic);
    QStringList parts{textOf(topic, "title"), textOf(topic, "summary"), textOf(topic, "purpose")};
    for (const auto &tag : view.list("tags"))
        parts << tag.text();
    for (const auto &step : view.list("steps"))
        parts << step.text();
    return parts.join(u' ').toLower();
}

std::vector<Json> helpTopicsMatching(const std::vector<Json> &topics, const QString &query)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = query.toLower().split(blanks, Qt::SkipEmptyParts);
    std::vector<Json> shown;
    for (const auto &topic : topics) {
        const QString text = words.isEmpty() ? QString() : helpSearchText(topic);
        bool all = true;
        for (const auto &word : words)
            all = all && text.contains(word);
        if (all)
            shown.push_back(topic);
    }
    return shown;
}

HelpClient::HelpClient(QString baseUrl, PrefsStore &prefs, QString contentDir)
    : _baseUrl(std::move(baseUrl)), _prefs(prefs), _contentDir(std::move(contentDir))
{
}

// The page that owns a client may close while a request is out: after each await these read
// only copies, never the client.
QCoro::Task<std::vector<Json>> HelpClient::saved()
{
    const QString contentDir = _contentDir;
    std::optional<QString> text;
    try {
        auto reading = _prefs.getString(kSavedKey);
        text = co_await reading;
    } catch (const PrefsError &) {
        // an unreadable store shows the topics that ship with the app
    }
    auto topics = decodeHelpTopics(text.value_or(QString()).toUtf8());
    if (topics.empty())
        topics = decodeHelpTopics(readTavoContent(contentDir, kContentName).value_or(QByteArray()));
    if (topics.empty())
        topics = decodeHelpTopics(kBuiltIn);
    co_return topics;
}

QCoro::Task<std::optional<std::vector<Json>>> HelpClient::refresh()
{
    PrefsStore *prefs = &_prefs;
    const std::weak_ptr<void> prefsLife = prefs->lifetime();
    QNetworkAccessManager client;
    auto fetching = fetchOnce(client, QUrl(_baseUrl + QStringLiteral("/api/v1/help/app/astro")), {},
                              kTopicsLimitMs);
    const auto answer = co_await fetching;
    if (!answer || answer->status != 200)
        co_return std::nullopt;
    auto topics = decodeHelpTopics(answer->body);
    if (topics.empty())
        co_return std::nullopt;
    if (prefsLife.expired())
        co_return topics;
    try {
        auto saving = prefs->setString(kSavedKey, QString::fromStdString(Json(topics).dump()));
        co_await saving;
    } catch (const PrefsError &) {
        // not saved: the list still shows, and the next refresh tries again
    }
    co_return topics;
}

QCoro::Task<std::optional<Json>> HelpClient::post(QString path, Json body)
{
    QNetworkAccessManager client;
    auto sending = fetchOnce(client, QUrl(_baseUrl + QStringLiteral("/api/v1/help/") + path),
                             QByteArray::fromStdString(body.dump()), kPostLimitMs);
    const auto answer = co_await sending;
    if (!answer || !isStrictUtf8(answer->body))
        co_return std::nullopt;
    auto decoded = Json::parse(answer->body.toStdString(), nullptr, false);
    if (!decoded.is_object())
        co_return std::nullopt;
    decoded["_status"] = answer->status;
    co_return decoded;
}
