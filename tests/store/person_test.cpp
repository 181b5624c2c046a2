/*
 * Tests person records and the People store that keeps them in a PrefsStore. The first tests cover
 * the plain value functions: shortestNumber, how Person::fromJson fills in defaults and rejects
 * bad input, the key, query, body and toJson forms of Person and Place, and how coordinate keys
 * are rounded. The PeopleStore fixture gives each test a fresh TestEnvironment and prefs. Those
 * tests drive put, remove, load, setPanchangPlace, newId and applyTavoProfile, count changed
 * signals with a spy, and read prefs directly to see what was written. Load cases that need their
 * own stored text build their own environment.
 */
#include "platform/clock.h"
#include "platform/prefs_store.h"
#include "store/person.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_app.h"

#include <QCoroTask>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The place the tests expect whenever a stored record has no usable place, and the place a new
// People store starts with before anything is loaded.
const Place kDelhi = Place::cityPlace("Delhi");

// Whole numbers gain ".0" and other values print the shortest text that reads back to the same
// double. Because 0.1 + 0.2 is not exactly 0.3, it prints all seventeen digits, and 1e21 keeps its
// exponent form.
TEST(ShortestNumber, ReadsBackAsTheSameNumberWithPointZeroForWholes)
{
    const std::pair<double, QString> cases[] = {
        {5, "5.0"},      {5.5, "5.5"},   {77.209, "77.209"},   {-0.5, "-0.5"},
        {0, "0.0"},      {-74, "-74.0"}, {28.6139, "28.6139"}, {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1e+21"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(shortestNumber(value), text) << value;
}

// One row of the fromJson table: a label for failure output, the stored JSON text, and the Person
// it must produce.
struct StoredPerson
{
    const char *name;
    const char *json;
    Person expected;
};

// Missing or null tob becomes "12:00", a missing name becomes empty, and a missing, null or empty
// place becomes Delhi. A numeric id becomes its text ("7"). A lat with a lon gives coordinates,
// with tz falling back to 5.5 when absent. A lat without a lon falls back to the city field.
TEST(PersonFromJson, FillsTheDefaults)
{
    const StoredPerson cases[] = {
        {"full",
         R"({"id":"a","name":"Asha","dob":"1990-01-01","tob":"06:30","place":{"city":"Pune"}})",
         {"a", "Asha", "1990-01-01", "06:30", Place::cityPlace("Pune")}},
        {"no tob, no place, no name",
         R"({"id":"a","dob":"1990-01-01"})",
         {"a", "", "1990-01-01", "12:00", kDelhi}},
        {"null tob and place",
         R"({"id":"a","dob":"1990-01-01","tob":null,"place":null})",
         {"a", "", "1990-01-01", "12:00", kDelhi}},
        {"coordinates without tz",
         R"({"id":7,"dob":"1990-01-01","place":{"lat":19.07,"lon":72.88,"place":"Mumbai"}})",
         {"7", "", "1990-01-01", "12:00", Place::coordinates(19.07, 72.88, 5.5, "Mumbai")}},
        {"coordinates without label",
         R"({"id":"a","dob":"d","place":{"lat":1,"lon":2,"tz":-5}})",
         {"a", "", "d", "12:00", Place::coordinates(1, 2, -5, "")}},
        {"only lat is a city place",
         R"({"id":"a","dob":"d","place":{"lat":1,"city":"Goa"}})",
         {"a", "", "d", "12:00", Place::cityPlace("Goa")}},
        {"empty place object",
         R"({"id":"a","dob":"d","place":{}})",
         {"a", "", "d", "12:00", kDelhi}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Person::fromJson(Json::parse(c.json)), c.expected) << c.name;
}

// Each text must throw StoredFormError: a top-level array, a top-level string, a lat given as
// text, a tz given as text, and a place given as a bare string instead of an object.
TEST(PersonFromJson, RejectsWhatCannotBeAPerson)
{
    for (const char *json : {R"([1])", R"("x")", R"({"id":"a","place":{"lat":"28.6","lon":77}})",
                             R"({"id":"a","place":{"lat":28.6,"lon":77,"tz":"5.5"}})",
                             R"({"id":"a","place":"Delhi"})"})
        EXPECT_THROW(Person::fromJson(Json::parse(json)), StoredFormError) << json;
}

// key joins dob, tob and the place key with "|". The coordinate key rounds to three decimals
// ("28.614"), while query and body keep full precision. body puts the lang argument after tob and
// sends coordinates as JSON numbers. copyWith changes only the name, so renaming back restores
// equality.
TEST(PersonForms, KeyQueryBodyAndRoundTrip)
{
    const Person ravi{"p", "Ravi", "1988-07-15", "06:45",
                      Place::coordinates(28.6139, 77.209, 5.5, "Home")};
    EXPECT_EQ(ravi.key(), "1988-07-15|06:45|28.614,77.209,5.5");
    EXPECT_EQ(Person({"q", "", "1990-01-01", "12:00", kDelhi}).key(), "1990-01-01|12:00|Delhi");
    EXPECT_EQ(ravi.query(), TextPairs({{"name", "Ravi"},
                                       {"dob", "1988-07-15"},
                                       {"tob", "06:45"},
                                       {"lat", "28.6139"},
                                       {"lon", "77.209"},
                                       {"tz", "5.5"},
                                       {"place", "Home"}}));
    EXPECT_EQ(ravi.body("hi").dump(),
              R"({"name":"Ravi","dob":"1988-07-15","tob":"06:45","lang":"hi","lat":28.6139,)"
              R"("lon":77.209,"tz":5.5,"place":"Home"})");
    EXPECT_EQ(Place::cityPlace("Pune").toJson().dump(), R"({"city":"Pune"})");
    EXPECT_EQ(Person::fromJson(ravi.toJson()), ravi);
    const Person renamed = ravi.copyWith("Ravi K");
    EXPECT_EQ(renamed.name, "Ravi K");
    EXPECT_EQ(renamed.copyWith("Ravi"), ravi);
}

// A place from the atlas is stored whole (label, coordinates, zone) yet asked for by its id
// alone, as an earlier record is asked for by its name alone.
TEST(PersonForms, AtlasPlaceIsStoredWholeAndAskedForByItsId)
{
    // An atlas place keeps its label, coordinates and zone in toJson but is not coordinates. Its
    // key, body and query therefore carry only the "city" field holding its id.
    const Place almora = Place::atlasPlace("1278974", "Almora, Uttarakhand, India", 29.5971,
                                           79.6591, "Asia/Kolkata");
    EXPECT_FALSE(almora.isCoordinates());
    EXPECT_EQ(almora.toJson().dump(), R"({"city":"1278974","place":"Almora, Uttarakhand, India",)"
                                      R"("lat":29.5971,"lon":79.6591,"zone":"Asia/Kolkata"})");
    EXPECT_EQ(Place::fromJson(almora.toJson()), almora);
    const Person asha{"p", "Asha", "1990-01-05", "07:05", almora};
    EXPECT_EQ(asha.key(), "1990-01-05|07:05|1278974");
    EXPECT_EQ(asha.body("en").dump(),
              R"({"name":"Asha","dob":"1990-01-05","tob":"07:05","lang":"en","city":"1278974"})");
    EXPECT_EQ(asha.query().back(), (std::pair<QString, QString>{"city", "1278974"}));

    // Records written before the atlas read and ask exactly as they did.
    const std::pair<const char *, const char *> stored[] = {
        {R"({"city":"Delhi"})", R"({"city":"Delhi"})"},
        {R"({"lat":12.5,"lon":76.25,"tz":5.5,"place":"Home"})",
         R"({"lat":12.5,"lon":76.25,"tz":5.5,"place":"Home"})"},
        {R"({})", R"({"city":"Delhi"})"},
    };
    for (const auto &[text, request] : stored) {
        const Place place = Place::fromJson(Json::parse(text));
        EXPECT_EQ(place.requestJson().dump(), request) << text;
        EXPECT_TRUE(place.zone.isEmpty()) << text;
    }
    EXPECT_EQ(Place::fromJson(Json::parse(R"({"city":"Delhi"})")), Place::cityPlace("Delhi"));
}

// Keys round to three decimals: 28.61391 and 28.61394 both give 28.614, while 28.6151 gives
// 28.615. tz always prints one decimal, so 2 becomes "2.0", and coordinates pad to three places
// ("-33.900").
TEST(PlaceKey, RoundsToThreeDecimalsSoNearbyPlacesShareReadings)
{
    const Place a = Place::coordinates(28.61391, 77.20901, 5.5, "A");
    const Place b = Place::coordinates(28.61394, 77.20904, 5.5, "B");
    EXPECT_EQ(a.key(), b.key());
    EXPECT_EQ(a.key(), "28.614,77.209,5.5");
    EXPECT_NE(a.key(), Place::coordinates(28.6151, 77.209, 5.5, "A").key());
    EXPECT_EQ(Place::coordinates(-33.9, 18.4, 2, "").key(), "-33.900,18.400,2.0");
}

// Each test gets its own TestEnvironment, PrefsStore, People store and spy. The members depend on
// declaration order: prefs must exist before people is built on it, and people before the spy that
// watches it.
class PeopleStore : public testing::Test
{
protected:
    // Runs the task to completion and rethrows anything it threw, so a failing store call fails
    // the test.
    template <typename T> T wait(QCoro::Task<T> task) { return awaitTask(std::move(task)); }
    // Writes raw text straight to prefs, bypassing People, so tests can plant stale or damaged
    // lists.
    void store(const char *key, const QString &text) { wait(prefs->setString(key, text)); }
    std::optional<QString> stored(const char *key) { return wait(prefs->getString(key)); }

    TestEnvironment env;
    std::unique_ptr<PrefsStore> prefs = env.makePrefs();
    People people{*prefs};
    QSignalSpy changed{&people, &People::changed};
};

// The store starts empty with Delhi. Loading when nothing is stored keeps it that way but still
// emits changed exactly once.
TEST_F(PeopleStore, StartsEmptyWithDelhi)
{
    EXPECT_TRUE(people.list().empty());
    EXPECT_EQ(people.panchangPlace(), kDelhi);
    wait(people.load()); // nothing stored
    EXPECT_TRUE(people.list().empty());
    EXPECT_EQ(people.panchangPlace(), kDelhi);
    EXPECT_EQ(changed.count(), 1);
}

// A put whose id already exists replaces that entry at the same index, so "b" stays second after
// its rename. The five signals are four puts plus setPanchangPlace. A second People reading the
// same prefs sees the same list and place.
TEST_F(PeopleStore, PutReplacesInPlaceAndEverythingSurvivesARestart)
{
    const Person a{"a", "A", "1990-01-01", "12:00", kDelhi};
    const Person b{"b", "B", "1991-02-02", "08:00",
                   Place::coordinates(19.07, 72.88, 5.5, "Mumbai")};
    const Person c{"c", "C", "1992-03-03", "09:00", Place::cityPlace("Pune")};
    wait(people.put(a));
    wait(people.put(b));
    wait(people.put(c));
    wait(people.put(b.copyWith("B2")));
    ASSERT_EQ(people.list().size(), 3u);
    EXPECT_EQ(people.list()[1].name, "B2");
    EXPECT_EQ(people.byId("b")->name, "B2");
    EXPECT_FALSE(people.byId("zz").has_value());
    wait(people.setPanchangPlace(Place::coordinates(12.97, 77.59, 5.5, "Bengaluru")));
    EXPECT_EQ(changed.count(), 5);

    People restarted(*prefs);
    wait(restarted.load());
    EXPECT_EQ(restarted.list(), people.list());
    EXPECT_EQ(restarted.panchangPlace(), people.panchangPlace());
}

// Removing an unknown id leaves the list alone but still emits changed and writes the list,
// replacing the planted "stale" text. The count of 3 is two puts plus this remove.
TEST_F(PeopleStore, RemovingAnUnknownIdStillNotifiesAndSaves)
{
    wait(people.put({"a", "A", "1990-01-01", "12:00", kDelhi}));
    wait(people.put({"a2", "A2", "1990-01-01", "12:00", kDelhi}));
    store(People::kPeopleKey, "stale");
    wait(people.remove("nobody"));
    EXPECT_EQ(people.list().size(), 2u);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_NE(stored(People::kPeopleKey), QStringLiteral("stale"));

    wait(people.remove("a"));
    ASSERT_EQ(people.list().size(), 1u);
    EXPECT_EQ(people.list()[0].id, "a2");
}

// The listener reads the stored list inside the changed signal. After the first put it finds
// nothing, which shows the signal fires before the write.
TEST_F(PeopleStore, NotifiesBeforeSaving)
{
    std::optional<QString> seenOnDisk = QStringLiteral("unset");
    QObject::connect(&people, &People::changed, &people,
                     [&] { seenOnDisk = awaitTask(prefs->getString(People::kPeopleKey)); });
    wait(people.put({"a", "A", "1990-01-01", "12:00", kDelhi}));
    EXPECT_FALSE(seenOnDisk.has_value()); // the listener ran before anything was written
    EXPECT_TRUE(stored(People::kPeopleKey).has_value());
}

// Expected outcome of one load. peopleText and placeText are the stored texts, and nullopt leaves
// the key unset. ids is the list order after the load, place is the resulting panchang place, and
// keptAside says whether the stored list was moved aside.
struct LoadCase
{
    const char *name;
    std::optional<QString> peopleText;
    std::optional<QString> placeText;
    QStringList ids; // "early" was added before the load finished
    Place place;
    bool keptAside = false;
};

// The early person is put while the load is still pending. An unreadable place only falls back to
// Delhi and keeps the stored people. An unreadable people list (not an array, holding a
// non-object, or nested far too deep) is kept aside, leaving only early. An absent list is not
// kept aside. A stored person with early's id loses to the put. changed fires twice in every case.
TEST_F(PeopleStore, LoadKeepsEarlyPeopleAndEveryReadablePartAndAlwaysNotifies)
{
    const Person early{"early", "Early", "1980-01-01", "12:00", kDelhi};
    const QString one = R"([{"id":"n","dob":"1990-01-01"}])";
    const QString pune = R"({"city":"Pune"})";
    // Puts 100000 nested brackets inside the name value. The row expects this text to count as
    // unreadable and be kept aside.
    const QString deep =
        R"([{"id":"n","name":)" + QString(100000, '[') + QString(100000, ']') + "}]";
    const LoadCase cases[] = {
        {"both good", one, pune, {"n", "early"}, Place::cityPlace("Pune")},
        {"place missing", one, std::nullopt, {"n", "early"}, kDelhi},
        {"place not JSON: people kept", one, "{oops", {"n", "early"}, kDelhi},
        {"place lat is text: people kept", one, R"({"lat":"1","lon":2})", {"n", "early"}, kDelhi},
        {"people not a list", R"({"id":"n"})", pune, {"early"}, Place::cityPlace("Pune"), true},
        {"an element not an object",
         R"([{"id":"n","dob":"d"}, 3])",
         pune,
         {"early"},
         Place::cityPlace("Pune"),
         true},
        {"damaged: nested far too deep", deep, pune, {"early"}, Place::cityPlace("Pune"), true},
        {"people absent", std::nullopt, pune, {"early"}, Place::cityPlace("Pune")},
        {"early person edited: the edit wins",
         R"([{"id":"early","name":"Stored"}])",
         pune,
         {"early"},
         Place::cityPlace("Pune")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment fresh;
        auto freshPrefs = fresh.makePrefs();
        // Only keys with given text are written, so a nullopt row leaves that key absent rather
        // than empty.
        for (const auto &[key, text] : {std::pair(People::kPeopleKey, c.peopleText),
                                        std::pair(People::kPanchangPlaceKey, c.placeText)}) {
            if (text)
                awaitTask(freshPrefs->setString(key, *text));
        }
        People loaded(*freshPrefs);
        QSignalSpy spy(&loaded, &People::changed);
        // Starting the load without awaiting it lets the put below run while the stored read is
        // pending.
        auto loading = loaded.load();
        awaitTask(loaded.put(early)); // added while the start-up read is under way
        awaitTask(std::move(loading));
        EXPECT_EQ(spy.count(), 2); // the put, then the load
        QStringList ids;
        for (const auto &person : loaded.list())
            ids << person.id;
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(loaded.byId("early")->name, "Early");
        EXPECT_EQ(loaded.panchangPlace(), c.place);
        // keptAsideKey is empty exactly when nothing was kept aside. When something was, that key
        // holds the stored people text unchanged.
        EXPECT_EQ(loaded.storedListWasUnreadable(), c.keptAside);
        EXPECT_EQ(loaded.keptAsideKey().isEmpty(), !c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(awaitTask(freshPrefs->getString(loaded.keptAsideKey())), c.peopleText);
        }

        People restarted(*freshPrefs); // what is on disk now is the list shown
        awaitTask(restarted.load());
        EXPECT_EQ(restarted.list(), loaded.list());
    }
}

// The damaged element has a lat given as text. storedListUnreadable fires once on load. Later puts
// write a readable list under kPeopleKey without signalling again or touching the kept-aside copy.
// A later run that meets another damaged list gets a different kept-aside key, so both copies
// survive.
TEST_F(PeopleStore, UnreadableListIsKeptAsideNeverOverwrittenAndToldOnce)
{
    const QString damaged = R"([{"id":"a","name":"Asha","place":{"lat":"x","lon":1}}])";
    store(People::kPeopleKey, damaged);
    QSignalSpy told(&people, &People::storedListUnreadable);
    wait(people.load());
    EXPECT_EQ(told.count(), 1);
    ASSERT_TRUE(people.keptAsideKey().startsWith(People::kKeptAsidePrefix));
    const QString aside = people.keptAsideKey();

    wait(people.put({"b", "B", "1991-02-02", "08:00", kDelhi}));
    wait(people.put({"c", "C", "1992-03-03", "09:00", kDelhi}));
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(wait(prefs->getString(aside)), damaged);
    EXPECT_EQ(People::parseList(*stored(People::kPeopleKey)).size(), 2u);

    // A second unreadable list on a later run goes beside the first, not over it.
    store(People::kPeopleKey, "{cut");
    People later(*prefs);
    wait(later.load());
    EXPECT_NE(later.keptAsideKey(), aside);
    EXPECT_EQ(wait(prefs->getString(aside)), damaged);
    EXPECT_EQ(wait(prefs->getString(later.keptAsideKey())), QStringLiteral("{cut"));
}

// Three runs share one prefs store. Only the first signals and keeps a copy, and the copy count
// stays at one through runs two and three. The person put during run two is what run three loads.
TEST_F(PeopleStore, ADamagedListIsToldOnceKeptOnceAndPeopleAddedAfterSurvive)
{
    store(People::kPeopleKey, "{cut");
    // Counts prefs keys under kKeptAsidePrefix by opening the database file directly. The flush
    // first makes pending writes visible in the file.
    const auto keptCopies = [&] {
        prefs->flush();
        PrefsDb db(prefs->path());
        QStringList copies;
        for (const auto &key : db.keys())
            if (key.startsWith(People::kKeptAsidePrefix))
                copies << key;
        return copies;
    };
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        People run(*prefs);
        QSignalSpy told(&run, &People::storedListUnreadable);
        wait(run.load());
        EXPECT_EQ(told.count(), start == 1 ? 1 : 0);
        EXPECT_EQ(keptCopies().size(), 1);
        if (start == 1) { // the damaged list is kept as it was
            EXPECT_EQ(stored(run.keptAsideKey().toLatin1().constData()), QStringLiteral("{cut"));
        }
        EXPECT_EQ(run.list().size(), start == 3 ? 1u : 0u);
        if (start == 2)
            wait(run.put({"p", "P", "1990-01-01", "12:00", kDelhi}));
    }
}

// With the clock pinned, an id is the microseconds since the epoch in lowercase base 36, ten
// characters for this instant. A second call at the same pinned time still returns a different id.
TEST_F(PeopleStore, NewIdsAreBase36MicrosecondsAndNeverRepeat)
{
    const QDateTime now(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    TestEnvironment::pinClock(now);
    const QString first = people.newId();
    const QString second = people.newId();
    bool ok = false;
    EXPECT_EQ(first.toLongLong(&ok, 36), now.toMSecsSinceEpoch() * 1000);
    EXPECT_TRUE(ok);
    EXPECT_EQ(first.size(), 10);
    EXPECT_EQ(first, first.toLower());
    EXPECT_NE(first, second);
}

// An invalid dob ("1990-02-30") adds nobody. A blank name with a trimmed dob creates a person at
// "12:00" in the current panchang place. Later profiles set the name only when their date matches
// the first person's dob, with a timestamp cut to its date and the name trimmed, and only while
// that person is unnamed.
TEST_F(PeopleStore, TavoProfileCreatesTheFirstPersonOrNamesIt)
{
    wait(people.setPanchangPlace(Place::cityPlace("Varanasi")));
    wait(people.applyTavoProfile({{"name", " Asha "}, {"dob", "1990-02-30"}})); // no such day
    EXPECT_TRUE(people.list().empty());
    wait(people.applyTavoProfile({{"name", ""}, {"dob", " 1990-01-01 "}}));
    ASSERT_EQ(people.list().size(), 1u);
    const Person first = people.list()[0];
    EXPECT_EQ(first.dob, "1990-01-01");
    EXPECT_EQ(first.tob, "12:00");
    EXPECT_EQ(first.place, Place::cityPlace("Varanasi"));
    EXPECT_FALSE(first.id.isEmpty());

    wait(people.applyTavoProfile({{"name", "Asha"}, {"dob", "1991-01-01"}})); // another birth
    EXPECT_EQ(people.list()[0].name, "");
    wait(people.applyTavoProfile({{"name", " Asha "}, {"dob", "1990-01-01T10:15:00Z"}}));
    ASSERT_EQ(people.list().size(), 1u);
    EXPECT_EQ(people.list()[0], first.copyWith("Asha"));
    wait(people.applyTavoProfile({{"name", "Someone else"}, {"dob", "1990-01-01"}})); // named
    EXPECT_EQ(people.list()[0].name, "Asha");
}

} // namespace
