// The calculation profile chosen in Settings going out with the readings and into their cache
// keys, the line that names it under a reading, the dasha tree opened in place, and the
// Ashtakavarga grid.
#include "api/astro_service.h"
#include "platform/prefs_store.h"
#include "screens/dasha_screen.h"
#include "screens/screen_support.h"
#include "screens/settings_screen.h"
#include "screens/strength_screen.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "toolkit/segmented_button.h"
#include "ui/profile_line.h"
#include "ui/view.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>

using namespace testing_widgets;

namespace {

const Person kAsha{"a1", "Asha Verma", "1990-01-05", "07:05", Place::cityPlace("Delhi")};

// A period of the tree as the engine sends it.
Json period(const char *lord, const char *start, const char *end, bool current)
{
    return {{"lord", lord}, {"planet", lord}, {"start", start},    {"end", end},
            {"age_y", 3},   {"age_m", 4},     {"current", current}};
}

// Three mahadashas, the second running and opened to its running antardasha.
Json dashaAnswer()
{
    Json running = period("Venus", "2001-10-01", "2021-10-01", true);
    Json antar = period("Venus", "2001-10-01", "2005-01-31", true);
    antar["periods"] = Json::array({period("Venus", "2001-10-01", "2002-04-22", false),
                                    period("Sun", "2002-04-22", "2002-06-22", true)});
    running["periods"] = Json::array({antar, period("Sun", "2005-01-31", "2006-01-31", false)});
    Json d{{"system", "vimshottari"},
           {"year_days", 365.25},
           {"balance", {{"lord", "Ketu"}, {"ymd", {{"y", 1}, {"m", 9}, {"d", 0}}}}},
           {"periods", Json::array({period("Ketu", "2000-01-01", "2001-10-01", false), running,
                                    period("Sun", "2021-10-01", "2027-10-01", false)})}};
    return {{"d", d},
            {"profile",
             {{"ayanamsa", "lahiri"},
              {"node", "mean"},
              {"sunrise", "centre"},
              {"label", "Lahiri · mean node · Sun's centre at the horizon"}}}};
}

class DepthApp : public testing::Test
{
protected:
    DepthApp()
    {
        _server.on("POST", "/api/v1/astro/dasha", 200, dashaAnswer().dump());
        _app = std::make_unique<TestApp>();
        QCoro::waitFor(_app->context().people().load());
    }
    ~DepthApp() override { _app.reset(); }
    AstroService &service() const { return _app->context().service(); }
    // The app makes requests of its own meanwhile: the last one to this path.
    FakeRequest last(const std::string &path) const
    {
        const auto all = _server.requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->path == path)
                return *it;
        ADD_FAILURE() << "no request to " << path;
        return {};
    }
    Json lastBody(const std::string &path = "/api/v1/astro/dasha") const
    {
        return Json::parse(last(path).body);
    }

    FakeServer _server;
    ServerUrl _url{_server.baseUrl()};
    std::unique_ptr<TestApp> _app;
};

// A chosen profile goes with every reading and PDF link and into the cache key, so a copy
// saved under one profile is never found for another.
TEST_F(DepthApp, ChosenProfileGoesWithEveryRequestAndIntoTheCacheKey)
{
    _server.on("POST", "/api/v1/astro/kundli", 200, R"({"k": {"lagna": "Mesha"}})");
    _server.on("GET", "/api/v1/astro/panchang", 200, R"({"p": {}})");
    const std::string kundli = "/api/v1/astro/kundli";
    QCoro::waitFor(service().kundli(kAsha));
    EXPECT_FALSE(lastBody(kundli).contains("ayanamsa")); // the built-in profile is the engine's
    EXPECT_EQ(service()._profiled(QStringLiteral("kundli|a1")), "kundli|a1");

    CalcProfile raman;
    raman.ayanamsa = "raman";
    raman.node = "true";
    raman.sunrise = "limb";
    QCoro::waitFor(service().setProfile(raman));
    QCoro::waitFor(service().kundli(kAsha));
    EXPECT_EQ(lastBody(kundli)["ayanamsa"], "raman");
    EXPECT_EQ(lastBody(kundli)["node"], "true");
    EXPECT_EQ(lastBody(kundli)["sunrise"], "limb");
    EXPECT_TRUE(service().pdfUrl("kundli", kAsha).contains("ayanamsa=raman"));
    QCoro::waitFor(service().panchang("2024-03-01", Place::cityPlace("Delhi")));
    EXPECT_EQ(last("/api/v1/astro/panchang").param("node"), "true");
    EXPECT_EQ(service()._profiled(QStringLiteral("kundli|a1")), "kundli|a1|p=raman/true/limb");
}

