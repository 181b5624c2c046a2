#include "api/api.h"
#include "i18n/i18n.h"
#include "support/widgets.h"
#include "theme.h"
#include "toolkit/spinner.h"
#include "ui/view.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

using namespace testing_widgets;

namespace {

class Blocks : public testing::Test
{
protected:
    Blocks()
    {
        Theme::ensureHudTheme();
        QFile catalog(catalogPath());
        if (catalog.open(QIODevice::ReadOnly))
            loadCatalog(catalog.readAll());
    }
};

struct ScoreCase
{
    const char *json;
    QRgb color;
    const char *shown;
    double fraction;
};

TEST_F(Blocks, ScoreBarColourTextAndFill)
{
    const ScoreCase cases[] = {
        {"66", Theme::kMint, "66", 0.66},          {"65.9", Theme::kGold, "65.9", 0.659},
        {"40", Theme::kGold, "40", 0.40},          {"39.9", Theme::kAmber, "39.9", 0.399},
        {"150", Theme::kMint, "150", 1.0},         {"66.0", Theme::kMint, "66.0", 0.66},
        {"72.456", Theme::kMint, "72.5", 0.72456}, {"-5", Theme::kAmber, "-5", 0.0},
        {"\"80\"", Theme::kAmber, "0", 0.0},       {"null", Theme::kAmber, "0", 0.0},
    };
    for (const auto &c : cases) {
        const Json score = Json::parse(c.json);
        ScoreBar bar(JsonView(score), 100, QStringLiteral("Overall"));
        EXPECT_EQ(bar.color().rgba(), c.color) << c.json;
        EXPECT_EQ(bar.scoreText(), QString::fromUtf8(c.shown)) << c.json;
        EXPECT_DOUBLE_EQ(bar.fraction(), c.fraction) << c.json;
        const auto *row = bar.findChild<ProgressRow *>();
        ASSERT_TRUE(row);
        EXPECT_DOUBLE_EQ(row->fraction(), c.fraction) << c.json;
        EXPECT_EQ(row->color(), bar.color()) << c.json;
    }
}

TEST_F(Blocks, ProgressRowClampsAndFillsTheTrack)
{
    const std::pair<std::optional<double>, double> cases[] = {
        {0.25, 0.25}, {1.7, 1.0}, {-0.2, 0.0}, {std::nullopt, 0.0}, {std::nan(""), 0.0},
    };
    for (const auto &[value, fraction] : cases) {
        ProgressRow row(value);
        row.resize(400, ProgressRow::kHeight);
        EXPECT_DOUBLE_EQ(row.fraction(), fraction);
        EXPECT_DOUBLE_EQ(row.barRect().width(), 400 * fraction);
        EXPECT_EQ(row.color().rgba(), Theme::kGold); // the accent when no colour is given
    }
}

TEST_F(Blocks, ColumnCountFollowsTheWidth)
{
    const std::tuple<int, int, int> cases[] = {
        {899, 300, 2}, {1200, 300, 3}, {250, 300, 1}, {900, 300, 3}, {5000, 150, 3}, {0, 300, 1},
    };
    for (const auto &[width, minimum, count] : cases)
        EXPECT_EQ(Cols::countFor(width, minimum), count) << width << " / " << minimum;
}

std::vector<QWidget *> fillCols(Cols &cols, int n, int height = 40)
{
    std::vector<QWidget *> blocks;
    for (int i = 0; i < n; ++i) {
        auto *block = new QWidget;
        block->setFixedHeight(height + i * 5);
        blocks.push_back(cols.add(block));
    }
    return blocks;
}

TEST_F(Blocks, ColsPadsAShortLastRowWithEmptyCells)
{
    Cols cols(300, 12);
    const auto blocks = fillCols(cols, 5);
    cols.resize(960, cols.heightForWidth(960));
    cols.show();
    QApplication::processEvents();
    EXPECT_EQ(cols.columnCount(), 3);
    const int cell = (960 - 2 * 12) / 3;
    for (auto *block : blocks)
        EXPECT_EQ(block->width(), cell);
    // the second row holds blocks 3 and 4 under the first two columns; the third stays empty
    EXPECT_EQ(blocks[3]->x(), blocks[0]->x());
    EXPECT_EQ(blocks[4]->x(), blocks[1]->x());
    EXPECT_EQ(blocks[3]->y(), blocks[4]->y());
    const int firstRowHeight = 50; // the tallest of the first row (40, 45, 50)
    EXPECT_EQ(blocks[3]->y(), firstRowHeight + 12);
    EXPECT_EQ(blocks[0]->y(), blocks[2]->y());
    EXPECT_EQ(blocks[2]->x(), 2 * (cell + 12));
    EXPECT_EQ(cols.heightForWidth(960), firstRowHeight + 12 + 60);
}

// Tiles side by side end level: each cell of a row takes the tallest one's height, whatever
// the length of its own text; rows stay as tall as before.
TEST_F(Blocks, EqualHeightColsEndTheirRowsLevel)
{
    Cols cols(300, 12);
    cols.setEqualHeights(true);
    std::vector<QWidget *> blocks;
    for (int height : {40, 90, 50, 30, 20}) {
        auto *block = new QWidget;
        block->setMinimumHeight(height);
        blocks.push_back(cols.add(block));
    }
    cols.resize(960, cols.heightForWidth(960));
    cols.show();
    QApplication::processEvents();
    for (int i : {0, 1, 2})
        EXPECT_EQ(blocks[std::size_t(i)]->height(), 90) << i;
    EXPECT_EQ(blocks[3]->height(), 30);
    EXPECT_EQ(blocks[4]->height(), 30);
    EXPECT_EQ(blocks[3]->y(), 90 + 12);
    EXPECT_EQ(cols.heightForWidth(960), 90 + 12 + 30);
}

// Two cards on a page wide enough for three share its whole width: no empty third column,
// and each value column is half the page rather than a third.
TEST_F(Blocks, FewerBlocksThanColumnsShareTheWidth)
{
    Cols cols(300, 12);
    const auto blocks = fillCols(cols, 2);
    cols.resize(960, cols.heightForWidth(960));
    cols.show();
    QApplication::processEvents();
    EXPECT_EQ(cols.columnCount(), 2);
    EXPECT_EQ(blocks[0]->width(), (960 - 12) / 2);
    EXPECT_EQ(blocks[1]->x() + blocks[1]->width(), (960 - 12) / 2 * 2 + 12);
}

TEST_F(Blocks, MasonryColsPutEachBlockUnderTheShortestColumn)
{
    Cols cols(300, 12);
    cols.setMasonry(true);
    std::vector<QWidget *> blocks;
    for (int height : {200, 60, 120, 50, 40}) {
        auto *block = new QWidget;
        block->setFixedHeight(height);
        blocks.push_back(cols.add(block));
    }
    cols.resize(960, cols.heightForWidth(960));
    cols.show();
    QApplication::processEvents();
    // the fourth goes under the short second column (60), the fifth under the third (120)
    EXPECT_EQ(blocks[3]->x(), blocks[1]->x());
    EXPECT_EQ(blocks[3]->y(), 60 + 12);
    EXPECT_EQ(blocks[4]->x(), blocks[2]->x());
    EXPECT_EQ(blocks[4]->y(), 120 + 12);
    EXPECT_EQ(cols.heightForWidth(960), 200); // the tallest column, not rows of maxima
    // one column stacks them in order
    EXPECT_EQ(cols.heightForWidth(300), 200 + 60 + 120 + 50 + 40 + 4 * 12);
}

TEST_F(Blocks, ColsStacksInOneColumnWhenNarrow)
{
    Cols cols(300, 10);
    const auto blocks = fillCols(cols, 3);
    cols.resize(280, cols.heightForWidth(280));
    cols.show();
    QApplication::processEvents();
    EXPECT_EQ(cols.columnCount(), 1);
    EXPECT_EQ(blocks[0]->y(), 0); // no gap before the first
    EXPECT_EQ(blocks[1]->y(), 40 + 10);
    EXPECT_EQ(blocks[2]->y(), 40 + 10 + 45 + 10);
    EXPECT_EQ(blocks[2]->width(), 280);
    EXPECT_EQ(cols.heightForWidth(280), 40 + 45 + 50 + 2 * 10);
}

TEST_F(Blocks, CardsPageCentresItsColumnAtMostNineEightyWide)
{
    for (const auto &[width, column] : {std::pair{1280, 980}, std::pair{600, 600 - 32}}) {
        CardsPage page;
        auto *card = page.add(new SectionCard(QStringLiteral("Today"), Icon::Sun));
        card->add(new KV(QStringLiteral("Tithi"), QStringLiteral("Dwitiya")));
        auto *second = page.add(new QLabel(QStringLiteral("second")));
        page.resize(width, 700);
        page.show();
        QApplication::processEvents();
        EXPECT_EQ(page.column()->width(), column) << width;
        EXPECT_EQ(page.column()->x(), (width - column) / 2) << width;
        EXPECT_EQ(card->width(), column);
        EXPECT_EQ(card->y(), 0);
        EXPECT_EQ(second->y(), card->height() + CardsPage::kGap);
        EXPECT_EQ(page.column()->y(), CardsPage::kPadding);
    }
}

TEST_F(Blocks, FlowRowWrapsTags)
{
    FlowRow row(8);
    QList<Tag *> tags;
    for (const char *word : {"Mesha", "Vrishabha", "Mithuna", "Karka", "Simha", "Kanya"})
        tags << row.add(new Tag(QString::fromUtf8(word), Theme::bandColor("green")));
    const int oneRow = row.heightForWidth(2000);
    EXPECT_EQ(oneRow, tags[0]->sizeHint().height());
    row.resize(200, row.heightForWidth(200));
    row.show();
    QApplication::processEvents();
    EXPECT_GT(row.heightForWidth(200), 2 * oneRow);
    int rows = 1;
    for (int i = 1; i < tags.size(); ++i) {
        EXPECT_LE(tags[i]->geometry().right(), 199) << i;
        if (tags[i]->y() > tags[i - 1]->y()) {
            ++rows;
            EXPECT_EQ(tags[i]->x(), 0) << i;
        } else {
            EXPECT_EQ(tags[i]->x(), tags[i - 1]->geometry().right() + 1 + 8) << i;
        }
    }
    EXPECT_GE(rows, 3);
}

TEST_F(Blocks, TextBlocks)
{
    SectionCard card(QStringLiteral("Good and bad periods"), Icon::Clock);
    EXPECT_EQ(card.title(), QStringLiteral("GOOD AND BAD PERIODS"));

    KV kv(QStringLiteral("Nakshatra"), QStringLiteral("Rohini"), Theme::bandColor("rose"));
    const auto labels = kv.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->width(), KV::kKeyWidth);
    EXPECT_EQ(labels[1]->palette().color(QPalette::WindowText).rgba(), Theme::kRose);

