// The topic reports and the annual chart on the engine's real answers (fixtures captured
// from rader-engine) and on hand-made edge cases.
#include "i18n/i18n.h"
#include "screens/deep_report_screen.h"
#include "screens/kundli_view.h"
#include "screens/report_screen.h"
#include "screens/screen_support.h"
#include "screens/varshaphal_screen.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "toolkit/navigator.h"
#include "ui/chart.h"
#include "ui/common.h"
#include "ui/hud.h"
#include "ui/tap_row.h"
#include "ui/tint_tile.h"
#include "ui/view.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace testing_widgets;

namespace {

Json fixture(const QString &name)
{
    QFile file(QStringLiteral(RADER_SOURCE_DIR "/tests/guidance/fixtures/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return Json::parse(file.readAll().toStdString());
}

const Person kAsha{"g1", "Asha", "1990-01-05", "07:05", Place::cityPlace("Delhi")};
const QStringList kKinds = {"varga", "gochar", "medical", "wealth", "relationship", "spirituality"};

// A report column built from {"r": r, "k": {}} without a page around it.
std::unique_ptr<QWidget> reportColumn(const QString &kind, const char *r)
{
    static Json data;
    data = Json{{"r", Json::parse(r)}, {"k", Json::object()}};
    return shown(ReportScreen::buildColumn(kind, JsonView(data), kAsha, nullptr));
}

std::vector<double> fractions(const QWidget *root)
{
    std::vector<double> out;
    for (const auto *bar : root->findChildren<ProgressRow *>())
        out.push_back(bar->fraction());
    return out;
}

class ReportsTest : public testing::Test
{
protected:
    ReportsTest()
    {
        qputenv("RADER_SERVER_URL", _server.baseUrl().toUtf8());
        _app = std::make_unique<TestApp>();
    }
    ~ReportsTest() override
    {
        _app.reset();
        qputenv("RADER_SERVER_URL", kUnreachableServer);
    }
    void serveFixtures()
    {
        for (const QString &kind : kKinds)
            _server.on("POST", "/api/v1/astro/report/" + kind.toStdString(), 200,
                       fixture("report_" + kind + ".json").dump());
        _server.on("POST", "/api/v1/astro/varshaphal", 200, fixture("varshaphal.json").dump());
    }

    FakeServer _server;
    std::unique_ptr<TestApp> _app;
};

TEST_F(ReportsTest, TitlesDisclaimersAndPdfFollowTheKind)
{
    serveFixtures();
    auto *named = new ReportScreen(_app->context(), "varga", kAsha);
    _app->context().navigator->open(named);
    EXPECT_EQ(named->bar()->title(), QStringLiteral("Divisional charts (Varga) · Asha"));
    auto *unnamed = new ReportScreen(_app->context(), "varga", kAsha.copyWith(QString()));
    _app->context().navigator->open(unnamed);
    EXPECT_EQ(unnamed->bar()->title(), QStringLiteral("Divisional charts (Varga)"));
    EXPECT_EQ(ReportScreen::title("horary"), QStringLiteral("horary"));
    EXPECT_FALSE(ReportScreen::hasPdf("horary"));
    EXPECT_FALSE(ReportScreen::hasPdf("gochar"));
    EXPECT_TRUE(ReportScreen::hasPdf("medical"));
    EXPECT_STREQ(ReportScreen::disclaimer("varga"), kGuidanceDisclaimer);
}

TEST_F(ReportsTest, VargaChartsTagsAndBalaBars)
{
    auto page = reportColumn("varga", R"({
        "vargas": [
          {"code": "D9", "about": "Navamsa", "chart": {"lagna_i": 4.7, "lagna": "Simha",
            "rows": [{"planet": "Sun", "sign_i": 4, "vargottama": true},
                     {"planet": "Moon", "sign_i": 2, "vargottama": 1}]}},
          {"code": "D3", "chart": {"rows": [{"planet": "Mars", "sign_i": 0, "vargottama": false}]}}
        ],
        "bala": [{"name": "Sun", "score": 25, "band": "Excellent", "strong": true},
                 {"name": "Saturn", "score": -3, "band": "Weak"},
                 {"name": "Moon", "score": 10, "band": "Good"}]})");
    // one tag for the one exactly-true flag; the D3 chart has none
    EXPECT_EQ(tagTexts(page.get()), QStringList{QStringLiteral("Sun · Vargottama")});
    const auto charts = page->findChildren<Chart *>();
    ASSERT_EQ(charts.size(), 2);
    EXPECT_EQ(charts[0]->lagna(), 4);
    EXPECT_EQ(charts[1]->lagna(), std::nullopt);
    EXPECT_EQ(fractions(page.get()), (std::vector<double>{1.0, 0.0, 0.5}));
    const auto bars = page->findChildren<ProgressRow *>();
    EXPECT_EQ(bars[0]->color(), QColor::fromRgba(Theme::kMint));
    EXPECT_EQ(bars[1]->color(), QColor::fromRgba(Theme::kAmber));
    EXPECT_TRUE(visibleTexts(page.get()).contains(QStringLiteral("-3 · Weak")));
}

TEST_F(ReportsTest, GocharCardsPeriodsAndShani)
{
    const char *transits = R"("transits": [
          {"planet": "Saturn", "retro": true, "sign": "Meena", "good": false,
           "house_lagna": 4, "house_moon": 1, "since": "29-03-2025", "until": "03-06-2027",
           "line": "Saturn over the Moon."},
          {"planet": "Venus", "good": true, "sign": "Tula", "house_lagna": 11, "house_moon": 8,
           "line": "Venus helps."}])";
    auto plain = reportColumn("gochar", (std::string("{\"date\": \"15-12-2026\", ") + transits +
                                         ", \"reading\": [\"R\"]}")
                                            .c_str());
    EXPECT_EQ(plain->findChildren<SectionCard *>().size(), 2);
    const QStringList texts = visibleTexts(plain.get());
    EXPECT_TRUE(texts.contains(QStringLiteral("Saturn (R) → Meena")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("House from Lagna: 4 · from Moon: 1 · 29-03-2025 → 03-06-2027")));
    // no "since": nothing after the house numbers
    EXPECT_TRUE(texts.contains(QStringLiteral("House from Lagna: 11 · from Moon: 8")));
    EXPECT_EQ(tagTexts(plain.get()),
              (QStringList{QStringLiteral("Go steady"), QStringLiteral("Favourable")}));

