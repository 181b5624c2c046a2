#pragma once

#include "platform/json_view.h"
#include "support/env_guard.h"
#include "support/fake_server.h"
#include "support/widgets.h"
#include "ui/view.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <algorithm>
#include <memory>
#include <string>

// Answers of the real engine, captured once: Delhi, 2026-12-15 (with the "Right now" verdict
// of that evening) and a 15-day general Muhurta search from that day; panchang_day_hi.json is
// the same day asked for in Hindi.
inline Json screenFixture(const char *name)
{
    QFile file(QStringLiteral(RADER_SOURCE_DIR "/tests/screens/fixtures/") +
               QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(file.readAll().toStdString());
}

// Points the app of the next TestApp at the server for a scope.
class ServerUrl : public EnvGuard
{
public:
    explicit ServerUrl(const QString &url) : EnvGuard("RADER_SERVER_URL", url.toUtf8()) {}
};

// A reading on screen: widgets added to a shown parent appear one event later.
inline bool shownReady(const ReadingView *view)
{
    return view->state() == ReadingView::State::Ready && view->content() &&
           view->content()->isVisible();
}

// Waits until the view's reading is in and on screen.
inline bool readingShown(const ReadingView *view)
{
    return view && testing_widgets::waitUntil([view] { return shownReady(view); });
}

// Shows a block built outside a page in a window of its own, laid out.
inline std::unique_ptr<QWidget> shown(QWidget *block, QSize size = QSize(900, 2400))
{
    std::unique_ptr<QWidget> widget(block);
    widget->resize(size);
    widget->show();
    return widget;
}

// The texts of the shown tags, glowing labels and paragraphs under a widget, in tree order.
inline QStringList tagTexts(const QWidget *root)
{
    QStringList out;
    for (const auto *tag : root->findChildren<Tag *>())
        if (tag->isVisibleTo(root))
            out << tag->text();
    return out;
}

inline QStringList glowTexts(const QWidget *root)
{
    QStringList out;
    for (const auto *label : root->findChildren<GlowLabel *>())
        out << label->text();
    return out;
}

inline QStringList paragraphs(const QWidget *root)
{
    QStringList out;
    for (const auto *paras : root->findChildren<Paras *>())
        out << paras->paragraphs();
    return out;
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

// Lets the window's nested layouts and glows settle the way the running event loop would:
// true once two pictures taken with the pending events processed in between are the same.
inline bool pictureSettles(QWidget *window)
{
    QImage last;
    return testing_widgets::waitUntil([&] {
        QImage now = window->grab().toImage();
        const bool same = now == last;
        last = std::move(now);
        return same;
    });
}

// Share of pixels that differ from the top-left pixel (the page colour): a blank picture has
// next to none.
inline double inkShare(const QImage &image)
{
    const QRgb page = image.pixel(0, 0);
    qint64 ink = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            ink += image.pixel(x, y) != page;
    return double(ink) / ((image.width() / 2) * (image.height() / 2));
}

// Something is painted in the area: its darkest and lightest pixels differ clearly.
inline bool hasInk(const QImage &image, const QRect &area)
{
    const QRect box = area.intersected(image.rect());
    double low = 1;
    double high = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const double l = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
            low = std::min(low, l);
            high = std::max(high, l);
        }
    return !box.isEmpty() && high - low > 0.25;
}