    const Json items = Json::parse(R"(["First.", 5, {"a": 1}, null, true])");
    Paras paras(JsonView(items).list());
    EXPECT_EQ(paras.paragraphs(), (QStringList{"First.", "5", "{\"a\":1}", "", "true"}));

    StatCard stat(QStringLiteral("Tithi"), QStringLiteral("Shukla 5"), Icon::Moon);
    stat.resize(240, 100);
    stat.show();
    EXPECT_EQ(stat.value(), QStringLiteral("Shukla 5"));
    EXPECT_TRUE(visibleTexts(&stat).contains(QStringLiteral("TITHI")));
}

TEST_F(Blocks, OwnTextsFollowTheLanguage)
{
    QCoro::waitFor(setLang(QStringLiteral("en")));
    QWidget holder;
    auto *layout = new QVBoxLayout(&holder);
    layout->addWidget(new OfflineNote);
    layout->addWidget(new Disclaimer(QStringLiteral("Something went wrong.")));
    holder.show();
    const QString offline = QStringLiteral("No internet — showing the copy saved on this device.");
    EXPECT_TRUE(visibleTexts(&holder).contains(offline));
    QCoro::waitFor(setLang(QStringLiteral("hi")));
    const QStringList hindi = visibleTexts(&holder);
    const QString translated = t(offline);
    const QString failed = t(QStringLiteral("Something went wrong."));
    QCoro::waitFor(setLang(QStringLiteral("en")));
    ASSERT_NE(translated, offline) << "no Hindi entry";
    EXPECT_TRUE(hindi.contains(translated));
    EXPECT_TRUE(hindi.contains(failed));
    EXPECT_FALSE(hindi.contains(offline));
    EXPECT_TRUE(visibleTexts(&holder).contains(offline));
}

