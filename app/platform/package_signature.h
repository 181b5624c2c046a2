#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Checks that a downloaded file is the one its publisher signed: the file's SHA-256 must equal
// the published digest, and the published Ed25519 signature over that 32-byte digest must be
// valid for the publisher's public key.
namespace PackageSignature {

inline constexpr int kDigestBytes = 32;
inline constexpr int kSignatureBytes = 64;
inline constexpr int kPublicKeyBytes = 32;

// The bytes of a hex text of exactly `bytes` bytes (either case); none for any other text, so
// a stray character never shortens what is compared.
std::optional<QByteArray> fromStrictHex(const QString &text, int bytes);
// The file's SHA-256, read in chunks; none when it cannot be read.
std::optional<QByteArray> fileSha256(const QString &path);
// True only when the file matches the digest and the signature verifies under the key.
bool verifyFile(const QString &path, const QByteArray &sha256, const QByteArray &signature,
                const QByteArray &publicKey);

} // namespace PackageSignature
