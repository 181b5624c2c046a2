#include "screens/kundli_screen.h"
#include "screens/kundli_view.h"
#include "screens/person_screen.h"
#include "screens/report_screen.h"
#include "screens/screen_support.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "toolkit/message_bar.h"
#include "toolkit/navigator.h"
#include "ui/avatar.h"
#include "ui/chart.h"
#include "ui/format.h"
#include "ui/highlight_row.h"
#include "ui/pdf_button.h"
#include "ui/tap_row.h"
#include "ui/view.h"

#include <QCoroTask>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

using namespace testing_widgets;

namespace {

Json fixture()
{
    QFile file(QStringLiteral(RADER_SOURCE_DIR "/tests/charts/fixtures/kundli.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return Json::parse(file.readAll().toStdString());
}

const Person kAsha{"p1", "Asha Verma", "1990-01-05", "07:05", Place::cityPlace("Delhi")};

QLabel *labelWithText(const QWidget *root, const QString &text)
{
    for (auto *label : root->findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

TEST(FmtNum, RoundsAndDropsNeedlessDecimals)
{
    struct Case
    {
        const char *json;
        int digits;
        const char *shown;
    };
    const Case cases[] = {
        {"12.0", 1, "12"},    {"12.34", 1, "12.3"}, {"12.30", 2, "12.3"}, {"29.999", 2, "30"},
        {"7.25", 2, "7.25"},  {"7.96", 1, "8"},     {"17", 1, "17"},      {"-0.04", 1, "0"},
        {"-3.55", 1, "-3.5"}, {"0.1", 0, "0"},      {"1e20", 1, "1e+20"}, {"\"abc\"", 1, "abc"},
        {"true", 1, "true"},  {"null", 1, "—"},
    };
    for (const auto &c : cases) {
        const Json value = Json::parse(c.json);
        EXPECT_EQ(fmtNum(JsonView(value), c.digits), QString::fromUtf8(c.shown)) << c.json;
    }
    const Json object = Json::parse(R"({"deg": 1})");
    EXPECT_EQ(fmtNum(JsonView(object)["missing"]), QStringLiteral("—"));
}

class KundliViewTest : public testing::Test
{
protected:
    // Lets the app's start-up reads finish, so none is cut off when the test ends.
    KundliViewTest() { QCoro::waitFor(_app->context().people().load()); }
    ~KundliViewTest() override
    {
        _view.reset();
        _app.reset();
    }
    static int tagsReading(const QWidget *root, const QString &text)
    {
        int count = 0;
        for (const auto *tag : root->findChildren<Tag *>())
            count += tag->text() == text;
        return count;
    }
    KundliView *build(const Json &data, const Person &person = kAsha)
    {
        _data = data;
        _view.reset(new KundliView(_app->context(), person, JsonView(_data)));
        _view->resize(900, 2000);
        _view->show();
        return _view.get();
    }
    Json withK(const char *key, const char *json) const
    {
        Json data = fixture();
        if (json)
            data["k"][key] = Json::parse(json);
        else
            data["k"].erase(key);
        return data;
    }

    FakeServer _server;
    ServerUrl _url{_server.baseUrl()};
    std::unique_ptr<TestApp> _app = std::make_unique<TestApp>();
    Json _data;
    std::unique_ptr<KundliView> _view;
};

TEST_F(KundliViewTest, ShowsTheEnginesChart)
{
    auto *view = build(fixture());
    ASSERT_TRUE(view->chart());
    EXPECT_EQ(view->chart()->lagna(), 8);
    EXPECT_EQ(view->chart()->title(), QStringLiteral("Asha Verma"));
    EXPECT_EQ(view->chart()->subtitle(), QStringLiteral("05-01-1990\n07:05 · Delhi"));
    EXPECT_EQ(view->chart()->bySign().at(8), QStringList({"Su", "Me(R)", "Sa"}));

    const QStringList texts = visibleTexts(view);
    EXPECT_TRUE(texts.contains(QStringLiteral("Dhanu (Sagittarius) 17.3°")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Revati (pada 4)")));
    // The engine's doshas: Manglik and Sade Sati on, Kaal Sarp off.
    ASSERT_EQ(view->doshaTags().size(), 3u);
    EXPECT_EQ(view->doshaTags()[0]->text(), QStringLiteral("Manglik"));
    EXPECT_EQ(view->doshaTags()[0]->color().rgba(), Theme::kAmber);
    EXPECT_EQ(view->doshaTags()[1]->text(), QStringLiteral("No Kaal Sarp"));
    EXPECT_EQ(view->doshaTags()[1]->color().rgba(), Theme::kMint);
    EXPECT_EQ(view->doshaTags()[2]->text(), QStringLiteral("Sade Sati running"));

    // The running period (Moon, 2024–2034) is the one boxed row, tagged "Now".
    const auto rows = view->findChildren<HighlightRow *>();
    ASSERT_EQ(rows.size(), 9);
    int current = 0;
    for (const auto *row : rows)
        current += row->isCurrent();
    EXPECT_EQ(current, 1);
    EXPECT_EQ(tagsReading(view, QStringLiteral("Now")), 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("12-06-2024 → 12-06-2034")));

    EXPECT_TRUE(texts.contains(QStringLiteral("Gemstone of your ascendant lord Jupiter")));
    EXPECT_EQ(view->deeperRows().size(), 11u);
    EXPECT_TRUE(texts.contains(QStringLiteral(
        "For guidance and reflection only — consult a qualified astrologer for important "
        "decisions.")));
}

TEST_F(KundliViewTest, PlanetsTableMarksRetrogradesAndRoundsDegrees)
{
    auto *view = build(withK("planets", R"([
        {"name": "Mercury", "retro": true, "sign": "Dhanu", "deg": 29.999, "house": 1},
        {"name": "Venus", "retro": "true", "sign": "Makara", "deg": 7.25, "house": "2",
         "nakshatra": "Shravana 1"}])"));
    auto *mercury = labelWithText(view, QStringLiteral("Mercury (R)"));
    ASSERT_TRUE(mercury);
    EXPECT_EQ(mercury->palette().color(QPalette::WindowText).rgba(), Theme::kAmber);
    auto *venus = labelWithText(view, QStringLiteral("Venus"));
    ASSERT_TRUE(venus);
    EXPECT_EQ(venus->palette().color(QPalette::WindowText), Theme::colors().onSurface);
    const QStringList texts = visibleTexts(view);
    EXPECT_TRUE(texts.contains(QStringLiteral("30°")));
    EXPECT_TRUE(texts.contains(QStringLiteral("7.25°")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Shravana 1")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Venus (R)")));
}

TEST_F(KundliViewTest, MissingPartsReadAsNothingSet)
{
    Json data = fixture();
    data["k"].erase("doshas");
    data["k"]["lagna_deg"] = 12.0;
    for (auto &period : data["k"]["dasha"])
        period["current"] = "true"; // only JSON true marks the running period
    auto *view = build(data, kAsha.copyWith(QString()));

    ASSERT_EQ(view->doshaTags().size(), 3u);
    const char *expected[] = {"Not Manglik", "No Kaal Sarp", "No Sade Sati"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(view->doshaTags()[i]->text(), QString::fromLatin1(expected[i]));
        EXPECT_EQ(view->doshaTags()[i]->color().rgba(), Theme::kMint);
    }
    for (const auto *row : view->findChildren<HighlightRow *>())
        EXPECT_FALSE(row->isCurrent());
    const QStringList texts = visibleTexts(view);
    EXPECT_EQ(tagsReading(view, QStringLiteral("Now")), 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("Dhanu (Sagittarius) 12°")));
    EXPECT_EQ(view->chart()->title(), QStringLiteral("Lagna"));

    // An empty chart object still builds every block.
    auto *empty = build(Json::object());
    EXPECT_TRUE(visibleTexts(empty).contains(QStringLiteral("— —°")));
    EXPECT_TRUE(empty->chart()->bySign().empty());
    EXPECT_FALSE(empty->chart()->lagna());
    EXPECT_TRUE(empty->findChildren<HighlightRow *>().isEmpty());
}

TEST_F(KundliViewTest, PdfFilesNameThePersonTheKindTheBirthDateAndTheLanguage)
{
    auto *view = build(fixture());
    ASSERT_EQ(view->pdfButtons().size(), 2u);
    EXPECT_EQ(view->pdfButtons()[0]->fileName(),
              QStringLiteral("Asha_Verma-kundali-1990-01-05-en.pdf"));
    EXPECT_EQ(view->pdfButtons()[0]->text(), QStringLiteral("Kundli PDF"));
    EXPECT_TRUE(view->pdfButtons()[0]->url().contains(QStringLiteral("/pdf/kundli?")));
    EXPECT_EQ(view->pdfButtons()[1]->fileName(),
              QStringLiteral("Asha_Verma-life-report-1990-01-05-en.pdf"));
    // the free PDF carries the name printed on it, "Life reading", never the name of the paid
    // "Complete life report" sold on the Consult tab
    EXPECT_EQ(view->pdfButtons()[1]->text(), QStringLiteral("Life reading (PDF)"));
    EXPECT_TRUE(view->pdfButtons()[1]->url().contains(QStringLiteral("/pdf/life?")));
}

TEST_F(KundliViewTest, DeeperReadingsOpenTheirPagesAndAnUnknownOneSaysSo)
{
    // Inside the app's window, so the message bar is there.
    auto *page = new QWidget;
    _app->app()->navigator()->open(page);
    Json data = fixture();
    auto *view = new KundliView(_app->context(), kAsha, JsonView(data), page);
    view->show();
    const int depth = _app->app()->navigator()->depth();
    ASSERT_EQ(view->deeperRows().size(), 11u);
    EXPECT_EQ(view->deeperRows()[0]->title(), QStringLiteral("Divisional charts (Varga)"));
    click(view->deeperRows()[0]);
    EXPECT_TRUE(qobject_cast<ReportScreen *>(_app->app()->navigator()->top()));
    _app->app()->navigator()->pop();
    view->openDeeper(QStringLiteral("horary"));
    EXPECT_EQ(_app->app()->navigator()->depth(), depth);
    EXPECT_EQ(_app->app()->messageBar()->text(), QStringLiteral("Coming soon."));
}

} // namespace
