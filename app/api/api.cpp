#include "api/api.h"

#include "api/answer_limits.h"
#include "api/local_engine.h"
#include "i18n/i18n.h"
#include "platform/reply_limit.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkRequest>
#include <QTimer>

#include <exception>

namespace {

// Only the session cookie is ever sent; nothing a server sets is kept or replayed.
class NoCookies : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

bool isUnreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Form style: UTF-8 percent-encoding of all but letters, digits and "-._~"; space as "+".
QByteArray formEncode(const QString &text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char byte : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if (isUnreserved(c)) {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

QString formDecode(QByteArray piece)
{
    piece.replace('+', ' ');
    return QUrl::fromPercentEncoding(piece);
}

// A key already present takes the new value and keeps its place.
void setParameter(Query &items, const QString &key, const QString &value)
{
    for (auto &item : items) {
        if (item.first == key) {
            item.second = value;
            return;
        }
    }
    items.emplace_back(key, value);
}

// The URL's own parameters, decoded; a repeated key keeps its first place and last value.
Query ownParameters(const QUrl &url)
{
    Query items;
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray &part : query.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        const QString key = formDecode(eq < 0 ? part : part.left(eq));
        setParameter(items, key, eq < 0 ? QString() : formDecode(part.mid(eq + 1)));
    }
    return items;
}

// Nesting depth of JSON text, counting brackets outside strings; stops past `limit`.
bool nestingWithin(const QByteArray &text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

int defaultPort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https")  ? 443
                    : scheme == QLatin1String("http") ? 80
                                                      : -1);
}

// Characters a cookie value may hold; a token with anything else is not sent, so it can
// never add a header or a second cookie.
bool isCookieValue(const QString &token)
{
    for (const QChar ch : token) {
        const char16_t c = ch.unicode();
        if (c < 0x21 || c > 0x7E || c == '"' || c == ',' || c == ';' || c == '\\')
            return false;
    }
    return true;
}

} // namespace

QString refusedServerText()
{
    return t(QStringLiteral("The server address in the settings uses plain http, which would "
                            "send your password unencrypted. Change it to an https address."));
}

ApiException::ApiException(int status, QString message)
    : _status(status), _message(std::move(message)), _utf8(_message.toUtf8())
{
}

TransportError::TransportError(QNetworkReply::NetworkError code, const QString &message)
    : std::runtime_error(message.toStdString()), _code(code)
{
}

bool isStrictUtf8(const QByteArray &bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t point = 0;
        char32_t smallest = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2, point = c & 0x1F, smallest = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, point = c & 0x0F, smallest = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, point = c & 0x07, smallest = 0x10000;
        } else {
            return false;
        }
        if (n - i < length)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (s[i + k] & 0x3F);
        }
        if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

Api::Api(QString baseUrl)
    : _baseUrl(std::move(baseUrl)), _client(std::make_unique<QNetworkAccessManager>())
{
    while (_baseUrl.endsWith(QLatin1Char('/')))
        _baseUrl.chop(1);
    _base = QUrl(_baseUrl);
    _client->setCookieJar(new NoCookies);
}

void closeLater(std::unique_ptr<QNetworkAccessManager> client)
{
    QNetworkAccessManager *released = client.release();
    QTimer::singleShot(0, released, [released] {
        for (QNetworkReply *reply : released->findChildren<QNetworkReply *>())
            reply->abort();
        released->deleteLater();
    });
}

Api::~Api()
{
    // Requests still in flight end as "closed" once this is gone, rather than never: their
    // callers then finish and free what they hold.
    _life.reset();
    closeLater(std::move(_client));
}

void Api::setLocalEngine(std::unique_ptr<LocalEngine> engine)
{
    _engine = std::move(engine);
}

