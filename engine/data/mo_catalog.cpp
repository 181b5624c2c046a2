#include "data/mo_catalog.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace data {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;

std::uint32_t swapped(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
}

} // namespace

MoCatalog MoCatalog::read(const std::filesystem::path &path)
{
    MoCatalog catalog;
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    const auto word = [&](std::size_t at, bool swap, std::uint32_t &out) {
        if (at + 4 > bytes.size())
            return false;
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
        out = swap ? swapped(v) : v;
        return true;
    };
    std::uint32_t magic = 0;
    if (!word(0, false, magic) || (magic != kMagic && magic != kSwappedMagic))
        return catalog;
    const bool swap = magic == kSwappedMagic;
    std::uint32_t count = 0, originals = 0, translations = 0;
    if (!word(8, swap, count) || !word(12, swap, originals) || !word(16, swap, translations))
        return catalog;
    // Every length and offset is checked against the file: a damaged catalog loses entries,
    // never reads past its end.
    const auto text = [&](std::size_t table, std::uint32_t i, std::string &out) {
        std::uint32_t length = 0, offset = 0;
        if (!word(table + std::size_t(i) * 8, swap, length) ||
            !word(table + std::size_t(i) * 8 + 4, swap, offset) ||
            std::size_t(offset) + length > bytes.size())
            return false;
        out.assign(bytes.data() + offset, length);
        return true;
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key, value;
        if (!text(originals, i, key) || !text(translations, i, value))
            break;
        if (!key.empty() && !value.empty())
            catalog._entries.emplace(std::move(key), std::move(value));
    }
    return catalog;
}

std::string_view MoCatalog::find(std::string_view key) const
{
    const auto found = _entries.find(std::string(key));
    return found == _entries.end() ? std::string_view() : std::string_view(found->second);
}

} // namespace data