// The chart style changes how charts are drawn, not the numbers: it goes with PDF links (the
// app's and a bought report's) and never with a reading or into its key.
TEST_F(DepthApp, ChartStyleGoesOnlyWithPdfLinks)
{
    _server.on("POST", "/api/v1/astro/kundli", 200, R"({"k": {"lagna": "Mesha"}})");
    const QString order = QStringLiteral("http://127.0.0.1:1/api/v1/astro/orders/7/pdf");
    EXPECT_FALSE(service().pdfUrl("kundli", kAsha).contains("chart_style"));
    EXPECT_EQ(service().styledPdfUrl(order), order);

    CalcProfile north;
    north.chartStyle = "north";
    QCoro::waitFor(service().setProfile(north));
    EXPECT_TRUE(service().pdfUrl("kundli", kAsha).contains("chart_style=north"));
    EXPECT_TRUE(service().pdfUrl("varshaphal", kAsha, 2031).contains("chart_style=north"));
    EXPECT_EQ(service().styledPdfUrl(order), order + "?chart_style=north");
    EXPECT_EQ(service().styledPdfUrl(order + "?chart_style=east"), order + "?chart_style=north");
    QCoro::waitFor(service().kundli(kAsha));
    EXPECT_FALSE(lastBody("/api/v1/astro/kundli").contains("chart_style"));
    EXPECT_EQ(service()._profiled(QStringLiteral("kundli|a1")), "kundli|a1");
}

TEST_F(DepthApp, SettingsChoicesPersistAndReloadAtStart)
{
    SettingsScreen screen(_app->context());
    // 4 ayanamsas, 2 nodes, 2 sunrise rules, 2 years, 3 chart styles
    ASSERT_EQ(screen.chips().size(), 13u);
    EXPECT_EQ(screen.profileText(), "Lahiri · mean node · Sun's centre at the horizon");
    EXPECT_TRUE(screen.chips()[10]->isChecked()); // South Indian
    click(screen.chips()[1]); // Raman
    click(screen.chips()[5]); // true node
    click(screen.chips()[9]); // 360-day year
    click(screen.chips()[12]); // East Indian
    EXPECT_EQ(service().profile().ayanamsa, "raman");
    EXPECT_EQ(service().profile().node, "true");
    EXPECT_EQ(service().profile().dashaYear, "360");
    EXPECT_EQ(service().profile().chartStyle, "east");
    EXPECT_FALSE(screen.chips()[10]->isChecked());
    EXPECT_TRUE(screen.chips()[1]->isChecked());
    EXPECT_FALSE(screen.chips()[0]->isChecked());
    EXPECT_EQ(screen.profileText(), "Raman · true node · Sun's centre at the horizon");

    // Saving the same choice again ends after every earlier save.
    QCoro::waitFor(service().setProfile(service().profile()));
    AstroService fresh(_app->context().api(), _app->prefs());
    QCoro::waitFor(fresh.loadProfile());
    EXPECT_EQ(fresh.profile(), service().profile());
}

// A service closed while its saved profile is still being read or written is left alone by
// the reads and writes that finish after it.
TEST_F(DepthApp, AServiceGoneBeforeItsProfileIsReadOrSavedIsNotTouched)
{
    auto reader = std::make_unique<AstroService>(_app->context().api(), _app->prefs());
    auto loading = reader->loadProfile(); // waits on its first read
    reader.reset();
    QCoro::waitFor(std::move(loading));
    auto writer = std::make_unique<AstroService>(_app->context().api(), _app->prefs());
    auto saving = writer->setProfile(service().profile());
    writer.reset();
    QCoro::waitFor(std::move(saving));
    // The store still answers: nothing it was writing was cut into.
    AstroService fresh(_app->context().api(), _app->prefs());
    QCoro::waitFor(fresh.loadProfile());
    EXPECT_EQ(fresh.profile(), service().profile());
}