QString Api::abs(const QString &path) const
{
    if (path.isEmpty())
        return {};
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://")))
        return path;
    return _baseUrl + (path.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + path;
}

QUrl Api::_uri(const QString &path, const Query &query) const
{
    QUrl url(abs(path));
    Query merged = ownParameters(url);
    for (const auto &[key, value] : query)
        setParameter(merged, key, value);
    std::erase_if(merged, [](const auto &item) { return item.second.isEmpty(); });
    if (merged.empty())
        return url;
    QByteArray encoded;
    for (const auto &[key, value] : merged) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += formEncode(key) + '=' + formEncode(value);
    }
    url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

bool Api::_sameOrigin(const QUrl &target) const
{
    return target.scheme().compare(_base.scheme(), Qt::CaseInsensitive) == 0 &&
           target.host().compare(_base.host(), Qt::CaseInsensitive) == 0 &&
           defaultPort(target) == defaultPort(_base);
}

std::vector<std::pair<QByteArray, QByteArray>> Api::_headers(const QUrl &target) const
{
    return _headers(target, _token);
}

std::vector<std::pair<QByteArray, QByteArray>>
Api::_headers(const QUrl &target, const std::optional<QString> &token) const
{
    std::vector<std::pair<QByteArray, QByteArray>> headers{{"Accept", "application/json"}};
    if (token && isCookieValue(*token) && _sameOrigin(target))
        headers.emplace_back("Cookie", QByteArray(kCookieName) + '=' + token->toLatin1());
    return headers;
}

Json Api::_decode(int status, const QByteArray &body)
{
    return _decodeAnswer(status, body).data;
}

Api::Decoded Api::_decodeAnswer(int status, const QByteArray &body)
{
    Decoded decoded{Json::object(), false};
    if (isStrictUtf8(body) && nestingWithin(body, kMaxAnswerDepth)) {
        Json parsed = Json::parse(body.begin(), body.end(), nullptr, false);
        if (parsed.is_object())
            decoded = {std::move(parsed), true};
    }
    if (status < 400)
        return decoded;
    const Json &result = decoded.data;
    QString message;
    if (const auto error = result.find("error"); error != result.end() && !error->is_null())
        message = jsonText(*error);
    else if (const auto detail = result.find("detail");
             detail != result.end() && !detail->is_null())
        message = jsonText(*detail);
    else
        message = QStringLiteral("Something went wrong (%1).").arg(status);
    throw ApiException(status, message);
}

QCoro::Task<Api::Answer> Api::_sendOnce(Outgoing outgoing)
{
    QNetworkRequest request(outgoing.url);
    for (const auto &[name, value] : _headers(outgoing.url, outgoing.token))
        request.setRawHeader(name, name == "Accept" ? outgoing.accept : value);
    for (const auto &[name, value] : outgoing.extra)
        request.setRawHeader(name, value);
    if (outgoing.body)
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    // A redirect is an answer of its own (getBytes reads it as "sign in again"); following
    // it could also carry the cookie somewhere else.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(_transferTimeoutMs);
    QNetworkReply *reply =
        outgoing.body ? _client->post(request, *outgoing.body) : _client->get(request);
    limitReplySize(reply,
                   outgoing.accept == "application/json" ? kMaxAnswerBytes : kMaxDownloadBytes);
    const std::weak_ptr<int> life = _life;
    co_await reply;
    // The client and its replies go with this object; a late resume must not read them.
    if (life.expired())
        throw TransportError(QNetworkReply::OperationCanceledError, QStringLiteral("closed"));
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    if (isReplyTooLarge(reply))
        throw TransportError(QNetworkReply::UnknownContentError,
                             QStringLiteral("The answer is too large."));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below 200 are the connection's own (refused, closed, time-out, TLS, proxy);
    // the rest only mirror an HTTP status, which is read as an answer.
    const int code = int(reply->error());
    if (!status.isValid() || (code > 0 && code < 200))
        throw TransportError(reply->error(), reply->errorString());
    co_return Answer{status.toInt(), reply->readAll(), reply->rawHeader("Content-Type")};
}

QCoro::Task<bool> Api::_useEngine()
{
    const std::weak_ptr<int> life = _life;
    auto finding = _engine->ensureRunning();
    const QString found = co_await finding;
    if (life.expired() || found.isEmpty())
        co_return false;
    _baseUrl = found;
    _base = QUrl(found);
    _engineFound = true;
    co_return true;
}

QCoro::Task<> Api::ensureServer()
{
    if (!_engine || _engineFound)
        co_return;
    auto finding = _useEngine();
    co_await finding;
}

QUrl Api::_rebased(QUrl url, const QUrl &from) const
{
    // Only addresses on the server we used to have move with it; before the engine first
    // ran there was none, and paths were made relative.
    if (url.scheme() != from.scheme() || url.host() != from.host() ||
        defaultPort(url) != defaultPort(from))
        return url;
    url.setScheme(_base.scheme());
    url.setHost(_base.host());
    url.setPort(_base.port());
    return url;
}

QCoro::Task<Api::Answer> Api::_send(Outgoing outgoing)
{
    if (_refused)
        throw ApiException(0, refusedServerText());
    const std::weak_ptr<int> life = _life;
    if (_engine && !_engineFound) {
        // The bundled engine is started before anything is sent to it.
        const QUrl before = _base;
        auto finding = _useEngine();
        const bool found = co_await finding;
        if (life.expired())
            throw TransportError(QNetworkReply::OperationCanceledError, QStringLiteral("closed"));
        if (!found)
            throw TransportError(QNetworkReply::ConnectionRefusedError,
                                 t(QStringLiteral("The local engine could not be started.")));
        outgoing.url = _rebased(outgoing.url, before);
    }
    std::exception_ptr refused;
    try {
        auto first = _sendOnce(outgoing);
        co_return co_await first;
    } catch (const TransportError &error) {
        // A request outlives its Api when the app closes: nothing of it is read then.
        if (life.expired() || error.code() != QNetworkReply::ConnectionRefusedError || !_engine)
            throw;
        refused = std::current_exception();
    }
    // Our engine went away: start one again and ask once more. The request never reached a
    // server, so sending it again is safe.
    const QUrl before = _base;
    _engineFound = false;
    auto finding = _useEngine();
    if (!co_await finding || life.expired())
        std::rethrow_exception(refused);
    outgoing.url = _rebased(outgoing.url, before);
    auto second = _sendOnce(std::move(outgoing));
    co_return co_await second;
}

QCoro::Task<Json> Api::get(QString path, Query query)
{
    auto getting = getDecoded(std::move(path), std::move(query));
    co_return (co_await getting).data;
}

QCoro::Task<Json> Api::postJson(QString path, Json body, Headers extra)
{
    auto posting = postDecoded(std::move(path), std::move(body), std::move(extra));
    co_return (co_await posting).data;
}

QCoro::Task<Api::Decoded> Api::getDecoded(QString path, Query query)
{
    auto sending = _send({_uri(path, query), "application/json", std::nullopt, _token});
    const Answer answer = co_await sending;
    co_return _decodeAnswer(answer.status, answer.body);
}

QCoro::Task<Api::Decoded> Api::postDecoded(QString path, Json body, Headers extra)
{
    // Invalid UTF-8 in a text is replaced rather than failing the request.
    QByteArray text =
        QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
    auto sending =
        _send({_uri(path), "application/json", std::move(text), _token, std::move(extra)});
    const Answer answer = co_await sending;
    co_return _decodeAnswer(answer.status, answer.body);
}

QCoro::Task<Download> Api::getBytes(QString path)
{
    auto sending = _send({_uri(path), "*/*", std::nullopt, _token});
    const Answer answer = co_await sending;
    if (answer.status >= 400)
        _decode(answer.status, answer.body); // throws with the server's message
    if (answer.status >= 300)
        throw ApiException(401, t(QStringLiteral("Sign in again.")));
    co_return Download{answer.body, answer.contentType.isEmpty()
                                        ? QStringLiteral("application/octet-stream")
                                        : QString::fromLatin1(answer.contentType)};
}