    auto dhaiya = reportColumn("gochar", R"J({"transits": [], "dhaiya":
        {"phase": "Kantaka Shani (4th from Moon)", "since": "29-03-2025"}})J");
    const auto cards = dhaiya->findChildren<SectionCard *>();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[1]->findChildren<KV *>().size(), 1);
    EXPECT_TRUE(visibleTexts(dhaiya.get()).contains(QStringLiteral("29-03-2025 → ")));
}

TEST_F(ReportsTest, SharedBlocksDatesPeriodsAndTheNowCard)
{
    EXPECT_EQ(dateShown(JsonView(Json("2031-05-12T00:00:00"))), QStringLiteral("12-05-2031"));
    EXPECT_EQ(dateShown(JsonView(Json("Oct 2031"))), QStringLiteral("Oct 2031"));
    const Json periods = Json::parse(R"([{"lord": "Moon", "start": "2024-06-12",
        "end": "2034-06-12", "why": "lord of the 8th", "current": true},
        {"lord": "Mars", "start": "2034-06-12", "end": "2041-06-12", "current": "true"}])");
    auto card = shown(periodsCard("Spiritual dasha periods", JsonView(periods)));
    const QStringList texts = visibleTexts(card.get());
    EXPECT_TRUE(texts.contains(QStringLiteral("12-06-2024 → 12-06-2034\nlord of the 8th")));
    EXPECT_TRUE(texts.contains(QStringLiteral("12-06-2034 → 12-06-2041")));
    EXPECT_EQ(tagTexts(card.get()), QStringList{QStringLiteral("Now")});

    EXPECT_EQ(transitsCard(JsonView(Json::object())), nullptr);
    const Json noteOnly = Json::parse(R"({"transits": [], "varga_note": {"line": "In D9."}})");
    auto note = shown(transitsCard(JsonView(noteOnly)));
    EXPECT_TRUE(visibleTexts(note.get()).contains(QStringLiteral("In D9.")));
}

