#pragma once
// A gettext message catalog (.mo file) read into memory, so that a request thread can look up
// any language without touching the process locale.
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace data {

class MoCatalog
{
public:
    MoCatalog() = default;
    // A missing or malformed file gives an empty catalog: names then stay in English.
    static MoCatalog read(const std::filesystem::path &path);
    // The translation, or empty when the catalog has none.
    std::string_view find(std::string_view key) const;
    std::size_t size() const { return _entries.size(); }

private:
    std::unordered_map<std::string, std::string> _entries;
};

} // namespace data
