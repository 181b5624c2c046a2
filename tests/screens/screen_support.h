#pragma once

#include "platform/json_view.h"
#include "support/fake_server.h"
#include "support/widgets.h"
#include "ui/view.h"

#include <QFile>
#include <QString>

#include <string>

// Answers of the real engine, captured once: Delhi, 2026-12-15 (with the "Right now" verdict
// of that evening) and a 15-day general Muhurta search from that day.
inline Json screenFixture(const char *name)
{
    QFile file(QStringLiteral(RADER_SOURCE_DIR "/tests/screens/fixtures/") +
               QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(file.readAll().toStdString());
}

// Points the app of the next TestApp at the server; restores the variable afterwards.
class ServerUrl
{
public:
    explicit ServerUrl(const QString &url) : _saved(qgetenv("RADER_SERVER_URL"))
    {
        qputenv("RADER_SERVER_URL", url.toUtf8());
    }
    ~ServerUrl()
    {
        if (_saved.isEmpty())
            qunsetenv("RADER_SERVER_URL");
        else
            qputenv("RADER_SERVER_URL", _saved);
    }

private:
    QByteArray _saved;
};

// A reading on screen: widgets added to a shown parent appear one event later.
inline bool shownReady(const ReadingView *view)
{
    return view->state() == ReadingView::State::Ready && view->content() &&
           view->content()->isVisible();
}

// Waits until no reading of the window is loading: a request still in flight when the app
// goes would never finish.
inline void settleReadings(const QWidget *window)
{
    testing_widgets::waitUntil([window] {
        for (const auto *view : window->findChildren<ReadingView *>())
            if (view->state() == ReadingView::State::Loading)
                return false;
        return true;
    });
}
