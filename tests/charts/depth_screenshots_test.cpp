#include "i18n/i18n.h"
#include "screens/dasha_screen.h"
#include "screens/screen_support.h"
#include "screens/settings_screen.h"
#include "screens/strength_screen.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "toolkit/navigator.h"

#include <QCoroTask>
#include <QImage>

#include <gtest/gtest.h>

using namespace testing_widgets;

// Renders the dasha tree, the Ashtakavarga and the settings page, wide and narrow, in English
// and Hindi, into build/screenshots/ for looking at.
namespace {

Json period(const char *lord, const char *start, const char *end, bool current, int age)
{
    return {{"lord", lord}, {"planet", lord}, {"start", start},    {"end", end},
            {"age_y", age}, {"age_m", 2},     {"current", current}};
}

Json dashaAnswer()
{
    const char *lords[] = {"Ketu", "Venus",   "Sun",    "Moon",   "Mars",
                           "Rahu", "Jupiter", "Saturn", "Mercury"};
    const int years[] = {2, 20, 6, 10, 7, 18, 16, 19, 17};
    Json mahas = Json::array();
    int year = 1990;
    for (int i = 0; i < 9; ++i) {
        const std::string start = std::to_string(year) + "-01-05";
        year += years[i];
        const std::string end = std::to_string(year) + "-01-05";
        mahas.push_back(
            period(lords[i], start.c_str(), end.c_str(), i == 3, year - years[i] - 1990));
    }
    Json antars = Json::array();
    Json pratyantars = Json::array();
    for (int i = 0; i < 9; ++i) {
        antars.push_back(period(lords[(3 + i) % 9], "2018-01-05", "2019-01-05", i == 6, 28 + i));
        pratyantars.push_back(period(lords[(6 + i) % 9], "2024-03-01", "2024-04-15", i == 2, 34));
    }
    antars[6]["periods"] = pratyantars;
    mahas[3]["periods"] = antars;
    return {{"d",
             {{"system", "vimshottari"},
              {"year_days", 365.25},
              {"balance", {{"lord", "Ketu"}, {"ymd", {{"y", 1}, {"m", 9}, {"d", 12}}}}},
              {"periods", mahas}}},
            {"profile", {{"ayanamsa", "lahiri"}, {"node", "mean"}, {"sunrise", "centre"}}}};
}

const char *kStrength = R"({"s": {"ashtakavarga": {
    "signs": ["मेष","वृष","मिथुन","कर्क","सिंह","कन्या","तुला","वृश्चिक","धनु","मकर","कुंभ","मीन"],
    "lagna_i": 2,
    "rows": [
      {"planet": "Sun", "bindus": [6,6,3,5,4,4,2,4,2,3,4,5], "total": 48},
      {"planet": "Moon", "bindus": [4,5,3,4,5,3,4,4,5,4,4,4], "total": 49},
      {"planet": "Mars", "bindus": [3,4,3,3,4,3,2,4,4,3,3,3], "total": 39},
      {"planet": "Mercury", "bindus": [5,4,5,4,5,4,4,5,4,5,4,5], "total": 54},
      {"planet": "Jupiter", "bindus": [5,5,4,5,4,5,4,5,5,4,5,5], "total": 56},
      {"planet": "Venus", "bindus": [4,5,4,4,5,4,4,5,4,5,4,4], "total": 52},
      {"planet": "Saturn", "bindus": [3,3,4,3,3,3,3,4,3,3,4,3], "total": 39}],
    "sarva": [30,32,26,28,30,26,23,31,27,27,28,29], "sarva_total": 337}},
    "profile": {"ayanamsa": "lahiri", "node": "mean", "sunrise": "centre"}})";

const Person kAsha{"a1", "Asha Verma", "1990-01-05", "07:05", Place::cityPlace("Delhi")};

TEST(Screenshots, DashaStrengthAndSettings)
{
    FakeServer server;
    server.on("POST", "/api/v1/astro/dasha", 200, dashaAnswer().dump());
    server.on("POST", "/api/v1/astro/strength", 200, kStrength);
    ServerUrl url(server.baseUrl());
    TestApp app;
    QCoro::waitFor(app.context().people().load());
    for (const char *lang : {"en", "hi"}) {
        QCoro::waitFor(setLang(QString::fromLatin1(lang)));
        auto *dasha = new DashaScreen(app.context(), kAsha);
        app.app()->navigator()->open(dasha);
        ASSERT_TRUE(readingShown(dasha->readingView()));
        auto *strength = new StrengthScreen(app.context(), kAsha);
        auto *settings = new SettingsScreen(app.context());
        const std::pair<QWidget *, const char *> pages[] = {
            {dasha, "dasha"}, {strength, "strength"}, {settings, "settings"}};
        for (const auto &[page, name] : pages) {
            if (page != dasha)
                app.app()->navigator()->open(page);
            if (auto *report = qobject_cast<ReportPage *>(page)) {
                ASSERT_TRUE(readingShown(report->readingView()));
            }
            for (const auto &[size, suffix] :
                 {std::pair{QSize(1280, 720), ""}, std::pair{QSize(600, 900), "_narrow"}}) {
                app.resize(size);
                const QString file =
                    QStringLiteral("%1%2_%3").arg(name, suffix, QString::fromLatin1(lang));
                EXPECT_TRUE(pictureSettles(app.window())) << file.toStdString();
                const QImage image(renderToPng(app.window(), file));
                EXPECT_GT(inkShare(image), 0.05) << file.toStdString();
            }
        }
        for (int i = 0; i < 3; ++i)
            app.app()->navigator()->pop();
    }
    QCoro::waitFor(setLang(QStringLiteral("en")));
}

} // namespace
