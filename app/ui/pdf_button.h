#pragma once

#include <QCoroTask>
#include <QPushButton>
#include <QString>

#include <optional>

class AstroService;

// PDF reports: downloaded through the service, saved under "TAVO Rader" in the Downloads
// folder and handed to the system's PDF viewer; progress and failures go to the message bar.

struct Person;

// The folder the reports are saved in (not created here): Downloads/TAVO Rader, or
// "TAVO Rader" in the app's private folder when the platform has no Downloads folder.
QString pdfFolder();

// A report's file name: person, kind, year, birth date and language, so that two people's,
// two years' or two languages' reports never share a file
// ("Asha-varshaphal-2026-1990-01-05-hi.pdf").
QString reportFileName(const QString &kind, const Person &person, std::optional<int> year,
                       const QString &lang);
// The "lang" a report address asks for.
QString langOfUrl(const QString &url);

// The file name as it is saved: one plain name inside the folder, whatever the caller or the
// server put in it (no folders, no "..", no absolute paths, no characters Windows refuses).
QString safePdfName(const QString &fileName);

// Downloads, saves and opens the PDF; a different file of the same name is replaced only when
// the user says so (else both are kept), and the message bar says where the file is with a
// way to its folder. Never throws: failures end as one message in the window of `context`.
// Completes with the saved path, or an empty text when nothing was saved.
QCoro::Task<QString> openPdf(QWidget *context, AstroService &service, QString url,
                             QString fileName);

// An outlined button with a PDF icon; every press starts its own download.
class PdfButton : public QPushButton
{
    Q_OBJECT
public:
    PdfButton(AstroService &service, QString url, QString fileName, QString englishLabel,
              QWidget *parent = nullptr);
    QString url() const { return _url; }
    QString fileName() const { return _fileName; }
    // What a press does; tests await it.
    QCoro::Task<QString> press();

private:
    AstroService &_service;
    QString _url;
    QString _fileName;
};

// A row holding the PDF button of one report of a person, at the start: the file is named by
// reportFileName with `fileKind`.
QWidget *pdfRow(AstroService &service, const QString &kind, const Person &person,
                const QString &fileKind, const QString &englishLabel,
                std::optional<int> year = std::nullopt);