// ---- ReadingView ----

// A request the test answers when it likes.
class Pending
{
public:
    QCoro::Task<Reading> wait(Reading reading)
    {
        struct Answer
        {
            Pending *pending;
            bool await_ready() const noexcept { return pending->_answered; }
            void await_suspend(std::coroutine_handle<> caller)
            {
                pending->_waiting.push_back(caller);
            }
            void await_resume() const noexcept {}
        };
        co_await Answer{this};
        co_return reading;
    }
    void answer()
    {
        _answered = true;
        for (auto caller : std::exchange(_waiting, {}))
            caller.resume();
    }

private:
    bool _answered = false;
    std::vector<std::coroutine_handle<>> _waiting;
};

Reading reading(const char *json, bool offline = false)
{
    return Reading{Json::parse(json), offline};
}

QCoro::Task<Reading> ready(Reading value)
{
    co_return value;
}

QCoro::Task<Reading> failing(std::exception_ptr error)
{
    std::rethrow_exception(error);
    co_return Reading{};
}

ReadingView::Builder labelBuilder(const QString &prefix = {})
{
    return [prefix](const JsonView &data) { return new QLabel(prefix + data.text("title")); };
}

class Readings : public Blocks
{
protected:
    int calls = 0;
    ReadingView::Loader answering(Reading value)
    {
        return [this, value] {
            ++calls;
            return ready(value);
        };
    }
};

