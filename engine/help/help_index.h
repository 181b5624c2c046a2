#pragma once
// Full-text search over the help topics: an in-memory SQLite FTS5 table ranked by bm25.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace help {

class HelpIndex
{
public:
    // Indexes each topic in English and in every language of its "i18n".
    explicit HelpIndex(const nlohmann::ordered_json &topics);
    ~HelpIndex();
    HelpIndex(const HelpIndex &) = delete;
    HelpIndex &operator=(const HelpIndex &) = delete;

    // Positions of the best topics for the words of `text`, best first, each once.
    std::vector<std::size_t> search(const std::string &text, std::size_t limit) const;

    // The FTS5 query for a free text: each word that carries meaning as a quoted prefix
    // phrase, joined with OR; empty when no such word is left.
    static std::string matchQuery(const std::string &text);

private:
    sqlite3 *_db = nullptr;
    mutable std::mutex _mutex; // one connection, shared by the server's workers
};

// The assistant's answer to a question: {"answer", "sources", "matched"}. The answer is
// quoted from the best topic, in `lang` where the topic has it; with no match it says so and
// points to a ticket.
nlohmann::ordered_json answerQuestion(const HelpIndex &index, const nlohmann::ordered_json &topics,
                                      const std::string &question, const std::string &lang);

} // namespace help
