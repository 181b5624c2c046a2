#pragma once

#include "platform/json_view.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class LocalEngine;
class QNetworkAccessManager;

// Query parameters in the order they are sent.
using Query = std::vector<std::pair<QString, QString>>;
// Request headers a call adds to the usual ones, by name and value.
using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

// What screens show for any failure that is not a server answer.
inline constexpr const char *kNoConnectionText =
    "Could not reach TAVO — check your internet connection.";

// Why a configured server is never contacted: it would receive the password in clear.
QString refusedServerText();

// A failed server answer: the HTTP status (0 when the server could not be reached and no
// saved copy exists) and a message shown to the user as it is.
class ApiException : public std::exception
{
public:
    ApiException(int status, QString message);
    int status() const { return _status; }
    const QString &message() const { return _message; }
    const char *what() const noexcept override { return _utf8.constData(); }

private:
    int _status;
    QString _message;
    QByteArray _utf8;
};

// No answer at all: no network, refused connection, time-out, TLS failure.
class TransportError : public std::runtime_error
{
public:
    TransportError(QNetworkReply::NetworkError code, const QString &message);
    QNetworkReply::NetworkError code() const { return _code; }

private:
    QNetworkReply::NetworkError _code;
};

// A downloaded answer as raw bytes.
struct Download
{
    QByteArray bytes;
    QString contentType;
};

// Answers nested deeper than this are treated as unreadable: printing or copying such a
// value recurses once per level, and no real answer comes near it.
inline constexpr int kMaxAnswerDepth = 512;

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool isStrictUtf8(const QByteArray &bytes);

// Ends the requests still in flight on `client` as cancelled once control is back in the
// event loop, then deletes it: their callers finish then, never inside a destructor.
void closeLater(std::unique_ptr<QNetworkAccessManager> client);

// The one way to the astrology server: full URLs under the base URL, the session cookie,
// and every answer turned into a JSON object or an ApiException.
class Api
{
public:
    static constexpr const char *kCookieName = "shop_session";
    static constexpr int kDefaultTransferTimeoutMs = 60000;

    explicit Api(QString baseUrl);
    ~Api();
    Api(const Api &) = delete;
    Api &operator=(const Api &) = delete;

    const QString &baseUrl() const { return _baseUrl; }
    const std::optional<QString> &token() const { return _token; }
    void setToken(std::optional<QString> token) { _token = std::move(token); }
    // Stalls longer than this without a byte end the request as a transport failure.
    void setTransferTimeout(int milliseconds) { _transferTimeoutMs = milliseconds; }
    // The bundled engine: started before the first request, and again when it stops
    // answering; the base URL then becomes the engine's.
    void setLocalEngine(std::unique_ptr<LocalEngine> engine);
    LocalEngine *localEngine() const { return _engine.get(); }
    // Every request fails at once with refusedServerText() (an ApiException of status 0)
    // and nothing leaves the machine: the configured server cannot be used safely.
    void setRefused(bool refused) { _refused = refused; }
    bool refused() const { return _refused; }
    // The server is known: the bundled engine runs (or could not be started); at once for a
    // configured server. Completes without throwing.
    QCoro::Task<> ensureServer();

    QString abs(const QString &path) const;

    // An answer as get and postJson return it, and whether the body really was a JSON
    // object: anything else (a captive portal's page) reads as {} but is no answer to keep.
    struct Decoded
    {
        Json data;
        bool wasObject = false;
    };

    QCoro::Task<Json> get(QString path, Query query = {});
    QCoro::Task<Json> postJson(QString path, Json body, Headers extra = {});
    QCoro::Task<Decoded> getDecoded(QString path, Query query = {});
    QCoro::Task<Decoded> postDecoded(QString path, Json body, Headers extra = {});
    QCoro::Task<Download> getBytes(QString path);

    // The steps of every request, reachable so that tests and the fuzz target check them
    // without a server.
    // The answer rule of get and postJson: an object, or an ApiException for status >= 400.
    static Json _decode(int status, const QByteArray &body);
    static Decoded _decodeAnswer(int status, const QByteArray &body);
    QUrl _uri(const QString &path, const Query &query = {}) const;
    // The headers for a request to `target`; the session cookie goes only to the server's
    // own origin, never to a full URL elsewhere that an answer happened to carry.
    std::vector<std::pair<QByteArray, QByteArray>> _headers(const QUrl &target) const;
    std::vector<std::pair<QByteArray, QByteArray>>
    _headers(const QUrl &target, const std::optional<QString> &token) const;

private:
    struct Answer
    {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
    };
    // A request carries the token as it was when the request was made: a sign-out that
    // follows at once still sends the session it ends.
    struct Outgoing
    {
        QUrl url;
        QByteArray accept;
        std::optional<QByteArray> body;
        std::optional<QString> token;
        Headers extra = {};
    };
    QCoro::Task<Answer> _send(Outgoing request);
    QCoro::Task<Answer> _sendOnce(Outgoing request);
    bool _sameOrigin(const QUrl &target) const;
    QCoro::Task<bool> _useEngine();
    QUrl _rebased(QUrl url, const QUrl &from) const;

    QString _baseUrl;
    QUrl _base;
    std::optional<QString> _token;
    bool _refused = false;
    int _transferTimeoutMs = kDefaultTransferTimeoutMs;
    std::unique_ptr<QNetworkAccessManager> _client;
    std::unique_ptr<LocalEngine> _engine;
    bool _engineFound = false;
    std::shared_ptr<int> _life = std::make_shared<int>(0); // expires with this object
};
