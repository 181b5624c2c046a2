#pragma once

#include <QCoroTask>
#include <QPushButton>
#include <QString>

#include <optional>

class AstroService;

// PDF reports: downloaded through the service, saved under "TAVO Rader" in the Downloads
// folder and handed to the system's PDF viewer; progress and failures go to the message bar.

// The folder the reports are saved in (not created here): Downloads/TAVO Rader, or the
// temporary folder's "TAVO Rader" when the platform has no Downloads folder.
QString pdfFolder();

// The file name as it is saved: one plain name inside the folder, whatever the caller or the
// server put in it (no folders, no "..", no absolute paths, no characters Windows refuses).
QString safePdfName(const QString &fileName);

// Downloads, saves (replacing a file of the same name) and opens the PDF. Never throws:
// failures end as one message in the window of `context`. Completes with the saved path, or
// an empty text when nothing was saved.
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

struct Person;

// A row holding the PDF button of one report of a person, at the start: the file is saved
// as filePrefix + the stored date of birth + ".pdf".
QWidget *pdfRow(AstroService &service, const QString &kind, const Person &person,
                const QString &filePrefix, const QString &englishLabel,
                std::optional<int> year = std::nullopt);