TEST_F(ReportsTest, LifeAreaEdgeCases)
{
    EXPECT_EQ(sharePercent(1, 8), 13); // 12.5 rounds away from zero
    auto health = reportColumn("medical", R"({"constitution": {"dominant": "Vata",
        "scores": {"Vata": 2, "Pitta": 1, "Kapha": 1}},
        "disease_houses": [{"house": 6, "meaning": "Illness", "stressed": true, "sign": "Kanya",
          "lord": "Mercury", "lord_house": 3, "occupants": []}]})");
    const QStringList texts = visibleTexts(health.get());
    for (const char *share : {"50%", "25%"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(share)));
    EXPECT_EQ(fractions(health.get()), (std::vector<double>{0.5, 0.25, 0.25}));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Body part: Kanya · Lord: Mercury (house 3) · Occupants: —")));
    EXPECT_EQ(tagTexts(health.get()), QStringList{QStringLiteral("Stressed")});
    auto zero = reportColumn("medical", R"({"constitution": {"scores": {"Vata": 0, "Kapha": 0}}})");
    EXPECT_EQ(visibleTexts(zero.get()).count(QStringLiteral("0%")), 2);
    EXPECT_EQ(fractions(zero.get()), (std::vector<double>{0.0, 0.0}));

    auto wealth = reportColumn("wealth", R"({"score": 60, "yogas": [], "houses": [
        {"house": 2, "strong": true, "in_dusthana": true},
        {"house": 5, "in_dusthana": true}, {"house": 9}]})");
    EXPECT_EQ(tagTexts(wealth.get()),
              (QStringList{QStringLiteral("Strong"), QStringLiteral("Weak")}));
    EXPECT_TRUE(
        visibleTexts(wealth.get()).contains(QStringLiteral("No distinct Dhana-yoga detected.")));
    EXPECT_TRUE(visibleTexts(wealth.get()).contains(QStringLiteral("WEALTH KARAKAS")));

    auto relation = reportColumn("relationship", R"({"domains": [
        {"name": "A", "tone": "good"}, {"name": "B", "tone": "mid"}, {"name": "C"}]})");
    EXPECT_FALSE(visibleTexts(relation.get()).contains(QStringLiteral("FOCUS NOW (REAL-TIME)")));
    const auto boxes = relation->findChildren<TintTile *>();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0]->color(), QColor::fromRgba(Theme::kMint));
    EXPECT_EQ(boxes[1]->color(), Theme::colors().accent);
    EXPECT_EQ(boxes[2]->color(), QColor::fromRgba(Theme::kAmber));

    auto spirit = reportColumn("spirituality", R"({"score": 40, "reading": ["R"]})");
    const auto cards = spirit->findChildren<SectionCard *>();
    ASSERT_GE(cards.size(), 2);
    EXPECT_EQ(cards[0]->title(), QStringLiteral("SPIRITUAL INCLINATION"));
    EXPECT_EQ(cards[1]->title(), QStringLiteral("READING"));
}

TEST_F(ReportsTest, VarshaphalYearsAndSolarReturn)
{
    EXPECT_EQ(VarshaphalScreen::birthYear("1990-01-05"), 1990);
    EXPECT_EQ(VarshaphalScreen::birthYear("abcd-01-05"), 1900);
    EXPECT_EQ(VarshaphalScreen::solarReturnText(JsonView(Json{{"sr_dt", "2025-08-14T10:42:00"}})),
              QStringLiteral("14-08-2025 10:42:00"));
    EXPECT_EQ(VarshaphalScreen::solarReturnText(JsonView(Json{{"sr_dt", "2025-08-14"}})),
              QStringLiteral("14-08-2025"));

    serveFixtures();
    auto *page = new VarshaphalScreen(_app->context(), kAsha);
    _app->context().navigator->open(page);
    EXPECT_EQ(page->bar()->title(), QStringLiteral("Varshaphal · Asha"));
    page->setYear(1990);
    EXPECT_FALSE(page->previousButton()->isEnabled());
    click(page->nextButton());
    EXPECT_EQ(page->year(), 1991);
    EXPECT_TRUE(page->previousButton()->isEnabled());
    ASSERT_TRUE(readingShown(page->readingView()));
    const QStringList texts = visibleTexts(page);
    QStringList glows;
    for (const auto *label : page->findChildren<GlowLabel *>())
        glows << label->text();
    EXPECT_TRUE(glows.contains(QStringLiteral("1991")));
    EXPECT_TRUE(texts.contains(QStringLiteral("OFFICERS OF THE YEAR (PANCHADHIKARI)")));
    // the Muntha cell is tinted; an answer without "muntha_i" tints none
    Json v = fixture("varshaphal.json")["v"];
    v.erase("muntha_i");
    v["varshesha"].erase("bala");
    auto column = shown(VarshaphalScreen::buildColumn(JsonView(v), 2026, kAsha, nullptr));
    EXPECT_TRUE(column->findChild<Chart *>()->highlight().isEmpty());
    bool lordShown = false;
    for (const QString &text : visibleTexts(column.get()))
        lordShown = lordShown || text.endsWith(QStringLiteral("strength —/75"));
    EXPECT_TRUE(lordShown);
}

