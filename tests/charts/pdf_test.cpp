#include "api/astro_service.h"
#include "i18n/i18n.h"
#include "platform/launcher.h"
#include "screens/screen_support.h"
#include "store/person.h"
#include "support/env_guard.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/message_bar.h"
#include "toolkit/nav_strip.h"
#include "ui/pdf_button.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace testing_widgets;

namespace {

constexpr const char *kPdfPath = "/api/v1/astro/pdf/kundli";

// A small but valid one-page PDF, with the cross-reference offsets computed.
std::string tinyPdf(const std::string &text)
{
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
    };
    const std::string stream = "BT /F1 12 Tf 20 50 Td (" + text + ") Tj ET";
    objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
                      "\nendstream");
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[21];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

FakeAnswer pdfAnswer(const std::string &body)
{
    return {.status = 200, .body = body, .contentType = "application/pdf"};
}

// The app with its Downloads folder inside a temporary home, and a file opener that records
// what it was asked to open.
class PdfDownload : public testing::Test
{
protected:
    PdfDownload()
    {
        _app = std::make_unique<TestApp>();
        Launcher::setFileOpener([this](const QString &path, const QString &type) {
            _opened << path + QLatin1Char('|') + type;
            return _viewerInstalled;
        });
    }
    ~PdfDownload() override
    {
        Launcher::setFileOpener({});
        _app.reset();
    }

    QString download(const QString &fileName = QStringLiteral("kundali-1990-01-05.pdf"))
    {
        const QString url =
            _server.baseUrl() + QString::fromLatin1(kPdfPath) + QStringLiteral("?dob=1990-01-05");
        return QCoro::waitFor(openPdf(_app->shell(), _app->context().service(), url, fileName));
    }
    QString message() const { return _app->app()->messageBar()->text(); }
    QString actionText() const
    {
        QStringList texts;
        for (const auto *button : _app->app()->messageBar()->findChildren<QAbstractButton *>())
            if (!button->isHidden())
                texts << button->text();
        return texts.join(QLatin1Char('|'));
    }
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir _home;
    EnvGuard _homeVariable{"HOME", _home.path().toUtf8()};
    FakeServer _server;
    ServerUrl _url{_server.baseUrl()};
    std::unique_ptr<TestApp> _app;
    QStringList _opened;
    bool _viewerInstalled = true;
};

TEST(SafePdfName, KeepsEveryNameInsideTheFolder)
{
    const std::pair<const char *, const char *> cases[] = {
        {"kundali-1990-01-05.pdf", "kundali-1990-01-05.pdf"},
        {"report-42.pdf", "report-42.pdf"},
        {"../../.bashrc", "_.._.bashrc"},
        {"..", "report.pdf"},
        {".", "report.pdf"},
        {"", "report.pdf"},
        {"/etc/passwd", "_etc_passwd"},
        {"C:\\Windows\\win.ini", "C__Windows_win.ini"},
        {"report-\n1.pdf", "report-_1.pdf"},
        {"a<b>|?*.pdf", "a_b____.pdf"},
        {"CON.pdf", "_CON.pdf"},
        {"report-7.pdf. ", "report-7.pdf"},
    };
    const QDir folder(QDir::temp().filePath(QStringLiteral("TAVO Rader")));
    for (const auto &[given, saved] : cases) {
        const QString name = safePdfName(QString::fromUtf8(given));
        EXPECT_EQ(name, QString::fromUtf8(saved)) << given;
        EXPECT_EQ(QFileInfo(folder.filePath(name)).absoluteDir(), folder) << given;
    }
}

TEST_F(PdfDownload, SavesUnderDownloadsAndOpensWithThePdfType)
{
    const std::string first = tinyPdf("first");
    _server.on("GET", kPdfPath, pdfAnswer(first));
    const QString folder = QDir(_home.path()).filePath(QStringLiteral("Downloads/TAVO Rader"));
    EXPECT_EQ(pdfFolder(), folder);
    EXPECT_FALSE(QFileInfo::exists(folder));

    const QString path = download();
    EXPECT_EQ(path, QDir(folder).filePath(QStringLiteral("kundali-1990-01-05.pdf")));
    EXPECT_EQ(contents(path).toStdString(), first);
    EXPECT_EQ(_opened, QStringList{path + QStringLiteral("|application/pdf")});
    EXPECT_EQ(message(), QStringLiteral("Saved to ") + QDir::toNativeSeparators(path));
    EXPECT_EQ(actionText(), QStringLiteral("Open folder"));

    // The same report again: nothing to ask, the file is the same.
    EXPECT_EQ(download(), path);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"kundali-1990-01-05.pdf"});
}

