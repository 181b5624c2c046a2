#include "platform/reply_limit.h"

#include <QNetworkReply>

namespace {
constexpr char kTooLarge[] = "rader_too_large";
} // namespace

void limitReplySize(QNetworkReply *reply, qint64 maxBytes)
{
    const auto tooLarge = [reply] {
        reply->setProperty(kTooLarge, true);
        reply->abort();
    };
    // The announced length ends it before any byte of the body is kept.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            tooLarge();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [maxBytes, tooLarge](qint64 received, qint64 total) {
                         if (received > maxBytes || total > maxBytes)
                             tooLarge();
                     });
}

bool isReplyTooLarge(const QNetworkReply *reply)
{
    return reply->property(kTooLarge).toBool();
}
