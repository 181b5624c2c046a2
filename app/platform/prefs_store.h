#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <memory>
#include <optional>
#include <stdexcept>

struct sqlite3;

// A failed read or write of the preferences file; callers swallow it and keep what they
// have in memory.
class PrefsError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Synchronous core of the preferences file: one SQLite database in WAL mode, one row per
// key. Every write is a single statement, so it is atomic, and synchronous=FULL makes a
// committed write survive a crash of the process or the machine.
class PrefsDb
{
public:
    explicit PrefsDb(const QString &path);
    ~PrefsDb();
    PrefsDb(const PrefsDb &) = delete;
    PrefsDb &operator=(const PrefsDb &) = delete;

    std::optional<QString> getString(const QString &key);
    std::optional<qint64> getInt(const QString &key);
    std::optional<QStringList> getStringList(const QString &key);
    void setString(const QString &key, const QString &value);
    void setInt(const QString &key, qint64 value);
    void setStringList(const QString &key, const QStringList &value);
    void remove(const QString &key);
    // Moves a row to another key in one statement, whatever its value holds; false when
    // there was no such row.
    bool rename(const QString &from, const QString &to);
    QStringList keys();

private:
    enum class Kind { Text = 0, Integer = 1, List = 2 };
    std::optional<QString> read(const QString &key, Kind kind);
    void write(const QString &key, Kind kind, const QString &value);
    void exec(const char *sql);

    sqlite3 *_db = nullptr;
};

// The app's preferences: texts, integers and lists of texts. Every operation runs on one
// worker thread in the order it was started, so the UI thread never waits on the disk.
class PrefsStore
{
public:
    explicit PrefsStore(QString path);
    ~PrefsStore();
    PrefsStore(const PrefsStore &) = delete;
    PrefsStore &operator=(const PrefsStore &) = delete;

    // The file in the app-data folder.
    static QString defaultPath();
    const QString &path() const { return _path; }

    QCoro::Task<std::optional<QString>> getString(QString key);
    QCoro::Task<std::optional<qint64>> getInt(QString key);
    QCoro::Task<std::optional<QStringList>> getStringList(QString key);
    QCoro::Task<> setString(QString key, QString value);
    QCoro::Task<> setInt(QString key, qint64 value);
    QCoro::Task<> setStringList(QString key, QStringList value);
    QCoro::Task<> remove(QString key);
    QCoro::Task<bool> rename(QString from, QString to);

    // Waits until every operation started so far has finished.
    void flush();
    // Expires when the store goes away: code that resumes later checks it before touching
    // the store again.
    std::weak_ptr<void> lifetime() const { return _life; }

private:
    template <typename F> auto run(F &&work);
    PrefsDb &db();

    QString _path;
    std::shared_ptr<int> _life = std::make_shared<int>(0);
    std::unique_ptr<PrefsDb> _db; // opened on the worker thread at first use
    QThreadPool _worker;
};
