#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Checks that a downloaded file is the one its publisher signed: the file's SHA-256 must equal
// the published digest, and the publisher's Ed25519 signature must be valid over a statement
// that names that digest (the caller builds the statement, so it can bind more to it).
namespace PackageSignature {

inline constexpr int kDigestBytes = 32;
inline constexpr int kSignatureBytes = 64;
inline constexpr int kPublicKeyBytes = 32;

// The bytes of a hex text of exactly `bytes` bytes (either case); none for any other text, so
// a stray character never shortens what is compared.
std::optional<QByteArray> fromStrictHex(const QString &text, int bytes);
// The file's SHA-256, read in chunks; none when it cannot be read.
std::optional<QByteArray> fileSha256(const QString &path);
// True only when the file can be read and its SHA-256 is sha256.
bool fileMatches(const QString &path, const QByteArray &sha256);
// True only when signature is the key's Ed25519 signature of exactly these bytes.
bool verifySignature(const QByteArray &message, const QByteArray &signature,
                     const QByteArray &publicKey);

} // namespace PackageSignature
