#pragma once
// How e-mail addresses and phone numbers are kept and matched: an e-mail in lower case, a
// phone as its digits with a leading "+" when it had one ("+91 98765-43210" is
// "+919876543210"), so that sign-in finds an account however the number is spaced.
#include <string>

namespace store {

std::string emailKey(const std::string &email);
std::string phoneKey(const std::string &phone);
// An identifier typed at sign-in: an e-mail when it holds "@", else a phone.
std::string loginKey(const std::string &emailOrPhone);

// Text a person typed (a name, a message, a review, a profile), as it is kept: without NUL
// and the other control characters (C0, DEL, C1), which no screen shows and some break a
// log or a terminal; newline and tab stay. The text is UTF-8.
std::string typedText(const std::string &text);

} // namespace store
