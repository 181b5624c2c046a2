#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <vector>

class PrefsStore;

// One row of the language table: code, own-script name, short label for the title bar.
struct Language
{
    QString code;
    QString name;
    QString shortLabel;
};

// The 17 interface languages, in menu order.
const std::vector<Language> &languages();
bool isValidLang(const QString &code);
QString shortLabelOf(const QString &code); // "EN" for a code without one

// Announces changes of the interface language; the app frame relabels on it.
class LangNotifier : public QObject
{
    Q_OBJECT
signals:
    void changed(const QString &code);
};
LangNotifier &langNotifier();

// Applies the saved language, reading only its part of the catalog. Before the first frame.
QCoro::Task<> initI18n(PrefsStore *prefs);
// Replaces the catalog with the given JSON text (an object of objects); empty on any fault.
void loadCatalog(const QByteArray &jsonText);
// Where the catalog asset lives: data/assets/i18n.json beside the app library.
QString catalogPath();

// The store that remembers the language (the app's own; none detaches it).
void setLangStore(PrefsStore *prefs);

QString appLang();
// Switches the language once its part is read, then saves it; an unknown code means English.
QCoro::Task<> setLang(QString code);

// The translation of an English text in the current language, or the text itself.
QString t(const QString &text);
// The family apps' built-in translations (12 languages); falls back to t().
QString rt(const QString &text);
// The server's answer language: Hindi for the Hindi interface, English otherwise.
QString engineLang();
