#pragma once

#include "platform/json_view.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

class PrefsStore;

// Help topics: the built-in set, the copy saved from the server, decoding and search.

// The built-in topics as {"topics": [...]}: six topics for a first start offline.
const char *builtInHelpTopics();
// The topic objects of a JSON text (an object with "topics" or a bare list); any fault
// gives none.
std::vector<Json> decodeHelpTopics(const QByteArray &text);
// Title, summary, purpose, every tag and every step, joined by single blanks, lower case.
QString helpSearchText(const Json &topic);
// The topics matching every word of the query, in list order; no words: all of them.
std::vector<Json> helpTopicsMatching(const std::vector<Json> &topics, const QString &query);

// The help service of the server and the topics saved on this device.
class HelpClient
{
public:
    static constexpr int kTopicsLimitMs = 8000;
    static constexpr int kPostLimitMs = 30000;
    static constexpr auto kSavedKey = "tavo.help.topics";
    // A content pack with newer topics than the built-in ones.
    static constexpr auto kContentName = "help/topics.json";

    HelpClient(QString baseUrl, PrefsStore &prefs, QString contentDir);

    const QString &baseUrl() const { return _baseUrl; }
    // The saved topics; without them those of a content pack; else the built-in ones.
    QCoro::Task<std::vector<Json>> saved();
    // The server's topics, saved for the next start; none on any failure or an empty list.
    QCoro::Task<std::optional<std::vector<Json>>> refresh();
    // The answer object with "_status" added; none on any failure or an answer that is not
    // an object.
    QCoro::Task<std::optional<Json>> post(QString path, Json body);

private:
    QString _baseUrl;
    PrefsStore &_prefs;
    QString _contentDir;
};