TEST_F(Readings, OfflineReadingShowsTheNoteAboveIt)
{
    for (const bool offline : {true, false}) {
        ReadingView view(answering(reading(R"({"title": "Kundli"})", offline)), labelBuilder());
        view.resize(600, 400);
        view.show();
        ASSERT_EQ(view.state(), ReadingView::State::Ready);
        ASSERT_TRUE(view.content());
        EXPECT_EQ(static_cast<QLabel *>(view.content())->text(), QStringLiteral("Kundli"));
        auto *note = view.findChild<OfflineNote *>();
        EXPECT_EQ(note != nullptr, offline);
        if (note) {
            QApplication::processEvents();
            EXPECT_LT(note->geometry().bottom(), view.content()->mapTo(&view, QPoint(0, 0)).y());
        }
    }
}

TEST_F(Readings, ACopyInAnotherLanguageIsShownAndSaysSo)
{
    QCoro::waitFor(setLang(QStringLiteral("en")));
    const QString otherLanguage =
        QStringLiteral("This copy was saved in another language; connect to read it in yours.");
    for (const char *copyLang : {"hi", ""}) {
        SCOPED_TRACE(copyLang);
        Reading copy = reading(R"({"title": "कुंडली"})", true);
        copy.lang = QStringLiteral("en");
        copy.copyLang = QString::fromLatin1(copyLang);
        ReadingView view(answering(copy), labelBuilder());
        view.resize(600, 400);
        view.show();
        ASSERT_EQ(view.state(), ReadingView::State::Ready); // shown, not loaded again
        EXPECT_EQ(calls, 1);
        calls = 0;
        QString note;
        for (const auto *label : view.findChild<OfflineNote *>()->findChildren<QLabel *>())
            note += label->text();
        EXPECT_EQ(note.contains(otherLanguage), *copyLang != 0) << note.toStdString();
    }
}

TEST_F(Readings, ErrorsShowTheirMessageAndTryAgainLoadsAgain)
{
    QCoro::waitFor(setLang(QStringLiteral("en")));
    const std::pair<std::exception_ptr, QString> cases[] = {
        {std::make_exception_ptr(ApiException(401, QStringLiteral("Sign in again."))),
         QStringLiteral("Sign in again.")},
        {std::make_exception_ptr(
             TransportError(QNetworkReply::TimeoutError, QStringLiteral("late"))),
         QStringLiteral("Something went wrong.")},
        {std::make_exception_ptr(42), QStringLiteral("Something went wrong.")},
    };
    for (const auto &[error, shown] : cases) {
        bool fail = true;
        ReadingView view(
            [&]() -> QCoro::Task<Reading> {
                ++calls;
                return fail ? failing(error) : ready(reading(R"({"title": "Back"})"));
            },
            labelBuilder());
        view.show();
        EXPECT_EQ(view.state(), ReadingView::State::Failed);
        const auto *empty = view.findChild<EmptyState *>();
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->text(), shown);
        fail = false;
        ASSERT_TRUE(clickText(&view, QStringLiteral("Try again")));
        EXPECT_EQ(view.state(), ReadingView::State::Ready);
        EXPECT_EQ(view.loadCount(), 2);
    }
    EXPECT_EQ(calls, 6);
}

TEST_F(Readings, SpinnerWhilePendingAndOnlyTheNewestResultCounts)
{
    Pending first;
    Pending second;
    Pending *next = &first;
    const ReadingView::Loader loader = [&] {
        Pending *gate = next;
        next = &second;
        return gate->wait(reading(gate == &first ? R"({"title": "old"})" : R"({"title": "new"})"));
    };
    ReadingView view(loader, labelBuilder(), QStringLiteral("2024-01-01|Delhi"));
    view.show();
    EXPECT_EQ(view.state(), ReadingView::State::Loading);
    EXPECT_TRUE(view.findChild<Spinner *>());
    view.rebuild(loader, labelBuilder(), QStringLiteral("2024-01-02|Delhi"));
    second.answer();
    ASSERT_EQ(view.state(), ReadingView::State::Ready);
    first.answer(); // the answer to the old inputs arrives late: ignored
    EXPECT_EQ(static_cast<QLabel *>(view.content())->text(), QStringLiteral("new"));
    EXPECT_EQ(view.loadCount(), 2);
}

