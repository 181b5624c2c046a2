// The birth-time strip on the Kundli view, the amber marks beside the values that change
// within minutes of the birth time, and the page that lists each value's span and what
// changes around the birth. The fixture is the engine's answer for a birth two minutes
// before the ascendant changes sign.
#include "home_shell.h"
#include "i18n/i18n.h"
#include "screens/birth_time_screen.h"
#include "screens/kundli_screen.h"
#include "screens/kundli_view.h"
#include "screens/person_screen.h"
#include "screens/screen_support.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "theme.h"
#include "toolkit/navigator.h"
#include "ui/birth_time_strip.h"
#include "ui/format.h"
#include "ui/person_form.h"
#include "ui/view.h"

#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

using namespace testing_widgets;

namespace {

Json fixture(const char *name)
{
    QFile file(QStringLiteral(RADER_SOURCE_DIR "/tests/charts/fixtures/") +
               QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return Json::parse(file.readAll().toStdString());
}

const Person kEdge{"e1", "Ravi Iyer", "1990-01-05", "07:53", Place::cityPlace("Delhi")};

// The colour a label is painted in.
QColor colorOf(const QWidget *root, const QString &text)
{
    for (const auto *label : root->findChildren<QLabel *>())
        if (label->text() == text)
            return label->palette().color(QPalette::WindowText);
    return {};
}

class BirthTimeTest : public testing::Test
{
protected:
    BirthTimeTest() { QCoro::waitFor(_app->context().people().load()); }

    FakeServer _server;
    ServerUrl _url{_server.baseUrl()};
    std::unique_ptr<TestApp> _app = std::make_unique<TestApp>();
};

TEST_F(BirthTimeTest, TheStripSaysHowLongTheChartHoldsAndAmberMarksWhatChangesSoon)
{
    Json data = fixture("kundli_edge.json");
    const JsonView k = JsonView(data)["k"];
    const JsonView b = k["birth_time"];
    ASSERT_TRUE(b.flag("sensitive"));
    KundliView view(_app->context(), kEdge, JsonView(data));
    view.resize(1000, 2000);
    view.show();
    ASSERT_TRUE(view.birthTimeStrip());
    EXPECT_TRUE(view.birthTimeStrip()->sensitive());
    const QString holds = QStringLiteral("This chart holds from %1 to %2")
                              .arg(b["holds_from"].text("at").mid(11, 5),
                                   b["holds_to"].text("at").mid(11, 5));
    // The span, then the warning in words.
    EXPECT_EQ(view.birthTimeStrip()->subtitle(),
              holds + QStringLiteral("\nA value of this chart changes within 5 minutes of the "
                                     "birth time: if the time is not exact, check what changes."));
    EXPECT_EQ(view.birthTimeStrip()->look().tint, Theme::colors().caution);
    // Hovering and leaving keeps the warning.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view.birthTimeStrip(), &leave);
    EXPECT_EQ(view.birthTimeStrip()->look().tint, Theme::colors().caution);

    // The ascendant changes within the five minutes: its value is amber, the Sun sign not.
    const QString lagna =
        k.text("lagna") + QLatin1Char(' ') + fmtNum(k["lagna_deg"]) + QStringLiteral("°");
    EXPECT_EQ(colorOf(&view, lagna), Theme::colors().caution) << lagna.toStdString();
    EXPECT_NE(colorOf(&view, k.text("sun_sign")), Theme::colors().caution);
    EXPECT_TRUE(visibleTexts(&view).contains(
        QStringLiteral("Amber values change within 5 minutes of the birth time.")));

    // A chart far from every boundary has the strip, plain, and no note; one cast without
    // a birth time has none.
    Json calm = fixture("kundli.json");
    calm["k"]["birth_time"] = data["k"]["birth_time"];
    calm["k"]["birth_time"]["sensitive"] = false;
    for (auto &value : calm["k"]["birth_time"]["values"])
        value["sensitive"] = false;
    KundliView calmView(_app->context(), kEdge, JsonView(calm));
    ASSERT_TRUE(calmView.birthTimeStrip());
    EXPECT_FALSE(calmView.birthTimeStrip()->sensitive());
    EXPECT_NE(calmView.birthTimeStrip()->look().tint, Theme::colors().caution);
    calmView.show();
    EXPECT_FALSE(visibleTexts(&calmView).contains(
        QStringLiteral("Amber values change within 5 minutes of the birth time.")));
    Json none = fixture("kundli.json");
    none["k"].erase("birth_time");
    KundliView noneView(_app->context(), kEdge, JsonView(none));
    EXPECT_FALSE(noneView.birthTimeStrip());
}

TEST_F(BirthTimeTest, ThePageListsEachValuesSpanAndTheChangesAroundTheBirth)
{
    Json data = fixture("kundli_edge.json");
    const JsonView b = JsonView(data)["k"]["birth_time"];
    std::unique_ptr<QWidget> column(BirthTimeScreen::buildColumn(b));
    column->resize(900, 3000);
    column->show();
    const QStringList texts = visibleTexts(column.get());
    // One row per value, named in words, its span as the wall clock reads it.
    for (const JsonView &value : b.list("values")) {
        const QString label = BirthTimeScreen::valueLabel(value.text("key"));
        EXPECT_NE(label, value.text("key")) << "every value has its name";
        const QString span = value.text("value") + QStringLiteral(" · ") +
                             BirthTimeStrip::shownAt(value["before"].text("at"), b.text("born_at")) +
                             QStringLiteral(" – ") +
                             BirthTimeStrip::shownAt(value["after"].text("at"), b.text("born_at"));
        EXPECT_TRUE(texts.contains(span)) << span.toStdString();
        EXPECT_EQ(colorOf(column.get(), span) == Theme::colors().caution, value.flag("sensitive"))
            << value.text("key").toStdString();
    }
    // Every change within the span is a row: "Lagna (ascendant): Makara → Kumbha".
    const auto changes = b.list("changes");
    ASSERT_FALSE(changes.empty());
    int lagnaRows = 0;
    for (const JsonView &change : changes)
        if (change.text("key") == u"lagna")
            lagnaRows += texts.contains(QStringLiteral("Lagna (ascendant): ") +
                                        change.text("from") + QStringLiteral(" → ") +
                                        change.text("to"));
    EXPECT_GE(lagnaRows, 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("What changes within 2 hours of the birth time").toUpper()));
}

// Editing a person's time asks for the chart of the details typed and shows its strip, so the
// user sees before saving how close the time sits to a change.
TEST_F(BirthTimeTest, TheFormShowsTheStripForTheTimeBeingTyped)
{
    _server.on("POST", "/api/v1/astro/kundli", 200, fixture("kundli_edge.json").dump());
    QCoro::waitFor(_app->context().people().put(kEdge));
    auto *navigator = _app->app()->navigator();
    qobject_cast<KundliScreen *>(_app->shell()->tabScreen(1))->openPerson(kEdge.id);
    auto *person = qobject_cast<PersonScreen *>(navigator->top());
    ASSERT_TRUE(person);
    person->edit();
    auto *form = qobject_cast<PersonForm *>(navigator->top());
    ASSERT_TRUE(form);
    ASSERT_TRUE(waitUntil([&] { return form->birthTimeStrip() != nullptr; }));
    EXPECT_TRUE(form->birthTimeStrip()->sensitive());
    EXPECT_TRUE(form->birthTimeStrip()->subtitle().startsWith(
        QStringLiteral("This chart holds from 07:42 to 07:55\n")));
    for (const auto &[size, suffix] :
         {std::pair{QSize(1280, 720), "en"}, std::pair{QSize(600, 900), "narrow_en"}}) {
        _app->resize(size);
        EXPECT_TRUE(pictureSettles(_app->window()));
        EXPECT_GT(inkShare(QImage(renderToPng(
                      _app->window(), QStringLiteral("birth_time_form_") + QLatin1String(suffix)))),
                  0.05);
        EXPECT_TRUE(form->birthTimeStrip()->isVisible());
    }

    // A new time asks again, with that time; the strip follows the answer.
    _server.clearRequests();
    Json calm = fixture("kundli_edge.json");
    calm["k"]["birth_time"]["sensitive"] = false;
    calm["k"]["birth_time"]["holds_from"]["at"] = "1990-01-05T07:55:05";
    calm["k"]["birth_time"]["holds_to"]["at"] = "1990-01-05T08:07:32";
    _server.on("POST", "/api/v1/astro/kundli", 200, calm.dump());
    form->setTime(TimeOfDay{8, 1});
    ASSERT_TRUE(waitUntil([&] {
        return form->birthTimeStrip() && !form->birthTimeStrip()->sensitive();
    }));
    EXPECT_EQ(form->birthTimeStrip()->subtitle(),
              QStringLiteral("This chart holds from 07:55 to 08:07"));
    const Json sent = Json::parse(_server.lastRequest("/api/v1/astro/kundli").body);
    EXPECT_EQ(sent.value("tob", ""), "08:01");
    EXPECT_EQ(sent.value("dob", ""), "1990-01-05");

    // In Hindi the strip reads as the engine's Hindi answer says.
    _server.on("POST", "/api/v1/astro/kundli", 200, fixture("kundli_edge_hi.json").dump());
    QCoro::waitFor(setLang(QStringLiteral("hi")));
    form->setTime(TimeOfDay{7, 53});
    ASSERT_TRUE(waitUntil([&] {
        return form->birthTimeStrip() && form->birthTimeStrip()->sensitive() &&
               form->birthTimeStrip()->subtitle().startsWith(
                   QStringLiteral("यह कुंडली 07:42 से 07:55 तक समान रहती है"));
    }));
    for (const auto &[size, suffix] :
         {std::pair{QSize(1280, 720), "hi"}, std::pair{QSize(600, 900), "narrow_hi"}}) {
        _app->resize(size);
        EXPECT_TRUE(pictureSettles(_app->window()));
        EXPECT_GT(inkShare(QImage(renderToPng(
                      _app->window(), QStringLiteral("birth_time_form_") + QLatin1String(suffix)))),
                  0.05);
    }
    QCoro::waitFor(setLang(QStringLiteral("en")));
    form->leave();
}

TEST(BirthTimeStrip, AnInstantOnAnotherDayNamesItsDate)
{
    const QString born = QStringLiteral("1990-01-05T00:03:00");
    EXPECT_EQ(BirthTimeStrip::shownAt(QStringLiteral("1990-01-05T01:10:42"), born),
              QStringLiteral("01:10"));
    EXPECT_EQ(BirthTimeStrip::shownAt(QStringLiteral("1990-01-04T23:58:10"), born),
              QStringLiteral("04-01-1990 23:58"));
    const Json empty = Json::object();
    EXPECT_EQ(BirthTimeStrip::holdsText(JsonView(empty)),
              QStringLiteral("This chart holds for hours either side of the birth time."));
}

TEST_F(BirthTimeTest, StripAndPageInEnglishAndHindiWideAndNarrow)
{
    QCoro::waitFor(_app->context().people().put(kEdge));
    auto *navigator = _app->app()->navigator();
    for (const char *lang : {"en", "hi"}) {
        // The engine's answer in the language asked for.
        _server.on("POST", "/api/v1/astro/kundli", 200,
                   fixture(lang == std::string("en") ? "kundli_edge.json" : "kundli_edge_hi.json")
                       .dump());
        QCoro::waitFor(setLang(QString::fromLatin1(lang)));
        qobject_cast<KundliScreen *>(_app->shell()->tabScreen(1))->openPerson(kEdge.id);
        auto *person = qobject_cast<PersonScreen *>(navigator->top());
        ASSERT_TRUE(person);
        ASSERT_TRUE(waitUntil(
            [&] { return person->readingView()->state() == ReadingView::State::Ready; }));
        auto *view = person->findChild<KundliView *>();
        ASSERT_TRUE(view && view->birthTimeStrip());
        for (const auto &[size, suffix] :
             {std::pair{QSize(1280, 720), ""}, std::pair{QSize(600, 900), "_narrow"}}) {
            _app->resize(size);
            const QString tail = QString::fromLatin1(suffix) + QLatin1Char('_') +
                                 QString::fromLatin1(lang);
            EXPECT_TRUE(pictureSettles(_app->window()));
            EXPECT_GT(inkShare(QImage(renderToPng(_app->window(), QStringLiteral("birth_time_strip") + tail))),
                      0.05);
            // The strip sits at the top of the chart page, whole, its words not cut.
            auto *strip = view->birthTimeStrip();
            EXPECT_TRUE(strip->isVisible());
            EXPECT_GE(strip->width(), strip->minimumSizeHint().width());
            EXPECT_LT(strip->mapTo(_app->window(), QPoint()).y(), size.height() / 2);
            click(strip);
            auto *screen = qobject_cast<BirthTimeScreen *>(navigator->top());
            ASSERT_TRUE(screen);
            ASSERT_TRUE(readingShown(screen->readingView()));
            EXPECT_TRUE(pictureSettles(_app->window()));
            EXPECT_GT(inkShare(QImage(renderToPng(_app->window(), QStringLiteral("birth_time_page") + tail))),
                      0.05);
            navigator->pop();
        }
        navigator->pop();
    }
    QCoro::waitFor(setLang(QStringLiteral("en")));
}

} // namespace