// The running branch comes opened with its running period at each level boxed; a closed
// period opens in place with what the server sends for it, and closes again on a tap.
TEST_F(DepthApp, DashaTreeOpensInPlaceAndMarksTheRunningPeriodAtEachLevel)
{
    DashaScreen screen(_app->context(), kAsha);
    screen.resize(1280, 720);
    screen.show();
    ASSERT_TRUE(readingShown(screen.readingView()));
    DashaTree *tree = screen.tree();
    ASSERT_TRUE(tree);
    auto levels = [&] {
        std::vector<int> out;
        for (const DashaRow *row : tree->rows())
            out.push_back(row->level());
        return out;
    };
    EXPECT_EQ(levels(), (std::vector<int>{0, 0, 1, 2, 2, 1, 0}));
    std::vector<int> currentLevels;
    for (const DashaRow *row : tree->rows())
        if (row->isCurrent())
            currentLevels.push_back(row->level());
    EXPECT_EQ(currentLevels, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(visibleTexts(&screen).contains("01-10-2001 → 01-10-2021 · Age 3 y 4 m"));

    // Opening Ketu's asks for it alone; the answer sends it opened.
    Json ketuOpened = dashaAnswer();
    ketuOpened["d"]["periods"][0]["periods"] =
        Json::array({period("Saturn", "2000-01-01", "2000-10-04", false),
                     period("Mercury", "2000-10-04", "2001-10-01", false)});
    _server.on("POST", "/api/v1/astro/dasha", 200, ketuOpened.dump());
    click(tree->rows()[0]);
    ASSERT_TRUE(waitUntil([&] { return tree->rows().size() == 9u; }));
    EXPECT_EQ(lastBody()["maha"], 0);
    EXPECT_FALSE(lastBody().contains("antar"));
    EXPECT_EQ(tree->rows()[1]->lord(), "Saturn");
    EXPECT_EQ(tree->rows()[1]->level(), 1);
    // Closing needs no request.
    auto dashaAsks = [&] {
        int n = 0;
        for (const auto &request : _server.requests())
            n += request.path == "/api/v1/astro/dasha";
        return n;
    };
    const int asked = dashaAsks();
    click(tree->rows()[0]);
    ASSERT_TRUE(waitUntil([&] { return tree->rows().size() == 7u; }));
    EXPECT_EQ(dashaAsks(), asked);

    screen.systemSwitch()->segment(1)->click();
    ASSERT_TRUE(waitUntil([&] { return lastBody().value("system", "") == "yogini"; }));
}

TEST(ProfileLine, NamesTheAnswersProfileAndOpensTheExplanation)
{
    const Json profile{{"ayanamsa", "chitrapaksha"}, {"node", "true"}, {"sunrise", "limb"}};
    ProfileLine line{JsonView(profile)};
    EXPECT_EQ(line.text(), "True Chitrapaksha · true node · Sun's upper limb with refraction");
    EXPECT_FALSE(line.isExplained());
    line.button()->click();
    EXPECT_TRUE(line.isExplained());
}

TEST(AshtakavargaGrid, ShowsSignsPlanetRowsAndTheSarvaRow)
{
    const Json s = Json::parse(R"({"ashtakavarga": {
        "signs": ["Ar","Ta","Ge","Cn","Le","Vi","Li","Sc","Sg","Cp","Aq","Pi"], "lagna_i": 2,
        "rows": [{"planet": "Sun", "bindus": [6,6,3,5,4,4,2,4,2,3,4,5], "total": 48}],
        "sarva": [30,25,28,27,29,26,24,33,31,26,28,30], "sarva_total": 337}})");
    auto *column = StrengthScreen::buildColumn(JsonView(s));
    auto window = shown(column, QSize(600, 900));
    auto *grid = column->findChild<AshtakavargaGrid *>();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->cell(0, 1), "Ar");
    EXPECT_EQ(grid->cell(1, 0), "Sun");
    EXPECT_EQ(grid->cell(1, 3), "3");
    EXPECT_EQ(grid->cell(1, 13), "48");
    EXPECT_EQ(grid->cell(2, 8), "33");
    EXPECT_EQ(grid->cell(2, 13), "337");
}

// Bars to the required minimum: one planet short of it, one past it, one so strong that the
// track widens to hold it, read at the 600 px the narrow window gives.
TEST(ShadbalaBars, BarsMeetTheRequiredLineByTheirRatio)
{
    const Json s = Json::parse(R"({"shadbala": {"unit": "shashtiamsa", "planets": [
        {"planet": "Sun", "total": 288, "rupas": 4.8, "required": 6, "ratio": 0.8},
        {"planet": "Mercury", "total": 588, "rupas": 9.8, "required": 7, "ratio": 1.4},
        {"planet": "Saturn", "total": 780, "rupas": 13, "required": 5, "ratio": 2.6}]}})");
    auto *column = StrengthScreen::buildColumn(JsonView(s));
    auto window = shown(column, QSize(600, 900));
    auto *bars = column->findChild<ShadbalaBars *>();
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->count(), 3);
    EXPECT_EQ(bars->name(1), "Mercury");
    EXPECT_EQ(bars->numbers(0), "0.80×  4.80 / 6 rupas");
    EXPECT_EQ(bars->numbers(2), "2.60×  13.00 / 5 rupas");
    EXPECT_EQ(bars->barColor(0), Theme::colors().caution);
    EXPECT_EQ(bars->barColor(1), Theme::colors().good);
    // The weak bar stops short of the line, the strong ones pass it, each in proportion.
    const double line = bars->requiredX();
    const double start = bars->barRect(0).left();
    EXPECT_LT(bars->barRect(0).right(), line);
    EXPECT_GT(bars->barRect(1).right(), line);
    EXPECT_NEAR((bars->barRect(1).right() - start) / (line - start), 1.4, 0.01);
    EXPECT_NEAR((bars->barRect(2).right() - start) / (line - start), 2.6, 0.01);
    // Nothing runs off the card: the longest bar ends before the numbers, which fit.
    EXPECT_LE(bars->width(), column->width());
    EXPECT_GE(bars->width(), bars->minimumSizeHint().width());
    EXPECT_GT(line - start, 40);
}

} // namespace
