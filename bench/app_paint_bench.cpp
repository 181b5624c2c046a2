#include "theme.h"
#include "ui/hud.h"
#include "ui/view.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

// One frame of the page background under a scrolling page of 50 reading cards at the
// host window's size, painted the way the window paints it.
namespace {

QWidget *makePage()
{
    auto *page = new CardsPage;
    for (int i = 0; i < 50; ++i) {
        auto *card = page->add(new SectionCard(QStringLiteral("Section %1").arg(i), Icon::Stars));
        card->add(new KV(QStringLiteral("Tithi"), QStringLiteral("Shukla Dwitiya till 21:14")));
        card->add(new KV(QStringLiteral("Nakshatra"), QStringLiteral("Rohini"),
                         Theme::bandColor("green")));
        const Json score = 40 + i;
        card->add(new ScoreBar(JsonView(score), 100, QStringLiteral("Day quality")));
    }
    return page;
}

void paintFrames(benchmark::State &state, int scrollTo)
{
    auto *page = static_cast<CardsPage *>(makePage());
    HudBackground background(page);
    background.resize(1280, 720);
    background.show();
    QApplication::processEvents();
    page->verticalScrollBar()->setValue(scrollTo);
    QApplication::processEvents();
    QImage frame(1280, 720, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&frame);
        background.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel("1280x720, 50 cards");
}

void BM_BackgroundAndCardsTop(benchmark::State &state)
{
    paintFrames(state, 0);
}
BENCHMARK(BM_BackgroundAndCardsTop)->Unit(benchmark::kMillisecond);

void BM_BackgroundAndCardsScrolled(benchmark::State &state)
{
    paintFrames(state, 4000);
}
BENCHMARK(BM_BackgroundAndCardsScrolled)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::ensureHudTheme();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
