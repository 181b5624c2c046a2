#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

// One plain request of the family's services (content packs, help): no session cookie, no
// engine start-up, a limit on the whole request rather than on a stall.
struct Fetched
{
    int status = 0;
    QByteArray body;
};

// Help answers and content manifests are a few kilobytes; no answer is kept past this.
inline constexpr qint64 kFetchMaxBytes = qint64(4) << 20;

// GET, or POST of a JSON body when one is given. None on any transport failure (refused,
// no network, the time limit) and for an answer larger than maxBytes.
QCoro::Task<std::optional<Fetched>> fetchOnce(QNetworkAccessManager &client, QUrl url,
                                              std::optional<QByteArray> jsonBody, int limitMs,
                                              qint64 maxBytes = kFetchMaxBytes);
