// The Matching tab, the remedies page and the deep personal report on the engine's real
// answers (fixtures captured from rader-engine) and on hand-made edge cases.
#include "home_shell.h"
#include "i18n/i18n.h"
#include "screens/deep_report_screen.h"
#include "screens/kundli_view.h"
#include "screens/milan_screen.h"
#include "screens/remedies_screen.h"
#include "screens/screen_support.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "toolkit/navigator.h"
#include "toolkit/segmented_button.h"
#include "ui/common.h"
#include "ui/hud.h"
#include "ui/person_form.h"
#include "ui/tap_row.h"
#include "ui/view.h"

#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace testing_widgets;

namespace {

// Fixtures are read from the source tree. A file that fails to open is reported by name through
// EXPECT_TRUE, and the test goes on.
Json fixture(const char *name)
{
    QFile file(QStringLiteral(RADER_SOURCE_DIR "/tests/guidance/fixtures/") +
               QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return Json::parse(file.readAll().toStdString());
}

// Fixed people for the two sides of the matching screen. Their details reappear in expected texts,
// e.g. "1988-03-14" shown as 14-03-1988.
const Person kRavi{"b1", "Ravi Kumar", "1988-03-14", "09:20", Place::cityPlace("Mumbai")};
const Person kAsha{"g1", "Asha Verma", "1990-01-05", "07:05", Place::cityPlace("Delhi")};

class GuidanceTest : public testing::Test
{
protected:
    // Each test starts with the people store loaded, so the screens see the saved charts, none at
    // first.
    GuidanceTest() { QCoro::waitFor(_app->context().people().load()); }
    // Selects shell tab 2 and looks for a MilanScreen under the shell; if none is found, it
    // records a failure and returns null.
    MilanScreen *matchingTab()
    {
        _app->shell()->selectTab(2);
        auto *screen = _app->shell()->findChild<MilanScreen *>();
        EXPECT_TRUE(screen);
        return screen;
    }

    // Members are built in declaration order: the server exists before _url takes its base URL,
    // and both exist before the app is made.
    FakeServer _server;
    ServerUrl _url{_server.baseUrl()};
    std::unique_ptr<TestApp> _app = std::make_unique<TestApp>();
};

TEST_F(GuidanceTest, MatchFetchesOnEveryPressAndShowsTheEnginesScore)
{
    // Every match request gets the fixture answer. The button stays disabled until both sides are
    // chosen.
    _server.on("POST", "/api/v1/astro/milan", 200, fixture("milan.json").dump());
    auto *screen = matchingTab();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->matchButton()->isEnabled());
    // No saved charts: only "New details" is offered.
    EXPECT_FALSE(findByText(screen, QStringLiteral("From my charts")));
    EXPECT_TRUE(findByText(screen, QStringLiteral("New details")));

    screen->choose(true, kRavi);
    EXPECT_FALSE(screen->matchButton()->isEnabled());
    screen->choose(false, kAsha);
    ASSERT_TRUE(screen->matchButton()->isEnabled());
    screen->matchButton()->click();
    ASSERT_TRUE(waitUntil([&] { return screen->readingView() != nullptr; }));
    ASSERT_TRUE(readingShown(screen->readingView()));
    // run() counts the fetches: 1 after the first press and 2 after the second, so pressing again
    // fetches again instead of reusing the result.
    EXPECT_EQ(screen->run(), 1);
    // Picks the recorded requests to the matching path; it is called again later to see the second
    // request arrive.
    auto matches = [this] {
        std::vector<FakeRequest> out;
        for (const auto &request : _server.requests())
            if (request.path == "/api/v1/astro/milan")
                out.push_back(request);
        return out;
    };
    ASSERT_EQ(matches().size(), 1u);
    // The request carries the side chosen with choose(true, …) under "a" and the side chosen with
    // choose(false, …) under "b".
    const Json body = Json::parse(matches().back().body);
    EXPECT_EQ(body["a"]["name"], "Ravi Kumar");
    EXPECT_EQ(body["b"]["name"], "Asha Verma");

    const QStringList texts = visibleTexts(screen);
    EXPECT_TRUE(glowTexts(screen).contains(QStringLiteral("19.5 / 36")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Average match")));
    EXPECT_TRUE(texts.contains(QStringLiteral("0 / 8")));   // Nadi
    EXPECT_TRUE(texts.contains(QStringLiteral("7 / 7")));   // Bhakoot
    EXPECT_TRUE(texts.contains(QStringLiteral("Present"))); // the Nadi dosha
    // The summary line shows the date as dd-MM-yyyy and the stored time and city.
    EXPECT_TRUE(texts.contains(QStringLiteral("Ravi Kumar · 14-03-1988 09:20 · Mumbai")));

    screen->matchButton()->click();
    ASSERT_TRUE(waitUntil([&] { return matches().size() == 2; }));
    EXPECT_EQ(screen->run(), 2);
}

TEST_F(GuidanceTest, ScoreColoursAndKootaRows)
{
    const auto &c = Theme::colors();
    // The cases bound the colours: 18 is good, 17.5 and 14.4 are caution, and 14 is danger.
    EXPECT_EQ(MilanScreen::totalColor(18), c.good);
    EXPECT_EQ(MilanScreen::totalColor(17.5), c.caution);
    EXPECT_EQ(MilanScreen::totalColor(14.4), c.caution);
    EXPECT_EQ(MilanScreen::totalColor(14), c.danger);

    // A hand-made answer: a koota name outside the table ("Extra"), an entry that is not a list
    // ("Broken"), and manglik as JSON true on one side and the string "true" on the other.
    const Json answer = Json::parse(R"({"m": {"total": 17.5, "verdict": "Not recommended",
        "kootas": {"Nadi": [8, 0], "Bhakoot": [7, 7], "Extra": [3, 2], "Broken": "x"}},
        "a": {"name": "A", "manglik": true}, "b": {"name": "B", "manglik": "true"}})");
    auto result = shown(MilanScreen::buildResult(JsonView(answer)));
    const QStringList texts = visibleTexts(result.get());
    EXPECT_TRUE(texts.contains(QStringLiteral("0 / 8")));
    EXPECT_TRUE(texts.contains(QStringLiteral("7 / 7")));
    // A name outside the table: its first item is the maximum, and the bar divides by 1.
    EXPECT_TRUE(texts.contains(QStringLiteral("2 / 3")));
    // An entry that is not a list shows dashes instead of failing.
    EXPECT_TRUE(texts.contains(QStringLiteral("— / —")));
    // Fractions are collected in the order findChildren returns the bars.
    QList<double> fractions;
    for (const auto *bar : result->findChildren<ProgressRow *>())
        fractions << bar->fraction();
    // The score bar first, then one per koota.
    EXPECT_EQ(fractions, (QList<double>{17.5 / 36, 0, 1, 1, 0}));
    // Only JSON true makes a person Manglik.
    EXPECT_EQ(tagTexts(result.get()), (QStringList{"Manglik", "Not Manglik"}));
    // The answer has no nadi or bhakoot dosha keys, which shows as "None".
    EXPECT_TRUE(texts.contains(QStringLiteral("None"))); // no dosha flags at all
}

// "Save" on "New details" keeps the person with the saved charts: a new person is added
// (Ravi need not be entered again on the Kundli tab), a saved one is updated, never doubled.
TEST_F(GuidanceTest, NewDetailsSaveThePersonToPeople)
{
    People &people = _app->context().people();
    auto *screen = matchingTab();
    ASSERT_TRUE(screen);
    // Starts enterDetails, whose task stays pending, and waits until the navigator's top is a
    // PersonForm. Both are returned; the task finishes only after the form is saved or popped.
    auto openForm = [&](bool boy) {
        auto pending = screen->enterDetails(boy);
        PersonForm *form = nullptr;
        waitUntil([&] {
            form = qobject_cast<PersonForm *>(_app->context().navigator->top());
            return form != nullptr;
        });
        return std::pair{std::move(pending), form};
    };

    auto [first, ravi] = openForm(true);
    ASSERT_TRUE(ravi);
    ravi->nameEdit()->setText(QStringLiteral("Ravi"));
    ravi->setDate(QDate(1988, 3, 14));
    ravi->setTime({9, 20});
    ravi->setPlace(Place::cityPlace(QStringLiteral("Mumbai")));
    ravi->save();
    // Waiting for the task lets the screen take the saved person before the store is checked.
    QCoro::waitFor(std::move(first));
    ASSERT_TRUE(screen->boy());
    ASSERT_EQ(people.list().size(), 1u);
    EXPECT_EQ(people.list().front(), *screen->boy());
    EXPECT_EQ(people.list().front().name, QStringLiteral("Ravi"));
    // The store's picker offers him at once.
    EXPECT_TRUE(waitUntil([&] { return findByText(screen, QStringLiteral("From my charts")); }));

    // Opening him again and saving a correction updates the same saved chart.
    auto [second, again] = openForm(true);
    // Opening the boy side again fills the form from the saved person. Saving replaces that entry,
    // so the list stays at 1.
    ASSERT_TRUE(again);
    EXPECT_EQ(again->nameEdit()->text(), QStringLiteral("Ravi"));
    again->nameEdit()->setText(QStringLiteral("Ravi Kumar"));
    again->save();
    QCoro::waitFor(std::move(second));
    ASSERT_EQ(people.list().size(), 1u);
    EXPECT_EQ(people.list().front().name, QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(screen->boy()->name, QStringLiteral("Ravi Kumar"));

    // Leaving the form without saving keeps the store as it was.
    auto [third, left] = openForm(false);
    ASSERT_TRUE(left);
    // Popping the form without saving finishes the pending task with no girl chosen and the store
    // unchanged.
    _app->context().navigator->pop();
    QCoro::waitFor(std::move(third));
    EXPECT_FALSE(screen->girl());
    EXPECT_EQ(people.list().size(), 1u);
}

// A cancelled dosha is not "None" beside a koota of 0: it says it is cancelled and why.
TEST_F(GuidanceTest, CancelledDoshasSayWhy)
{
    // The fixture is changed to set both kootas to 0 with each dosha false and cancelled. Nadi has
    // a reason; Bhakoot's reason is null.
    Json answer = fixture("milan.json");
    answer["m"]["kootas"]["Nadi"] = {8, 0};
    answer["m"]["kootas"]["Bhakoot"] = {7, 0};
    answer["m"]["nadi_dosha"] = false;
    answer["m"]["nadi_cancelled"] = true;
    answer["m"]["nadi_cancel_reason"] =
        "Both Moons are in the same nakshatra but in different signs.";
    answer["m"]["bhakoot_dosha"] = false;
    answer["m"]["bhakoot_cancelled"] = true;
    answer["m"]["bhakoot_cancel_reason"] = nullptr; // a reason missing still says cancelled
    _server.on("POST", "/api/v1/astro/milan", 200, answer.dump());
    auto *screen = matchingTab();
    ASSERT_TRUE(screen);
    screen->choose(true, kRavi);
    screen->choose(false, kAsha);
    screen->match();
    ASSERT_TRUE(waitUntil([&] { return screen->readingView() != nullptr; }));
    ASSERT_TRUE(readingShown(screen->readingView()));
    const QStringList texts = visibleTexts(screen);
    EXPECT_TRUE(texts.contains(QStringLiteral("0 / 8")));
    EXPECT_TRUE(texts.contains(QStringLiteral(
        "Cancelled — Both Moons are in the same nakshatra but in different signs.")));
    // The bare "Cancelled" is the Bhakoot row, which has no reason to add.
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancelled")));
    EXPECT_FALSE(texts.contains(QStringLiteral("None")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Present")));
}

TEST_F(GuidanceTest, RemediesSourceLineAndCards)
{
    const Json full = fixture("remedies.json");
    // The chart phrasing appears only with from_chart set and a chart given. from_chart true
    // without a chart and a chart with from_chart false both fall back to the date-only text.
    EXPECT_TRUE(RemediesScreen::sourceText(JsonView(full)["r"])
                    .startsWith(QStringLiteral("From your birth chart: Lagna ")));
    const QString dateOnly = QStringLiteral(
        "From your date of birth (add the time and a listed city for chart-exact remedies).");
    const Json noChart = Json::parse(R"({"from_chart": true})");
    EXPECT_EQ(RemediesScreen::sourceText(JsonView(noChart)), dateOnly);
    const Json notFromChart =
        Json::parse(R"({"from_chart": false, "chart": {"lagna": "Dhanu", "moon_sign": "Meena"}})");
    EXPECT_EQ(RemediesScreen::sourceText(JsonView(notFromChart)), dateOnly);

    auto page = shown(RemediesScreen::buildColumn(JsonView(full)["r"]));
    const auto cards = JsonView(full)["r"].list("cards");
    ASSERT_FALSE(cards.empty());
    // One glow text for each card in the fixture.
    EXPECT_EQ(glowTexts(page.get()).size(), static_cast<qsizetype>(cards.size()));
    const QStringList texts = visibleTexts(page.get());
    EXPECT_TRUE(texts.contains(cards.front().text("mantra")));
    EXPECT_TRUE(paragraphs(page.get())
                    .contains(QStringLiteral(
                        "• Begin the day with a few minutes of prayer or meditation.")));

    // No cards: the source, the safe remedies and the caution, nothing between them.
    const Json empty = Json::parse(R"({"from_chart": false, "universal": ["Be kind."]})");
    // An answer with no cards and one universal remedy, which shows as a single "• " paragraph.
    auto bare = shown(RemediesScreen::buildColumn(JsonView(empty)));
    EXPECT_TRUE(glowTexts(bare.get()).isEmpty());
    const QStringList bareTexts = visibleTexts(bare.get());
    EXPECT_TRUE(bareTexts.contains(dateOnly));
    EXPECT_EQ(paragraphs(bare.get()), QStringList{QStringLiteral("• Be kind.")});
    EXPECT_TRUE(bareTexts.contains(QStringLiteral(
        "Gemstones: wear one only after a qualified astrologer confirms it for your chart. "
        "Mantras, donations, colours and fasting are always safe.")));
}

TEST_F(GuidanceTest, DeepReportScorecardSchoolsGridAndRemedies)
{
    const auto &c = Theme::colors();
    // The cases bound the colours: 28 is good, 27.5 accent, 19 caution, and a missing score is
    // also caution.
    EXPECT_EQ(DeepReportScreen::scoreColor(28), c.good);
    EXPECT_EQ(DeepReportScreen::scoreColor(27.5), c.accent);
    EXPECT_EQ(DeepReportScreen::scoreColor(19), c.caution);
    EXPECT_EQ(DeepReportScreen::scoreColor(std::nullopt), c.caution);
    // A cell repeats its digit once per occurrence, and a count of 0 shows "·".
    EXPECT_EQ(LoShuGrid::cellText(1, 3), QStringLiteral("111"));
    EXPECT_EQ(LoShuGrid::cellText(5, 2), QStringLiteral("55"));
    EXPECT_EQ(LoShuGrid::cellText(7, 0), QStringLiteral("·"));

    // Karaka lacks Relationship and Spirituality, so both show "—". Each school takes one line,
    // and the lines are joined by "\n".
    const Json disc = Json::parse(R"({"Parashari": {"Health": 7, "Wealth": 6, "Relationship": 8,
        "Spirituality": 5}, "Karaka": {"Health": 6.5, "Wealth": 4}})");
    EXPECT_EQ(DeepReportScreen::schoolsLine(JsonView(disc)),
              QStringLiteral("Parashari: Health 7 · Wealth 6 · Relationship 8 · Spirituality 5\n"
                             "Karaka: Health 6.5 · Wealth 4 · Relationship — · Spirituality —"));

    // The real answer, shown through the page with the app's navigator.
    _server.on("POST", "/api/v1/astro/deep-report", 200, fixture("deep_report.json").dump());
    _server.on("POST", "/api/v1/astro/remedies", 200, fixture("remedies.json").dump());
    // Opened through the app's navigator, the page fetches the deep report and the remedies from
    // the fake server.
    auto *page = new DeepReportScreen(_app->context(), kAsha);
    _app->context().navigator->open(page);
    ASSERT_TRUE(readingShown(page->readingView()));
    const QStringList texts = visibleTexts(page);
    EXPECT_TRUE(texts.contains(QStringLiteral("Deep Personal Report · Asha Verma")));
    EXPECT_TRUE(texts.contains(QStringLiteral("BIRTH CHART SNAPSHOT")));
    const auto grid = page->findChild<LoShuGrid *>();
    ASSERT_TRUE(grid);
    // 05-01-1990: two 1s, one 5, two 9s, in the 4 9 2 / 3 5 7 / 8 1 6 square.
    EXPECT_EQ(grid->cellTexts(), (QStringList{"·", "99", "·", "·", "5", "·", "·", "11", "·"}));
    // Three remedy lines at most, then the way to all remedies.
    int lines = 0;
    // Counts the bullet lines that name a donation, which are the remedy lines of the report.
    for (const QString &text : texts)
        lines += text.startsWith(QStringLiteral("• ")) && text.contains(QStringLiteral("Donation"));
    const auto cards = fixture("deep_report.json")["r"]["rem"]["cards"].size();
    // The report shows min(3, cards) remedy lines; 5 cards give 3.
    EXPECT_EQ(lines, static_cast<int>(std::min<std::size_t>(3, cards)));
    ASSERT_TRUE(clickText(page, QStringLiteral("All remedies")));
    ASSERT_TRUE(waitUntil(
        [&] { return qobject_cast<RemediesScreen *>(_app->context().navigator->top()); }));
}

TEST_F(GuidanceTest, DeepReportWithoutChartOrWealth)
{
    Json answer = fixture("deep_report.json");
    // Without "chart" the snapshot heading goes away, and without "Wealth" its score shows "— /
    // 10". The total 31.5 is checked as a glow text.
    answer["r"]["mem"].erase("chart");
    answer["r"]["mem"]["overall"].erase("Wealth");
    answer["r"]["mem"]["total"] = 31.5;
    Json cards = Json::array();
    for (int i = 0; i < 5; ++i)
        cards.push_back({{"planet", "Sun"}, {"mantra", "Om"}, {"donation", "Wheat"}});
    answer["r"]["rem"]["cards"] = cards;
    _server.on("POST", "/api/v1/astro/deep-report", 200, answer.dump());
    // A copy made with an empty string passed to copyWith; the expected title then has no " · "
    // part.
    auto *page = new DeepReportScreen(_app->context(), kAsha.copyWith(QString()));
    _app->context().navigator->open(page);
    ASSERT_TRUE(readingShown(page->readingView()));
    const QStringList texts = visibleTexts(page);
    EXPECT_TRUE(texts.contains(QStringLiteral("Deep Personal Report")));
    EXPECT_FALSE(texts.contains(QStringLiteral("BIRTH CHART SNAPSHOT")));
    EXPECT_TRUE(texts.contains(QStringLiteral("NUMEROLOGY")));
    EXPECT_TRUE(texts.contains(QStringLiteral("— / 10")));
    EXPECT_TRUE(glowTexts(page).contains(QStringLiteral("31.5")));
    EXPECT_EQ(texts.count(QStringLiteral("• Sun: Om · Donation: Wheat")), 3);
}

TEST_F(GuidanceTest, KundliViewOpensRemediesAndTheDeepReport)
{
    _server.on("POST", "/api/v1/astro/deep-report", 200, fixture("deep_report.json").dump());
    _server.on("POST", "/api/v1/astro/remedies", 200, fixture("remedies.json").dump());
    // Uses a kundli fixture from the charts tests as the view's data.
    QFile file(QStringLiteral(RADER_SOURCE_DIR "/tests/charts/fixtures/kundli.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json kundli = Json::parse(file.readAll().toStdString());
    auto *page = new QWidget;
    Navigator *navigator = _app->context().navigator;
    navigator->open(page);
    // The view is parented to a page already on the navigator. openDeeper("remedies") pushes a
    // RemediesScreen, pop returns to the page, and "deep" pushes a DeepReportScreen.
    auto *view = new KundliView(_app->context(), kAsha, JsonView(kundli), page);
    view->show();
    view->openDeeper(QStringLiteral("remedies"));
    auto *remedies = qobject_cast<RemediesScreen *>(navigator->top());
    ASSERT_TRUE(remedies);
    EXPECT_TRUE(readingShown(remedies->readingView()));
    navigator->pop();
    view->openDeeper(QStringLiteral("deep"));
    auto *deep = qobject_cast<DeepReportScreen *>(navigator->top());
    ASSERT_TRUE(deep);
    EXPECT_TRUE(readingShown(deep->readingView()));
}

// The pages at both window sizes from the engine's answers, for looking at; the checks make
// sure each picture shows its reading and not an empty or failed page.
TEST_F(GuidanceTest, Screenshots)
{
    _server.on("POST", "/api/v1/astro/milan", 200, fixture("milan.json").dump());
    _server.on("POST", "/api/v1/astro/deep-report", 200, fixture("deep_report.json").dump());
    _server.on("POST", "/api/v1/astro/remedies", 200, fixture("remedies.json").dump());
    // Share of sampled pixels, every third in each direction, that differ from the bottom-left
    // pixel, which stands for the background. For 1280x720 the divisor is 426 × 240 = 102,240.
    auto inkShare = [](const QString &path) {
        const QImage image(path);
        const QRgb first = image.pixel(0, image.height() - 1);
        qint64 ink = 0;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                ink += image.pixel(x, y) != first;
        return double(ink) / ((image.width() / 3) * (image.height() / 3));
    };
    // Renders the whole app window at both sizes after a 100 ms wait; the narrow one takes the
    // "_narrow" suffix. More than 5% of samples must differ from the background.
    auto shoot = [&](const char *name) {
        for (const auto &[size, suffix] :
             {std::pair{QSize(1280, 720), ""}, std::pair{QSize(600, 900), "_narrow"}}) {
            _app->resize(size);
            QTest::qWait(100);
            const QString path = renderToPng(_app->window(), QString::fromLatin1(name) +
                                                                 QString::fromLatin1(suffix));
            EXPECT_GT(inkShare(path), 0.05) << name << suffix;
        }
    };
    auto *screen = matchingTab();
    ASSERT_TRUE(screen);
    shoot("matching_empty");
    screen->choose(true, kRavi);
    screen->choose(false, kAsha);
    screen->match();
    ASSERT_TRUE(waitUntil([&] { return screen->readingView() != nullptr; }));
    ASSERT_TRUE(readingShown(screen->readingView()));
    EXPECT_TRUE(glowTexts(screen).contains(QStringLiteral("19.5 / 36")));
    shoot("matching_result");

    auto *remedies = new RemediesScreen(_app->context(), kAsha);
    _app->context().navigator->open(remedies);
    ASSERT_TRUE(readingShown(remedies->readingView()));
    EXPECT_TRUE(visibleTexts(remedies).contains(QStringLiteral("SAFE REMEDIES FOR EVERYONE")));
    shoot("remedies");
    _app->context().navigator->pop();

    auto *deep = new DeepReportScreen(_app->context(), kAsha);
    _app->context().navigator->open(deep);
    ASSERT_TRUE(readingShown(deep->readingView()));
    EXPECT_TRUE(visibleTexts(deep).contains(QStringLiteral("Destiny scorecard").toUpper()));
    shoot("deep_report");
    // The whole report at the page's width, to see the blocks below the first screen.
    _app->resize(QSize(1280, 720));
    QTest::qWait(100);
    EXPECT_GT(
        inkShare(renderToPng(deep->readingView()->content(), QStringLiteral("deep_report_full"))),
        0.05);
}

// The result with a cancelled Nadi dosha in English, Hindi and Tamil at both sizes, scrolled
// to the doshas; the Hindi answer carries the engine's Hindi reason.
TEST_F(GuidanceTest, MatchingScreenshotsInThreeLanguages)
{
    // Builds the answer for one language: a cancelled Nadi dosha with the Hindi reason for "hi"
    // and the English reason otherwise.
    auto answer = [](const char *lang) {
        Json a = fixture("milan.json");
        a["m"]["nadi_dosha"] = false;
        a["m"]["nadi_cancelled"] = true;
        a["m"]["nadi_cancel_reason"] =
            std::string(lang) == "hi"
                ? "दोनों के चंद्रमा एक ही नक्षत्र में हैं, पर राशि अलग है।"
                : "Both Moons are in the same nakshatra but in different signs.";
        return a.dump();
    };
    auto *screen = matchingTab();
    ASSERT_TRUE(screen);
    screen->choose(true, kRavi);
    screen->choose(false, kAsha);
    for (const char *lang : {"en", "hi", "ta"}) {
        // The served answer is replaced before each language's fetch. The screen is looked up
        // again after setLang, so the test works on whatever MilanScreen the shell holds after the
        // switch.
        _server.on("POST", "/api/v1/astro/milan", 200, answer(lang));
        QCoro::waitFor(setLang(QString::fromLatin1(lang)));
        screen = matchingTab();
        screen->match();
        ASSERT_TRUE(waitUntil([&] { return screen->readingView() != nullptr; }));
        ASSERT_TRUE(readingShown(screen->readingView()));
        for (const auto &[size, suffix] :
             {std::pair{QSize(1280, 720), "1280x720"}, std::pair{QSize(600, 900), "600x900"}}) {
            _app->resize(size);
            QTest::qWait(100);
            auto *page = screen->findChild<QScrollArea *>();
            // The heading is found by its translated text in upper case and scrolled into view
            // with a 200-pixel vertical margin.
            auto *doshas = findByText(screen, t(QStringLiteral("Doshas")).toUpper());
            ASSERT_TRUE(page && doshas) << lang;
            page->ensureWidgetVisible(doshas, 0, 200);
            // The render waits until pictureSettles reports the window ready.
            ASSERT_TRUE(pictureSettles(_app->window()));
            const QImage image(
                renderToPng(_app->window(), QStringLiteral("matching_cancelled_%1_%2")
                                                .arg(QLatin1String(lang), QLatin1String(suffix))));
            EXPECT_GT(inkShare(image), 0.05) << lang << suffix;
        }
    }
    // Restores English, so later tests in the same process do not start in Tamil.
    QCoro::waitFor(setLang(QStringLiteral("en")));
}

} // namespace
