#pragma once
// Passwords and session tokens, through libsodium. A password is kept as an argon2id hash
// (the interactive limits); a token is 256 random bits shown to the client once, of which
// the store keeps only a hash.
#include <string>

namespace store {

std::string hashPassword(const std::string &password);
bool passwordMatches(const std::string &hash, const std::string &password);

// 64 hex digits of fresh randomness.
std::string newToken();
// A BLAKE2b-256 digest in hex: enough for a token with 256 bits of entropy, which no
// dictionary can guess, so no slow hash is needed.
std::string tokenHash(const std::string &token);

} // namespace store
