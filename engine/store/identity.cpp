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

} // namespace store
