#include "family/content_fetch.h"

#include "platform/reply_limit.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

QCoro::Task<std::optional<Fetched>> fetchOnce(QNetworkAccessManager &client, QUrl url,
                                              std::optional<QByteArray> jsonBody, int limitMs,
                                              qint64 maxBytes)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    if (jsonBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
    QNetworkReply *reply = jsonBody ? client.post(request, *jsonBody) : client.get(request);
    // The limit covers the whole answer: a server that trickles bytes must not hold the
    // page's question forever.
    QTimer::singleShot(limitMs, reply, [reply] { reply->abort(); });
    limitReplySize(reply, maxBytes);
    // The client owns its replies: when it goes first, the reply is gone too.
    QPointer<QNetworkReply> alive(reply);
    co_await reply;
    if (!alive)
        co_return std::nullopt;
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = int(reply->error());
    if (isReplyTooLarge(reply) || !status.isValid() || (code > 0 && code < 200))
        co_return std::nullopt;
    co_return Fetched{status.toInt(), reply->readAll()};
}
