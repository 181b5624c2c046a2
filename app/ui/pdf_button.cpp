#include "ui/pdf_button.h"

#include "api/api.h"
#include "api/astro_service.h"
#include "i18n/i18n.h"
#include "platform/launcher.h"
#include "platform/paths.h"
#include "theme.h"
#include "toolkit/icons.h"
#include "toolkit/message_bar.h"
#include "ui/common.h"

#include <QCoroFuture>
#include <QDir>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent>

#include <exception>

namespace {

constexpr const char *kFolderName = "TAVO Rader";
constexpr int kPreparingMs = 2000;
constexpr qsizetype kMaxNameLength = 120;

// Off the UI thread: makes the folder and replaces the file in one rename.
bool writeFile(const QString &folder, const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool reservedOnWindows(const QString &name)
{
    static const QStringList reserved = {
        QStringLiteral("CON"),  QStringLiteral("PRN"),  QStringLiteral("AUX"),
        QStringLiteral("NUL"),  QStringLiteral("COM1"), QStringLiteral("COM2"),
        QStringLiteral("COM3"), QStringLiteral("COM4"), QStringLiteral("COM5"),
        QStringLiteral("COM6"), QStringLiteral("COM7"), QStringLiteral("COM8"),
        QStringLiteral("COM9"), QStringLiteral("LPT1"), QStringLiteral("LPT2"),
        QStringLiteral("LPT3"), QStringLiteral("LPT4"), QStringLiteral("LPT5"),
        QStringLiteral("LPT6"), QStringLiteral("LPT7"), QStringLiteral("LPT8"),
        QStringLiteral("LPT9")};
    return reserved.contains(name.section(QLatin1Char('.'), 0, 0).trimmed(), Qt::CaseInsensitive);
}

} // namespace

QString pdfFolder()
{
    QString base = Paths::downloads();
    if (base.isEmpty())
        base = Paths::temp();
    return QDir(base).filePath(QString::fromLatin1(kFolderName));
}

QString safePdfName(const QString &fileName)
{
    // Report ids and kinds come from the server: whatever they hold, the file stays a single
    // plain name inside the reports folder.
    QString name;
    for (const QChar ch : fileName) {
        const bool refused = ch.unicode() < 0x20 || ch == QLatin1Char('/') ||
                             ch == QLatin1Char('\\') || QStringLiteral("<>:\"|?*").contains(ch) ||
                             ch.unicode() == 0x7f;
        name += refused ? QLatin1Char('_') : ch;
    }
    // Leading dots would make "." or ".." or a hidden file; trailing dots and blanks vanish on
    // Windows.
    while (!name.isEmpty() && (name.front() == QLatin1Char('.') || name.front().isSpace()))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back().isSpace()))
        name.chop(1);
    if (name.size() > kMaxNameLength)
        name = name.right(kMaxNameLength);
    if (name.isEmpty())
        name = QStringLiteral("report.pdf");
    if (reservedOnWindows(name))
        name.prepend(QLatin1Char('_'));
    return name;
}

QCoro::Task<QString> openPdf(QWidget *context, AstroService &service, QString url, QString fileName)
{
    // The message bar belongs to the window, which outlives the page that started this.
    QPointer<MessageBar> bar(MessageBar::of(context));
    auto tell = [bar](const QString &text, int durationMs) {
        if (bar)
            bar->showMessage(text, durationMs);
    };
    tell(t("Preparing the PDF…"), kPreparingMs);
    const QString noConnection = t("Could not reach TAVO — check your internet connection.");
    QByteArray bytes;
    try {
        bytes = co_await service.pdf(url);
    } catch (const ApiException &error) {
        tell(t(error.message()), MessageBar::kDefaultMs);
        co_return QString();
    } catch (const std::exception &) {
        tell(noConnection, MessageBar::kDefaultMs);
        co_return QString();
    }
    const QString folder = pdfFolder();
    const QString path = QDir(folder).filePath(safePdfName(fileName));
    // A named future: a temporary with captures inside the co_await expression is freed
    // twice by this compiler.
    QFuture<bool> saving = QtConcurrent::run(writeFile, folder, path, bytes);
    const bool written = co_await saving;
    if (!written) {
        tell(noConnection, MessageBar::kDefaultMs);
        co_return QString();
    }
    if (!Launcher::openFile(path, QStringLiteral("application/pdf")))
        tell(t("Saved") + QStringLiteral(": ") + QDir::toNativeSeparators(path),
             MessageBar::kDefaultMs);
    co_return path;
}

PdfButton::PdfButton(AstroService &service, QString url, QString fileName, QString englishLabel,
                     QWidget *parent)
    : QPushButton(t(englishLabel), parent), _service(service), _url(std::move(url)),
      _fileName(std::move(fileName))
{
    const auto &c = Theme::colors();
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(14, 700, 0.6));
    setProperty("kind", QStringLiteral("outlined"));
    setIcon(makeIcon(Icon::Pdf, c.accent, 18));
    setIconSize(QSize(18, 18));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, [this] { press(); });
}

QCoro::Task<QString> PdfButton::press()
{
    return openPdf(this, _service, _url, _fileName);
}

QWidget *pdfRow(AstroService &service, const QString &kind, const Person &person,
                const QString &filePrefix, const QString &englishLabel, std::optional<int> year)
{
    auto *row = new Row;
    row->add(new PdfButton(service, service.pdfUrl(kind, person, year),
                           filePrefix + person.dob + QStringLiteral(".pdf"), englishLabel));
    row->addStretch(1);
    return row;
}