TEST_F(PdfDownload, AnotherFileOfTheSameNameIsReplacedOnlyWhenTheUserSaysSo)
{
    _server.on("GET", kPdfPath, pdfAnswer(tinyPdf("first")));
    const QString path = download();
    const QString folder = pdfFolder();
    struct Case
    {
        const char *press;
        const char *keptInOriginal;
    };
    const Case cases[] = {
        {"Keep both", "first"},
        {"Replace", "third"},
    };
    const std::string second = tinyPdf("second");
    const std::string third = tinyPdf("third");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.press);
        const std::string &bytes = std::string(c.press) == "Replace" ? third : second;
        _server.on("GET", kPdfPath, pdfAnswer(bytes));
        // Answers the question as soon as it is asked.
        QTimer answer;
        QString asked;
        QObject::connect(&answer, &QTimer::timeout, _app->shell(), [&] {
            for (auto *dialog : _app->shell()->window()->findChildren<HudDialog *>()) {
                asked = dialog->title();
                for (auto *button : dialog->findChildren<QPushButton *>())
                    if (button->text() == QString::fromUtf8(c.press))
                        button->click();
            }
        });
        answer.start(20);
        const QString saved = download();
        answer.stop();
        EXPECT_EQ(asked, QStringLiteral("A file with this name already exists"));
        EXPECT_EQ(contents(saved).toStdString(), bytes);
        EXPECT_EQ(contents(path).toStdString(), tinyPdf(c.keptInOriginal));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              (QStringList{"kundali-1990-01-05 (2).pdf", "kundali-1990-01-05.pdf"}));
}

TEST(ReportFileName, NamesPersonKindYearBirthDateAndLanguage)
{
    const Person asha{"1", "Asha  Rao", "1990-01-05", "07:05", Place::cityPlace("Delhi")};
    const Person nameless{"2", "", "1991-02-03", "07:05", Place::cityPlace("Delhi")};
    EXPECT_EQ(reportFileName("varshaphal", asha, 2026, "hi"),
              "Asha_Rao-varshaphal-2026-1990-01-05-hi.pdf");
    EXPECT_EQ(reportFileName("varshaphal", asha, 2026, "en"),
              "Asha_Rao-varshaphal-2026-1990-01-05-en.pdf");
    EXPECT_EQ(reportFileName("deep-report", nameless, std::nullopt, "en"),
              "deep-report-1991-02-03-en.pdf");
    EXPECT_EQ(reportFileName("kundali", asha.copyWith("../x"), std::nullopt, "en"),
              "_x-kundali-1990-01-05-en.pdf");
    EXPECT_EQ(langOfUrl("http://h/api/v1/astro/pdf/deep?dob=1&lang=hi"), "hi");
}

TEST_F(PdfDownload, WithoutAViewerTheMessageGivesThePath)
{
    _viewerInstalled = false;
    _server.on("GET", kPdfPath, pdfAnswer(tinyPdf("x")));
    const QString path = download(QStringLiteral("../escape.pdf"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), pdfFolder());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(message(),
              QStringLiteral("No PDF viewer opened. Saved to ") + QDir::toNativeSeparators(path));
    EXPECT_EQ(actionText(), QStringLiteral("Open folder"));
}

TEST_F(PdfDownload, FailuresEndInOneMessageAndNoFile)
{
    struct Case
    {
        FakeAnswer answer;
        const char *shown;
    };
    const Case cases[] = {
        {{.status = 200, .body = "<html>Sign in</html>", .contentType = "text/html"},
         "Please sign in to your Rader account."},
        {{.status = 500, .body = R"({"detail": "Boom"})"}, "Boom"},
    };
    for (const auto &c : cases) {
        _server.on("GET", kPdfPath, c.answer);
        EXPECT_TRUE(download().isEmpty()) << c.shown;
        EXPECT_EQ(message(), QString::fromUtf8(c.shown));
        EXPECT_FALSE(QFileInfo::exists(pdfFolder())) << c.shown;
    }
    EXPECT_TRUE(_opened.isEmpty());

    _server.setReachable(false);
    EXPECT_TRUE(download().isEmpty());
    EXPECT_EQ(message(), QStringLiteral("Could not reach TAVO — check your internet connection."));
}