TEST_F(ReportsTest, KundliViewOpensTheSevenReadings)
{
    serveFixtures();
    QFile file(QStringLiteral(RADER_SOURCE_DIR "/tests/charts/fixtures/kundli.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json kundli = Json::parse(file.readAll().toStdString());
    auto *holder = new QWidget;
    Navigator *navigator = _app->context().navigator;
    navigator->open(holder);
    auto *view = new KundliView(_app->context(), kAsha, JsonView(kundli), holder);
    view->show();
    for (const QString &kind : kKinds) {
        SCOPED_TRACE(kind.toStdString());
        view->openDeeper(kind);
        auto *report = qobject_cast<ReportScreen *>(navigator->top());
        ASSERT_TRUE(report);
        EXPECT_TRUE(readingShown(report->readingView()));
        navigator->pop();
    }
    view->openDeeper(QStringLiteral("varshaphal"));
    EXPECT_TRUE(qobject_cast<VarshaphalScreen *>(navigator->top()));
}

// Every report and the annual chart at both window sizes from the engine's answers, for
// looking at; the checks make sure each picture shows its reading, not an empty page.
TEST_F(ReportsTest, Screenshots)
{
    serveFixtures();
    auto inkShare = [](const QString &path) {
        const QImage image(path);
        const QRgb first = image.pixel(0, image.height() - 1);
        qint64 ink = 0;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                ink += image.pixel(x, y) != first;
        return double(ink) / ((image.width() / 3) * (image.height() / 3));
    };
    auto shoot = [&](const QString &name, ReadingView *view) {
        for (const auto &[size, suffix] :
             {std::pair{QSize(1280, 720), ""}, std::pair{QSize(600, 900), "_narrow"}}) {
            _app->resize(size);
            QTest::qWait(100);
            const QString path = renderToPng(_app->window(), name + QString::fromLatin1(suffix));
            EXPECT_GT(inkShare(path), 0.05) << name.toStdString() << suffix;
        }
        _app->resize(QSize(1280, 720));
        QTest::qWait(100);
        EXPECT_GT(inkShare(renderToPng(view->content(), name + QStringLiteral("_full"))), 0.05);
    };
    for (const QString &kind : kKinds) {
        auto *page = new ReportScreen(_app->context(), kind, kAsha);
        _app->context().navigator->open(page);
        ASSERT_TRUE(readingShown(page->readingView())) << kind.toStdString();
        shoot("report_" + kind, page->readingView());
        _app->context().navigator->pop();
    }
    auto *year = new VarshaphalScreen(_app->context(), kAsha);
    _app->context().navigator->open(year);
    ASSERT_TRUE(readingShown(year->readingView()));
    shoot(QStringLiteral("varshaphal"), year->readingView());
}

// The annual chart, the health report and the deep report as a reader sees them, in English
// and in Tamil (long words) at 1280×720 and 600×900: the named cards are there, blocks side
// by side share the whole width (two columns of the narrow cards when the window is wide, one
// when it is narrow), nothing overlaps and no wrapped text is cut.
TEST_F(ReportsTest, PicturesUseTheWidthInEnglishAndTamil)
{
    serveFixtures();
    _server.on("POST", "/api/v1/astro/deep-report", 200, fixture("deep_report.json").dump());
    struct Page
    {
        const char *name;
        std::function<QWidget *()> open;
        std::function<ReadingView *(QWidget *)> view;
        std::vector<const char *> cards; // English titles of narrow cards that must show
    };
    auto card = [](const QWidget *content, const char *english) -> const SectionCard * {
        for (const auto *found : content->findChildren<SectionCard *>())
            if (found->title().compare(t(QString::fromUtf8(english)), Qt::CaseInsensitive) == 0)
                return found;
        return nullptr;
    };
    auto report = [this](const char *kind) {
        return [this, kind] {
            return new ReportScreen(_app->context(), QString::fromLatin1(kind), kAsha);
        };
    };
    auto reportView = [](QWidget *w) { return static_cast<ReportScreen *>(w)->readingView(); };
    const std::vector<Page> pages = {
        {"report_medical",
         report("medical"),
         reportView,
         {"Ayurvedic constitution", "Body zones under stress", "Planets & organs to watch"}},
        {"report_wealth",
         report("wealth"),
         reportView,
         {"Wealth karakas", "Wealth-favourable dasha periods"}},
        {"report_spirituality",
         report("spirituality"),
         reportView,
         {"Spiritual karakas", "Moksha & dharma houses", "Suggested practices"}},
        {"varshaphal",
         [this] { return new VarshaphalScreen(_app->context(), kAsha); },
         [](QWidget *w) { return static_cast<VarshaphalScreen *>(w)->readingView(); },
         {"Sahams (sensitive points)", "Mudda dasha (periods of the year)"}},
        {"deep_report",
         [this] { return new DeepReportScreen(_app->context(), kAsha); },
         [](QWidget *w) { return static_cast<DeepReportScreen *>(w)->readingView(); },
         {"Birth chart snapshot"}},
    };
    const QString shots = QStringLiteral("/work/shots/readings2");
    QDir().mkpath(shots);
    for (const char *lang : {"en", "ta"}) {
        QCoro::waitFor(setLang(QString::fromLatin1(lang)));
        for (const Page &page : pages) {
            SCOPED_TRACE(std::string(page.name) + " " + lang);
            QWidget *screen = page.open();
            _app->context().navigator->open(screen);
            ReadingView *view = page.view(screen);
            ASSERT_TRUE(readingShown(view));
            for (const char *title : page.cards)
                EXPECT_TRUE(card(view->content(), title)) << title;
            for (const auto &[size, wide] :
                 {std::pair{QSize(1280, 720), true}, std::pair{QSize(600, 900), false}}) {
                _app->resize(size);
                ASSERT_TRUE(pictureSettles(_app->window()));
                for (const QString &fault : layoutFaults(view->content()))
                    ADD_FAILURE() << size.width() << ": " << fault.toStdString();
                // The narrow cards share a row with another when wide and take the whole width
                // when narrow.
                for (const char *title : page.cards) {
                    if (const SectionCard *found = card(view->content(), title)) {
                        EXPECT_EQ(found->width() < view->content()->width() * 2 / 3, wide)
                            << title << " " << size.width();
                    }
                }
                // Every row of two or more cards uses two columns or more when wide, one when
                // narrow.
                for (const auto *cols : view->content()->findChildren<Cols *>()) {
                    if (shownBlocks(cols).size() >= 2 && cols->isVisibleTo(view->content())) {
                        EXPECT_EQ(cols->columnCount() >= 2, wide)
                            << size.width() << " " << cols->columnCount();
                    }
                }
                const QString name = QStringLiteral("%1_%2_%3x%4")
                                         .arg(QLatin1String(page.name), QLatin1String(lang))
                                         .arg(size.width())
                                         .arg(size.height());
                QImage(renderToPng(_app->window(), name)).save(shots + u'/' + name + ".png");
                QImage(renderToPng(view->content(), name + "_full"))
                    .save(shots + u'/' + name + "_full.png");
            }
            _app->resize(QSize(1280, 720));
            _app->context().navigator->pop();
        }
    }
    QCoro::waitFor(setLang(QStringLiteral("en")));
}

// The "Deeper readings" tiles and the relationship domains end level in every row, even in
// Tamil, where some subtitles take two lines and others one.
TEST_F(ReportsTest, TilesOfARowEndLevelInTamil)
{
    serveFixtures();
    QCoro::waitFor(setLang(QStringLiteral("ta")));
    QFile file(QStringLiteral(RADER_SOURCE_DIR "/tests/charts/fixtures/kundli.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json kundli = Json::parse(file.readAll().toStdString());
    for (int width : {1280, 900}) {
        auto view =
            shown(new KundliView(_app->context(), kAsha, JsonView(kundli)), QSize(width, 2400));
        ASSERT_TRUE(pictureSettles(view.get()));
        int tiles = 0;
        for (const auto *cols : view->findChildren<Cols *>()) {
            const auto blocks = shownBlocks(cols);
            if (blocks.isEmpty() || !qobject_cast<TapRow *>(blocks.front()))
                continue;
            tiles += int(blocks.size());
            EXPECT_GE(cols->columnCount(), 2) << width;
            EXPECT_TRUE(rowsEndLevel(cols)) << width;
        }
        EXPECT_GT(tiles, 0) << width;
    }
    auto *relations = new ReportScreen(_app->context(), QStringLiteral("relationship"), kAsha);
    _app->context().navigator->open(relations);
    ASSERT_TRUE(readingShown(relations->readingView()));
    _app->resize(QSize(1280, 720));
    ASSERT_TRUE(pictureSettles(_app->window()));
    int rows = 0;
    for (const auto *cols : relations->readingView()->content()->findChildren<Cols *>()) {
        if (shownBlocks(cols).size() >= 2 && cols->columnCount() >= 2) {
            ++rows;
            EXPECT_TRUE(rowsEndLevel(cols));
        }
    }
    EXPECT_GT(rows, 0);
    QCoro::waitFor(setLang(QStringLiteral("en")));
}

} // namespace
