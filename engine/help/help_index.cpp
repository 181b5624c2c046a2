#include "help/help_index.h"

#include "help/help_topics.h"
#include "help/sqlite_statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <string_view>

namespace help {
namespace {

using nlohmann::ordered_json;

// Words that occur in almost every question and would rank every topic alike.
constexpr std::array<std::string_view, 66> kStopWords = {
    "a",    "an",   "and",    "are",   "as",   "at",    "be",     "can",   "do",    "does", "for",
    "from", "get",  "how",    "i",     "in",   "is",    "it",     "me",    "my",    "of",   "on",
    "or",   "the",  "to",     "what",  "when", "where", "which",  "who",   "why",   "with", "you",
    "your", "this", "that",   "there", "will", "would", "should", "could", "about", "use",  "using",
    "want", "need", "please", "app",   "see",  "show",  "कैसे",     "करें",    "करूँ",    "क्या",  "है",
    "हैं",    "में",    "की",     "का",    "के",    "को",    "से",      "और",    "मैं",     "कब"};

std::string joined(const ordered_json &list)
{
    std::string text;
    if (!list.is_array())
        return text;
    for (const auto &item : list)
        if (item.is_string())
            text += item.get<std::string>() + "\n";
    return text;
}

std::string field(const ordered_json &topic, const char *key)
{
    const auto found = topic.find(key);
    return found != topic.end() && found->is_string() ? found->get<std::string>() : std::string();
}

constexpr const char *kWhat = "help index";

void check(int code, sqlite3 *db)
{
    checkSqlite(code, db, kWhat);
}

std::vector<std::string> languagesOf(const ordered_json &topic)
{
    std::vector<std::string> codes{"en"};
    const auto variants = topic.find("i18n");
    if (variants != topic.end() && variants->is_object())
        for (const auto &[code, fields] : variants->items())
            codes.push_back(code);
    return codes;
}

bool hasLanguage(const ordered_json &topic, const std::string &lang)
{
    const auto variants = topic.find("i18n");
    return variants != topic.end() && variants->is_object() && variants->contains(lang);
}

std::string numbered(const ordered_json &list)
{
    std::string text;
    int number = 0;
    if (list.is_array())
        for (const auto &item : list)
            if (item.is_string())
                text += std::to_string(++number) + ". " + item.get<std::string>() + "\n";
    return text;
}

std::string noMatchText(const std::string &lang)
{
    if (lang == "hi")
        return "सहायता विषयों में इस प्रश्न का उत्तर नहीं मिला। कृपया “Contact support” से टिकट "
               "भेजें — हमारी टीम आपको उत्तर देगी।";
    return "I could not find an answer to this in the help topics. Please send a ticket with "
           "“Contact support” — our team will reply to you.";
}

} // namespace

HelpIndex::HelpIndex(const ordered_json &topics)
{
    check(sqlite3_open_v2(":memory:", &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
          _db);
    check(sqlite3_exec(_db,
                       "CREATE VIRTUAL TABLE topics USING fts5(topic UNINDEXED, lang UNINDEXED, "
                       "title, summary, body, tags, tokenize = 'unicode61 remove_diacritics 2')",
                       nullptr, nullptr, nullptr),
          _db);
    Statement insert(_db, "INSERT INTO topics VALUES (?, ?, ?, ?, ?, ?)", kWhat);
    for (std::size_t position = 0; position < topics.size(); ++position) {
        for (const auto &lang : languagesOf(topics[position])) {
            const auto topic = localized(topics[position], lang);
            const auto body = field(topic, "purpose") + "\n" +
                              joined(topic.value("steps", ordered_json())) +
                              joined(topic.value("flow", ordered_json())) +
                              joined(topic.value("tips", ordered_json()));
            insert.reset();
            insert.integer(1, std::int64_t(position));
            insert.text(2, lang);
            insert.text(3, field(topic, "title"));
            insert.text(4, field(topic, "summary"));
            insert.text(5, body);
            insert.text(6, joined(topic.value("tags", ordered_json())));
            insert.step();
        }
    }
}

HelpIndex::~HelpIndex()
{
    sqlite3_close(_db);
}

std::string HelpIndex::matchQuery(const std::string &text)
{
    // Words split at ASCII blanks and punctuation and at the Devanagari full stops; every
    // other byte (letters of any script) belongs to a word.
    std::vector<std::string> words;
    std::string word;
    const auto flush = [&] {
        if (word.empty())
            return;
        const bool stop = std::find(kStopWords.begin(), kStopWords.end(), word) != kStopWords.end();
        if (!stop && word.size() >= 2 && std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(word);
        word.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (text.compare(i, 3, "\xE0\xA5\xA4") == 0 || text.compare(i, 3, "\xE0\xA5\xA5") == 0) {
            flush();
            i += 2;
        } else if (byte < 0x80 && !std::isalnum(byte)) {
            flush();
        } else {
            word += byte < 0x80 ? char(std::tolower(byte)) : char(byte);
        }
    }
    flush();
    if (words.size() > 24) // a long message still ranks by its first words; the query stays small
        words.resize(24);
    std::string query;
    for (const auto &w : words)
        query += (query.empty() ? "\"" : " OR \"") + w + "\"*";
    return query;
}

std::vector<std::size_t> HelpIndex::search(const std::string &text, std::size_t limit) const
{
    std::vector<std::size_t> found;
    const auto query = matchQuery(text);
    if (query.empty() || limit == 0)
        return found;
    std::scoped_lock lock(_mutex);
    // Title and tags say what a topic is about; an overview that names every screen in its
    // summary must not outrank the screen's own topic.
    Statement select(_db,
                     "SELECT topic FROM topics WHERE topics MATCH ? "
                     "ORDER BY bm25(topics, 0, 0, 10.0, 2.0, 1.0, 8.0) LIMIT 50",
                     kWhat);
    select.text(1, query);
    while (select.step() == SQLITE_ROW) {
        const auto topic = std::size_t(select.columnInteger(0));
        if (std::find(found.begin(), found.end(), topic) == found.end())
            found.push_back(topic);
        if (found.size() == limit)
            break;
    }
    return found;
}

ordered_json answerQuestion(const HelpIndex &index, const ordered_json &topics,
                            const std::string &question, const std::string &lang)
{
    const auto best = index.search(question, 3);
    ordered_json answer = {{"answer", noMatchText(lang)},
                           {"sources", ordered_json::array()},
                           {"matched", !best.empty()}};
    if (best.empty())
        return answer;
    for (const auto position : best) {
        const auto &topic = topics[position];
        const auto shown = localized(topic, hasLanguage(topic, lang) ? lang : "en");
        answer["sources"].push_back({{"id", field(shown, "id")},
                                     {"title", field(shown, "title")},
                                     {"icon", field(shown, "icon")}});
    }
    const auto &first = topics[best.front()];
    const auto shown = localized(first, hasLanguage(first, lang) ? lang : "en");
    std::string text = "**" + field(shown, "title") + "** — " + field(shown, "summary") + "\n";
    if (const auto purpose = field(shown, "purpose"); !purpose.empty())
        text += "\n" + purpose + "\n";
    if (const auto steps = numbered(shown.value("steps", ordered_json())); !steps.empty())
        text += "\n" + steps;
    if (shown.contains("tips") && shown["tips"].is_array())
        for (const auto &tip : shown["tips"])
            if (tip.is_string())
                text += "\n💡 " + tip.get<std::string>();
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    answer["answer"] = text;
    return answer;
}

} // namespace help
