#pragma once

#include "platform/json_view.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>

class Api;
class ConsultScreen;
class Session;

// An astrologer's picture (or the first letter of the name) in a round amber disc, with a
// green dot when the astrologer is available now.
class AstrologerAvatar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRadius = 26;

    AstrologerAvatar(const QString &name, bool online, QWidget *parent = nullptr);
    void setPhoto(const QPixmap &photo);
    bool hasPhoto() const { return !_photo.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _letter;
    bool _online;
    QPixmap _photo;
};

// Astrologers' pictures by address, fetched once for the run: the tab redraws its cards
// whenever the balance moves (every poll of an open chat), and a picture it already has is
// no reason to ask the server again. Avatars waiting for the same picture share one request.
class PhotoCache : public QObject
{
    Q_OBJECT
public:
    PhotoCache(Api &api, QObject *parent = nullptr);
    // Puts the picture on the avatar now when held, else once it arrives.
    void show(AstrologerAvatar *avatar, const QString &url);
    // Pictures that could not be fetched are asked for again from now on.
    void forgetFailures() { _failed.clear(); }

private:
    QCoro::Task<> fetch(QString url);

    Api &_api;
    QHash<QString, QPixmap> _photos;
    QHash<QString, QList<QPointer<AstrologerAvatar>>> _waiting;
    QSet<QString> _failed;
};

// The blocks of the Consult tab; their buttons start the tab's own steps.
QWidget *walletCard(ConsultScreen *screen, const Session &session);
QWidget *consoleCard(ConsultScreen *screen, const JsonView &astrologer);
// The name, what is known about the astrologer ("New" before the first review), the rate and
// the button that starts a consultation.
QWidget *astrologerCard(ConsultScreen *screen, PhotoCache &photos, const JsonView &astrologer);
// The line of facts under an astrologer's name: languages, years, rating or "New"; what the
// answer does not know is left out.
QString astrologerFacts(const JsonView &astrologer);
QWidget *reportsCard(ConsultScreen *screen, const JsonView &offers, const JsonView &orders);
QWidget *consultRow(ConsultScreen *screen, const JsonView &consult);