TEST_F(Readings, SameReloadKeyKeepsTheResultAndANewKeyLoadsAgain)
{
    ReadingView view(answering(reading(R"({"title": "Panchang"})")), labelBuilder(),
                     QStringLiteral("k1"));
    view.rebuild(answering(reading(R"({"title": "other"})")),
                 labelBuilder(QStringLiteral("again: ")), QStringLiteral("k1"));
    EXPECT_EQ(calls, 1);
    // the kept answer is shown through the new builder
    EXPECT_EQ(static_cast<QLabel *>(view.content())->text(), QStringLiteral("again: Panchang"));
    view.rebuild(answering(reading(R"({"title": "Tomorrow"})")), labelBuilder(),
                 QStringLiteral("k2"));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(static_cast<QLabel *>(view.content())->text(), QStringLiteral("Tomorrow"));

    // a new view is a new identity: it loads, whatever the key
    ReadingView fresh(answering(reading(R"({"title": "x"})")), labelBuilder(),
                      QStringLiteral("k2"));
    EXPECT_EQ(calls, 3);
}

TEST_F(Readings, ClosingWhileLoadingLeavesTheViewAlone)
{
    QWidget holder;
    Pending gate;
    auto *view = new ReadingView([&] { return gate.wait(reading(R"({"title": "late"})")); },
                                 labelBuilder(), {}, &holder);
    holder.show();
    delete view;
    gate.answer(); // under AddressSanitizer a missing guard shows here
    EXPECT_TRUE(holder.findChildren<QWidget *>().isEmpty()); // nothing was built for it
}

// Asks like the service does: in the server language of the moment, which the answer echoes.
ReadingView::Loader inServerLanguage(int &calls)
{
    return [&calls] {
        ++calls;
        const QString lang = engineLang();
        return ready(Reading{Json{{"title", lang.toStdString()}}, false, lang});
    };
}

QString shownTitle(const ReadingView &view)
{
    return view.content() ? static_cast<QLabel *>(view.content())->text() : QString();
}

TEST_F(Readings, LanguageChangeLoadsAgainWhenTheServerLanguageOfTheRequestChanges)
{
    QCoro::waitFor(setLang(QStringLiteral("hi")));
    int langCalls = 0;
    ReadingView panchang(inServerLanguage(langCalls), labelBuilder(), QStringLiteral("day|Delhi"));
    int plainCalls = 0;
    ReadingView meta(
        [&] {
            ++plainCalls;
            return ready(reading(R"({"title": "cities"})"));
        },
        labelBuilder());
    ASSERT_EQ(shownTitle(panchang), "hi");

    struct Step
    {
        const char *lang;
        int loads; // of the reading whose request carries the server language
        QString shown;
    };
    const Step steps[] = {
        {"ta", 2, "en"}, // Hindi to Tamil: the server answers in English now
        {"te", 2, "en"}, // Tamil to Telugu: still English, nothing to load
        {"hi", 3, "hi"},
        {"en", 4, "en"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.lang);
        QCoro::waitFor(setLang(QString::fromLatin1(step.lang)));
        EXPECT_EQ(langCalls, step.loads);
        EXPECT_EQ(shownTitle(panchang), step.shown);
    }
    EXPECT_EQ(plainCalls, 1); // an answer that does not depend on the language stays
}

TEST_F(Readings, AnswerInTheOldLanguageArrivingAfterTheSwitchIsAskedForAgain)
{
    QCoro::waitFor(setLang(QStringLiteral("hi")));
    Pending first;
    int calls = 0;
    ReadingView view(
        [&]() -> QCoro::Task<Reading> {
            ++calls;
            if (calls == 1)
                return first.wait(Reading{Json{{"title", "hi"}}, false, QStringLiteral("hi")});
            return ready(Reading{Json{{"title", "en"}}, false, QStringLiteral("en")});
        },
        labelBuilder());
    QCoro::waitFor(setLang(QStringLiteral("ta")));
    first.answer();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(shownTitle(view), "en");
    QCoro::waitFor(setLang(QStringLiteral("en")));
}

} // namespace