TEST_F(PdfDownload, AFolderThatCannotBeWrittenIsReported)
{
    _server.on("GET", kPdfPath, pdfAnswer(tinyPdf("x")));
    QDir(_home.path()).mkpath(QStringLiteral("Downloads"));
    QFile blocker(pdfFolder()); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(download().isEmpty());
    EXPECT_EQ(message(), QStringLiteral("The PDF could not be saved."));
    EXPECT_TRUE(_opened.isEmpty());
}

TEST_F(PdfDownload, TheButtonDownloadsItsReport)
{
    _server.on("GET", kPdfPath, pdfAnswer(tinyPdf("button")));
    auto *button =
        new PdfButton(_app->context().service(), _server.baseUrl() + QString::fromLatin1(kPdfPath),
                      QStringLiteral("life-report-1990-01-05.pdf"),
                      QStringLiteral("Complete Life Report (PDF)"), _app->shell());
    EXPECT_EQ(button->text(), QStringLiteral("Complete Life Report (PDF)"));
    button->show();
    click(button);
    ASSERT_TRUE(waitUntil([this] { return !_opened.isEmpty(); }));
    EXPECT_TRUE(
        _opened.front().endsWith(QStringLiteral("/life-report-1990-01-05.pdf|application/pdf")));
}

} // namespace

// The saved-PDF message as people read it, in three scripts and both window shapes: the whole
// sentence and its "Open folder" button are on screen, not cut by the window's edge.
TEST(PdfMessagePictures, SavedMessageFitsInEveryLanguageAndWidth)
{
    QTemporaryDir home;
    EnvGuard homeVariable{"HOME", home.path().toUtf8()};
    FakeServer server;
    server.on("GET", kPdfPath, pdfAnswer(tinyPdf("x")));
    Launcher::setFileOpener([](const QString &, const QString &) { return false; });
    for (const char *lang : {"en", "hi", "ta"}) {
        for (const QSize size : {QSize(1280, 720), QSize(600, 900)}) {
            const QString name =
                QStringLiteral("pdf_message_%1_%2x%3").arg(lang).arg(size.width()).arg(size.height());
            TestApp app(size);
            QCoro::waitFor(setLang(QString::fromLatin1(lang)));
            const QString url = server.baseUrl() + QString::fromLatin1(kPdfPath) +
                                QStringLiteral("?dob=1990-01-05");
            QCoro::waitFor(openPdf(app.shell(), app.context().service(), url,
                                   QStringLiteral("kundali-1990-01-05.pdf")));
            MessageBar *bar = app.app()->messageBar();
            ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); })) << name.toStdString();
            QCoreApplication::processEvents();
            const QImage image(renderToPng(app.window(), name));
            const QRect barBox(bar->mapTo(app.window(), QPoint()), bar->size());
            EXPECT_TRUE(QRect(QPoint(), size).contains(barBox)) << name.toStdString();
            EXPECT_TRUE(hasInk(image, barBox)) << name.toStdString();
            // Clear of the bottom tab bar of a narrow window.
            const NavStrip *tabs = app.shell()->bar();
            if (tabs->isVisible()) {
                const QRect tabsBox(tabs->mapTo(app.window(), QPoint()), tabs->size());
                EXPECT_FALSE(barBox.intersects(tabsBox)) << name.toStdString();
            }
            for (const auto *button : bar->findChildren<QAbstractButton *>()) {
                if (button->isHidden())
                    continue;
                const QRect box(button->mapTo(app.window(), QPoint()), button->size());
                EXPECT_TRUE(QRect(QPoint(), size).contains(box)) << name.toStdString();
                EXPECT_GE(button->width(), button->sizeHint().width()) << name.toStdString();
            }
        }
    }
    QCoro::waitFor(setLang(QStringLiteral("en")));
    Launcher::setFileOpener({});
}
