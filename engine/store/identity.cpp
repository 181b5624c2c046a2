#include "store/identity.h"

#include <cctype>

namespace store {

std::string emailKey(const std::string &email)
{
    std::string key = email;
    for (auto &c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::string phoneKey(const std::string &phone)
{
    std::string key;
    for (const char c : phone)
        if (c >= '0' && c <= '9')
            key += c;
    const auto first = phone.find_first_not_of(" \t");
    if (!key.empty() && first != std::string::npos && phone[first] == '+')
        key.insert(key.begin(), '+');
    return key;
}

std::string loginKey(const std::string &emailOrPhone)
{
    return emailOrPhone.find('@') != std::string::npos ? emailKey(emailOrPhone)
                                                       : phoneKey(emailOrPhone);
}

std::string typedText(const std::string &text)
{
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
            continue;
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
            ++i;
            continue;
        }
        kept += text[i];
    }
    return kept;
}

} // namespace store
