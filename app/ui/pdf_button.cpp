#include "ui/pdf_button.h"

#include "api/api.h"
#include "api/astro_service.h"
#include "i18n/i18n.h"
#include "platform/launcher.h"
#include "platform/paths.h"
#include "store/person.h"
#include "theme.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/icons.h"
#include "toolkit/message_bar.h"
#include "ui/common.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QSaveFile>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <exception>

namespace {

constexpr const char *kFolderName = "TAVO Rader";
constexpr int kPreparingMs = 2000;
constexpr qsizetype kMaxNameLength = 120;

enum class Saved { Written, SameAlready, OtherFileThere, Failed };
// What to do when another file holds the name.
enum class Clash { Ask, Replace, KeepBoth };

// "name.pdf" -> "name (2).pdf", the first that is not taken.
QString freePath(const QString &path)
{
    const QString stem =
        path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? path.chopped(4) : path;
    for (int n = 2;; ++n) {
        const QString candidate = stem + QStringLiteral(" (%1).pdf").arg(n);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Off the UI thread: makes the folder and writes the file in one rename. The same bytes
// already there count as saved.
std::pair<Saved, QString> writeFile(const QString &folder, QString path, const QByteArray &bytes,
                                    Clash clash)
{
    if (!QDir().mkpath(folder))
        return {Saved::Failed, path};
    QFile existing(path);
    if (clash != Clash::Replace && existing.exists()) {
        if (existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly) &&
            existing.readAll() == bytes)
            return {Saved::SameAlready, path};
        if (clash == Clash::Ask)
            return {Saved::OtherFileThere, path};
        path = freePath(path);
    }
    QSaveFile file(path);
    const bool done =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    return {done ? Saved::Written : Saved::Failed, path};
}

// Asks before a different file of the same name is replaced: true to replace, false to keep
// both.
QCoro::Task<bool> askToReplace(QWidget *anchor, QString name)
{
    auto *dialog = new HudDialog(anchor, t("A file with this name already exists"));
    dialog->body()->addWidget(
        makeLabel(t("%1 is already in the reports folder. Replace it, or keep both?").arg(name),
                  Theme::TextRole::Body, {}, dialog->panel()));
    addDialogActions(dialog, t("Keep both"), t("Replace"), ButtonKind::Filled);
    auto running = dialog->run();
    const int answer = co_await running;
    co_return answer == HudDialog::Accepted;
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
    // Birth details stay out of the shared temporary folder: without Downloads, the app's own
    // private folder holds the reports.
    QString base = Paths::downloads();
    if (base.isEmpty())
        base = Paths::appData();
    return QDir(base).filePath(QString::fromLatin1(kFolderName));
}

QString reportFileName(const QString &kind, const Person &person, std::optional<int> year,
                       const QString &lang)
{
    QStringList parts;
    const QString name = person.name.simplified().replace(QLatin1Char(' '), QLatin1Char('_'));
    if (!name.isEmpty())
        parts << name;
    parts << kind;
    if (year)
        parts << QString::number(*year);
    parts << person.dob << lang;
    return safePdfName(parts.join(QLatin1Char('-')) + QStringLiteral(".pdf"));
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
    const QString name = safePdfName(fileName);
    QString path = QDir(folder).filePath(name);
    QPointer<QWidget> anchor(context ? context->window() : nullptr);
    Clash clash = Clash::Ask;
    Saved saved = Saved::Failed;
    for (;;) {
        // A named future: a temporary with captures inside the co_await expression is freed
        // twice by this compiler.
        QFuture<std::pair<Saved, QString>> saving =
            QtConcurrent::run(writeFile, folder, path, bytes, clash);
        std::tie(saved, path) = co_await saving;
        if (saved != Saved::OtherFileThere)
            break;
        // Another report of the same name (an older copy, another edition) is never replaced
        // without asking. With no window left to ask in, both are kept.
        bool replace = false;
        if (anchor) {
            auto asking = askToReplace(anchor, name);
            replace = co_await asking;
        }
        clash = replace ? Clash::Replace : Clash::KeepBoth;
    }
    if (saved == Saved::Failed) {
        tell(t("The PDF could not be saved."), MessageBar::kDefaultMs);
        co_return QString();
    }
    const bool opened = Launcher::openFile(path, QStringLiteral("application/pdf"));
    // The viewer may not come up even when the system took the file: say where it is either
    // way, with a way to the folder.
    const QString where = (opened ? t("Saved to %1") : t("No PDF viewer opened. Saved to %1"))
                              .arg(QDir::toNativeSeparators(path));
    if (bar)
        bar->showMessage(where, 2 * MessageBar::kDefaultMs, t("Open folder"),
                         [folder] { Launcher::openUrl(QUrl::fromLocalFile(folder)); });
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

QString langOfUrl(const QString &url)
{
    return QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("lang"));
}

QWidget *pdfRow(AstroService &service, const QString &kind, const Person &person,
                const QString &fileKind, const QString &englishLabel, std::optional<int> year)
{
    auto *row = new Row;
    const QString url = service.pdfUrl(kind, person, year);
    row->add(new PdfButton(service, url, reportFileName(fileKind, person, year, langOfUrl(url)),
                           englishLabel));
    row->addStretch(1);
    return row;
}
