#include "platform/prefs_store.h"

#include "platform/paths.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent>

#include <sqlite3.h>

#include <type_traits>
#include <variant>

namespace {

class Statement
{
public:
    Statement(sqlite3 *db, const char *sql) : _db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK)
            throw PrefsError(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(_stmt); }
    void bind(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        if (sqlite3_bind_text(_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK)
            throw PrefsError(sqlite3_errmsg(_db));
    }
    void bind(int index, int value) { sqlite3_bind_int(_stmt, index, value); }
    bool step()
    {
        const int rc = sqlite3_step(_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw PrefsError(sqlite3_errmsg(_db));
    }
    QString text(int column) const
    {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(_stmt, column));
    }
    int integer(int column) const { return sqlite3_column_int(_stmt, column); }

private:
    sqlite3 *_db;
    sqlite3_stmt *_stmt = nullptr;
};

// The file holds birth details: only the user may read it. SQLite gives the -wal and -shm
// files the mode of the database, so creating that one 0600 covers all three; files left
// by an older version are narrowed too.
void keepPrivate(const QString &path)
{
#ifndef _WIN32
    constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile database(path);
    if (!database.exists() && database.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
        database.close(); // an empty file is an empty database to SQLite
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString file = path + QLatin1String(suffix);
        if (QFile::exists(file))
            QFile::setPermissions(file, kOwnerOnly);
    }
#else
    Q_UNUSED(path) // the profile folder is private already
#endif
}

} // namespace

PrefsDb::PrefsDb(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    keepPrivate(path);
    if (sqlite3_open_v2(path.toUtf8().constData(), &_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string message = _db ? sqlite3_errmsg(_db) : "cannot open preferences";
        sqlite3_close(_db);
        _db = nullptr;
        throw PrefsError(message);
    }
    sqlite3_busy_timeout(_db, 5000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, "
         "value TEXT NOT NULL)");
}

PrefsDb::~PrefsDb()
{
    sqlite3_close(_db);
}

void PrefsDb::exec(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "sqlite error";
        sqlite3_free(error);
        throw PrefsError(message);
    }
}

std::optional<QString> PrefsDb::read(const QString &key, Kind kind)
{
    Statement stmt(_db, "SELECT kind, value FROM prefs WHERE key = ?1");
    stmt.bind(1, key);
    if (!stmt.step() || stmt.integer(0) != int(kind))
        return std::nullopt; // absent, or stored as another type
    return stmt.text(1);
}

void PrefsDb::write(const QString &key, Kind kind, const QString &value)
{
    Statement stmt(_db,
                   "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    stmt.bind(1, key);
    stmt.bind(2, int(kind));
    stmt.bind(3, value);
    stmt.step();
}

std::optional<QString> PrefsDb::getString(const QString &key)
{
    return read(key, Kind::Text);
}

std::optional<qint64> PrefsDb::getInt(const QString &key)
{
    const auto text = read(key, Kind::Integer);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<QStringList> PrefsDb::getStringList(const QString &key)
{
    const auto text = read(key, Kind::List);
    if (!text)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    QStringList list;
    for (const auto &item : doc.array())
        list << item.toString();
    return list;
}

void PrefsDb::setString(const QString &key, const QString &value)
{
    write(key, Kind::Text, value);
}

void PrefsDb::setInt(const QString &key, qint64 value)
{
    write(key, Kind::Integer, QString::number(value));
}

void PrefsDb::setStringList(const QString &key, const QStringList &value)
{
    write(key, Kind::List,
          QString::fromUtf8(
              QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact)));
}

void PrefsDb::remove(const QString &key)
{
    Statement stmt(_db, "DELETE FROM prefs WHERE key = ?1");
    stmt.bind(1, key);
    stmt.step();
}

bool PrefsDb::rename(const QString &from, const QString &to)
{
    Statement stmt(_db, "UPDATE prefs SET key = ?2 WHERE key = ?1");
    stmt.bind(1, from);
    stmt.bind(2, to);
    stmt.step();
    return sqlite3_changes(_db) > 0;
}

QStringList PrefsDb::keys()
{
    Statement stmt(_db, "SELECT key FROM prefs ORDER BY key");
    QStringList result;
    while (stmt.step())
        result << stmt.text(0);
    return result;
}

PrefsStore::PrefsStore(QString path) : _path(std::move(path))
{
    _worker.setMaxThreadCount(1); // one thread keeps the operations in submission order
    _worker.setExpiryTimeout(-1);
}

PrefsStore::~PrefsStore()
{
    _worker.waitForDone();
    // The database was opened on the worker; close it there too.
    QtConcurrent::run(&_worker, [this] { _db.reset(); }).waitForFinished();
}

QString PrefsStore::defaultPath()
{
    return QDir(Paths::appData()).filePath(QStringLiteral("prefs.sqlite"));
}

void PrefsStore::flush()
{
    _worker.waitForDone();
}

PrefsDb &PrefsStore::db()
{
    if (!_db)
        _db = std::make_unique<PrefsDb>(_path);
    return *_db;
}

namespace {
// What the worker hands back: a value or the failure's message. Exceptions do not cross
// the thread boundary; the awaiting side rethrows.
template <typename T> struct Outcome
{
    std::optional<T> value;
    std::string error;

    T take()
    {
        if (!value)
            throw PrefsError(error);
        return std::move(*value);
    }
};
} // namespace

template <typename F> auto PrefsStore::run(F &&work)
{
    using Result = std::invoke_result_t<F, PrefsDb &>;
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    return QtConcurrent::run(&_worker, [this, work = std::forward<F>(work)]() -> Outcome<Value> {
        try {
            if constexpr (std::is_void_v<Result>) {
                work(db());
                return {std::monostate{}, {}};
            } else {
                return {work(db()), {}};
            }
        } catch (const std::exception &error) {
            return {std::nullopt, error.what()};
        }
    });
}

QCoro::Task<std::optional<QString>> PrefsStore::getString(QString key)
{
    auto pending = run([key](PrefsDb &db) { return db.getString(key); });
    co_return (co_await pending).take();
}

QCoro::Task<std::optional<qint64>> PrefsStore::getInt(QString key)
{
    auto pending = run([key](PrefsDb &db) { return db.getInt(key); });
    co_return (co_await pending).take();
}

QCoro::Task<std::optional<QStringList>> PrefsStore::getStringList(QString key)
{
    auto pending = run([key](PrefsDb &db) { return db.getStringList(key); });
    co_return (co_await pending).take();
}

QCoro::Task<> PrefsStore::setString(QString key, QString value)
{
    auto pending = run([key, value](PrefsDb &db) { db.setString(key, value); });
    (co_await pending).take();
}

QCoro::Task<> PrefsStore::setInt(QString key, qint64 value)
{
    auto pending = run([key, value](PrefsDb &db) { db.setInt(key, value); });
    (co_await pending).take();
}

QCoro::Task<> PrefsStore::setStringList(QString key, QStringList value)
{
    auto pending = run([key, value](PrefsDb &db) { db.setStringList(key, value); });
    (co_await pending).take();
}

QCoro::Task<> PrefsStore::remove(QString key)
{
    auto pending = run([key](PrefsDb &db) { db.remove(key); });
    (co_await pending).take();
}

QCoro::Task<bool> PrefsStore::rename(QString from, QString to)
{
    auto pending = run([from, to](PrefsDb &db) { return db.rename(from, to); });
    co_return (co_await pending).take();
}
