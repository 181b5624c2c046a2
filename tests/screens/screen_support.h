#pragma once

#include "platform/json_view.h"
#include "support/env_guard.h"
#include "support/fake_server.h"
#include "support/widgets.h"
#include "ui/common.h"
#include "ui/view.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMap>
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

// The blocks a Cols shows, in their order.
inline QList<QWidget *> shownBlocks(const Cols *cols)
{
    QList<QWidget *> out;
    for (auto *block : cols->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (block->isVisibleTo(cols) && !block->isWindow())
            out << block;
    return out;
}

// What a reader would call broken in a laid-out reading, one line per fault: blocks side by
// side that overlap, an empty column at the right of a row of blocks (a card or tile the
// width could hold was left out), a wrapped text taller than its label (its last lines cut).
inline QStringList layoutFaults(const QWidget *root)
{
    QStringList faults;
    for (const auto *cols : root->findChildren<Cols *>()) {
        if (!cols->isVisibleTo(root))
            continue;
        const auto blocks = shownBlocks(cols);
        int right = 0;
        for (int i = 0; i < blocks.size(); ++i) {
            right = std::max(right, blocks[i]->geometry().right() + 1);
            for (int j = i + 1; j < blocks.size(); ++j)
                if (blocks[i]->geometry().intersects(blocks[j]->geometry()))
                    faults << QStringLiteral("blocks %1 and %2 of a row overlap").arg(i).arg(j);
        }
        // Cells are whole pixels: a row may end a pixel per column short of the edge.
        if (!blocks.isEmpty() && right < cols->width() - cols->columnCount())
            faults << QStringLiteral("%1 blocks end at %2 of %3 px")
                          .arg(blocks.size())
                          .arg(right)
                          .arg(cols->width());
    }
    for (const auto *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root) || !label->wordWrap() || label->text().isEmpty())
            continue;
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height() + 1)
            faults << QStringLiteral("\"%1\" needs %2 px, has %3")
                          .arg(label->text().left(40))
                          .arg(needed)
                          .arg(label->height());
    }
    return faults;
}

// Tiles of one row end level: the heights of the blocks that share a top, per row.
inline bool rowsEndLevel(const Cols *cols)
{
    QMap<int, QList<int>> heights;
    for (const auto *block : shownBlocks(cols))
        heights[block->y()] << block->height();
    return std::all_of(heights.begin(), heights.end(), [](const QList<int> &row) {
        return std::all_of(row.begin(), row.end(), [&row](int h) { return h == row.front(); });
    });
}
