#include "i18n/i18n.h"

#include "platform/paths.h"
#include "platform/prefs_store.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QtConcurrent>

#include <nlohmann/json.hpp>

namespace {

using Catalog = QHash<QString, QHash<QString, QString>>;

struct State
{
    Catalog catalog;
    QString lang = QStringLiteral("en");
    PrefsStore *prefs = nullptr;
    // The catalog file whose other languages are read when first chosen; empty when the
    // catalog in memory is all there is.
    QString source;
};

State &state()
{
    static State s;
    return s;
}

QString textForm(const nlohmann::json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QStringLiteral("null");
    return QString::fromStdString(
        value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The catalog, or only the language `only` of it: the others are skipped as they are read,
// so they never take memory.
Catalog parseCatalog(const QByteArray &jsonText, const QString &only = {})
{
    Catalog catalog;
    const std::string wanted = only.toStdString();
    const nlohmann::json::parser_callback_t keep =
        [&wanted](int depth, nlohmann::json::parse_event_t event, nlohmann::json &parsed) {
            return wanted.empty() || depth != 1 || event != nlohmann::json::parse_event_t::key ||
                   parsed == wanted;
        };
    const auto doc = nlohmann::json::parse(jsonText.constData(),
                                           jsonText.constData() + jsonText.size(), keep, false);
    if (!doc.is_object())
        return {};
    for (const auto &[lang, entries] : doc.items()) {
        if (!entries.is_object())
            return {}; // an object of objects, or nothing at all
        auto &map = catalog[QString::fromStdString(lang)];
        for (const auto &[english, translated] : entries.items())
            map.insert(QString::fromStdString(english), textForm(translated));
    }
    return catalog;
}

// One language of the catalog file, read and parsed on a worker thread.
QCoro::Task<QHash<QString, QString>> readLanguage(QString path, QString code)
{
    auto reading = QtConcurrent::run([path, code] {
        QFile file(path);
        return parseCatalog(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), code)
            .value(code);
    });
    co_return co_await reading;
}

} // namespace

const std::vector<Language> &languages()
{
    static const std::vector<Language> table = {
        {"en", "English", "EN"}, {"hi", "हिंदी", "हिं"},   {"mr", "मराठी", "मरा"},
        {"bn", "বাংলা", "বাং"},  {"te", "తెలుగు", "తెలు"}, {"ta", "தமிழ்", "தமி"},
        {"gu", "ગુજરાતી", "ગુજ"},  {"kn", "ಕನ್ನಡ", "ಕನ್"},   {"ml", "മലയാളം", "മല"},
        {"pa", "ਪੰਜਾਬੀ", "ਪੰ"},    {"or", "ଓଡ଼ିଆ", "ଓଡ଼ି"},    {"as", "অসমীয়া", "অস"},
        {"ne", "नेपाली", "ने"},    {"sa", "संस्कृतम्", "सं"},   {"mai", "मैथिली", "मै"},
        {"kok", "कोंकणी", "कों"},  {"doi", "डोगरी", "डो"},
    };
    return table;
}

bool isValidLang(const QString &code)
{
    for (const auto &language : languages())
        if (language.code == code)
            return true;
    return false;
}

QString shortLabelOf(const QString &code)
{
    for (const auto &language : languages())
        if (language.code == code)
            return language.shortLabel;
    return QStringLiteral("EN");
}

LangNotifier &langNotifier()
{
    static LangNotifier notifier;
    return notifier;
}

QString catalogPath()
{
    return QDir(Paths::assets()).filePath(QStringLiteral("i18n.json"));
}

void loadCatalog(const QByteArray &jsonText)
{
    state().catalog = parseCatalog(jsonText);
    state().source.clear();
}

QCoro::Task<> initI18n(PrefsStore *prefs)
{
    state().prefs = prefs;
    // Only the saved language is read before the first frame (English needs nothing); the
    // rest of the catalog waits until the user picks another language.
    state().catalog.clear();
    state().source = catalogPath();
    QString lang = QStringLiteral("en");
    if (prefs) {
        try {
            const auto saved = co_await prefs->getString(QStringLiteral("app_lang"));
            if (saved && isValidLang(*saved))
                lang = *saved;
        } catch (...) {
            // an unreadable store starts the interface in English
        }
    }
    if (lang != QLatin1String("en")) {
        auto reading = readLanguage(state().source, lang);
        state().catalog.insert(lang, co_await reading);
    }
    state().lang = lang;
}

void setLangStore(PrefsStore *prefs)
{
    state().prefs = prefs;
}

QString appLang()
{
    return state().lang;
}

QCoro::Task<> setLang(QString code)
{
    if (!isValidLang(code))
        code = QStringLiteral("en");
    if (code != QLatin1String("en") && !state().source.isEmpty() &&
        !state().catalog.contains(code)) {
        auto reading = readLanguage(state().source, code);
        auto entries = co_await reading;
        state().catalog.insert(code, std::move(entries));
    }
    state().lang = code;
    emit langNotifier().changed(code);
    if (!state().prefs)
        co_return;
    try {
        co_await state().prefs->setString(QStringLiteral("app_lang"), code);
    } catch (...) {
        // not remembered; the language stays switched for this run
    }
}

QString t(const QString &text)
{
    const State &s = state();
    if (s.lang == QLatin1String("en") || text.isEmpty())
        return text;
    const auto language = s.catalog.constFind(s.lang);
    if (language == s.catalog.constEnd())
        return text;
    const auto found = language->constFind(text);
    return found == language->constEnd() ? text : *found;
}

QString engineLang()
{
    return state().lang == QLatin1String("hi") ? QStringLiteral("hi") : QStringLiteral("en");
}
