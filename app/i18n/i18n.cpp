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
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Catalog parseCatalog(const QByteArray &jsonText)
{
    Catalog catalog;
    const auto doc = nlohmann::json::parse(jsonText.constData(), jsonText.constData() + jsonText.size(),
                                           nullptr, false);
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

} // namespace

const std::vector<Language> &languages()
{
    static const std::vector<Language> table = {
        {"en", "English", "EN"},
        {"hi", "हिंदी", "हिं"},
        {"mr", "मराठी", "मरा"},
        {"bn", "বাংলা", "বাং"},
        {"te", "తెలుగు", "తెలు"},
        {"ta", "தமிழ்", "தமி"},
        {"gu", "ગુજરાતી", "ગુજ"},
        {"kn", "ಕನ್ನಡ", "ಕನ್"},
        {"ml", "മലയാളം", "മല"},
        {"pa", "ਪੰਜਾਬੀ", "ਪੰ"},
        {"or", "ଓଡ଼ିଆ", "ଓଡ଼ି"},
        {"as", "অসমীয়া", "অস"},
        {"ne", "नेपाली", "ने"},
        {"sa", "संस्कृतम्", "सं"},
        {"mai", "मैथिली", "मै"},
        {"kok", "कोंकणी", "कों"},
        {"doi", "डोगरी", "डो"},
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
}

QCoro::Task<> initI18n(PrefsStore *prefs)
{
    state().prefs = prefs;
    const QString path = catalogPath();
    // g++ 12 destroys a capturing lambda twice when it is a temporary inside co_await.
    auto reading = QtConcurrent::run([path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    });
    const QByteArray text = co_await reading;
    loadCatalog(text);
    if (!prefs)
        co_return;
    try {
        const auto saved = co_await prefs->getString(QStringLiteral("app_lang"));
        if (saved && isValidLang(*saved))
            state().lang = *saved;
    } catch (...) {
        // an unreadable store starts the interface in English
    }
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
