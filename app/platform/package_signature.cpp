#include "platform/package_signature.h"

#include <QFile>

#include <sodium.h>

namespace PackageSignature {

std::optional<QByteArray> fromStrictHex(const QString &text, int bytes)
{
    if (text.size() != bytes * 2)
        return std::nullopt;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

std::optional<QByteArray> fileSha256(const QString &path)
{
    if (sodium_init() < 0)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        crypto_hash_sha256_update(&state,
                                  reinterpret_cast<const unsigned char *>(chunk.constData()),
                                  static_cast<unsigned long long>(got));
    }
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char *>(digest.data()));
    return digest;
}

bool fileMatches(const QString &path, const QByteArray &sha256)
{
    if (sha256.size() != kDigestBytes)
        return false;
    const auto digest = fileSha256(path);
    return digest && *digest == sha256;
}

bool verifySignature(const QByteArray &message, const QByteArray &signature,
                     const QByteArray &publicKey)
{
    static_assert(kDigestBytes == crypto_hash_sha256_BYTES &&
                  kSignatureBytes == crypto_sign_BYTES &&
                  kPublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
    if (signature.size() != kSignatureBytes || publicKey.size() != kPublicKeyBytes ||
        sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char *>(signature.constData()),
               reinterpret_cast<const unsigned char *>(message.constData()),
               static_cast<unsigned long long>(message.size()),
               reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

} // namespace PackageSignature
